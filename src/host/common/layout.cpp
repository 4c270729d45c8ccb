/*
 * Works out in whole pixels where the picture goes, how far it is enlarged and which point of it
 * lies under a window point. PictureRect falls back on FitPicture whenever whole factors are not
 * wanted or do not fit. The rectangle it gives is the kind BarsAround, WindowToGrid and OnPicture
 * take. Nothing is kept between calls, so a resized window needs a new rectangle.
 */
#include "host/common/layout.h"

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
  // Reached only by a value outside the enum.
  return "sharp";
}

std::optional<ScaleMode> ParseScaleMode(std::string_view name) {
  for (ScaleMode mode : kScaleModes) {
    if (ScaleModeName(mode) == name) return mode;
  }
  return std::nullopt;
}

ScaleMode NextScaleMode(ScaleMode mode) {
  // Counts on kStretch being the last enumerator and on the values having no gaps.
  return mode == ScaleMode::kStretch ? ScaleMode::kSharp : ScaleMode(int(mode) + 1);
}

Rect FitPicture(Size area) {
  if (area.w <= 0 || area.h <= 0) return {};
  // Compare in 64 bits: w * 3 against h * 4 decides which side limits.
  int w = area.w;
  int h = area.h;
  // For 1920 x 1080, 5760 exceeds 4320, so the height limits: w becomes 1440, with 240 spare on
  // each side.
  if (static_cast<std::int64_t>(w) * 3 > static_cast<std::int64_t>(h) * 4) {
    w = static_cast<int>(static_cast<std::int64_t>(h) * 4 / 3);
  } else {
    h = static_cast<int>(static_cast<std::int64_t>(w) * 3 / 4);
  }
  return {(area.w - w) / 2, (area.h - h) / 2, w, h};
}

Rect PictureRect(Size area, ScaleMode mode, int width) {
  if (mode != ScaleMode::kInteger || width <= 0) return FitPicture(area);
  const int most_x = area.w / width, most_y = area.h / 400;
  // Whole factors with y / x near 3 width / 1600, the stretch of a width x 400 frame to 4:3
  // (1.2 for 640, 1.35 for 720), each rounded.
  const int x = std::min(most_x, (most_y * 3200 + 3 * width) / (6 * width));
  // Follows from the x just chosen, not from most_y alone. With 1920 x 1080 and width 640, at most
  // 3 by 2 fits; x comes to 2, then y to 2, a picture of 1280 x 800.
  const int y = std::min(most_y, (6 * width * x + 1600) / 3200);
  if (x < 1 || y < 1) return FitPicture(area);
  const int w = width * x, h = 400 * y;
  return {(area.w - w) / 2, (area.h - h) / 2, w, h};
}

Size SharpStage(Size picture, int width) {
  width = std::max(width, 1);
  // A 1440 x 1080 picture gets factor 2, a stage of 1280 x 800. Below 640 x 400 the factor stays
  // 1, so the stage is then larger than the picture.
  const int factor = std::max(1, std::min(picture.w / width, picture.h / 400));
  return {width * factor, 400 * factor};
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
    // The four calls below are the most there can be, which is what rects has room for.
    if (r.w > 0 && r.h > 0) bars.rects[bars.count++] = r;
  };
  add({0, 0, area.w, picture.y});
  add({0, picture.y + picture.h, area.w, area.h - picture.y - picture.h});
  add({0, picture.y, picture.x, picture.h});
  add({picture.x + picture.w, picture.y, area.w - picture.x - picture.w, picture.h});
  return bars;
}

namespace {
int Scale(int offset, int extent, int range) {
  if (extent <= 0) return 0;
  // Multiplied before dividing, in 64 bits, to keep the fraction: 720 of 1440 over 640 gives 320.
  // The clamp then brings points before or past the picture to 0 or range - 1.
  const auto scaled = static_cast<std::int64_t>(offset) * range / extent;
  return static_cast<int>(std::clamp<std::int64_t>(scaled, 0, range - 1));
}
}  // namespace

GridPoint WindowToGrid(int x, int y, Rect picture, int grid_height) {
  return {Scale(x - picture.x, picture.w, 640), Scale(y - picture.y, picture.h, grid_height)};
}

bool OnPicture(int x, int y, Rect picture) {
  return x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h;
}

}  // namespace tarn::host
