#include "platform/bios/art_fonts.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/bios/builtin_font.h"

// Only the line characters' glyphs are stored: B0h-DFh, then FEh.
extern const unsigned char kArtLines8x16[];
extern const std::size_t kArtLines8x16Size;
extern const unsigned char kArtLines8x14[];
extern const std::size_t kArtLines8x14Size;
extern const unsigned char kArtLines8x8[];
extern const std::size_t kArtLines8x8Size;

namespace tarn::platform {
namespace {

template <int kHeight>
std::array<std::uint8_t, 256 * kHeight> WithLines(std::span<const std::uint8_t, 256 * kHeight> base,
                                                  const unsigned char* lines) {
  std::array<std::uint8_t, 256 * kHeight> font{};
  std::copy(base.begin(), base.end(), font.begin());
  std::copy_n(lines, 48 * kHeight, font.begin() + 0xB0 * kHeight);
  std::copy_n(lines + 48 * kHeight, kHeight, font.begin() + 0xFE * kHeight);
  return font;
}

}  // namespace

std::span<const std::uint8_t, 256 * 16> ArtFont8x16() {
  static const auto font = WithLines<16>(BuiltinFont(), kArtLines8x16);
  return font;
}

std::span<const std::uint8_t, 256 * 14> ArtFont8x14() {
  static const auto font = WithLines<14>(RomFont8x14(), kArtLines8x14);
  return font;
}

std::span<const std::uint8_t, 256 * 8> ArtFont8x8() {
  static const auto font = WithLines<8>(RomFont8x8(), kArtLines8x8);
  return font;
}

}  // namespace tarn::platform
