/*
 * Shows the emulated VGA text screen on an ANSI terminal. ScreenCells reads video memory and
 * registers into a grid of resolved colours and Unicode glyphs, and AnsiWriter turns cells into
 * escape sequences, remembering the colours last sent so that it sends only changes. Diff redraws
 * the changed cells by cursor position, while AnsiScreen prints the whole grid as lines. The
 * writer's memory must match the terminal, so ForgetState has to follow any reset sent outside it.
 */
#include "host/common/ansi_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>
#include <string_view>

#include "content/codepages.h"
#include "content/content_store.h"

namespace tarn::host {
namespace {

// A cell is two bytes, character then attribute, so addresses wrap at half the memory size.
constexpr std::uint32_t kCellsInMemory = platform::Vga::kMemoryBytes / 2;

std::uint32_t ToRgb(const platform::Vga::Rgb6& c) {
  // Repeats the top bits at the bottom so that the full 6-bit range fills 8 bits: 63 becomes 255
  // and 42 becomes 0xAA, the value kAnsi16 uses.
  auto up = [](std::uint8_t v) { return static_cast<std::uint32_t>((v << 2) | (v >> 4)); };
  return up(c[0]) << 16 | up(c[1]) << 8 | up(c[2]);
}

int Red(std::uint32_t c) {
  return static_cast<int>((c >> 16) & 0xFF);
}
int Green(std::uint32_t c) {
  return static_cast<int>((c >> 8) & 0xFF);
}
int Blue(std::uint32_t c) {
  return static_cast<int>(c & 0xFF);
}

// Squared distance is enough for comparing; its largest value, 3 * 255 * 255 = 195075, fits an
// int.
int Distance(std::uint32_t a, std::uint32_t b) {
  const int dr = Red(a) - Red(b), dg = Green(a) - Green(b), db = Blue(a) - Blue(b);
  return dr * dr + dg * dg + db * db;
}

// The 16 ANSI colours in ANSI order, taken at the VGA's own values, so the default palette maps
// onto them exactly (brown onto ANSI yellow, as CGA monitors showed it).
constexpr std::array<std::uint32_t, 16> kAnsi16 = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int Nearest16(std::uint32_t rgb) {
  int best = 0, best_d = std::numeric_limits<int>::max();
  for (int i = 0; i < 16; ++i) {
    const int d = Distance(rgb, kAnsi16[static_cast<std::size_t>(i)]);
    // A strict comparison, so the lower index wins a tie.
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

// Valid for 16 to 255 only; a lower index would go negative in the cube. Index 196 is 180 into the
// cube, levels 5, 0, 0, so 0xFF0000; the greys run from 8 at 232 to 238 at 255.
std::uint32_t Xterm256(int index) {
  if (index >= 232) {
    const auto v = static_cast<std::uint32_t>(8 + 10 * (index - 232));
    return v << 16 | v << 8 | v;
  }
  static constexpr std::array<std::uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return kLevels[static_cast<std::size_t>(i / 36)] << 16 |
         kLevels[static_cast<std::size_t>(i / 6 % 6)] << 8 |
         kLevels[static_cast<std::size_t>(i % 6)];
}

// The cube and the grey ramp only: the first 16 entries are whatever the terminal's theme says.
int Nearest256(std::uint32_t rgb) {
  int best = 16, best_d = std::numeric_limits<int>::max();
  for (int i = 16; i < 256; ++i) {
    const int d = Distance(rgb, Xterm256(i));
    if (d < best_d) best = i, best_d = d;
  }
  return best;
}

void AppendNumber(std::string& out, unsigned v) {
  char buf[12];
  int n = 0;
  // Digits come out lowest first and are then copied backwards. The test at the end lets 0 still
  // give one digit.
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) out += buf[--n];
}

// Glyphs with no pixel set, which show as blanks whatever their code.
std::array<bool, 256> BlankGlyphs(std::span<const std::uint8_t, platform::Vga::kFontBytes> font) {
  std::array<bool, 256> blank{};
  for (std::size_t g = 0; g < 256; ++g) {
    const auto glyph = font.subspan(g * 16, 16);
    blank[g] = std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t b) { return b == 0; });
  }
  return blank;
}

bool TextFontLoaded(const platform::Vga& vga) {
  static const content::ContentStore content;
  const content::ByteView text_font = content.TextFont();
  const auto font = vga.font();
  // Sizes are compared first, so the byte comparison stays within both fonts and a text font of
  // another length counts as not loaded.
  return text_font.size() == font.size() &&
         std::memcmp(text_font.data(), font.data(), font.size()) == 0;
}

}  // namespace

// COLORTERM is asked first; a value it does not recognise falls through to TERM rather than
// settling the mode.
ColourMode ColourModeFrom(const char* colorterm, const char* term) {
  if (colorterm != nullptr) {
    const std::string_view c = colorterm;
    if (c == "truecolor" || c == "24bit") return ColourMode::kTrueColor;
  }
  if (term != nullptr && std::string_view(term).find("256color") != std::string_view::npos) {
    return ColourMode::k256;
  }
  return ColourMode::k16;
}

ColourMode ColourModeFromEnvironment() {
  return ColourModeFrom(std::getenv("COLORTERM"), std::getenv("TERM"));
}

// Fills the grid from the top and returns the number of rows written; later rows in `out` keep
// their old contents.
int ScreenCells(const platform::Machine& pc, BlinkMode blink, CellGrid& out) {
  const platform::Vga& vga = pc.vga;
  const auto memory = vga.memory();
  const std::uint32_t line_compare = vga.line_compare();
  const std::uint32_t row_scan = vga.latched_preset_row_scan();
  const std::uint32_t start = vga.latched_start_address();
  // The register's low five bits hold the height less one: 15 means 16 scan lines.
  const std::uint32_t cell_height = (vga.crtc(platform::crtc::kMaxScanLine) & 0x1Fu) + 1;

  std::array<std::uint32_t, 16> colours{};
  for (unsigned i = 0; i < 16; ++i) colours[i] = ToRgb(vga.dac(vga.DacEntryOf(i)));
  // With blink off, attribute bit 7 is the background's intensity: 16 steady backgrounds.
  const bool blink_enabled = (vga.attribute_register(platform::attribute::kModeControl) &
                              platform::attribute::kBlink) != 0;
  // Bounded so that the row loop stays within kMaxScreenRows, and at least one row is shown.
  const int rows = std::clamp(vga.rows_shown(), 1, kMaxScreenRows);
  const std::uint32_t pitch = vga.row_pitch_cells();
  const auto page = TextFontLoaded(vga) ? content::CodePage::kMazovia : content::CodePage::kCp437;
  const std::array<bool, 256> blank = BlankGlyphs(vga.font());

  const bool pointer = vga.pointer_visible();
  const int pointer_column = pc.mouse.x() / 8;
  const int pointer_row = pc.mouse.y() / 8;

  for (int row = 0; row < rows; ++row) {
    // The row shows what the beam draws at its middle scan line: the cell row covering most of
    // its height. So a row scan of half a cell or more shows the next row, a whole cell exactly
    // one row on.
    const std::uint32_t y = static_cast<std::uint32_t>(row) * cell_height + cell_height / 2;
    std::uint32_t shifted = 0;
    std::uint32_t base = 0;
    if (y <= line_compare) {
      shifted = y + row_scan;
      base = start;
    } else {
      // Below the split the display restarts at cell 0, without the row scan.
      shifted = y - (line_compare + 1);
    }
    // The division must come before the multiplication, as it drops the part of a cell. The pitch
    // may differ from the columns shown.
    const std::uint32_t first = base + shifted / cell_height * pitch;
    for (int column = 0; column < kScreenColumns; ++column) {
      // A start address near the end of memory carries on at cell 0.
      const std::uint32_t cell = (first + static_cast<std::uint32_t>(column)) % kCellsInMemory;
      const std::uint8_t ch = memory[cell * 2];
      std::uint8_t attr = memory[cell * 2 + 1];
      // Inverts the three colour bits of each half, leaving intensity and blink alone: 0x07
      // becomes 0x70.
      if (pointer && row == pointer_row && column == pointer_column) attr ^= 0x77;
      TermCell& t = out[static_cast<std::size_t>(row * kScreenColumns + column)];
      t.fg = colours[attr & 0x0F];
      t.bg = colours[blink_enabled ? (attr >> 4) & 0x07 : attr >> 4];
      const bool blinking = blink_enabled && (attr & 0x80) != 0;
      // Equal colours make the glyph a space further down, which hides the character for this
      // phase.
      if (blinking && blink == BlinkMode::kHiddenPhase) t.fg = t.bg;
      t.glyph = (ch == 0x00 || ch == 0xFF || blank[ch]) ? U' ' : content::ToUnicode(page, ch);
      // Compares resolved colours, so two palette entries of the same value also count as
      // invisible text. As a space, the cell needs no foreground sequence.
      if (t.fg == t.bg) t.glyph = U' ';
      // Decided after the glyph is final, so that blanks never ask for blink.
      t.blink = blinking && blink == BlinkMode::kTerminal && t.glyph != U' ';
    }
  }
  return rows;
}

std::string ColourParams(ColourMode mode, std::uint32_t rgb, bool background) {
  std::string s;
  switch (mode) {
    case ColourMode::kTrueColor:
      s = background ? "48;2;" : "38;2;";
      AppendNumber(s, static_cast<unsigned>(Red(rgb)));
      s += ';';
      AppendNumber(s, static_cast<unsigned>(Green(rgb)));
      s += ';';
      AppendNumber(s, static_cast<unsigned>(Blue(rgb)));
      break;
    case ColourMode::k256:
      s = background ? "48;5;" : "38;5;";
      AppendNumber(s, static_cast<unsigned>(Nearest256(rgb)));
      break;
    case ColourMode::k16: {
      const int i = Nearest16(rgb);
      // Colours 0 to 7 use codes from 30 or 40, the bright ones from 90 or 100: index 9 as a
      // background is 101.
      const int base = i < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      AppendNumber(s, static_cast<unsigned>(base + i % 8));
      break;
    }
  }
  return s;
}

// Call when the terminal's attributes have been reset by other means. The next cell then sends
// both colours, and blink is taken to be off, as the reset leaves it.
void AnsiWriter::ForgetState() {
  known_ = false;
  blink_ = false;
}

void AnsiWriter::Cell(const TermCell& cell, std::string& out) {
  const bool blank = cell.glyph == U' ';
  std::string params;
  auto add = [&params](std::string_view p) {
    if (!params.empty()) params += ';';
    params += p;
  };
  // A blank needs only its background; its foreground stays whatever it was.
  if (!known_ || (!blank && cell.fg != fg_)) {
    // An unknown state sends the foreground even for a blank, so that fg_ holds what the terminal
    // really has from then on.
    add(ColourParams(mode_, cell.fg, false));
    fg_ = cell.fg;
  }
  if (!known_ || cell.bg != bg_) {
    add(ColourParams(mode_, cell.bg, true));
    bg_ = cell.bg;
  }
  known_ = true;
  const bool want_blink = cell.blink && !blank;
  // A blank leaves running blink on, as nothing of it shows; the next steady character sends 25.
  // This saves switching off and on between blinking words.
  if (want_blink != blink_ && !(blank && blink_)) {
    add(want_blink ? "5" : "25");
    blink_ = want_blink;
  }
  if (!params.empty()) {
    out += "\x1b[";
    out += params;
    out += 'm';
  }
  content::AppendUtf8(out, cell.glyph);
}

// A null `before` draws every cell. The position is sent once per run of changed cells, the
// terminal's cursor advancing by itself within it; each row starts a new run, so nothing depends
// on line wrapping. Colours carry over between runs, since moving the cursor does not alter them.
void AnsiWriter::Diff(const CellGrid* before, const CellGrid& now, std::string& out, int rows) {
  for (int row = 0; row < std::min(rows, kMaxScreenRows); ++row) {
    bool in_run = false;
    for (int column = 0; column < kScreenColumns; ++column) {
      const auto i = static_cast<std::size_t>(row * kScreenColumns + column);
      if (before != nullptr && (*before)[i].SameLook(now[i])) {
        in_run = false;
        continue;
      }
      if (!in_run) {
        out += "\x1b[";
        // Terminal positions count from 1.
        AppendNumber(out, static_cast<unsigned>(row + 1));
        out += ';';
        AppendNumber(out, static_cast<unsigned>(column + 1));
        out += 'H';
        in_run = true;
      }
      Cell(now[i], out);
    }
  }
}

// Uses no cursor positioning, so the text can be printed wherever the cursor stands at a line's
// start.
std::string AnsiScreen(const platform::Machine& pc, ColourMode mode) {
  CellGrid cells;
  const int rows = ScreenCells(pc, BlinkMode::kTerminal, cells);
  AnsiWriter writer(mode);
  std::string out = "\x1b[0m";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      writer.Cell(cells[static_cast<std::size_t>(row * kScreenColumns + column)], out);
    }
    // Reset before the newline, so a scroll does not paint the new line in this row's colours.
    out += "\x1b[0m\n";
    // The reset just sent cleared the colours; without this, a next row in the same colours would
    // print in the terminal's defaults.
    writer.ForgetState();
  }
  return out;
}

}  // namespace tarn::host
