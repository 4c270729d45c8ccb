// Where the picture sits in the window: the 640 x 400 frame was made for 4:3 monitors, so it is
// shown at 4:3, as large as fits, centred with black bars on the spare sides.
#pragma once

#include <optional>
#include <string_view>

namespace tarn::host {

// How the 640 x 400 frame becomes the 4:3 picture.
enum class ScaleMode {
  kSharp,    // largest whole factor with nearest-neighbour, then to 4:3 with linear filtering
  kInteger,  // whole factors only (the 4:3 shape from whole factors too), letterboxed
  kStretch,  // nearest-neighbour straight to the 4:3 size
};
inline constexpr ScaleMode kScaleModes[] = {ScaleMode::kSharp, ScaleMode::kInteger,
                                            ScaleMode::kStretch};
std::string_view ScaleModeName(ScaleMode mode);  // "sharp", "integer", "stretch"
std::optional<ScaleMode> ParseScaleMode(std::string_view name);
ScaleMode NextScaleMode(ScaleMode mode);

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
  int w = 0, h = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

inline constexpr Size kPreferredWindowSize{1280, 960};

// The largest 4:3 rectangle inside `area`, centred; empty when the area is.
Rect FitPicture(Size area);

// Where a picture `width` pixels wide (640, or 720 with 9-dot characters) and 400 high goes in
// `area` in a scaling mode: the 4:3 fit for sharp and stretch; for integer, width x and 400 y by
// whole factors as near 4:3 as they come (for 640: x by round(y / 1.2) at most, y by
// round(1.2 x) at most), centred, or the 4:3 fit when not even 1 x 1 fits.
Rect PictureRect(Size area, ScaleMode mode, int width = 640);

// The intermediate size of sharp scaling for a picture of size `picture`: width x 400 times the
// largest whole factor that fits in it (at least 1). Nearest-neighbour to this size keeps
// every source pixel the same whole size; linear filtering takes it the rest of the way.
Size SharpStage(Size picture, int width = 640);

// The first window: 1280 x 960, or the largest 4:3 size that fits on a smaller screen's usable
// area (unknown bounds, given as 0 x 0, leave the preferred size).
Size DefaultWindowSize(Size usable);

// The black bars around `picture` in `area`: above and below across the whole width, then
// left and right of the picture; empty ones are left out.
struct Bars {
  int count = 0;
  Rect rects[4];
};
Bars BarsAround(Size area, Rect picture);

struct GridPoint {
  int x = 0, y = 0;
  friend bool operator==(const GridPoint&, const GridPoint&) = default;
};

// A window point under the picture at `picture` as a point of the mouse driver's grid, 640
// wide and `grid_height` high (200 for 25 rows, 400 for 50); points on the bars are held to the
// nearest edge of the picture.
GridPoint WindowToGrid(int x, int y, Rect picture, int grid_height = 200);

// Whether a window point lies on the picture.
bool OnPicture(int x, int y, Rect picture);

}  // namespace tarn::host
