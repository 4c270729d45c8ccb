// A screen of a fixed width that grows downwards as a stream of characters draws on it: what the
// readers of ANSI, PCBoard, Avatar and TundraDraw files share.
#pragma once

#include <string>

#include "formats/picture.h"

namespace tarn::formats {

class Canvas {
 public:
  explicit Canvas(int width, bool record_writes = true);

  int width() const { return width_; }
  int height() const { return height_; }
  // The columns anything was drawn in, from the left.
  int drawn_width() const { return drawn_width_; }
  // False once something was drawn beyond kMaxRows; the reader then stops with error().
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  void Put(int row, int column, Cell cell);
  void PutTrue(int row, int column, Cell cell, const TrueColour& colour);
  // Blanks columns [from, to) of `row` with `cell` (erasing is no drawing: the picture does not
  // grow for it).
  void Erase(int row, int from, int to, Cell cell);
  void ClearAll();

  // The picture, `height` the rows anything was drawn on.
  Picture Finish();

 private:
  bool Reach(int row);
  void Record(const Write& write);
  // Counts cells drawn or erased: repeats and erases multiply a file's size, and past this much
  // work the file is refused rather than read for minutes.
  bool Spend(std::size_t cells);

  static constexpr std::size_t kMaxWrites = 4u << 20;
  static constexpr std::size_t kMaxWork = std::size_t{1} << 26;

  int width_;
  int rows_ = 0;     // rows allocated
  int height_ = 0;   // rows drawn on since the last clear
  int touched_ = 0;  // rows drawn on or erased ever
  int drawn_width_ = 0;
  bool record_;
  bool overdrawn_ = false;  // a cell was drawn twice: the file is animated
  std::vector<Cell> cells_;
  std::vector<TrueColour> true_;
  std::vector<std::uint8_t> drawn_;
  std::vector<Write> writes_;
  std::size_t work_ = 0;
  std::string error_;
};

}  // namespace tarn::formats
