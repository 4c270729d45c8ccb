/*
 * Holds the fallback 16 colours and matches an arbitrary colour to an index in a palette by
 * squared RGB distance.
 */
#include "formats/picture.h"

namespace tarn::formats {

const Palette& DefaultPalette() {
  // The index is a bit pattern: 1 adds blue, 2 green, 4 red, 8 brightness. Entry 6 breaks it with
  // half the green, giving brown instead of dark yellow.
  static const Palette kPalette = {{{0x00, 0x00, 0x00},
                                    {0x00, 0x00, 0xAA},
                                    {0x00, 0xAA, 0x00},
                                    {0x00, 0xAA, 0xAA},
                                    {0xAA, 0x00, 0x00},
                                    {0xAA, 0x00, 0xAA},
                                    {0xAA, 0x55, 0x00},
                                    {0xAA, 0xAA, 0xAA},
                                    {0x55, 0x55, 0x55},
                                    {0x55, 0x55, 0xFF},
                                    {0x55, 0xFF, 0x55},
                                    {0x55, 0xFF, 0xFF},
                                    {0xFF, 0x55, 0x55},
                                    {0xFF, 0x55, 0xFF},
                                    {0xFF, 0xFF, 0x55},
                                    {0xFF, 0xFF, 0xFF}}};
  return kPalette;
}

std::uint8_t NearestColour(const Palette& palette, Rgb c) {
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = palette[static_cast<std::size_t>(i)];
    const long dr = p.r - c.r, dg = p.g - c.g, db = p.b - c.b;
    const long d = dr * dr + dg * dg + db * db;
    // The negative start makes entry 0 the first candidate, and the strict comparison leaves ties
    // with the lower index. With the default palette, grey 128 is 3 * 42² = 5292 from entry 7 and
    // 3 * 43² = 5547 from entry 8, so 7 wins.
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return static_cast<std::uint8_t>(best);
}

}  // namespace tarn::formats
