#include "host/window/event_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/common/pacer.h"

namespace tarn::host {
namespace {

class EventWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::pipe(fds_), 0); }
  void TearDown() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  void Send() { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }
  int fds_[2] = {-1, -1};
};

TEST_F(EventWatchTest, PumpsWhenTouchedWhenInputWaitsAndNowAndThenOtherwise) {
  EventWatch watch = EventWatch::ForDescriptor(fds_[0]);
  ASSERT_TRUE(watch.watching());
  EXPECT_TRUE(watch.ShouldPump()) << "the first frame pumps";
  for (int frame = 0; frame < EventWatch::kMostFramesUnpumped; ++frame) {
    EXPECT_FALSE(watch.ShouldPump()) << "quiet frame " << frame;
  }
  EXPECT_TRUE(watch.ShouldPump()) << "at least every few frames";
  EXPECT_FALSE(watch.ShouldPump());
  watch.Touched();
  EXPECT_TRUE(watch.ShouldPump());
  EXPECT_FALSE(watch.ShouldPump());
  Send();
  EXPECT_TRUE(watch.ShouldPump());
}

TEST_F(EventWatchTest, ASleepEndsEarlyForInputAndOtherwiseAtItsTime) {
  EventWatch watch = EventWatch::ForDescriptor(fds_[0]);
  const auto never = [] { return false; };
  const std::int64_t start = WallNs();
  EXPECT_FALSE(watch.SleepUntilInput(start + 2'000'000, never));
  EXPECT_GE(WallNs(), start + 2'000'000);
  Send();
  // A minute: only the input can end it in time for the test to finish.
  EXPECT_TRUE(watch.SleepUntilInput(WallNs() + 60'000'000'000, never));
}

TEST(EventWatch, AWindowWithoutAWatchableDisplayPumpsEveryFrame) {
  EventWatch watch = EventWatch::ForDescriptor(-1);
  EXPECT_FALSE(watch.watching());
  for (int frame = 0; frame < 10; ++frame) EXPECT_TRUE(watch.ShouldPump());
}

TEST(QuietFrames, QuietAfterASecondWithoutChangeOrInput) {
  QuietFrames quiet;
  for (int frame = 1; frame < QuietFrames::kQuietAfter; ++frame) quiet.Frame(false);
  EXPECT_FALSE(quiet.quiet());
  quiet.Frame(false);
  EXPECT_TRUE(quiet.quiet());
  quiet.Frame(true);
  EXPECT_FALSE(quiet.quiet()) << "a changed picture";
  for (int frame = 0; frame < QuietFrames::kQuietAfter; ++frame) quiet.Frame(false);
  quiet.Input();
  EXPECT_FALSE(quiet.quiet()) << "input";
  // Quiet, a frame not yet due sleeps until the last frame of the wake-up is due; an overdue one
  // (the machine catching up) or one where input could not wake the host sleeps to its own time.
  for (int frame = 0; frame < QuietFrames::kQuietAfter; ++frame) quiet.Frame(false);
  EXPECT_EQ(quiet.SleepUntilNs(true, 100, 200, 900), 900);
  EXPECT_EQ(quiet.SleepUntilNs(true, 200, 200, 900), 200);
  EXPECT_EQ(quiet.SleepUntilNs(false, 100, 200, 900), 200);
  quiet.Frame(true);
  EXPECT_EQ(quiet.SleepUntilNs(true, 100, 200, 900), 200);
  // The frames slept through stay inside what the pacer lets the machine lag.
  EXPECT_LT((QuietFrames::kFramesPerWake - 1) * 14'268'000, Pacer::kMaxLag_ns);
}

}  // namespace
}  // namespace tarn::host
