#include "host/common/pacer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vga/timing.h"
#include "support/scripted_host.h"

namespace tarn::host {
namespace {

constexpr std::int64_t kMs = 1'000'000;

TEST(Pacer, MachineTimeIsDueAtTheSameDistanceInWallTime) {
  Pacer pacer;
  pacer.Start(5 * kMs, 1000 * kMs);
  // A frame 14 ms of machine time later is due 14 ms of wall time later, early or late.
  EXPECT_EQ(pacer.Due(19 * kMs, 1002 * kMs), 1014 * kMs);
  EXPECT_EQ(pacer.Due(19 * kMs, 1050 * kMs), 1014 * kMs);
  EXPECT_EQ(pacer.resyncs(), 0u);
}

// A long step of the clock (a tune read from disk) runs the frames it passed one after another
// with the clock already past them: each is due at its own retrace, as the window and the
// terminal pace it, not at the clock's time.
TEST(Pacer, AFrameIsDueAtItsOwnRetrace) {
  using platform::vga_timing::RetraceStartNs;
  testing::ScriptedHost host;
  host.scripted = false;
  platform::Machine pc(host, {});
  ASSERT_LT(pc.clock.now_ns(), RetraceStartNs(0));
  Pacer pacer;
  pacer.Start(pc, 1000 * kMs);
  std::vector<std::int64_t> due;
  host.on_frame = [&] { due.push_back(pacer.FrameDue(pc, 1000 * kMs)); };
  pc.clock.Spend(50 * kMs);
  ASSERT_EQ(due.size(), 3u);
  for (std::size_t i = 0; i < due.size(); ++i) {
    EXPECT_EQ(due[i], 1000 * kMs + static_cast<std::int64_t>(RetraceStartNs(i) - RetraceStartNs(0)))
        << i;
  }
}

TEST(Pacer, FallingBehindUpToTheLimitIsCaughtUpAfterThatResynced) {
  Pacer pacer;
  pacer.Start(0, 0);
  // Exactly at the limit: still owed, so the next frames run without sleeping.
  EXPECT_EQ(pacer.Due(10 * kMs, 10 * kMs + Pacer::kMaxLag_ns), 10 * kMs);
  EXPECT_EQ(pacer.resyncs(), 0u);
  // A stall of two seconds: the clocks are put in step at once instead of racing to catch up.
  EXPECT_EQ(pacer.Due(24 * kMs, 2024 * kMs), 2024 * kMs);
  EXPECT_EQ(pacer.resyncs(), 1u);
  // And pacing goes on from the new offset.
  EXPECT_EQ(pacer.Due(38 * kMs, 2025 * kMs), 2038 * kMs);
  EXPECT_EQ(pacer.offset_ns(), 2000 * kMs);
}

}  // namespace
}  // namespace tarn::host
