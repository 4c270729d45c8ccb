// The adapter model: status timing, the registers the program touches, and what the picture
// shows for a given register state, line by line.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "pc_fixture.h"
#include "platform/bios/builtin_font.h"

namespace tarn::testing {
namespace {

using platform::Picture;
using platform::Vga;
namespace port = platform::vga_port;
namespace crtc = platform::crtc;
namespace timing = platform::vga_timing;

class VgaTest : public PcTest {
 protected:
  VgaTest() { pc.video.SetCursorShape(0x20, 0); }  // the cursor would stand on cell 0

  std::uint8_t Status() { return pc.vga.In8(port::kInputStatus1); }
  std::uint64_t Line() { return timing::BeamAt(pc.clock.now_ns()).line; }
  std::uint64_t Frame() { return timing::BeamAt(pc.clock.now_ns()).frame; }
  void WriteCrtc(std::uint8_t index, std::uint8_t value) {
    pc.vga.Out16(port::kCrtcIndex, static_cast<std::uint16_t>(value << 8 | index));
  }
  void SetLineCompare(unsigned value) {
    WriteCrtc(crtc::kLineCompare, static_cast<std::uint8_t>(value));
    pc.vga.Out8(port::kCrtcIndex, crtc::kOverflow);
    std::uint8_t overflow = pc.vga.In8(port::kCrtcData);
    pc.vga.Out8(port::kCrtcData,
                static_cast<std::uint8_t>((overflow & ~0x10) | ((value >> 4) & 0x10)));
    pc.vga.Out8(port::kCrtcIndex, crtc::kMaxScanLine);
    std::uint8_t max_scan = pc.vga.In8(port::kCrtcData);
    pc.vga.Out8(port::kCrtcData,
                static_cast<std::uint8_t>((max_scan & ~0x40) | ((value >> 3) & 0x40)));
  }

  // Probe glyphs: glyph 1 lights bit 7, glyph 2 bit 6, and both spell the scan line in the low
  // four bits, so one pixel row tells which area, which scan line and (by colour) which row.
  void LoadProbeFont() {
    std::vector<std::uint8_t> font(4096, 0);
    for (int s = 0; s < 16; ++s) {
      font[1 * 16 + s] = static_cast<std::uint8_t>(0x80 | s);
      font[2 * 16 + s] = static_cast<std::uint8_t>(0x40 | s);
    }
    pc.video.LoadUserFont(font, 256, 0, 0, 16);
  }
  // Area 0 holds glyph 1, area 1 (from cell 2000) glyph 2; memory row r has colour 1 + r % 15.
  void FillAreas() {
    auto mem = pc.vga.memory();
    for (int cell = 0; cell < 4160; ++cell) {
      const int row = cell / 80;
      mem[cell * 2] = cell < 2000 ? 1 : 2;
      mem[cell * 2 + 1] = static_cast<std::uint8_t>(1 + (row % 25) % 15);
    }
  }
  struct Probe {
    int glyph;   // 1 or 2
    int scan;    // 0..15
    int colour;  // attribute colour of the lit pixels, identifying the row
    friend bool operator==(const Probe&, const Probe&) = default;
    friend void PrintTo(const Probe& p, std::ostream* os) {
      *os << "glyph " << p.glyph << " scan " << p.scan << " colour " << p.colour;
    }
  };
  // The pixel value of an attribute colour through the palette and the DAC.
  std::uint32_t Rgb(int colour) const {
    auto rgb = pc.vga.dac(pc.vga.attribute_palette(static_cast<unsigned>(colour)));
    auto up = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
    return up(rgb[0]) << 16 | up(rgb[1]) << 8 | up(rgb[2]);
  }
  std::uint32_t Pixel(int x, int y) const {
    return pc.vga.picture()
        .pixels[static_cast<std::size_t>(y) * Picture::kNarrowWidth + static_cast<std::size_t>(x)];
  }
  // Which of a cell's 16 scan lines are lit all across, one bit each; -1 when some line is
  // partly lit.
  int SolidLines(int row, int column) const {
    int lines = 0;
    for (int s = 0; s < 16; ++s) {
      int lit = 0;
      for (int i = 0; i < 8; ++i) lit += Pixel(column * 8 + i, row * 16 + s) != 0 ? 1 : 0;
      if (lit != 0 && lit != 8) return -1;
      if (lit == 8) lines |= 1 << s;
    }
    return lines;
  }
  Probe ProbeLine(int y) const {
    const auto* px = pc.vga.picture().row(y);
    int bits = 0;
    std::uint32_t lit = 0;
    for (int i = 0; i < 8; ++i) {
      if (px[i] != 0) {
        bits |= 0x80 >> i;
        lit = px[i];
      }
    }
    int colour = -1;
    for (int c = 0; c < 16; ++c) {
      if (Rgb(c) == lit) colour = c;
    }
    return {bits & 0x80 ? 1 : bits & 0x40 ? 2 : 0, bits & 0x0F, colour};
  }
  static Probe Area(int area, int row, int scan) { return {area + 1, scan, 1 + (row % 15)}; }
  void FinishFrame() { NextRetrace(); }
};

TEST_F(VgaTest, InputStatusFollowsTheBeam) {
  struct Case {
    std::uint64_t line, dot;
    std::uint8_t status;
  };
  const Case cases[] = {
      {0, 0, 0x00},     {0, 639, 0x00}, {0, 640, 0x01},   {0, 799, 0x01},
      {399, 100, 0x00}, {400, 0, 0x01}, {411, 799, 0x01}, {412, 0, 0x09},
      {413, 799, 0x09}, {414, 0, 0x01}, {448, 799, 0x01},
  };
  std::uint64_t frame = 1;
  for (const auto& c : cases) {
    RunTo(frame++, c.line, c.dot);
    EXPECT_EQ(Status(), c.status) << "line " << c.line << " dot " << c.dot;
  }
}

// The waits work out where their loop of status reads ends instead of reading one by one; they
// must end on the same nanosecond, with the same frames passed, as the reads themselves would,
// from any point of the beam, across a retrace's event and with a host that spends time in it.
TEST(StatusWaits, EndWhereAReadByReadLoopEnds) {
  struct Wait {
    std::uint8_t bit;
    bool set;
  };
  const Wait waits[] = {{platform::input_status::kVerticalRetrace, true},
                        {platform::input_status::kVerticalRetrace, false},
                        {platform::input_status::kDisplayBlanked, true},
                        {platform::input_status::kDisplayBlanked, false}};
  TestHost fast_host, slow_host;
  platform::Machine fast(fast_host, {}), slow(slow_host, {});
  // A host that works during the event.
  fast_host.on_frame = [&fast] { fast.clock.Spend(3'000); };
  slow_host.on_frame = [&slow] { slow.clock.Spend(3'000); };
  std::uint64_t step_ns = 0;
  for (int n = 0; n < 400; ++n) {
    // Start points spread over the frame, whatever phase the nanoseconds and dots are in.
    step_ns = (step_ns * 7 + 40'009 * static_cast<std::uint64_t>(n)) % 400'009 + 1;
    fast.clock.Spend(step_ns);
    slow.clock.Spend(step_ns);
    const Wait w = waits[n % 4];
    fast.vga.ReadStatusUntil(w.bit, w.set);
    while (((slow.vga.In8(platform::vga_port::kInputStatus1) & w.bit) != 0) != w.set) {
    }
    ASSERT_EQ(fast.clock.now_ns(), slow.clock.now_ns()) << "wait " << n;
    ASSERT_EQ(fast.frame_count(), slow.frame_count()) << "wait " << n;
  }
}

// The same, from just before each change of the status bits, where the rounding to whole reads
// and a retrace event falling on a read's last nanosecond matter most.
TEST(StatusWaits, EndWhereAReadByReadLoopEndsFromJustBeforeTheChange) {
  struct Wait {
    std::uint8_t bit;
    bool set;
    std::uint64_t change_dot;  // in the frame: where the bit takes the state waited for
  };
  const Wait waits[] = {
      {platform::input_status::kVerticalRetrace, true, timing::kRetraceFirstLine * 800},
      {platform::input_status::kVerticalRetrace, false, (timing::kRetraceLastLine + 1) * 800},
      {platform::input_status::kDisplayBlanked, true, 100 * 800 + timing::kVisibleDots},
      {platform::input_status::kDisplayBlanked, false, 101 * 800},
  };
  TestHost fast_host, slow_host;
  platform::Machine fast(fast_host, {}), slow(slow_host, {});
  fast_host.on_frame = [&fast] { fast.clock.Spend(3'000); };
  slow_host.on_frame = [&slow] { slow.clock.Spend(3'000); };
  std::uint64_t frame = 1;
  for (const Wait& w : waits) {
    for (std::uint64_t early_ns :
         {5'000u, 5'001u, 5'020u, 5'039u, 5'040u, 5'041u, 5'500u, 5'960u, 5'961u, 5'999u}) {
      SCOPED_TRACE(::testing::Message()
                   << "bit " << int{w.bit} << " set " << w.set << " early " << early_ns);
      const std::uint64_t start =
          timing::NsAtDot(++frame * timing::kDotsPerFrame + w.change_dot) - early_ns;
      fast.clock.Spend(start - fast.clock.now_ns());
      slow.clock.Spend(start - slow.clock.now_ns());
      fast.vga.ReadStatusUntil(w.bit, w.set);
      while (((slow.vga.In8(platform::vga_port::kInputStatus1) & w.bit) != 0) != w.set) {
      }
      ASSERT_EQ(fast.clock.now_ns(), slow.clock.now_ns());
      ASSERT_EQ(fast.frame_count(), slow.frame_count());
    }
  }
}

TEST_F(VgaTest, ModeThreeDefaultsAndLineCompareBits) {
  EXPECT_EQ(pc.vga.crtc(crtc::kOverflow), 0x1F);
  EXPECT_EQ(pc.vga.crtc(crtc::kMaxScanLine), 0x4F);
  EXPECT_EQ(pc.vga.crtc(crtc::kLineCompare), 0xFF);
  EXPECT_EQ(pc.vga.line_compare(), 0x3FF);
  SetLineCompare(399);
  EXPECT_EQ(pc.vga.line_compare(), 399);
  // Only the line-compare bits of 07h and 09h moved.
  EXPECT_EQ(pc.vga.crtc(crtc::kOverflow), 0x1F);
  EXPECT_EQ(pc.vga.crtc(crtc::kMaxScanLine), 0x0F);
  EXPECT_EQ(pc.vga.crtc(crtc::kLineCompare), 0x8F);
  // The 16-bit write selects the index and writes the data in one go.
  pc.vga.Out16(port::kCrtcIndex, 0x1234);
  EXPECT_EQ(pc.vga.crtc_index(), 0x34);
  pc.vga.Out16(port::kCrtcIndex, 0xAB0C);
  EXPECT_EQ(pc.vga.crtc(crtc::kStartHigh), 0xAB);
}

TEST_F(VgaTest, StartAddressShowsFromTheNextFrame) {
  LoadProbeFont();
  FillAreas();
  FinishFrame();
  RunTo(1, 200);
  WriteStartAddress(2000);
  FinishFrame();  // frame 1: still area 0 throughout
  for (int y : {0, 199, 300, 399}) EXPECT_EQ(ProbeLine(y), Area(0, y / 16, y % 16)) << y;
  FinishFrame();  // frame 2: area 1
  for (int y : {0, 399}) EXPECT_EQ(ProbeLine(y), Area(1, y / 16, y % 16)) << y;
}

TEST_F(VgaTest, PresetRowScanShiftsUpAndSixteenIsExactlyOneRow) {
  LoadProbeFont();
  FillAreas();
  for (int p : {0, 2, 8, 15, 16}) {
    WriteCrtc(crtc::kPresetRowScan, static_cast<std::uint8_t>(p));
    FinishFrame();
    FinishFrame();
    for (int y : {0, 13, 250, 383}) {
      const int shifted = y + p;
      EXPECT_EQ(ProbeLine(y), Area(0, shifted / 16, shifted % 16)) << "p " << p << " y " << y;
    }
  }
}

TEST_F(VgaTest, RowScanWrittenDuringTheRetraceCountsForTheComingFrame) {
  LoadProbeFont();
  FillAreas();
  FinishFrame();  // now at the start of a retrace, as a viewer is after WaitFrame
  WriteCrtc(crtc::kPresetRowScan, 6);
  FinishFrame();
  EXPECT_EQ(ProbeLine(0), Area(0, 0, 6));
  // The start address written at the same moment waits for the next retrace.
  WriteStartAddress(2000);
  FinishFrame();
  EXPECT_EQ(ProbeLine(0), Area(0, 0, 6));
  FinishFrame();
  EXPECT_EQ(ProbeLine(0), Area(1, 0, 6));
}

TEST_F(VgaTest, BelowTheSplitTheDisplayRestartsAtByteZeroWithoutRowScan) {
  LoadProbeFont();
  FillAreas();
  WriteStartAddress(2000);
  WriteCrtc(crtc::kPresetRowScan, 4);
  SetLineCompare(199);
  FinishFrame();
  FinishFrame();
  EXPECT_EQ(ProbeLine(0), Area(1, 0, 4));
  EXPECT_EQ(ProbeLine(199), Area(1, 203 / 16, 203 % 16));
  EXPECT_EQ(ProbeLine(200), Area(0, 0, 0));
  EXPECT_EQ(ProbeLine(399), Area(0, 199 / 16, 199 % 16));
}

TEST_F(VgaTest, LineCompareActsWhenTheLineCounterReachesIt) {
  // The counter is compared as each line is counted: a new value splits the frame being drawn
  // only if the beam has not passed it yet, and every match restarts the display at cell 0.
  struct Case {
    const char* name;
    unsigned before;  // the value in place before the write
    std::uint64_t line, dot;
    unsigned after;
    std::vector<int> restarts_now;   // first lines of area 0 in the frame of the write
    std::vector<int> restarts_next;  // and in the frame after it
  };
  const std::vector<Case> cases = {
      {"above the beam", 0x3FF, 100, 300, 250, {251}, {251}},
      {"below the beam", 0x3FF, 250, 300, 100, {}, {101}},
      {"at the current line", 0x3FF, 200, 300, 200, {201}, {201}},
      {"on the line just passed", 0x3FF, 200, 0, 199, {}, {200}},
      {"during the retrace", 0x3FF, 412, 100, 150, {}, {151}},
      {"moved down after a split", 100, 200, 300, 300, {101, 301}, {301}},
      {"moved up after a split", 300, 200, 300, 100, {}, {101}},
  };
  LoadProbeFont();
  FillAreas();
  WriteStartAddress(2000);
  std::uint64_t frame = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunTo(frame, 412, 50);
    SetLineCompare(c.before);
    RunTo(frame + 1, c.line, c.dot);
    SetLineCompare(c.after);
    const std::vector<int>* restarts[] = {&c.restarts_now, &c.restarts_next};
    for (int f = 0; f < 2; ++f) {
      // Past the retrace of the frame drawn (for a write during the retrace, the frame before).
      RunTo(frame + 2 + static_cast<unsigned>(f), 0);
      for (int y = 0; y < 400; ++y) {
        int restart = -1;
        for (int r : *restarts[f]) restart = y >= r ? r : restart;
        const Probe want =
            restart < 0 ? Area(1, y / 16, y % 16) : Area(0, (y - restart) / 16, (y - restart) % 16);
        ASSERT_EQ(ProbeLine(y), want) << (f == 0 ? "this frame" : "next frame") << ", line " << y;
      }
    }
    frame += 4;
  }
}

TEST_F(VgaTest, AModeSetEndsASplitForTheRestOfTheFrame) {
  SetLineCompare(99);
  RunTo(2, 200);  // this frame split at line 100
  pc.video.SetMode3();
  const std::uint64_t first_line = Line() + 1;
  auto mem = pc.vga.memory();
  for (int cell = 0; cell < 2000; ++cell) {
    mem[cell * 2] = 0xDB;
    mem[cell * 2 + 1] = static_cast<std::uint8_t>(1 + (cell / 80) % 15);
  }
  RunTo(3, 0);
  for (int y = static_cast<int>(first_line); y < 400; ++y) {
    ASSERT_EQ(Pixel(0, y), Rgb(1 + (y / 16) % 15)) << "line " << y;
  }
}

TEST_F(VgaTest, ScanLinesOfATallCellPastTheGlyphAreBlank) {
  auto mem = pc.vga.memory();
  for (int cell = 0; cell < 2000; ++cell) {
    mem[cell * 2] = 0xDB;  // full block, lit on all 16 lines of the glyph
    mem[cell * 2 + 1] = 0x1F;
  }
  WriteCrtc(crtc::kMaxScanLine,
            static_cast<std::uint8_t>((pc.vga.crtc(crtc::kMaxScanLine) & ~0x1F) | 19));
  pc.mouse.Reset();
  pc.mouse.HostMoveTo(2 * 8, 1 * 8);  // the pointer on column 2 of the second text row
  pc.mouse.ShowPointer();
  FinishFrame();
  FinishFrame();
  for (int y = 0; y < 400; ++y) {
    ASSERT_EQ(Pixel(8, y), Rgb(y % 20 < 16 ? 15 : 1)) << "line " << y;
    // Inverted, 1Fh shows as 68h.
    const bool pointer = y / 20 == 1;
    ASSERT_EQ(Pixel(16, y), Rgb(y % 20 < 16 ? (pointer ? 8 : 15) : (pointer ? 6 : 1)))
        << "line " << y;
  }
}

TEST_F(VgaTest, DacEntryTwoColoursOnlyColourTwo) {
  auto mem = pc.vga.memory();
  mem[0] = 0xDB;  // full block
  mem[1] = 0x02;
  mem[2] = 0xDB;
  mem[3] = 0x06;
  FinishFrame();
  FinishFrame();
  EXPECT_EQ(pc.vga.picture().pixels[0], 0x00AA00u);
  EXPECT_EQ(pc.vga.picture().pixels[8], 0xAA5500u);  // colour 6 is DAC entry 14h, brown
  pc.vga.Out8(port::kDacWriteIndex, 2);
  pc.vga.Out8(port::kDacData, 0);
  pc.vga.Out8(port::kDacData, 63);
  pc.vga.Out8(port::kDacData, 0);
  FinishFrame();
  FinishFrame();
  EXPECT_EQ(pc.vga.picture().pixels[0], 0x00FF00u);
  EXPECT_EQ(pc.vga.picture().pixels[8], 0xAA5500u);
}

// Setting the write index starts an entry afresh; entries then follow on, 6 bits a component,
// and every write is a port access.
TEST_F(VgaTest, DacWritesStartAfreshAtTheIndexAndRunOnToTheNextEntry) {
  const std::uint64_t start_ns = pc.clock.now_ns();
  pc.vga.Out8(port::kDacWriteIndex, 5);
  pc.vga.Out8(port::kDacData, 1);
  pc.vga.Out8(port::kDacWriteIndex, 5);
  for (int v : {10, 20, 30, 40, 50, 60}) {
    pc.vga.Out8(port::kDacData, static_cast<std::uint8_t>(v | 0xC0));
  }
  EXPECT_EQ(pc.vga.dac(5), (platform::Vga::Rgb6{10, 20, 30}));
  EXPECT_EQ(pc.vga.dac(6), (platform::Vga::Rgb6{40, 50, 60}));
  EXPECT_EQ(pc.clock.now_ns() - start_ns, 9 * platform::cost::kPortAccess_ns);
}

TEST_F(VgaTest, PointerInvertsBothColoursOverThePictureAndNeverIntoMemory) {
  // A glyph with lit and unlit pixels, green on blue: inverted, magenta on brown. Swapping the
  // two colours, or inverting only one, shows differently.
  constexpr int kRow = 5, kColumn = 10;
  auto mem = pc.vga.memory();
  mem[(kRow * 80 + kColumn) * 2] = 'A';
  mem[(kRow * 80 + kColumn) * 2 + 1] = 0x12;
  const std::vector<std::uint8_t> before(mem.begin(), mem.end());
  auto expect_cell = [&](int fg, int bg) {
    for (int s = 0; s < 16; ++s) {
      const std::uint8_t bits = platform::BuiltinFont()['A' * 16 + s];
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Pixel(kColumn * 8 + i, kRow * 16 + s), Rgb((bits & (0x80 >> i)) ? fg : bg))
            << "scan " << s << " pixel " << i;
      }
    }
  };
  pc.mouse.Reset();
  pc.mouse.HostMoveTo(kColumn * 8, kRow * 8);
  pc.mouse.ShowPointer();
  FinishFrame();
  FinishFrame();
  EXPECT_TRUE(std::equal(before.begin(), before.end(), mem.begin()));
  expect_cell(5, 6);
  pc.mouse.HidePointer();
  FinishFrame();
  FinishFrame();
  expect_cell(2, 1);
}

TEST_F(VgaTest, TheCursorShowsOnItsCellBetweenItsStartAndEndLines) {
  pc.video.Teletype("\r\n\r\n\r\n     ");  // the cursor to row 3, column 5, blank cells all round
  struct Case {
    std::uint8_t start, end;
    int lines;  // scan lines lit while the cursor blinks on; 0: never shown
  };
  const Case cases[] = {
      {0x0D, 0x0E, 0x6000},  // the mode 3 underline
      {0x04, 0x09, 0x03F0},
      {0x00, 0x0F, 0xFFFF},
      {0x2D, 0x0E, 0},  // bit 5: off
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << int{c.start} << " end " << int{c.end});
    pc.video.SetCursorShape(c.start, c.end);
    int shown = 0;
    for (int f = 0; f < 16; ++f) {  // a whole blink period
      FinishFrame();
      const int lines = SolidLines(3, 5);
      if (lines != 0) {
        ++shown;
        EXPECT_EQ(lines, c.lines);
      }
      for (auto [r, col] : {std::pair{3, 4}, {3, 6}, {2, 5}, {4, 5}})
        EXPECT_EQ(SolidLines(r, col), 0);
    }
    EXPECT_EQ(shown, c.lines == 0 ? 0 : 8);
  }
}

// The cursor stands on its cell wherever the display starts, in the last column too and where
// the display wraps past the end of memory.
TEST_F(VgaTest, TheCursorFollowsItsCellFromAnyStartAddress) {
  struct Case {
    std::uint16_t start, cell;
    int row, column;
  } const cases[] = {
      {0, 79, 0, 79},          {0, 3 * 80 + 79, 3, 79}, {2000, 2000 + 24 * 80 + 79, 24, 79},
      {16384 - 40, 39, 0, 79}, {16384 - 40, 40, 1, 0},
  };
  pc.video.SetCursorShape(0x00, 0x0F);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " cell " << c.cell);
    WriteStartAddress(c.start);
    WriteCrtc(crtc::kCursorHigh, static_cast<std::uint8_t>(c.cell >> 8));
    WriteCrtc(crtc::kCursorLow, static_cast<std::uint8_t>(c.cell));
    FinishFrame();
    int shown = 0;
    for (int f = 0; f < 16; ++f) {
      FinishFrame();
      if (SolidLines(c.row, c.column) == 0xFFFF) ++shown;
      const int left = c.column == 0 ? 79 : c.column - 1;
      EXPECT_EQ(SolidLines(c.column == 0 ? c.row - 1 : c.row, left), 0);
    }
    EXPECT_EQ(shown, 8);
  }
}

TEST_F(VgaTest, CharactersBlinkEverySixteenFramesAndTheCursorEveryEight) {
  auto mem = pc.vga.memory();
  mem[0] = 0xDB;
  mem[1] = 0x9F;  // blinking bright white on blue
  pc.video.Teletype("\r\n  ");
  pc.video.SetCursorShape(0x00, 0x0F);  // a full block on cell (1, 2)
  std::set<std::uint32_t> seen;
  std::vector<int> blink_changes, cursor_changes;
  bool blink_was = false, cursor_was = false;
  FinishFrame();  // the frame under way was partly drawn before the cells above were written
  for (int f = 0; f < 80; ++f) {
    FinishFrame();
    seen.insert(Pixel(0, 0));
    const bool blink = Pixel(0, 0) == 0xFFFFFFu;
    const bool cursor = SolidLines(1, 2) == 0xFFFF;
    if (f > 0 && blink != blink_was) blink_changes.push_back(f);
    if (f > 0 && cursor != cursor_was) cursor_changes.push_back(f);
    blink_was = blink;
    cursor_was = cursor;
  }
  // Off, the foreground takes the background colour.
  EXPECT_EQ(seen, (std::set<std::uint32_t>{0xFFFFFFu, 0x0000AAu}));
  ASSERT_GE(blink_changes.size(), 3u);
  ASSERT_GE(cursor_changes.size(), 6u);
  for (std::size_t i = 1; i < blink_changes.size(); ++i) {
    EXPECT_EQ(blink_changes[i] - blink_changes[i - 1], 16) << "change " << i;
  }
  for (std::size_t i = 1; i < cursor_changes.size(); ++i) {
    EXPECT_EQ(cursor_changes[i] - cursor_changes[i - 1], 8) << "change " << i;
  }
}

// A blinking cell shown only below a split (the rows from cell 0) blinks too, though nothing in
// the rows from the start address does; and a machine starts with blinking characters lit.
TEST_F(VgaTest, BlinkingCellsBelowASplitBlinkAndStartLit) {
  auto mem = pc.vga.memory();
  mem[0] = 0xDB;
  mem[1] = 0x9F;  // blinking bright white on blue
  WriteStartAddress(2000);
  SetLineCompare(199);
  int lit = 0, unlit = 0;
  for (int f = 0; f < 48; ++f) {
    FinishFrame();
    if (f < 2) continue;  // the frames partly drawn before the split was set
    // The frame just drawn is the one before frame_count(); the first 16 are lit.
    const std::uint64_t drawn = pc.frame_count() - 1;
    const bool shown = Pixel(0, 200) == 0xFFFFFFu;
    EXPECT_EQ(shown, drawn % 32 < 16) << "frame " << drawn;
    (shown ? lit : unlit) += 1;
  }
  EXPECT_GT(lit, 0);
  EXPECT_GT(unlit, 0);
}

TEST_F(VgaTest, AnIdleScreenIsNotRedrawn) {
  FinishFrame();
  FinishFrame();
  const int changed = host.changed_frames;
  for (int i = 0; i < 5; ++i) FinishFrame();
  EXPECT_EQ(host.changed_frames, changed);
  // Writing a DAC entry with the value it has changes nothing either.
  pc.vga.Out8(port::kDacWriteIndex, 2);
  for (int i = 0; i < 3; ++i) pc.vga.Out8(port::kDacData, i == 1 ? 42 : 0);
  FinishFrame();
  EXPECT_EQ(host.changed_frames, changed);
  pc.vga.memory()[0] = 'x';
  FinishFrame();
  EXPECT_EQ(host.changed_frames, changed + 1);
}

// An idle frame is not redrawn, so a write to any cell the picture can show must redraw it and a
// write elsewhere must not: up to the 27th row from the start address (a preset row scan of up
// to 31 lines shows it), the cells from 0 (shown below a split), and those past the end of
// memory, where the display wraps.
TEST_F(VgaTest, AWriteRedrawsTheFrameOnlyWhereThePictureCanShowIt) {
  struct Case {
    const char* what;
    std::uint16_t start;  // display start, in cells
    std::uint32_t cell;   // the cell written
    bool redrawn;
  } const cases[] = {
      {"the first cell shown", 2000, 2000, true},
      {"the 26th row from the start", 2000, 2000 + 25 * 80 + 79, true},
      {"the 27th row from the start", 2000, 2000 + 26 * 80 + 79, true},
      {"just past the 27th row", 2000, 2000 + 27 * 80, false},
      {"a cell from 0, shown below a split", 2000, 79, true},
      {"far from both", 2000, 9000, false},
      {"wrapped past the end of memory", 16384 - 40, 30, true},
  };
  for (const Case& c : cases) {
    WriteStartAddress(c.start);
    for (int i = 0; i < 3; ++i) FinishFrame();
    const int changed = host.changed_frames;
    pc.vga.memory()[c.cell * 2] ^= 0x55;
    FinishFrame();
    EXPECT_EQ(host.changed_frames, changed + (c.redrawn ? 1 : 0)) << c.what;
  }
}

// A host that looks at no picture for a while turns drawing off. The machine must run as it
// would, and a frame drawn from its start afterwards must be the frame an adapter that never
// paused shows, even one that changed nothing since a frame whose drawing began part way.
TEST(VgaDrawing, FramesDrawnAfterAPauseAreThoseOfAnAdapterThatNeverPaused) {
  using namespace platform::vga_timing;
  TestHost always_host, paused_host;
  platform::Machine always(always_host, {}), paused(paused_host, {});
  auto both = [&](const std::function<void(platform::Machine&)>& step) {
    step(always);
    step(paused);
  };
  auto run_to = [&](std::uint64_t frame, std::uint64_t line) {
    both([&](platform::Machine& pc) {
      pc.clock.Spend(NsAtDot(frame * kDotsPerFrame + line * kDotsPerLine) - pc.clock.now_ns());
    });
  };
  auto write = [&](int cell, char ch, std::uint8_t attr) {
    both([&](platform::Machine& pc) {
      pc.vga.memory()[cell * 2] = static_cast<std::uint8_t>(ch);
      pc.vga.memory()[cell * 2 + 1] = attr;
    });
  };
  // Moves the split and the bar colour in the middle of a frame, as a wipe and a menu do.
  auto mid_frame_changes = [&](std::uint8_t split, std::uint8_t green) {
    both([&](platform::Machine& pc) {
      pc.vga.Out16(platform::vga_port::kCrtcIndex,
                   static_cast<std::uint16_t>(split << 8 | platform::crtc::kLineCompare));
      pc.vga.Out8(platform::vga_port::kDacWriteIndex, 2);
      pc.vga.Out8(platform::vga_port::kDacData, 0);
      pc.vga.Out8(platform::vga_port::kDacData, green);
      pc.vga.Out8(platform::vga_port::kDacData, 0);
    });
  };
  for (int cell = 0; cell < 2000; ++cell) write(cell, static_cast<char>('A' + cell % 26), 0x12);
  run_to(2, 0);
  // Off for three frames whose registers change, then on from a frame's start; that frame
  // changes nothing itself.
  paused.vga.set_drawing(false);
  const int drawn_before = paused_host.changed_frames;
  for (std::uint64_t f = 2; f < 5; ++f) {
    run_to(f, 100 + 20 * f);
    mid_frame_changes(static_cast<std::uint8_t>(50 * f), static_cast<std::uint8_t>(10 * f));
  }
  run_to(5, 0);
  EXPECT_EQ(paused_host.changed_frames, drawn_before) << "frames drawn while not drawing";
  EXPECT_EQ(paused.clock.now_ns(), always.clock.now_ns());
  paused.vga.set_drawing(true);
  run_to(6, 0);
  EXPECT_EQ(paused.vga.picture().pixels, always.vga.picture().pixels) << "frame 5";
  // Off again while the memory changes, and on in the middle of frame 8 after a change in it:
  // frame 8 is part wrong, frame 9, which changes nothing, must be right.
  paused.vga.set_drawing(false);
  write(9, 'z', 0x2A);
  run_to(7, 150);
  write(90, 'w', 0x3B);
  run_to(8, 100);
  mid_frame_changes(200, 20);
  run_to(8, 180);
  paused.vga.set_drawing(true);
  run_to(10, 0);
  EXPECT_EQ(paused.vga.picture().pixels, always.vga.picture().pixels) << "frame 9";
  run_to(11, 0);
  EXPECT_EQ(paused.vga.picture().pixels, always.vga.picture().pixels) << "frame 10";
}

}  // namespace
}  // namespace tarn::testing
