#include "host/window/layout.h"

#include <algorithm>
#include <cstdint>

namespace tarn::host {

std::string_view ScaleModeName(ScaleMode mode) {
  switch (mode) {
    case ScaleMode::kSharp:
      return "sharp";
    case ScaleMode::kInteger:
      return "integer";
    case ScaleMode::kStretch:
      return "stretch";
  }
  return "sharp";
}

std::optional<ScaleMode> ParseScaleMode(std::string_view name) {
  for (ScaleMode mode : kScaleModes) {
    if (ScaleModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

ScaleMode NextScaleMode(ScaleMode mode) {
  return mode == ScaleMode::kStretch ? ScaleMode::kSharp : ScaleMode(int(mode) + 1);
}

Rect FitPicture(Size area) {
  if (area.w <= 0 || area.h <= 0) return {};
  // Compare in 64 bits: w * 3 against h * 4 decides which side limits.
  int w = area.w;
  int h = area.h;
  if (static_cast<std::int64_t>(w) * 3 > static_cast<std::int64_t>(h) * 4) {
    w = static_cast<int>(static_cast<std::int64_t>(h) * 4 / 3);
  } else {
    h = static_cast<int>(static_cast<std::int64_t>(w) * 3 / 4);
  }
  return {(area.w - w) / 2, (area.h - h) / 2, w, h};
}

Size DefaultWindowSize(Size usable) {
  if (usable.w <= 0 || usable.h <= 0) return kPreferredWindowSize;
  if (usable.w >= kPreferredWindowSize.w && usable.h >= kPreferredWindowSize.h) {
    return kPreferredWindowSize;
  }
  // A whole number of 4 x 3 steps, so the shape is exact.
  const int steps = std::min(usable.w / 4, usable.h / 3);
  return {steps * 4, steps * 3};
}

Bars BarsAround(Size area, Rect picture) {
  Bars bars;
  auto add = [&](Rect r) {
    if (r.w > 0 && r.h > 0) bars.rects[bars.count++] = r;
  };
  if (picture.x > 0 || picture.x + picture.w < area.w) {
    add({0, 0, picture.x, area.h});
    add({picture.x + picture.w, 0, area.w - picture.x - picture.w, area.h});
  } else {
    add({0, 0, area.w, picture.y});
    add({0, picture.y + picture.h, area.w, area.h - picture.y - picture.h});
  }
  return bars;
}

namespace {
int Scale(int offset, int extent, int range) {
  if (extent <= 0) return 0;
  const auto scaled = static_cast<std::int64_t>(offset) * range / extent;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, range - 1));
}
}  // namespace

GridPoint WindowToGrid(int x, int y, Rect picture) {
  return {Scale(x - picture.x, picture.w, 640), Scale(y - picture.y, picture.h, 200)};
}

bool OnPicture(int x, int y, Rect picture) {
  return x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
}

}  // namespace tarn::host
