// The adapter's three fonts with their shades, box drawing, blocks and small square (B0h-DFh,
// FEh) drawn where the VGA ROM draws them, so that opened art meets across its cells as it was
// drawn to; every other glyph is the adapter's own. Loaded as user fonts; no mode set puts
// them in effect.
#pragma once

#include <cstdint>
#include <span>

namespace tarn::platform {

std::span<const std::uint8_t, 256 * 16> ArtFont8x16();
std::span<const std::uint8_t, 256 * 14> ArtFont8x14();
std::span<const std::uint8_t, 256 * 8> ArtFont8x8();

}  // namespace tarn::platform
