// The adapter's three fonts with their shades, box drawing, blocks and small square (B0h-DFh,
// FEh) drawn where the VGA ROM draws them, so that opened art meets across its cells as it was
// drawn to; every other glyph is the adapter's own. Loaded as user fonts; no mode set puts
// them in effect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern const unsigned char kArtFont8x16[];
extern const std::size_t kArtFont8x16Size;
extern const unsigned char kArtFont8x14[];
extern const std::size_t kArtFont8x14Size;
extern const unsigned char kArtFont8x8[];
extern const std::size_t kArtFont8x8Size;

namespace tarn::platform {

inline std::span<const std::uint8_t, 256 * 16> ArtFont8x16() {
  return std::span<const std::uint8_t, 256 * 16>(kArtFont8x16, 256 * 16);
}
inline std::span<const std::uint8_t, 256 * 14> ArtFont8x14() {
  return std::span<const std::uint8_t, 256 * 14>(kArtFont8x14, 256 * 14);
}
inline std::span<const std::uint8_t, 256 * 8> ArtFont8x8() {
  return std::span<const std::uint8_t, 256 * 8>(kArtFont8x8, 256 * 8);
}

}  // namespace tarn::platform
