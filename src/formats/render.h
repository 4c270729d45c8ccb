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

// `rom_font` is the 256 glyphs of 16 lines used where the picture has no font of its own; for a
// named ROM font of another height its lines are sampled to that height.
Image Render(const Picture& picture, std::span<const std::uint8_t> rom_font);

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
