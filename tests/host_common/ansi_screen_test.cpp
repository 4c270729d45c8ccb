// The display as terminal cells on a fresh PC: which memory each row shows (start address,
// split, row scan), the code pages, colours, blink and the pointer; and the escape sequences that
// carry the cells, sending only what changed.
#include "host/common/ansi_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "content/content_store.h"
#include "platform/vga/timing.h"
#include "support/mini_term.h"
#include "support/scripted_host.h"

namespace tarn::host {
namespace {

namespace crtc = platform::crtc;

using NullHost = testing::ScriptedHost;

class TerminalScreenTest : public ::testing::Test {
 protected:
  TerminalScreenTest() : pc(host, platform::MachineOptions{}) {
    // Every row says where it lies in memory: area 0 rows 'a'.., area 1 (cell 2000) rows 'A'...
    for (int row = 0; row < 26; ++row) {
      if (row < 25) FillRow(row, static_cast<char>('a' + row));
      FillRow(25 + row, static_cast<char>('A' + row));
    }
  }

  void FillRow(int memory_row, char c, std::uint8_t attr = 0x07) {
    auto memory = pc.vga.memory();
    for (int column = 0; column < 80; ++column) {
      const std::size_t at = static_cast<std::size_t>((memory_row * 80 + column) * 2);
      memory[at] = static_cast<std::uint8_t>(c);
      memory[at + 1] = attr;
    }
  }

  void Poke(int row, int column, std::uint8_t ch, std::uint8_t attr) {
    auto memory = pc.vga.memory();
    const std::size_t at = static_cast<std::size_t>((row * 80 + column) * 2);
    memory[at] = ch;
    memory[at + 1] = attr;
  }

  // On to the next vertical retrace, where the start address and row scan are taken up.
  void NextFrame() {
    pc.clock.Spend(platform::vga_timing::RetraceStartNs(pc.frame_count()) - pc.clock.now_ns());
  }

  void SetStart(std::uint16_t cells) {
    pc.vga.SetCrtcRegister(crtc::kStartHigh, static_cast<std::uint8_t>(cells >> 8));
    pc.vga.SetCrtcRegister(crtc::kStartLow, static_cast<std::uint8_t>(cells));
  }

  void SetLineCompare(unsigned line) {
    pc.vga.SetCrtcRegister(crtc::kLineCompare, static_cast<std::uint8_t>(line));
    const std::uint8_t overflow = pc.vga.crtc(crtc::kOverflow);
    const std::uint8_t max_scan = pc.vga.crtc(crtc::kMaxScanLine);
    pc.vga.SetCrtcRegister(crtc::kOverflow,
                           static_cast<std::uint8_t>((overflow & ~0x10) | ((line >> 8) & 1) << 4));
    pc.vga.SetCrtcRegister(crtc::kMaxScanLine,
                           static_cast<std::uint8_t>((max_scan & ~0x40) | ((line >> 9) & 1) << 6));
  }

  // The first character of each row: which memory row it shows.
  std::string RowLetters(BlinkMode blink = BlinkMode::kVisiblePhase) {
    CellGrid cells;
    ScreenCells(pc, blink, cells);
    std::string s;
    for (int row = 0; row < kScreenRows; ++row) {
      s += static_cast<char>(cells[static_cast<std::size_t>(row * kScreenColumns)].glyph);
    }
    return s;
  }

  const TermCell& CellAt(int row, int column, BlinkMode blink = BlinkMode::kVisiblePhase) {
    ScreenCells(pc, blink, grid_);
    return grid_[static_cast<std::size_t>(row * kScreenColumns + column)];
  }

  NullHost host;
  platform::Machine pc;
  CellGrid grid_;
};

TEST_F(TerminalScreenTest, StartAddressIsTakenUpAtTheRetrace) {
  EXPECT_EQ(RowLetters(), "abcdefghijklmnopqrstuvwxy");
  SetStart(2000);
  EXPECT_EQ(RowLetters(), "abcdefghijklmnopqrstuvwxy") << "shown from the next frame";
  NextFrame();
  EXPECT_EQ(RowLetters(), "ABCDEFGHIJKLMNOPQRSTUVWXY");
  SetStart(80 * 3);
  NextFrame();
  EXPECT_EQ(RowLetters(), "defghijklmnopqrstuvwxyABC");
}

TEST_F(TerminalScreenTest, SplitDecidesEachRowAtItsMiddleScanLine) {
  SetStart(2000);
  NextFrame();
  struct Case {
    unsigned line_compare;
    const char* rows;
  };
  const Case cases[] = {
      {0, "abcdefghijklmnopqrstuvwxy"},     // only scan line 0 from the start address
      {7, "abcdefghijklmnopqrstuvwxy"},     // row 0 still mostly below the split
      {8, "Aabcdefghijklmnopqrstuvwx"},     // row 0's middle line is above it
      {23, "Aabcdefghijklmnopqrstuvwx"},    // the lower part moves down by whole rows
      {24, "ABabcdefghijklmnopqrstuvw"},    //
      {199, "ABCDEFGHIJKLabcdefghijklm"},   // the wipe half way
      {391, "ABCDEFGHIJKLMNOPQRSTUVWXa"},   //
      {392, "ABCDEFGHIJKLMNOPQRSTUVWXY"},   // the last row's middle reached
      {0x3FF, "ABCDEFGHIJKLMNOPQRSTUVWXY"}  // no split
  };
  for (const Case& c : cases) {
    SetLineCompare(c.line_compare);
    EXPECT_EQ(RowLetters(), c.rows) << "line compare " << c.line_compare;
  }
}

TEST_F(TerminalScreenTest, RowScanOfHalfARowOrMoreShowsTheNextRow) {
  struct Case {
    std::uint8_t row_scan;
    const char* rows;
  };
  const Case cases[] = {
      {0, "abcdefghijklmnopqrstuvwxy"},
      {7, "abcdefghijklmnopqrstuvwxy"},
      {8, "bcdefghijklmnopqrstuvwxyA"},  // the 26th row, below the screen, comes in
      {15, "bcdefghijklmnopqrstuvwxyA"},
      {16, "bcdefghijklmnopqrstuvwxyA"},  // one row on, as the upward smooth scroll needs
  };
  for (const Case& c : cases) {
    pc.vga.SetCrtcRegister(crtc::kPresetRowScan, c.row_scan);
    NextFrame();
    EXPECT_EQ(RowLetters(), c.rows) << "row scan " << int{c.row_scan};
  }
  // Below a split the row scan does not apply.
  pc.vga.SetCrtcRegister(crtc::kPresetRowScan, 8);
  SetLineCompare(199);
  NextFrame();
  EXPECT_EQ(RowLetters(), "bcdefghijklmabcdefghijklm");
}

TEST_F(TerminalScreenTest, CharactersGoThroughTheLoadedFontsCodePage) {
  Poke(0, 0, 0x86, 0x07);  // å in CP437, ą in Mazovia
  Poke(0, 1, 0xB0, 0x07);  // ░ in both
  Poke(0, 2, 0x00, 0x07);  // NUL and FFh show blank
  Poke(0, 3, 0xFF, 0x07);
  Poke(0, 4, 0x01, 0x07);  // the control range as its glyphs: ☺
  EXPECT_EQ(CellAt(0, 0).glyph, U'\u00E5');
  EXPECT_EQ(CellAt(0, 1).glyph, U'\u2591');
  EXPECT_EQ(CellAt(0, 2).glyph, U' ');
  EXPECT_EQ(CellAt(0, 3).glyph, U' ');
  EXPECT_EQ(CellAt(0, 4).glyph, U'\u263A');

  const content::ContentStore content;
  pc.vga.LoadFont(content.TextFont(), 0, 256, 16);
  EXPECT_EQ(CellAt(0, 0).glyph, U'\u0105');
  pc.vga.LoadFont(content.ArtFont(), 0, 256, 16);
  EXPECT_EQ(CellAt(0, 0).glyph, U'\u00E5');

  // A glyph the font leaves empty shows as a blank whatever its code.
  std::array<std::uint8_t, 16> empty{};
  pc.vga.LoadFont(empty, 0x86, 1, 16);
  EXPECT_EQ(CellAt(0, 0).glyph, U' ');
}

TEST_F(TerminalScreenTest, ColoursComeFromThePaletteAndTheDac) {
  Poke(0, 0, 'x', 0x1F);  // bright white on blue
  Poke(0, 1, 'x', 0x06);  // brown: palette entry 14h
  Poke(0, 2, 'x', 0x20);  // black on colour 2
  Poke(0, 3, 'x', 0x44);  // red on red: nothing to see
  EXPECT_EQ(CellAt(0, 0).fg, 0xFFFFFFu);
  EXPECT_EQ(CellAt(0, 0).bg, 0x0000AAu);
  EXPECT_EQ(CellAt(0, 1).fg, 0xAA5500u);
  EXPECT_EQ(CellAt(0, 2).bg, 0x00AA00u);
  EXPECT_EQ(CellAt(0, 3).glyph, U' ');
  // The menus make colour 2 pure green through DAC entry 2.
  pc.vga.Out8(platform::vga_port::kDacWriteIndex, 2);
  for (int v : {0, 63, 0}) pc.vga.Out8(platform::vga_port::kDacData, static_cast<std::uint8_t>(v));
  EXPECT_EQ(CellAt(0, 2).bg, 0x00FF00u);
}

TEST_F(TerminalScreenTest, BlinkHidesTheForegroundOrUsesTheTerminals) {
  Poke(0, 0, 'x', 0x9F);  // blinking white on blue
  EXPECT_EQ(CellAt(0, 0, BlinkMode::kVisiblePhase).glyph, U'x');
  EXPECT_EQ(CellAt(0, 0, BlinkMode::kVisiblePhase).fg, 0xFFFFFFu);
  EXPECT_FALSE(CellAt(0, 0, BlinkMode::kVisiblePhase).blink);
  EXPECT_EQ(CellAt(0, 0, BlinkMode::kHiddenPhase).glyph, U' ');
  EXPECT_EQ(CellAt(0, 0, BlinkMode::kHiddenPhase).bg, 0x0000AAu);
  EXPECT_TRUE(CellAt(0, 0, BlinkMode::kTerminal).blink);
  EXPECT_EQ(CellAt(0, 0, BlinkMode::kTerminal).glyph, U'x');
}

TEST_F(TerminalScreenTest, PointerShowsTheCellWithItsColoursInverted) {
  Poke(3, 5, 'x', 0x1E);  // yellow on blue
  pc.mouse.Reset();
  pc.mouse.HostMoveTo(5 * 8, 3 * 8);
  EXPECT_EQ(CellAt(3, 5).fg, 0xFFFF55u) << "hidden after a reset";
  pc.mouse.ShowPointer();
  EXPECT_EQ(CellAt(3, 5).fg, 0x5555FFu);  // 1Eh ^ 77h = 69h: light blue on brown
  EXPECT_EQ(CellAt(3, 5).bg, 0xAA5500u);
  EXPECT_EQ(CellAt(3, 6).fg, 0xAAAAAAu);
}

TEST(TerminalColours, ModeFromTheEnvironment) {
  EXPECT_EQ(ColourModeFrom("truecolor", "xterm"), ColourMode::kTrueColor);
  EXPECT_EQ(ColourModeFrom("24bit", nullptr), ColourMode::kTrueColor);
  EXPECT_EQ(ColourModeFrom(nullptr, "xterm-256color"), ColourMode::k256);
  EXPECT_EQ(ColourModeFrom("yes", "tmux-256color"), ColourMode::k256);
  EXPECT_EQ(ColourModeFrom(nullptr, "xterm"), ColourMode::k16);
  EXPECT_EQ(ColourModeFrom(nullptr, nullptr), ColourMode::k16);
}

TEST(TerminalColours, NearestColourInEachMode) {
  struct Case {
    ColourMode mode;
    std::uint32_t rgb;
    bool background;
    const char* want;
  };
  const Case cases[] = {
      {ColourMode::kTrueColor, 0x00FF00, false, "38;2;0;255;0"},
      {ColourMode::kTrueColor, 0xAA5500, true, "48;2;170;85;0"},
      {ColourMode::k256, 0x000000, false, "38;5;16"},
      {ColourMode::k256, 0xFFFFFF, true, "48;5;231"},
      {ColourMode::k256, 0xAAAAAA, false, "38;5;248"},  // the grey ramp is nearer than the cube
      {ColourMode::k256, 0x5555FF, false, "38;5;63"},
      {ColourMode::k16, 0x0000AA, false, "34"},  // VGA blue is ANSI colour 4
      {ColourMode::k16, 0xAA5500, false, "33"},  // brown takes ANSI yellow's place
      {ColourMode::k16, 0xFFFF55, false, "93"},
      {ColourMode::k16, 0x555555, true, "100"},
      {ColourMode::k16, 0x00FF00, true, "42"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ColourParams(c.mode, c.rgb, c.background), c.want) << std::hex << c.rgb;
  }
}

TEST_F(TerminalScreenTest, DiffSendsOnlyTheCellsThatChanged) {
  CellGrid before;
  ScreenCells(pc, BlinkMode::kVisiblePhase, before);
  AnsiWriter writer(ColourMode::kTrueColor);
  std::string full;
  writer.Diff(nullptr, before, full);
  testing::MiniTerm term(80, 25);
  term.Feed(full);
  EXPECT_EQ(term.Row(0), std::string(80, 'a'));
  EXPECT_EQ(term.Row(24), std::string(80, 'y'));
  EXPECT_EQ(term.at(3, 3).fg, "38;2;170;170;170");

  std::string none;
  writer.Diff(&before, before, none);
  EXPECT_EQ(none, "");

  Poke(2, 10, 'X', 0x07);
  Poke(2, 11, 'Y', 0x07);
  Poke(7, 79, 'Z', 0x4E);  // yellow on red
  CellGrid after;
  ScreenCells(pc, BlinkMode::kVisiblePhase, after);
  std::string diff;
  writer.Diff(&before, after, diff);
  // Two runs: each a cursor move and its characters, colours only where they change.
  EXPECT_EQ(diff, "\x1b[3;11HXY\x1b[8;80H\x1b[38;2;255;255;85;48;2;170;0;0mZ");
  term.Feed(diff);
  EXPECT_EQ(term.Row(2).substr(8, 6), "ccXYcc");
  EXPECT_EQ(term.at(7, 79).glyph, "Z");
  EXPECT_EQ(term.at(7, 79).bg, "48;2;170;0;0");

  // A blank whose only change is a foreground nobody sees is not sent.
  CellGrid blank_a = after, blank_b = after;
  blank_a[0] = {U' ', 0xFFFFFF, 0x000000, false};
  blank_b[0] = {U' ', 0x00AA00, 0x000000, false};
  std::string unseen;
  writer.Diff(&blank_a, blank_b, unseen);
  EXPECT_EQ(unseen, "");
}

TEST_F(TerminalScreenTest, AnsiScreenPrintsTheRowsWithColoursAndResets) {
  FillRow(0, 'T', 0x9E);  // blinking yellow on blue
  const content::ContentStore content;
  Poke(1, 0, 0x92, 0x07);  // ł with the TextFont
  pc.vga.LoadFont(content.TextFont(), 0, 256, 16);
  const std::string text = AnsiScreen(pc, ColourMode::k16);
  std::size_t lines = 0, resets = 0;
  for (std::size_t at = 0; (at = text.find("\x1b[0m\n", at)) != std::string::npos; ++at) ++resets;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(resets, 25u);
  EXPECT_EQ(lines, 25u);
  EXPECT_EQ(text.substr(text.size() - 5), "\x1b[0m\n");
  testing::MiniTerm term(80, 26);
  term.Feed(text);
  EXPECT_EQ(term.Row(0), std::string(80, 'T'));
  EXPECT_EQ(term.at(0, 0).fg, "93");
  EXPECT_EQ(term.at(0, 0).bg, "44");
  EXPECT_TRUE(term.at(0, 0).blink);
  EXPECT_FALSE(term.at(1, 1).blink);
  EXPECT_EQ(term.at(1, 0).glyph, "\xc5\x82");
  EXPECT_EQ(term.Row(24), std::string(80, 'y'));
}

}  // namespace
}  // namespace tarn::host
