// The programs' waits on the console: where on the beam each returns, and the keys WaitKey gives.
#include "view/wrappers.h"

#include <gtest/gtest.h>

#include "platform/pc_fixture.h"

namespace tarn::testing {
namespace {

namespace timing = platform::vga_timing;
using platform::Key;

class WrappersTest : public PcTest {
 protected:
  timing::BeamPosition Beam() const { return timing::BeamAt(pc.clock.now_ns()); }
};

TEST_F(WrappersTest, WaitFrameInsideARetraceWaitsForTheNextOne) {
  RunTo(2, 412, 400);
  program::WaitFrame(pc);
  EXPECT_EQ(Beam().frame, 3u);
  EXPECT_EQ(Beam().line, 412u);
  // WaitRetraceStart returns at once while the retrace lasts.
  const auto before = pc.clock.now_ns();
  program::WaitRetraceStart(pc);
  EXPECT_LE(pc.clock.now_ns() - before, 2'000u);
}

TEST_F(WrappersTest, WaitDisplayToggleReturnsAtTheNextBlankingAboutALineLater) {
  RunTo(1, 100, 10);
  program::WaitDisplayToggle(pc);
  EXPECT_EQ(Beam().line, 100u);
  EXPECT_GE(Beam().dot, 640u);
  EXPECT_LT(Beam().dot, 640u + 2 * 26);  // a status poll takes 1 us, about 25 dots
  program::WaitDisplayToggle(pc);
  EXPECT_EQ(Beam().line, 101u);
  EXPECT_GE(Beam().dot, 640u);
}

TEST_F(WrappersTest, WaitKeyGivesTheScanCodeOfAnExtendedKeyAndWaitsForTheNext) {
  int waits = 0;
  host.on_input_wait = [&] {
    if (++waits == 3) pc.keyboard.PressKey(Key::kP, {.shift = true});
  };
  pc.keyboard.PressKey(Key::kDown, {});
  EXPECT_EQ(program::WaitKey(pc), 0x50);
  EXPECT_EQ(program::WaitKey(pc), 'P');  // Down and "P" cannot be told apart
  EXPECT_EQ(waits, 3);
}

}  // namespace
}  // namespace tarn::testing
