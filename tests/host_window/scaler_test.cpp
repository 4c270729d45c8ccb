#include "host/window/scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace tarn::host {
namespace {

using platform::Picture;

// Source rows alternate white and black, so an output row's grey says how much of each row it
// took.
std::unique_ptr<Picture> Stripes() {
  auto picture = std::make_unique<Picture>();
  for (int y = 0; y < Picture::kHeight; ++y) {
    for (int x = 0; x < Picture::kNarrowWidth; ++x) {
      picture->pixels[y * Picture::kNarrowWidth + x] = y % 2 == 0 ? 0xFFFFFF : 0;
    }
  }
  return picture;
}

std::vector<std::uint32_t> ScaleAll(Scaler& scaler, const Picture& picture) {
  const Size size = scaler.size();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.w) * size.h, 0xDEADBEEF);
  scaler.Scale(picture, {0, size.h}, out.data(), size.w);
  return out;
}

// The grey level (0-255) of column 0 down the output: how much of a white row each row holds.
std::vector<int> GreysDown(const std::vector<std::uint32_t>& out, Size size) {
  std::vector<int> greys;
  for (int y = 0; y < size.h; ++y) greys.push_back(static_cast<int>(out[y * size.w] & 0xFF));
  return greys;
}

TEST(Scaler, NearestModesRepeatRowsAndIntegerRepeatsEachTheSameNumberOfTimes) {
  struct Case {
    ScaleMode mode;
    Size size;
    int fewest, most;  // output rows per source row
  } cases[] = {
      {ScaleMode::kInteger, {1280, 1200}, 3, 3},
      {ScaleMode::kInteger, {640, 400}, 1, 1},
      {ScaleMode::kStretch, {1280, 960}, 2, 3},
      {ScaleMode::kStretch, {800, 600}, 1, 2},
  };
  auto picture = Stripes();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.w << "x" << c.size.h);
    Scaler scaler;
    scaler.Configure(c.size, c.mode);
    const auto out = ScaleAll(scaler, *picture);
    const std::vector<int> greys = GreysDown(out, c.size);
    int run = 1, runs = 0, total = 0;
    for (int y = 1; y <= c.size.h; ++y) {
      ASSERT_TRUE(greys[y - 1] == 0 || greys[y - 1] == 255) << "row " << y - 1 << " blends";
      if (y < c.size.h && greys[y] == greys[y - 1]) {
        ++run;
        continue;
      }
      EXPECT_GE(run, c.fewest) << "run ending at row " << y - 1;
      EXPECT_LE(run, c.most) << "run ending at row " << y - 1;
      total += run;
      ++runs;
      run = 1;
    }
    EXPECT_EQ(runs, Picture::kHeight);
    EXPECT_EQ(total, c.size.h);
  }
}

// Integer scaling at each whole factor takes every picture pixel the same number of times in
// order, for both picture widths, however the factors are replicated.
TEST(Scaler, WholeFactorsTakeEachPixelInOrder) {
  for (int width : {Picture::kNarrowWidth, Picture::kMaxWidth}) {
    auto picture = std::make_unique<Picture>();
    picture->width = width;
    for (int i = 0; i < width * Picture::kHeight; ++i) {
      picture->pixels[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(i);
    }
    for (int across = 1; across <= 6; ++across) {
      const int down = across % 3 + 1;
      const Size size{width * across, Picture::kHeight * down};
      SCOPED_TRACE(testing::Message() << width << " at " << size.w << "x" << size.h);
      Scaler scaler;
      scaler.Configure(size, ScaleMode::kInteger, width);
      const auto out = ScaleAll(scaler, *picture);
      int wrong = 0;
      for (int y = 0; y < size.h; ++y) {
        for (int x = 0; x < size.w; ++x) {
          const auto want = static_cast<std::uint32_t>(y / down * width + x / across);
          if (out[static_cast<std::size_t>(y) * size.w + x] != want && ++wrong <= 3) {
            ADD_FAILURE() << "pixel " << x << "," << y;
          }
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

// Sharp keeps every source row the same height (at a whole factor of 2 or more; at 1 the linear
// step is all there is): each one gets the same share of the output,
// and whole rows of its own, with blending only where two blocks of the whole factor meet.
TEST(Scaler, SharpGivesEverySourceRowTheSameShareWithPureRowsBetweenBlends) {
  for (Size size : {Size{1280, 960}, Size{1440, 1080}, Size{1920, 1440}}) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    Scaler scaler;
    scaler.Configure(size, ScaleMode::kSharp);
    const auto out = ScaleAll(scaler, *Stripes());
    const std::vector<int> greys = GreysDown(out, size);
    // White is row 0 and every even row: share of the even rows against the odd ones.
    int pure = 0;
    double white = 0;
    for (int y = 0; y < size.h; ++y) {
      white += greys[y] / 255.0;
      if (greys[y] == 0 || greys[y] == 255) ++pure;
    }
    EXPECT_NEAR(white, size.h / 2.0, size.h / 200.0);
    EXPECT_GE(pure, Picture::kHeight) << "at least one unblended row per source row";
    // Across: the blocks of a white column next to a black one blend only at their meeting.
    auto columns = std::make_unique<Picture>();
    for (int y = 0; y < Picture::kHeight; ++y) {
      for (int x = 0; x < Picture::kNarrowWidth; ++x) {
        columns->pixels[y * Picture::kNarrowWidth + x] = x % 2 == 0 ? 0xFFFFFF : 0;
      }
    }
    const auto across = ScaleAll(scaler, *columns);
    int pure_columns = 0;
    double white_columns = 0;
    for (int x = 0; x < size.w; ++x) {
      const int grey = static_cast<int>(across[x] & 0xFF);
      white_columns += grey / 255.0;
      if (grey == 0 || grey == 255) ++pure_columns;
    }
    EXPECT_NEAR(white_columns, size.w / 2.0, size.w / 200.0);
    EXPECT_GE(pure_columns, Picture::kNarrowWidth);
  }
}

TEST(Scaler, BlendsWeighEachChannelApart) {
  auto picture = std::make_unique<Picture>();
  for (int y = 0; y < Picture::kHeight; ++y) {
    for (int x = 0; x < Picture::kNarrowWidth; ++x) {
      picture->pixels[y * Picture::kNarrowWidth + x] = y % 2 == 0 ? 0xFF00FF : 0x00FF00;
    }
  }
  Scaler scaler;
  scaler.Configure({1280, 960}, ScaleMode::kSharp);
  const auto out = ScaleAll(scaler, *picture);
  bool blended = false;
  for (int y = 0; y < 960; ++y) {
    const std::uint32_t p = out[static_cast<std::size_t>(y) * 1280];
    const int red = static_cast<int>(p >> 16), green = static_cast<int>(p >> 8 & 0xFF),
              blue = static_cast<int>(p & 0xFF);
    EXPECT_EQ(red, blue) << "row " << y;
    EXPECT_NEAR(red + green, 255, 1) << "row " << y;
    blended |= red != 0 && green != 0;
  }
  EXPECT_TRUE(blended);
}

// A frame that changes a band is drawn by scaling only the output rows that band reaches; the
// result must be the whole new frame, blended edge rows included.
TEST(Scaler, ScalingTheChangedBandGivesTheWholeNewFrame) {
  struct Case {
    ScaleMode mode;
    Size size;
  } cases[] = {{ScaleMode::kSharp, {1280, 960}},
               {ScaleMode::kSharp, {1440, 1080}},
               {ScaleMode::kStretch, {1280, 960}},
               {ScaleMode::kInteger, {1280, 800}}};
  for (const Case& c : cases) {
    for (RowSpan band : {RowSpan{0, 16}, RowSpan{101, 1}, RowSpan{384, 16}, RowSpan{0, 400}}) {
      SCOPED_TRACE(testing::Message()
                   << c.size.w << "x" << c.size.h << " rows " << band.first << "+" << band.count);
      auto before = Stripes();
      auto after = Stripes();
      for (int y = band.first; y < band.first + band.count; ++y) {
        for (int x = 0; x < Picture::kNarrowWidth; ++x) {
          after->pixels[y * Picture::kNarrowWidth + x] =
              0x00336699u + static_cast<std::uint32_t>(x);
        }
      }
      Scaler scaler;
      scaler.Configure(c.size, c.mode);
      auto drawn = ScaleAll(scaler, *before);
      scaler.Scale(*after, scaler.OutputRows(band), drawn.data(), c.size.w);
      Scaler fresh;
      fresh.Configure(c.size, c.mode);
      EXPECT_EQ(drawn, ScaleAll(fresh, *after));
    }
  }
  Scaler scaler;
  scaler.Configure({1280, 960}, ScaleMode::kSharp);
  EXPECT_EQ(scaler.OutputRows({}), RowSpan{});
}

// A window may be shrunk to a pixel or a line: the picture's rectangle then stays inside it, may
// be empty, and scaling into it writes nothing outside.
TEST(Scaler, AnyWindowSizeDownToOnePixelIsSafe) {
  auto picture = Stripes();
  const Size areas[] = {{1, 1}, {1, 2}, {2, 1}, {3, 2}, {4, 3}, {1, 1000}, {1000, 1}, {639, 399}};
  for (ScaleMode mode : kScaleModes) {
    for (const Size area : areas) {
      SCOPED_TRACE(testing::Message() << ScaleModeName(mode) << " " << area.w << "x" << area.h);
      const Rect r = PictureRect(area, mode);
      ASSERT_TRUE(r.w >= 0 && r.h >= 0 && r.x >= 0 && r.y >= 0 && r.x + r.w <= area.w &&
                  r.y + r.h <= area.h);
      Scaler scaler;
      scaler.Configure({r.w, r.h}, mode);
      std::vector<std::uint32_t> window(static_cast<std::size_t>(area.w) * area.h, 0xDEADBEEF);
      scaler.Scale(*picture, {0, r.h}, window.data() + r.y * area.w + r.x, area.w);
      scaler.Scale(*picture, scaler.OutputRows({100, 50}), window.data() + r.y * area.w + r.x,
                   area.w);
      const auto untouched = std::count(window.begin(), window.end(), 0xDEADBEEF);
      EXPECT_EQ(untouched, static_cast<long>(window.size()) - r.w * r.h);
    }
  }
}

// A scaler made for 640 given a 720-pixel picture scales all of it: its last column reaches the
// right edge, and the result is that of a scaler made for 720.
TEST(Scaler, FollowsThePicturesWidth) {
  auto wide = std::make_unique<Picture>();
  wide->width = Picture::kMaxWidth;
  for (int y = 0; y < Picture::kHeight; ++y) {
    for (int x = 0; x < wide->width; ++x) {
      wide->pixels[static_cast<std::size_t>(y * wide->width + x)] = static_cast<std::uint32_t>(x);
    }
  }
  for (ScaleMode mode : kScaleModes) {
    Scaler scaler;
    scaler.Configure({1440, 1080}, mode);
    const auto out = ScaleAll(scaler, *wide);
    EXPECT_EQ(out[1439], 719u);
    Scaler made_for_720;
    made_for_720.Configure({1440, 1080}, mode, Picture::kMaxWidth);
    EXPECT_EQ(out, ScaleAll(made_for_720, *wide));
  }
}

}  // namespace
}  // namespace tarn::host
