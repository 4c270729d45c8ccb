// What every art-file reader's fuzz target checks of its answer: a picture within the limits,
// whose cells survive being written as binary text and XBin and read back, or a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/readers.h"
#include "formats/render.h"
#include "fuzz_check.h"

namespace fuzz_formats {

using namespace tarn::formats;

inline void CheckPicture(const ReadResult& r) {
  if (!r) {
    FUZZ_CHECK(!r.error.empty(), "a failure with no message");
    return;
  }
  const Picture& p = *r.picture;
  FUZZ_CHECK(p.width >= 1 && p.width <= kMaxColumns, "width %d", p.width);
  FUZZ_CHECK(p.height >= 0 && p.height <= kMaxRows, "height %d", p.height);
  FUZZ_CHECK(p.cells.size() == static_cast<std::size_t>(p.width) * p.height, "%zu cells",
             p.cells.size());
  FUZZ_CHECK(p.true_colours.empty() || p.true_colours.size() == p.cells.size(), "%zu true colours",
             p.true_colours.size());
  FUZZ_CHECK(p.letter_width == 8 || p.letter_width == 9, "letter width %d", p.letter_width);
  if (p.font) {
    FUZZ_CHECK(p.font->height >= 1 && p.font->height <= 32, "font height %d", p.font->height);
    FUZZ_CHECK(p.font->bitmaps.size() == static_cast<std::size_t>(p.font->height) * p.font->glyphs,
               "%zu font bytes", p.font->bitmaps.size());
  }
  for (const Write& w : p.writes) {
    FUZZ_CHECK(w.column >= 0 && w.column + w.length <= p.width && w.row >= 0 && w.row < kMaxRows,
               "a write at %d, %d of %d", w.row, w.column, w.length);
  }
  if (p.height == 0) return;

  // What the export writes reads back as the same cells.
  const ReadResult bin = ReadBin(BinaryText(p));
  FUZZ_CHECK(bin && bin.picture->width == p.width && bin.picture->cells == p.cells,
             "binary text of %dx%d did not read back", p.width, p.height);
  if (p.true_colours.empty()) {
    const ReadResult xbin = ReadXBin(XBinFile(p));
    FUZZ_CHECK(xbin && xbin.picture->cells == p.cells, "XBin of %dx%d did not read back: %s",
               p.width, p.height, xbin.error.c_str());
  }
  if (p.cells.size() <= 4096) {
    static const std::vector<std::uint8_t> font(4096, 0x5A);
    const Image image = Render(p, RomFonts(font));
    FUZZ_CHECK(image.pixels.size() == static_cast<std::size_t>(image.width) * image.height,
               "a picture of %zu pixels", image.pixels.size());
  }
}

}  // namespace fuzz_formats
