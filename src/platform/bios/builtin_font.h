// The adapter's own code page 437 fonts: the 8 x 16 a mode set puts in effect, and the ROM's
// 8 x 14 and 8 x 8 the video BIOS loads on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

extern const unsigned char kBuiltinFont8x16[];
extern const std::size_t kBuiltinFont8x16Size;
extern const unsigned char kRomFont8x14[];
extern const std::size_t kRomFont8x14Size;
extern const unsigned char kRomFont8x8[];
extern const std::size_t kRomFont8x8Size;

namespace tarn::platform {

inline std::span<const std::uint8_t, 4096> BuiltinFont() {
  return std::span<const std::uint8_t, 4096>(kBuiltinFont8x16, 4096);
}
inline std::span<const std::uint8_t, 256 * 14> RomFont8x14() {
  return std::span<const std::uint8_t, 256 * 14>(kRomFont8x14, 256 * 14);
}
inline std::span<const std::uint8_t, 256 * 8> RomFont8x8() {
  return std::span<const std::uint8_t, 256 * 8>(kRomFont8x8, 256 * 8);
}

}  // namespace tarn::platform
