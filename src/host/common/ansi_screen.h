// What the display shows, as 80 x 25 (or up to 50) character cells for a terminal: the rows the CRT
// controller puts on the screen (display start, line compare split, preset row scan), the
// characters read through the loaded font's code page, the colours of the attribute palette and the
// DAC, blink and the mouse pointer. And the escape sequences that draw such cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace tarn::host {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kMaxScreenRows = 50;  // 80 x 50 with an 8-line font

// How a terminal takes colours: 24-bit, the xterm 256-colour cube, or the 16 ANSI colours.
enum class ColourMode : std::uint8_t { k16, k256, kTrueColor };

// From COLORTERM ("truecolor", "24bit") and TERM ("...256color..."); null means unset.
ColourMode ColourModeFrom(const char* colorterm, const char* term);
// The same for the environment of this process.
ColourMode ColourModeFromEnvironment();

struct TermCell {
  char32_t glyph = U' ';
  std::uint32_t fg = 0xAAAAAA;  // 0x00RRGGBB
  std::uint32_t bg = 0x000000;
  bool blink = false;  // drawn with the terminal's own blink

  // Equal when they look the same: a blank shows only its background.
  bool SameLook(const TermCell& o) const {
    return glyph == o.glyph && bg == o.bg && (glyph == U' ' || (fg == o.fg && blink == o.blink));
  }
};

using CellGrid = std::array<TermCell, kScreenColumns * kMaxScreenRows>;

// Blink (attribute bit 7): in its visible phase, in its hidden phase (the foreground disappears,
// as the VGA draws it), or left to the terminal's blink attribute. With blink off in the
// attribute controller, bit 7 gives a bright background and nothing blinks.
enum class BlinkMode : std::uint8_t { kVisiblePhase, kHiddenPhase, kTerminal };

// The cells the display shows now, each text row sampled at its middle scan line; returns the
// rows filled (the rows the adapter shows, 25 for the built-in pack, at most kMaxScreenRows).
// Characters read through Mazovia while the TextFont is loaded, else through CP437.
int ScreenCells(const platform::Machine& pc, BlinkMode blink, CellGrid& out);

// Writes cells as escape sequences, remembering the colours last set so it only sends changes.
class AnsiWriter {
 public:
  explicit AnsiWriter(ColourMode mode) : mode_(mode) {}

  // The cells of `now` that look different from `before` (every cell when `before` is null),
  // each run of them after a cursor move to its first cell.
  void Diff(const CellGrid* before, const CellGrid& now, std::string& out, int rows = kScreenRows);

  // One cell at the cursor, its colours set first where they differ from the last ones.
  void Cell(const TermCell& cell, std::string& out);

  // The attributes are back at the terminal's defaults (after ESC[0m or a clear).
  void ForgetState();

 private:
  ColourMode mode_;
  bool known_ = false;  // fg_ and bg_ hold what the terminal has
  std::uint32_t fg_ = 0;
  std::uint32_t bg_ = 0;
  bool blink_ = false;
};

// The SGR parameters of a colour ("38;2;r;g;b", "38;5;n", "31", "101" ...).
std::string ColourParams(ColourMode mode, std::uint32_t rgb, bool background);

// The display as it stands, for the normal screen of a terminal: its rows with colours, each
// ended by a reset and a newline. Blinking cells use the terminal's blink.
std::string AnsiScreen(const platform::Machine& pc, ColourMode mode);

}  // namespace tarn::host
