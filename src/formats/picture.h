// The one picture type every reader of the scene's art files gives: cells of a text screen of
// any size, with what the file says about how to show them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn::formats {

// Limits on what a file may make us hold; a picture beyond them is refused with a message.
inline constexpr int kMaxColumns = 1024;
inline constexpr int kMaxRows = 10000;
inline constexpr std::size_t kMaxFileBytes = 16u << 20;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

using Palette = std::array<Rgb, 16>;

// The 16 colours of a VGA text mode as the BIOS sets them.
const Palette& DefaultPalette();

// The index of the colour of `palette` nearest to `c`.
std::uint8_t NearestColour(const Palette& palette, Rgb c);

struct Cell {
  std::uint8_t character = 0x20;
  std::uint8_t attribute = 0x07;  // background in the high nibble, foreground in the low
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A cell's own 24-bit colours, for the formats that have them; `attribute` of its Cell then holds
// the nearest of the 16.
struct TrueColour {
  Rgb foreground, background;
  bool has_foreground = false, has_background = false;
  friend bool operator==(const TrueColour&, const TrueColour&) = default;
};

struct Font {
  int height = 16;                    // scan lines a glyph, 1 to 32
  int glyphs = 256;                   // 256, or 512 when attribute bit 3 picks the second half
  std::vector<std::uint8_t> bitmaps;  // glyphs * height bytes, bit 7 the leftmost pixel
};

struct Sauce {
  std::string title, author, group;
  std::string date;  // CCYYMMDD as stored
  std::uint32_t file_size = 0;
  std::uint8_t data_type = 0, file_type = 0;
  std::uint16_t tinfo1 = 0, tinfo2 = 0, tinfo3 = 0, tinfo4 = 0;
  std::uint8_t flags = 0;
  std::string font;  // TInfoS: the font name for character and binary text
  std::vector<std::string> comments;
};

// How the picture was drawn, one entry per character put on screen, for the files that move the
// cursor back and draw over what they drew (ANSImations). Erases and clears are entries too.
struct Write {
  enum class Kind : std::uint8_t {
    kCell,         // `cell` at row, column
    kErase,        // `length` cells from row, column blanked to `cell`
    kClearScreen,  // everything blank, the picture starting again
  };
  Kind kind = Kind::kCell;
  std::int32_t row = 0;
  std::int32_t column = 0;
  std::int32_t length = 1;
  Cell cell;
};

struct Picture {
  int width = 80;
  int height = 0;
  std::vector<Cell> cells;               // height rows of width cells, the top row first
  std::vector<TrueColour> true_colours;  // empty, or one for every cell
  std::optional<Palette> palette;        // the file's own 16 colours
  std::optional<Font> font;              // the file's own font
  std::string font_name = "IBM VGA";     // the ROM font to use when `font` is empty
  bool ice = false;                      // attribute bit 7 is a bright background, not blink
  int letter_width = 8;                  // 8 or 9 dots a cell
  bool legacy_aspect = false;            // made for the stretched 4:3 picture of a CRT
  std::optional<Sauce> sauce;
  std::vector<Write> writes;  // empty unless the picture is animated

  Cell& at(int row, int column) { return cells[static_cast<std::size_t>(row) * width + column]; }
  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row) * width + column];
  }
};

// A reader's answer: a picture, or why there is none.
struct ReadResult {
  std::optional<Picture> picture;
  std::string error;
  explicit operator bool() const { return picture.has_value(); }
};

inline ReadResult Failure(std::string why) {
  return {std::nullopt, std::move(why)};
}

}  // namespace tarn::formats
