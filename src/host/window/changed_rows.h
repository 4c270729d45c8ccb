// The band of scan lines in which two frames differ, so that only it is uploaded: a moving
// highlight bar or a dissolve step touches a few rows of the 400.
#pragma once

#include <cstring>

#include "platform/vga/picture.h"

namespace tarn::host {

struct RowSpan {
  int first = 0;
  int count = 0;  // 0: the frames are the same
  friend bool operator==(const RowSpan&, const RowSpan&) = default;
};

inline RowSpan ChangedRows(const platform::Picture& a, const platform::Picture& b) {
  // A picture of another width differs everywhere.
  if (a.width != b.width) return {0, platform::Picture::kHeight};
  const std::size_t row_bytes = static_cast<std::size_t>(a.width) * sizeof(a.pixels[0]);
  auto same = [&](int row) { return std::memcmp(a.row(row), b.row(row), row_bytes) == 0; };
  int first = 0;
  while (first < platform::Picture::kHeight && same(first)) ++first;
  if (first == platform::Picture::kHeight) return {};
  int last = platform::Picture::kHeight - 1;
  while (last > first && same(last)) --last;
  return {first, last - first + 1};
}

}  // namespace tarn::host
