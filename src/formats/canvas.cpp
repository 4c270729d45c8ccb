/*
 * Draws cells into a row-by-row buffer that grows downwards, and logs the writes so that an
 * animation can be replayed. Drawing, erasing and clearing first charge their cells to Spend;
 * drawing and erasing then have Reach make the row exist. Either check can set the error, after
 * which further drawing is ignored. Finish comes last, as it moves the buffers out.
 */
#include "formats/canvas.h"

#include <algorithm>

namespace tarn::formats {

Canvas::Canvas(int width, bool record_writes)
    : width_(std::clamp(width, 1, kMaxColumns)), record_(record_writes) {}

bool Canvas::Reach(int row) {
  if (!ok() || row < 0) return false;
  if (row >= kMaxRows) {
    error_ = "the picture is taller than " + std::to_string(kMaxRows) + " rows";
    return false;
  }
  if (row >= rows_) {
    // Doubling keeps the copying low: with 100 rows allocated, row 100 gives max(101, 200) = 200.
    // Old cells keep their index because the width is fixed.
    const int rows = std::max(row + 1, std::min(rows_ * 2, kMaxRows));
    const std::size_t n = static_cast<std::size_t>(rows) * width_;
    cells_.resize(n);
    drawn_.resize(n);
    if (!true_.empty()) true_.resize(n);
    rows_ = rows;
  }
  touched_ = std::max(touched_, row + 1);
  return true;
}

bool Canvas::Spend(std::size_t cells) {
  if (!ok()) return false;
  work_ += cells;
  if (work_ > kMaxWork) {
    error_ =
        "the file draws or erases more than " + std::to_string(kMaxWork >> 20) + " million cells";
    return false;
  }
  return true;
}

void Canvas::Put(int row, int column, Cell cell) {
  PutTrue(row, column, cell, TrueColour{});
}

void Canvas::PutTrue(int row, int column, Cell cell, const TrueColour& colour) {
  if (column < 0 || column >= width_ || !Spend(1) || !Reach(row)) return;
  const std::size_t i = static_cast<std::size_t>(row) * width_ + column;
  cells_[i] = cell;
  // Colours are stored only once a cell has some; from then on a plain Put writes here too, or an
  // older colour would outlive its cell.
  if (colour.has_foreground || colour.has_background || !true_.empty()) {
    if (true_.empty()) true_.resize(cells_.size());
    true_[i] = colour;
  }
  if (drawn_[i]) overdrawn_ = true;
  drawn_[i] = 1;
  height_ = std::max(height_, row + 1);
  drawn_width_ = std::max(drawn_width_, column + 1);
  Record({Write::Kind::kCell, row, column, 1, cell});
}

// Leaves drawn_ alone, so drawing again on an erased cell still counts as overdrawing.
void Canvas::Erase(int row, int from, int to, Cell cell) {
  from = std::max(from, 0);
  to = std::min(to, width_);
  if (from >= to || !Spend(static_cast<std::size_t>(to - from)) || !Reach(row)) return;
  const std::size_t at = static_cast<std::size_t>(row) * width_;
  std::fill(cells_.begin() + at + from, cells_.begin() + at + to, cell);
  Record({Write::Kind::kErase, row, from, to - from, cell});
  if (!true_.empty()) std::fill(true_.begin() + at + from, true_.begin() + at + to, TrueColour{});
}

void Canvas::ClearAll() {
  const std::size_t used = static_cast<std::size_t>(touched_) * width_;
  // The added 1 gives clears of an untouched screen a cost, so a long run of them still meets the
  // limit.
  if (!Spend(used + 1)) return;
  std::fill_n(cells_.begin(), used, Cell{});
  if (!true_.empty()) std::fill_n(true_.begin(), used, TrueColour{});
  if (height_ > 0) overdrawn_ = true;
  // What was drawn before is gone: the picture is what the file draws after its last clear. Its
  // width still holds every frame, which the recorded writes keep.
  height_ = 0;
  Record({Write::Kind::kClearScreen, 0, 0, 0, Cell{}});
}

void Canvas::Record(const Write& write) {
  if (!record_) return;
  // An animation longer than this is shown as its last frame alone.
  if (writes_.size() >= kMaxWrites) {
    record_ = false;
    writes_ = {};
    return;
  }
  writes_.push_back(write);
}

Picture Canvas::Finish() {
  Picture p;
  p.width = width_;
  p.height = height_;
  // Drops spare rows and any that were only erased below the last drawn one.
  cells_.resize(static_cast<std::size_t>(height_) * width_);
  p.cells = std::move(cells_);
  if (!true_.empty()) {
    true_.resize(p.cells.size());
    p.true_colours = std::move(true_);
  }
  if (overdrawn_) p.writes = std::move(writes_);
  return p;
}

}  // namespace tarn::formats
