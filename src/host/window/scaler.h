// The picture scaled to its place in the window by the host itself, for the software path:
// SDL's software renderer scales through a general filter (and a second pass for sharp's whole
// factor), which was most of what a changed frame cost. Stretch and integer take the nearest
// pixel; sharp is the picture at the largest whole factor that fits, filtered linearly the rest
// of the way, so only the pixels on the edges of those blocks blend. Each output pixel comes from
// at most two picture pixels across and two picture rows down, from tables made once for each
// size. A whole factor across is replicated with vector shuffles straight from the picture row,
// and a seam row blends its two picture rows at the picture's width first (columns that only
// repeat give the same pixels either way); other nearest widths fill runs of one pixel; where
// columns blend (sharp at a width that is no whole factor), each picture row is scaled across
// once into a cache, then rows are copied or blended from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/common/layout.h"
#include "host/window/changed_rows.h"
#include "platform/vga/picture.h"

namespace tarn::host {

// Output pixels across: `count` copies of picture pixel `a`.
struct ScaleSpan {
  std::uint16_t a = 0;
  std::uint16_t count = 1;
};

class Scaler {
 public:
  // An output row or column: `a` alone when `weight` is 0, otherwise a blend of `a` and `b`
  // with `b` counting weight / 256, rounded down per channel.
  struct Tap {
    std::uint16_t a = 0, b = 0;
    std::uint16_t weight = 0;
    friend bool operator==(const Tap&, const Tap&) = default;
  };
  // Every output column's and row's taps for a picture `width` wide drawn at `size` in `mode`:
  // what a shader needs to draw the same pixels.
  struct TapTables {
    std::vector<Tap> columns, rows;
  };
  static TapTables TapsFor(Size size, ScaleMode mode, int width = platform::Picture::kNarrowWidth);

  // Makes the tables for a picture `width` pixels wide drawn at `size` (its rectangle in the
  // window) in `mode`. A picture of another width given to Scale makes them again.
  void Configure(Size size, ScaleMode mode, int width = platform::Picture::kNarrowWidth);
  Size size() const { return size_; }

  // The output rows that take pixels from the picture rows `rows`.
  RowSpan OutputRows(RowSpan rows) const;

  // Writes output rows `out` of the scaled picture: row y goes to `dst + y * pitch` (pitch in
  // pixels), so `dst` is the top left pixel of the picture's rectangle.
  void Scale(const platform::Picture& picture, RowSpan out, std::uint32_t* dst,
             std::ptrdiff_t pitch);

 private:
  static std::vector<Tap> Taps(int source, int out, ScaleMode mode, int factor);
  // One picture-wide line of pixels scaled across into `out`, size().w pixels.
  void Across(const std::uint32_t* line, std::uint32_t* out) const;
  // The picture row `row` scaled across, from a cache of the last two asked for; where the
  // columns are not a whole factor.
  const std::uint32_t* Line(const platform::Picture& picture, int row);

  Size size_;
  ScaleMode mode_ = ScaleMode::kSharp;
  int width_ = platform::Picture::kNarrowWidth;
  std::vector<Tap> rows_;
  std::vector<Tap> columns_;  // where columns blend
  std::vector<ScaleSpan> spans_;
  int repeat_ = 0;  // every picture pixel becomes this many output pixels; 0: not so
  bool columns_blend_ = false;
  std::vector<std::uint32_t> blended_;  // a seam row at the picture's width
  std::vector<std::uint32_t> seam_;     // a seam row at the output's width
  std::vector<std::uint32_t> lines_[2];
  int line_row_[2] = {-1, -1};
  int next_line_ = 0;
};

}  // namespace tarn::host
