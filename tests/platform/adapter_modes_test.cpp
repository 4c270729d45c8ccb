// What real art needs of the adapter beyond the built-in pack: the attribute controller (blink or
// bright backgrounds, the palette path, overscan), 9-dot characters, fonts of any height with the
// rows the video BIOS sets for them, and screens wider than 80 columns panned by cells and pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc_fixture.h"
#include "platform/bios/builtin_font.h"

namespace tarn::testing {
namespace {

using platform::VideoBios;
namespace port = platform::vga_port;
namespace crtc = platform::crtc;
namespace attribute = platform::attribute;
namespace sequencer = platform::sequencer;

class AdapterTest : public PcTest {
 protected:
  AdapterTest() { pc.video.SetCursorShape(0x20, 0); }  // no cursor on cell 0

  void WriteCrtc(std::uint8_t index, std::uint8_t value) {
    pc.vga.Out8(port::kCrtcIndex, index);
    pc.vga.Out8(port::kCrtcData, value);
  }
  void WriteAttribute(std::uint8_t index, std::uint8_t value) {
    pc.vga.In8(port::kInputStatus1);
    pc.vga.Out8(port::kAttributeWrite, index | attribute::kPaletteAddressSource);
    pc.vga.Out8(port::kAttributeWrite, value);
  }
  void WriteSequencer(std::uint8_t index, std::uint8_t value) {
    pc.vga.Out8(port::kSequencerIndex, index);
    pc.vga.Out8(port::kSequencerData, value);
  }
  // 9-dot characters as a real mode 3 has them: the 28 MHz clock, no pel shift.
  void NineDots() {
    pc.vga.Out8(port::kMiscOutputWrite, 0x67);
    WriteSequencer(sequencer::kClockingMode, 0x00);
    WriteAttribute(attribute::kPelPanning, 0x08);
  }
  void Put(int cell, std::uint8_t ch, std::uint8_t attr) {
    pc.vga.memory()[static_cast<std::size_t>(cell) * 2] = ch;
    pc.vga.memory()[static_cast<std::size_t>(cell) * 2 + 1] = attr;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) NextRetrace();
  }
  // The colour an attribute colour shows as, worked out by hand from the registers: palette
  // register, then the DAC.
  std::uint32_t Rgb(int colour) const {
    auto rgb = pc.vga.dac(pc.vga.DacEntryOf(static_cast<unsigned>(colour)));
    auto up = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
    return up(rgb[0]) << 16 | up(rgb[1]) << 8 | up(rgb[2]);
  }
  std::uint32_t Pixel(int x, int y) const {
    const auto& p = pc.vga.picture();
    return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                    static_cast<std::size_t>(x)];
  }
  // A cell's scan line as lit / dark pixels, '#' for the foreground of `fg`.
  std::string Dots(int x, int y, int count, int fg) const {
    std::string s;
    for (int i = 0; i < count; ++i) s += Pixel(x + i, y) == Rgb(fg) ? '#' : '.';
    return s;
  }
  // With TARN_ADAPTER_SHOTS set to a folder, the picture is written there as a PPM to look at.
  void Keep(const char* name) const {
    const char* dir = std::getenv("TARN_ADAPTER_SHOTS");
    if (dir == nullptr) return;
    const auto& p = pc.vga.picture();
    const std::string path = std::string(dir) + "/" + name + ".ppm";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, platform::Picture::kHeight);
    for (std::size_t i = 0; i < p.size(); ++i) {
      const unsigned char rgb[3] = {static_cast<unsigned char>(p.pixels[i] >> 16),
                                    static_cast<unsigned char>(p.pixels[i] >> 8),
                                    static_cast<unsigned char>(p.pixels[i])};
      std::fwrite(rgb, 1, 3, f);
    }
    std::fclose(f);
  }
};

TEST_F(AdapterTest, TheFlipFlopAlternatesIndexAndDataAndAStatusReadResetsIt) {
  pc.vga.In8(port::kInputStatus1);
  pc.vga.Out8(port::kAttributeWrite, 0x20 | 0x01);  // index 1, palette to the display
  EXPECT_TRUE(pc.vga.attribute_flip_flop_at_data());
  pc.vga.Out8(port::kAttributeWrite, 0x3F);  // data: palette 1 = 3Fh
  EXPECT_FALSE(pc.vga.attribute_flip_flop_at_data());
  EXPECT_EQ(pc.vga.attribute_palette(1), 0x3F);
  EXPECT_EQ(pc.vga.In8(port::kAttributeWrite), 0x21);  // the address register reads back
  EXPECT_EQ(pc.vga.In8(port::kAttributeRead), 0x3F);
  // Half way through a pair a status read makes the next write an index again.
  pc.vga.Out8(port::kAttributeWrite, 0x20 | 0x02);
  pc.vga.In8(port::kInputStatus1);
  pc.vga.Out8(port::kAttributeWrite, 0x20 | 0x11);
  pc.vga.Out8(port::kAttributeWrite, 0x05);
  EXPECT_EQ(pc.vga.attribute_palette(2), 0x02);
  EXPECT_EQ(pc.vga.attribute_register(attribute::kOverscan), 0x05);
  // A wait for the retrace is status reads too.
  pc.vga.Out8(port::kAttributeWrite, 0x20 | 0x02);
  NextRetrace();
  pc.vga.Out8(port::kAttributeWrite, 0x20 | 0x11);
  pc.vga.Out8(port::kAttributeWrite, 0x06);
  EXPECT_EQ(pc.vga.attribute_palette(2), 0x02);
  EXPECT_EQ(pc.vga.attribute_register(attribute::kOverscan), 0x06);
  // The sequencer and the miscellaneous output read back what was written.
  WriteSequencer(sequencer::kClockingMode, 0x00);
  pc.vga.Out8(port::kSequencerIndex, sequencer::kClockingMode);
  EXPECT_EQ(pc.vga.In8(port::kSequencerData), 0x00);
  pc.vga.Out8(port::kMiscOutputWrite, 0x67);
  EXPECT_EQ(pc.vga.In8(port::kMiscOutputRead), 0x67);
  // A mode set puts back 8-dot characters and the mode 3 attribute registers.
  pc.video.SetMode3();
  EXPECT_EQ(pc.vga.sequencer(sequencer::kClockingMode), 0x01);
  EXPECT_EQ(pc.vga.misc_output(), 0x63);
  EXPECT_EQ(pc.vga.attribute_register(attribute::kModeControl), 0x0C);
  EXPECT_EQ(pc.vga.attribute_palette(1), 0x01);
}

// An F4h cell: red on light grey, blinking, while blink is on; red on bright white and steady
// with it off, whether the program writes mode control itself or asks the BIOS.
TEST_F(AdapterTest, BlinkOffGivesSixteenSteadyBackgrounds) {
  struct Case {
    const char* what;
    bool blink;
    bool through_bios;
    int background;
    bool blinks;
  } const cases[] = {
      {"blink on", true, false, 7, true},
      {"blink off by mode control", false, false, 15, false},
      {"blink off by the BIOS", false, true, 15, false},
  };
  for (const Case& c : cases) {
    pc.video.SetMode3();
    pc.video.SetCursorShape(0x20, 0);
    if (c.through_bios) {
      pc.video.SetBlink(c.blink ? 1 : 0);
    } else {
      WriteAttribute(attribute::kModeControl, c.blink ? 0x0C : 0x04);
    }
    Put(0, 0xDB, 0x74);  // a full block: foreground only, and a space: background only
    Put(1, 0x20, 0xF4);
    Put(2, 0xDB, 0xF4);
    Frames(2);
    EXPECT_EQ(Pixel(8, 5), Rgb(c.background)) << c.what;
    std::set<std::uint32_t> seen;
    for (int f = 0; f < 40; ++f) {
      Frames(1);
      seen.insert(Pixel(16, 5));
    }
    EXPECT_EQ(seen.count(Rgb(4)), 1u) << c.what;
    EXPECT_EQ(seen.size(), c.blinks ? 2u : 1u) << c.what;
  }
  Keep("ice");
}

TEST_F(AdapterTest, ColoursGoThroughPlaneEnablePaletteAndColourSelect) {
  struct Case {
    const char* what;
    std::uint8_t mode_control, plane_enable, colour_select;
    std::uint8_t palette_1;
    int dac_entry;  // what colour 1 shows
  } const cases[] = {
      {"the palette register", 0x0C, 0x0F, 0x00, 0x3C, 0x3C},
      {"planes masked", 0x0C, 0x0E, 0x00, 0x3C, 0x00},  // colour 1 becomes 0
      {"colour select bits 2-3", 0x0C, 0x0F, 0x0C, 0x3C, 0xFC},
      {"colour select bits 0-1 for 4-5", 0x8C, 0x0F, 0x01, 0x3C, 0x1C},
  };
  for (const Case& c : cases) {
    pc.video.SetMode3();
    pc.video.SetCursorShape(0x20, 0);
    WriteAttribute(attribute::kModeControl, c.mode_control);
    WriteAttribute(attribute::kColourPlaneEnable, c.plane_enable);
    WriteAttribute(attribute::kColourSelect, c.colour_select);
    pc.video.SetPaletteRegister(1, c.palette_1);
    pc.video.SetDacRegister(static_cast<std::uint16_t>(c.dac_entry), 0x3F, 0x00, 0x2A);
    Put(0, 0xDB, 0x01);
    Frames(2);
    EXPECT_EQ(pc.vga.DacEntryOf(1), c.dac_entry) << c.what;
    EXPECT_EQ(Pixel(3, 3), 0xFF00AAu) << c.what;
  }
}

TEST_F(AdapterTest, WhileThePaletteIsLoadedTheScreenShowsTheOverscanColour) {
  Put(0, 0xDB, 0x0F);
  WriteAttribute(attribute::kOverscan, 0x04);
  pc.vga.In8(port::kInputStatus1);
  pc.vga.Out8(port::kAttributeWrite, 0x01);  // palette address source clear
  Frames(2);
  EXPECT_EQ(Pixel(3, 3), 0xAA0000u);
  EXPECT_EQ(Pixel(639, 399), 0xAA0000u);
  // The waits read the status port, so the next write is an index: the palette back.
  pc.vga.Out8(port::kAttributeWrite, 0x20);
  Frames(2);
  EXPECT_EQ(Pixel(3, 3), 0xFFFFFFu);
}

// With 9 dots the ninth column repeats the eighth for C0h-DFh when line graphics is on, so box
// lines join across cells; every other character leaves it background.
TEST_F(AdapterTest, NineDotCharactersJoinLineGraphicsOnly) {
  struct Case {
    std::uint8_t ch;
    bool line_graphics;
    const char* ninth;  // the ninth dot of scan lines 0..15
  } const cases[] = {
      {0xC4, true, ".......##......."},   // horizontal line: joined on its two lines
      {0xDB, true, "################"},   // full block: solid
      {0xC4, false, "................"},  // line graphics off: blank
      {'A', true, "................"},    // a letter: blank
      {0xB3, true, "................"},   // B3h is below the range: its column 8 is dark
  };
  NineDots();
  for (const Case& c : cases) {
    WriteAttribute(attribute::kModeControl, c.line_graphics ? 0x0C : 0x08);
    for (int cell = 0; cell < 3; ++cell) Put(cell, c.ch, 0x0F);
    Frames(2);
    ASSERT_EQ(pc.vga.picture().width, 720);
    std::string ninth;
    for (int y = 0; y < 16; ++y) ninth += Pixel(9 + 8, y) == Rgb(15) ? '#' : '.';
    EXPECT_EQ(ninth, c.ninth) << std::hex << int{c.ch};
    // The eight dots themselves are the glyph's, at 9-pixel steps.
    for (int y = 0; y < 16; ++y) {
      const std::uint8_t bits = platform::BuiltinFont()[c.ch * 16u + static_cast<unsigned>(y)];
      for (int i = 0; i < 8; ++i) {
        ASSERT_EQ(Pixel(9 + i, y) == Rgb(15), ((bits >> (7 - i)) & 1) != 0) << y << " " << i;
      }
    }
  }
  // A box of single and double lines, to look at.
  const char* box[] = {"\xC9\xCD\xCD\xCD\xD1\xCD\xCD\xBB", "\xBA   \xB3  \xBA",
                       "\xC7\xC4\xC4\xC4\xC5\xC4\xC4\xB6", "\xC8\xCD\xCD\xCD\xCF\xCD\xCD\xBC"};
  WriteAttribute(attribute::kModeControl, 0x0C);
  for (int r = 0; r < 4; ++r) {
    for (int col = 0; col < 8; ++col) {
      Put(r * 80 + 2 + col, static_cast<std::uint8_t>(box[r][col]), 0x1E);
    }
  }
  for (int col = 0; col < 80; ++col) Put(6 * 80 + col, 0xDC, 0x4E);
  Frames(2);
  Keep("nine-dots");
  // Back to 8 dots from the next frame.
  WriteSequencer(sequencer::kClockingMode, 0x01);
  Frames(2);
  EXPECT_EQ(pc.vga.picture().width, 640);
}

TEST_F(AdapterTest, RomFontsSetTheRowsAndTheMouseGridFollows) {
  struct Case {
    const char* what;
    bool scan_lines_350;
    VideoBios::RomFont font;
    int rows, height;
    std::uint16_t display_end;
    std::uint8_t cursor_start, cursor_end;
  } const cases[] = {
      {"8 x 8", false, VideoBios::RomFont::k8x8, 50, 8, 399, 6, 7},
      {"8 x 14", false, VideoBios::RomFont::k8x14, 28, 14, 391, 11, 12},
      {"8 x 16", false, VideoBios::RomFont::k8x16, 25, 16, 399, 13, 14},
      {"8 x 8 on 350 lines", true, VideoBios::RomFont::k8x8, 43, 8, 343, 6, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc.video.SelectScanLines(c.scan_lines_350 ? 1 : 2), 0x12);
    pc.video.SetMode3();
    pc.video.LoadRomFont(c.font, 0);
    EXPECT_EQ(pc.video.rows(), c.rows) << c.what;
    EXPECT_EQ(pc.vga.rows_shown(), c.rows) << c.what;
    EXPECT_EQ(pc.vga.crtc(crtc::kMaxScanLine) & 0x1F, c.height - 1) << c.what;
    const int end = pc.vga.crtc(crtc::kVerticalDisplayEnd) |
                    (pc.vga.crtc(crtc::kOverflow) & 0x02) << 7 |
                    (pc.vga.crtc(crtc::kOverflow) & 0x40) << 3;
    EXPECT_EQ(end, c.display_end) << c.what;
    EXPECT_EQ(pc.vga.crtc(crtc::kCursorStart), c.cursor_start) << c.what;
    EXPECT_EQ(pc.vga.crtc(crtc::kCursorEnd), c.cursor_end) << c.what;
    const auto info = pc.video.GetFontInfo();
    EXPECT_EQ(info.cx, c.height) << c.what;
    EXPECT_EQ(info.dl, c.rows - 1) << c.what;
    // The driver's grid: 8 points a row, the pointer on the last row at the bottom.
    pc.mouse.Reset();
    EXPECT_EQ(pc.mouse.grid_height(), c.rows * 8) << c.what;
    pc.mouse.HostMoveTo(639, 1000);
    EXPECT_EQ(pc.mouse.y(), (c.rows - 1) * 8) << c.what;
  }
  EXPECT_EQ(pc.video.SelectScanLines(0), 0);  // 200 lines: refused
  EXPECT_EQ(pc.video.SelectScanLines(2), 0x12);
}

// 80 x 50 with the ROM's 8 x 8: row 49 is drawn at lines 392-399, the cursor on the last two
// lines of its cell and the pointer over the cell of its row.
TEST_F(AdapterTest, EightLineFontShowsFiftyRows) {
  pc.video.LoadRomFont(VideoBios::RomFont::k8x8, 0);
  for (int row = 0; row < 50; ++row) {
    for (int col = 0; col < 80; ++col) {
      Put(row * 80 + col, static_cast<std::uint8_t>('0' + row % 10),
          static_cast<std::uint8_t>(0x10 * (row % 8) + 15 - row % 8));
    }
  }
  Put(49 * 80 + 1, 0xDB, 0x0E);
  pc.video.SetCursorShape(6, 7);
  pc.vga.Out16(port::kCrtcIndex, static_cast<std::uint16_t>((49 * 80 + 3) >> 8 << 8 | 0x0E));
  pc.vga.Out16(port::kCrtcIndex, static_cast<std::uint16_t>((49 * 80 + 3) << 8 | 0x0F));
  pc.mouse.Reset();
  pc.mouse.HostMoveTo(5 * 8, 49 * 8);
  pc.mouse.ShowPointer();
  Frames(2);
  const auto rom = platform::RomFont8x8();
  for (int line = 0; line < 8; ++line) {
    const std::uint8_t bits = rom['9' * 8 + line];
    std::string want;
    for (int i = 0; i < 8; ++i) want += (bits >> (7 - i)) & 1 ? '#' : '.';
    EXPECT_EQ(Dots(0, 392 + line, 8, 15 - 49 % 8), want) << "line " << line;
  }
  EXPECT_EQ(Dots(8, 399, 8, 14), "########");            // the block on row 49
  EXPECT_EQ(Dots(24, 398, 8, 15 - 49 % 8), "########");  // the cursor's lines
  EXPECT_EQ(Dots(24, 399, 8, 15 - 49 % 8), "########");
  // The pointer inverts its cell on row 49: the digit's 1Eh shows as 69h.
  for (int line = 0; line < 8; ++line) {
    const std::uint8_t bits = rom['9' * 8 + line];
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(Pixel(40 + i, 392 + line), Rgb((bits >> (7 - i)) & 1 ? 9 : 6)) << line << " " << i;
    }
  }
  Keep("eighty-by-fifty");
}

TEST_F(AdapterTest, UserFontOfAnyHeightAndTheLinesPastTheDisplayEnd) {
  // A 10-line font through 1110h: 40 rows ending on line 399, glyph lines 10-31 never shown.
  std::vector<std::uint8_t> font(256 * 10, 0);
  for (int line = 0; line < 10; ++line)
    font['X' * 10 + line] = static_cast<std::uint8_t>(1 << (line % 8));
  pc.video.LoadUserFontAndProgram(font, 256, 0, 0, 10);
  EXPECT_EQ(pc.video.rows(), 40);
  for (int cell = 0; cell < 40 * 80; ++cell) Put(cell, 'X', 0x0F);
  Frames(2);
  for (int y : {0, 9, 10, 395}) {
    const int line = y % 10;
    std::string want(8, '.');
    want[static_cast<std::size_t>(7 - line % 8)] = '#';
    EXPECT_EQ(Dots(8, y, 8, 15), want) << "line " << y;
  }
  // The 8 x 14 on 400 lines ends the display at line 391: the rest is the overscan colour.
  pc.video.LoadRomFont(VideoBios::RomFont::k8x14, 0);
  pc.video.SetOverscan(0x01);
  for (int cell = 0; cell < 40 * 80; ++cell) Put(cell, 0xDB, 0x0F);
  Frames(2);
  EXPECT_EQ(Pixel(0, 391), Rgb(15));
  EXPECT_EQ(Pixel(0, 392), 0x0000AAu);
  EXPECT_EQ(Pixel(639, 399), 0x0000AAu);
}

// A 160-column screen: offset 80 gives the pitch, the start address pans by cells, pel panning
// by pixels, and a split below shows from cell 0 with the same pitch, panned unless mode control
// says otherwise.
TEST_F(AdapterTest, WideScreensPanByCellsAndPixels) {
  auto column_mark = [](int column) { return static_cast<std::uint8_t>(column % 16); };
  // What the left pixels of a memory column show: the block of column 0 or the column's colour.
  auto shows = [&](int column) { return Rgb(column == 0 ? 15 : column_mark(column)); };
  for (int row = 0; row < 100; ++row) {
    for (int col = 0; col < 160; ++col) {
      // Background colour by column, a full block on the first cell of each row as a mark.
      Put(row * 160 + col, col == 0 ? 0xDB : 0x20,
          static_cast<std::uint8_t>(column_mark(col) << 4 | 0x0F));
    }
  }
  WriteAttribute(attribute::kModeControl, 0x04);  // 16 backgrounds
  WriteCrtc(crtc::kOffset, 80);
  struct Case {
    const char* what;
    std::uint16_t start;
    std::uint8_t pel;
    bool nine_dots;
    int first_column;  // the memory column at the left edge of row 1
    int shift;         // pixels of it scrolled off
  } const cases[] = {
      {"no panning", 0, 0, false, 0, 0},
      {"start address 40", 40, 0, false, 40, 0},
      {"pel panning 3", 40, 3, false, 40, 3},
      {"9 dots, pel 8 is no shift", 40, 8, true, 40, 0},
      {"9 dots, pel 0 shifts one", 40, 0, true, 40, 1},
      {"9 dots, pel 7 shifts eight", 40, 7, true, 40, 8},
  };
  for (const Case& c : cases) {
    WriteSequencer(sequencer::kClockingMode, c.nine_dots ? 0x00 : 0x01);
    WriteAttribute(attribute::kPelPanning, c.pel);
    WriteStartAddress(c.start);
    Frames(2);
    const int dots = c.nine_dots ? 9 : 8;
    // Row 1 (lines 16-31) shows memory row 1 from first_column on.
    for (int k = 0; k < 4; ++k) {
      const int x = k * dots;                // the left edge of screen cell k, before the shift
      const int shown = x + dots - c.shift;  // a pixel of the next cell
      if (shown >= 0 && shown < pc.vga.picture().width) {
        EXPECT_EQ(Pixel(shown, 20), shows(c.first_column + k + 1)) << c.what << " " << k;
      }
    }
    EXPECT_EQ(Pixel(0, 20), shows(c.first_column + (c.shift >= dots ? 1 : 0))) << c.what;
  }
  Keep("wide-panned");
  // A split at line 199: below it the rows come from cell 0, 160 cells apart, still panned by
  // 8 pixels of 9; with mode control bit 5 they are not panned.
  WriteAttribute(attribute::kPelPanning, 7);
  WriteCrtc(crtc::kLineCompare, 199);
  WriteCrtc(crtc::kOverflow, 0x0F);     // line compare bit 8 clear
  WriteCrtc(crtc::kMaxScanLine, 0x0F);  // and bit 9
  Frames(2);
  // Shifted by 8 of 9 pixels, the left edge shows the ninth dot of a row's first cell, then its
  // second cell.
  EXPECT_EQ(Pixel(0, 200), Rgb(15));  // the block's ninth dot, split row 0
  EXPECT_EQ(Pixel(1, 200), Rgb(column_mark(1)));
  EXPECT_EQ(Pixel(1, 216), Rgb(column_mark(1)));  // split row 1, 160 cells on
  EXPECT_EQ(Pixel(1, 20), Rgb(column_mark(41)));  // above: start 40, panned too
  WriteAttribute(attribute::kModeControl, 0x24);
  Frames(2);
  EXPECT_EQ(Pixel(0, 216), Rgb(15));  // the block of memory row 1, unshifted
  EXPECT_EQ(Pixel(9, 216), Rgb(column_mark(1)));
  EXPECT_EQ(Pixel(1, 20), Rgb(column_mark(41)));  // above the split still panned
}

TEST_F(AdapterTest, PaletteAndDacCallsGiveTheirRegisters) {
  std::array<std::uint8_t, 17> table{};
  for (std::uint8_t i = 0; i < 17; ++i) table[i] = static_cast<std::uint8_t>(0x3F - i);
  pc.video.SetAllPaletteRegisters(table);
  EXPECT_EQ(pc.video.GetAllPaletteRegisters(), table);
  EXPECT_EQ(pc.video.GetPaletteRegister(5), 0x3A);
  EXPECT_EQ(pc.video.GetOverscan(), 0x2F);
  pc.video.SetPaletteRegister(5, 0x15);
  EXPECT_EQ(pc.video.GetPaletteRegister(5), 0x15);
  pc.video.SetOverscan(0x07);
  EXPECT_EQ(pc.video.GetOverscan(), 0x07);
  // The display has its palette back after every call.
  EXPECT_EQ(pc.vga.In8(port::kAttributeWrite) & attribute::kPaletteAddressSource,
            attribute::kPaletteAddressSource);

  pc.video.SetDacRegister(0x80, 0x3F, 0x20, 0x01);
  EXPECT_EQ(pc.video.GetDacRegister(0x80), (VideoBios::DacRegister{0x3F, 0x20, 0x01}));
  // A block runs up to entry 255 and no further, nor past its table.
  std::vector<std::uint8_t> block(3 * 4);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i + 1);
  pc.video.SetDacBlock(254, 4, block);
  EXPECT_EQ(pc.vga.dac(254), (platform::Vga::Rgb6{1, 2, 3}));
  EXPECT_EQ(pc.vga.dac(255), (platform::Vga::Rgb6{4, 5, 6}));
  EXPECT_EQ(pc.vga.dac(0), (platform::Vga::Rgb6{0, 0, 0}));
  std::vector<std::uint8_t> back(3 * 3, 0xEE);
  pc.video.GetDacBlock(254, 3, back);
  EXPECT_EQ(back, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE}));
  pc.video.SetDacBlock(10, 5, std::span<const std::uint8_t>(block).first(6));  // two entries
  EXPECT_EQ(pc.vga.dac(11), (platform::Vga::Rgb6{4, 5, 6}));
  EXPECT_EQ(pc.vga.dac(12), platform::DefaultDac()[12]);
  // Each call is one service call and its port accesses.
  const auto before = pc.clock.now_ns();
  pc.video.SetBlink(0);
  EXPECT_EQ(pc.clock.now_ns() - before,
            platform::cost::kServiceCall_ns + 4 * platform::cost::kPortAccess_ns);
  EXPECT_EQ(pc.vga.attribute_register(attribute::kModeControl), 0x04);
}

// Pictures to look at, written only with TARN_ADAPTER_SHOTS set: 9-dot box lines, bright
// backgrounds, 80 x 50, and a 160-column screen panned by cells and pixels.
TEST_F(AdapterTest, PicturesToLookAt) {
  if (std::getenv("TARN_ADAPTER_SHOTS") == nullptr) GTEST_SKIP() << "TARN_ADAPTER_SHOTS not set";
  auto text = [&](int cell, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i) {
      Put(cell + static_cast<int>(i), static_cast<std::uint8_t>(s[i]), attr);
    }
  };
  auto box = [&](int row, int col, int w, int h, std::uint8_t attr, bool twin) {
    const std::uint8_t hz = twin ? 0xCD : 0xC4, vt = twin ? 0xBA : 0xB3;
    for (int x = 1; x < w - 1; ++x) {
      Put(row * 80 + col + x, hz, attr);
      Put((row + h - 1) * 80 + col + x, hz, attr);
    }
    for (int y = 1; y < h - 1; ++y) {
      Put((row + y) * 80 + col, vt, attr);
      Put((row + y) * 80 + col + w - 1, vt, attr);
    }
    Put(row * 80 + col, twin ? 0xC9 : 0xDA, attr);
    Put(row * 80 + col + w - 1, twin ? 0xBB : 0xBF, attr);
    Put((row + h - 1) * 80 + col, twin ? 0xC8 : 0xC0, attr);
    Put((row + h - 1) * 80 + col + w - 1, twin ? 0xBC : 0xD9, attr);
  };
  // 9 dots: boxes, shades and blocks join; letters keep their gap.
  NineDots();
  box(2, 4, 30, 8, 0x1F, true);
  box(4, 8, 22, 4, 0x1E, false);
  text(5 * 80 + 10, "9-dot box lines join", 0x1E);
  for (int x = 0; x < 80; ++x) {
    Put(12 * 80 + x, static_cast<std::uint8_t>(0xB0 + x % 3), 0x4E);
    Put(13 * 80 + x, 0xDB, 0x0C);
    Put(14 * 80 + x, 0xDF, 0x2A);
  }
  text(16 * 80 + 2,
       "ABCDEFGHIJ abcdefghij 0123456789 \xC4\xC4\xC4 letters leave the ninth dot dark", 0x07);
  Frames(2);
  Keep("look-nine-dots");
  // Bright backgrounds: all 16, steady.
  pc.video.SetMode3();
  pc.video.SetCursorShape(0x20, 0);
  pc.video.SetBlink(0);
  for (int bg = 0; bg < 16; ++bg) {
    for (int x = 0; x < 80; ++x) Put((bg + 4) * 80 + x, 0x20, static_cast<std::uint8_t>(bg << 4));
    text((bg + 4) * 80 + 2, "background " + std::to_string(bg) + " with blink off: never blinks",
         static_cast<std::uint8_t>(bg << 4 | (bg < 8 ? 0x0F : 0x00)));
  }
  text(80 + 2, "iCE colours: attribute bit 7 is the background's intensity", 0x0F);
  Frames(2);
  Keep("look-ice");
  // 80 x 50.
  pc.video.SetMode3();
  pc.video.SetCursorShape(0x20, 0);
  pc.video.LoadRomFont(VideoBios::RomFont::k8x8, 0);
  for (int row = 0; row < 50; ++row) {
    const std::string n = (row < 10 ? "0" : "") + std::to_string(row);
    text(row * 80,
         "row " + n +
             ": The quick brown fox jumps over the lazy dog. \xDA\xC4\xC2\xC4\xBF \xB0\xB1\xB2\xDB",
         static_cast<std::uint8_t>(row % 2 ? 0x1F : 0x0E));
  }
  Frames(2);
  Keep("look-eighty-by-fifty");
  // 160 columns from cell 40 on, panned 3 pixels more.
  pc.video.SetMode3();
  pc.video.SetCursorShape(0x20, 0);
  WriteCrtc(crtc::kOffset, 80);
  for (int row = 0; row < 60; ++row) {
    for (int col = 0; col < 160; ++col) {
      Put(row * 160 + col, static_cast<std::uint8_t>(col % 10 == 0 ? '|' : '0' + col % 10),
          static_cast<std::uint8_t>((col / 10) % 2 ? 0x1E : 0x07));
    }
    const std::string label = "row " + std::to_string(row) + " of a 160-column screen";
    for (std::size_t i = 0; i < label.size(); ++i) {
      Put(row * 160 + 41 + static_cast<int>(i), static_cast<std::uint8_t>(label[i]), 0x4F);
    }
  }
  for (int col = 0; col < 160; col += 10) {
    const std::string n = std::to_string(col);
    for (std::size_t i = 0; i < n.size(); ++i) {
      Put(col + 1 + static_cast<int>(i), static_cast<std::uint8_t>(n[i]), 0x2F);
    }
  }
  WriteStartAddress(40);
  WriteAttribute(attribute::kPelPanning, 3);
  Frames(2);
  Keep("look-wide-panned");
}

}  // namespace
}  // namespace tarn::testing
