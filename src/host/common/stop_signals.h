// The signals that ask the program to end. Every host takes them the way the program's own exit
// goes (end screen, music stopped) instead of dying of them.
#pragma once

#include <array>
#include <csignal>

namespace tarn::host {

// Ctrl+C where a terminal still makes it a signal, a polite kill, the terminal hanging up.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Catches the stop signals while it lives; a handler only notes which signal came, and the host
// ends the program at its next frame or input wait. A stop signal that was ignored when the host
// started (nohup, a background job's SIGINT) stays ignored. With `interrupt_calls`, a stop cuts
// short the system call it lands in (a sleep, a blocked write to the terminal); otherwise the
// call goes on. One at a time.
class StopSignals {
 public:
  explicit StopSignals(bool interrupt_calls);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The number of the stop signal that came, 0 while none has. Safe in a signal handler.
  static int received();

 private:
  std::array<struct sigaction, kStopSignals.size()> old_{};
};

// "SIGINT", "SIGTERM" or "SIGHUP".
const char* StopSignalName(int number);

}  // namespace tarn::host
