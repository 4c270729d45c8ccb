#include "host/common/pacer.h"

#include <gtest/gtest.h>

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
