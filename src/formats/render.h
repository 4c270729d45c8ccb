// A picture as pixels: every cell 8 or 9 dots wide and its font's height tall, in its own
// palette, font and true colours, with no aspect correction.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/picture.h"

namespace tarn::formats {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// The adapter's ROM fonts, 256 glyphs each, used where a picture has no font of its own: the
// 8 x 16, and the 8 x 14 and 8 x 8 where there are such (without them, the 8 x 16's lines are
// sampled to the height the picture's font name asks for).
struct RomFonts {
  RomFonts(std::span<const std::uint8_t> f16 = {}, std::span<const std::uint8_t> f14 = {},
           std::span<const std::uint8_t> f8 = {})
      : font16(f16), font14(f14), font8(f8) {}
  std::span<const std::uint8_t> font16, font14, font8;
};

Image Render(const Picture& picture, const RomFonts& rom_fonts);

// The picture's cells as 2-byte character/attribute pairs followed by a SAUCE record that says
// how to show them (binary text: width, height, iCE, letter spacing, font name).
std::vector<std::uint8_t> BinaryText(const Picture& picture);

// The picture as an uncompressed XBin file with its palette and font and a SAUCE record, for
// pictures a .bin cannot hold. True colours become the palette when the picture has at most 16 of
// them; empty when it has more.
std::vector<std::uint8_t> XBinFile(const Picture& picture);

// The picture as a TundraDraw file, which keeps 24-bit colours, with a SAUCE record giving its
// width.
std::vector<std::uint8_t> TundraFile(const Picture& picture);

}  // namespace tarn::formats
