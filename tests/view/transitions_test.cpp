// The curtain wipe, the random dissolve and the menu-screen copy, observed frame by frame.
#include "view/transitions.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>
#include <vector>

#include "platform/vga/timing.h"
#include "view_fixture.h"

namespace tarn::testing {
namespace {

using platform::crtc::kLineCompare;
using platform::crtc::kMaxScanLine;
using platform::crtc::kOverflow;

class TransitionsTest : public ViewTest {
 protected:
  std::vector<std::uint8_t> MemorySnapshot() const {
    return {pc.vga.memory().begin(), pc.vga.memory().end()};
  }
  std::uint16_t DissolveEntry(int i) const {
    const auto order = program::Content().DissolveOrder();
    const auto at = static_cast<std::size_t>(2 * i);
    return static_cast<std::uint16_t>(order[at] | order[at + 1] << 8);
  }
};

// The split line as each frame begins: it moves from the top scan line to the bottom one and
// never back, and the wipe touches neither display memory nor anything but the line compare.
TEST_F(TransitionsTest, WipeSweepsTheSplitFromTheTopToTheLastScanLine) {
  ASSERT_EQ(pc.vga.line_compare(), 0x3FF);  // the mode set leaves no split
  const auto memory_before = MemorySnapshot();
  std::vector<int> split_at_frame;
  host.on_frame = [&] { split_at_frame.push_back(pc.vga.line_compare()); };

  const std::uint64_t start_ns = pc.clock.now_ns();
  program::WipeIn();
  const std::uint64_t wipe_ns = pc.clock.now_ns() - start_ns;

  EXPECT_EQ(pc.vga.line_compare(), 399);
  EXPECT_EQ(pc.vga.crtc(kLineCompare), 0x8F);
  EXPECT_EQ(pc.vga.crtc(kOverflow) & 0x10, 0x10);
  EXPECT_EQ(pc.vga.crtc(kMaxScanLine) & 0x40, 0);
  EXPECT_EQ(MemorySnapshot(), memory_before);

  ASSERT_FALSE(split_at_frame.empty());
  EXPECT_EQ(split_at_frame.front(), 0);  // the first retrace falls into step 0
  EXPECT_TRUE(std::is_sorted(split_at_frame.begin(), split_at_frame.end()));
  EXPECT_LE(split_at_frame.back(), 399);
  // Each step is one port write and ten status reads, so a two-line retrace holds several
  // steps, and the split advances by that many lines a frame.
  for (std::size_t i = 1; i < split_at_frame.size(); ++i) {
    const int advance = split_at_frame[i] - split_at_frame[i - 1];
    EXPECT_GE(advance, 5) << "frame " << i;
    EXPECT_LE(advance, 6) << "frame " << i;
  }
  // A step is one port write and ten status reads; a retrace of two lines holds that many of
  // them, so 400 steps take about 70 frames, a second. One read more or less a step moves that
  // by about six frames.
  using namespace platform::vga_timing;
  const double step_ns = 11.0 * platform::cost::kPortAccess_ns;
  const double retrace_ns = static_cast<double>(NsAtDot(2 * kDotsPerLine));
  EXPECT_NEAR(static_cast<double>(split_at_frame.size()), 400 * step_ns / retrace_ns, 2.0);
  RecordProperty("wipe_frames", static_cast<int>(split_at_frame.size()));
  RecordProperty("wipe_us", static_cast<int>(wipe_ns / 1000));
}

// A frame sees only the step that waits as its retrace begins. A host that takes up most of
// each retrace leaves room for one step a frame, so the frames see the whole sweep: all 400
// values in order, from the top again although the first wipe left the split at 399.
TEST_F(TransitionsTest, SecondWipeSweepsAllFourHundredValuesFromTheTop) {
  program::WipeIn();
  ASSERT_EQ(pc.vga.line_compare(), 399);
  // The first wipe ends inside a retrace; start the second one after it.
  pc.clock.Spend(platform::vga_timing::NsAtDot(200 * platform::vga_timing::kDotsPerLine));
  std::vector<int> split_at_frame;
  host.on_frame = [&] {
    split_at_frame.push_back(pc.vga.line_compare());
    pc.clock.Spend(55'000);  // of the retrace's 63.6 us
  };
  program::WipeIn();
  EXPECT_TRUE(std::is_sorted(split_at_frame.begin(), split_at_frame.end()));
  split_at_frame.erase(std::unique(split_at_frame.begin(), split_at_frame.end()),
                       split_at_frame.end());
  std::vector<int> sweep(400);
  std::iota(sweep.begin(), sweep.end(), 0);
  EXPECT_EQ(split_at_frame, sweep);
  EXPECT_EQ(pc.vga.line_compare(), 399);
}

// Registers 07h and 09h also hold vertical timing and the cell height.
TEST_F(TransitionsTest, WipeKeepsTheOtherBitsOfOverflowAndMaxScanLine) {
  struct Case {
    std::uint8_t overflow, max_scan_line;
  };
  const std::array<Case, 3> cases{{{0x1F, 0x4F}, {0xEF, 0xFF}, {0x00, 0x0F}}};
  for (const Case& c : cases) {
    pc.vga.SetCrtcRegister(kOverflow, c.overflow);
    pc.vga.SetCrtcRegister(kMaxScanLine, c.max_scan_line);
    program::WipeIn();
    EXPECT_EQ(pc.vga.crtc(kOverflow), c.overflow | 0x10) << int{c.overflow};
    EXPECT_EQ(pc.vga.crtc(kMaxScanLine), c.max_scan_line & ~0x40) << int{c.max_scan_line};
  }
}

// A source that differs from the screen in every byte makes each cell's write visible: at every
// frame the changed cells are exactly a prefix of the dissolve order, complete in both bytes.
TEST_F(TransitionsTest, DissolveWritesEveryCellOnceInTheDissolveOrder) {
  std::vector<std::uint8_t> source(4000);
  for (std::size_t k = 0; k < 2000; ++k) {
    source[2 * k] = static_cast<std::uint8_t>('A' + k % 26);
    source[2 * k + 1] = 0x1E;
  }
  std::fill(pc.vga.memory().begin(), pc.vga.memory().end(), std::uint8_t{0});
  std::vector<std::size_t> changed_at_frame;
  bool prefix_ok = true;
  host.on_frame = [&] {
    const auto memory = pc.vga.memory();
    std::size_t changed = 0;
    for (std::size_t k = 0; k < 2000; ++k) {
      const bool ch = memory[2 * k] != 0;
      if (ch != (memory[2 * k + 1] != 0)) prefix_ok = false;  // half a cell
      if (ch) ++changed;
    }
    for (std::size_t i = 0; i < changed; ++i) {
      if (memory[2u * DissolveEntry(static_cast<int>(i))] == 0) prefix_ok = false;
    }
    changed_at_frame.push_back(changed);
  };

  const std::uint64_t start_ns = pc.clock.now_ns();
  program::DissolveIn(source);
  const std::uint64_t dissolve_ns = pc.clock.now_ns() - start_ns;

  EXPECT_TRUE(prefix_ok);
  EXPECT_TRUE(std::is_sorted(changed_at_frame.begin(), changed_at_frame.end()));
  EXPECT_TRUE(std::equal(source.begin(), source.end(), pc.vga.memory().begin()));
  EXPECT_TRUE(std::all_of(pc.vga.memory().begin() + 4000, pc.vga.memory().end(),
                          [](std::uint8_t b) { return b == 0; }));
  // 6000 blanking intervals at 400 a frame (each displayed line's, then the vertical one).
  using namespace platform::vga_timing;
  const std::uint64_t frame_ns = NsAtDot(kDotsPerFrame);
  EXPECT_GE(dissolve_ns, 15 * frame_ns - NsAtDot(2 * kDotsPerLine));
  EXPECT_LE(dissolve_ns, 15 * frame_ns + NsAtDot(kDotsPerFrame - kVisibleLines * kDotsPerLine));
  RecordProperty("dissolve_frames", static_cast<int>(changed_at_frame.size()));
  RecordProperty("dissolve_us", static_cast<int>(dissolve_ns / 1000));
}

TEST_F(TransitionsTest, DissolveOfTheScreenItShowsChangesNothingAndTakesAsLong) {
  const auto menu = program::Content().MenuScreen();
  std::fill(pc.vga.memory().begin(), pc.vga.memory().end(), std::uint8_t{0x55});
  std::uint64_t start_ns = pc.clock.now_ns();
  program::DissolveIn(menu);
  const std::uint64_t first_ns = pc.clock.now_ns() - start_ns;
  EXPECT_TRUE(std::equal(menu.begin(), menu.end(), pc.vga.memory().begin()));

  const auto before = MemorySnapshot();
  start_ns = pc.clock.now_ns();
  program::DissolveIn(menu);
  const std::uint64_t second_ns = pc.clock.now_ns() - start_ns;
  EXPECT_EQ(MemorySnapshot(), before);
  // Only the beam position at the start differs: within a few scan lines.
  const auto line_ns = platform::vga_timing::NsAtDot(platform::vga_timing::kDotsPerLine);
  EXPECT_LT(first_ns > second_ns ? first_ns - second_ns : second_ns - first_ns, 4 * line_ns);
}

}  // namespace
}  // namespace tarn::testing
