#include "host/common/stop_signals.h"

#include <atomic>

namespace tarn::host {
namespace {

// Repeats are taken as the same request: a signal is often sent both to the process and to its
// group, and the way out is short.
std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int number) {
  g_received.store(number, std::memory_order_relaxed);
}

}  // namespace

StopSignals::StopSignals(bool interrupt_calls) {
  g_received.store(0);
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = interrupt_calls ? 0 : SA_RESTART;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], nullptr, &old_[i]);
    if (old_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
}

StopSignals::~StopSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &old_[i], nullptr);
  }
}

int StopSignals::received() {
  return g_received.load(std::memory_order_relaxed);
}

const char* StopSignalName(int number) {
  switch (number) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace tarn::host
