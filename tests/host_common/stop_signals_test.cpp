// The stop signals every host takes as a request to end the program.
#include "host/common/stop_signals.h"

#include <gtest/gtest.h>

namespace tarn::host {
namespace {

TEST(StopSignals, EachIsNotedAndTheOldHandlersComeBack) {
  struct sigaction old_term {};
  sigaction(SIGTERM, nullptr, &old_term);
  for (const bool interrupt_calls : {false, true}) {
    StopSignals signals(interrupt_calls);
    EXPECT_EQ(StopSignals::received(), 0);
    for (int sig : kStopSignals) {
      raise(sig);
      EXPECT_EQ(StopSignals::received(), sig);
    }
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ((now.sa_flags & SA_RESTART) == 0, interrupt_calls);
  }
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, old_term.sa_handler);
  EXPECT_STREQ(StopSignalName(SIGHUP), "SIGHUP");
}

// As under nohup: a hang-up the process was started to ignore stays ignored.
TEST(StopSignals, OneIgnoredAtTheStartStaysIgnored) {
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGHUP, &ignore, &old);
  {
    StopSignals signals(true);
    raise(SIGHUP);
    EXPECT_EQ(StopSignals::received(), 0);
    raise(SIGINT);
    EXPECT_EQ(StopSignals::received(), SIGINT);
  }
  sigaction(SIGHUP, &old, nullptr);
}

}  // namespace
}  // namespace tarn::host
