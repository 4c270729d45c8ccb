#include "host/common/layout.h"

#include <gtest/gtest.h>

namespace tarn::host {
namespace {

TEST(FitPicture, LargestCentredFourByThree) {
  struct Case {
    Size area;
    Rect want;
  };
  const Case cases[] = {
      {{1280, 960}, {0, 0, 1280, 960}},
      {{1920, 1080}, {240, 0, 1440, 1080}},  // pillarbox
      {{1000, 500}, {167, 0, 666, 500}},
      {{600, 900}, {0, 225, 600, 450}},  // letterbox
      {{641, 481}, {0, 0, 641, 480}},
      {{1, 1}, {0, 0, 1, 0}},
      {{0, 960}, {}},
      {{-5, 10}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitPicture(c.area), c.want) << c.area.w << "x" << c.area.h;
  }
}

TEST(DefaultWindowSize, PreferredOrLargestFourByThreeThatFits) {
  EXPECT_EQ(DefaultWindowSize({1920, 1050}), (Size{1280, 960}));
  EXPECT_EQ(DefaultWindowSize({1280, 960}), (Size{1280, 960}));
  EXPECT_EQ(DefaultWindowSize({1366, 728}), (Size{968, 726}));
  EXPECT_EQ(DefaultWindowSize({1024, 768}), (Size{1024, 768}));
  EXPECT_EQ(DefaultWindowSize({800, 1280}), (Size{800, 600}));
  EXPECT_EQ(DefaultWindowSize({0, 0}), kPreferredWindowSize);
}

TEST(BarsAround, BlackOnTheSpareSidesOnly) {
  const Bars pillar = BarsAround({1920, 1080}, FitPicture({1920, 1080}));
  ASSERT_EQ(pillar.count, 2);
  EXPECT_EQ(pillar.rects[0], (Rect{0, 0, 240, 1080}));
  EXPECT_EQ(pillar.rects[1], (Rect{1680, 0, 240, 1080}));
  // An odd spare pixel goes to the far side.
  const Bars letter = BarsAround({600, 901}, FitPicture({600, 901}));
  ASSERT_EQ(letter.count, 2);
  EXPECT_EQ(letter.rects[0], (Rect{0, 0, 600, 225}));
  EXPECT_EQ(letter.rects[1], (Rect{0, 675, 600, 226}));
  EXPECT_EQ(BarsAround({1280, 960}, FitPicture({1280, 960})).count, 0);
  // 1281 x 960: a single column of spare pixels on the right.
  const Bars one = BarsAround({1281, 960}, FitPicture({1281, 960}));
  ASSERT_EQ(one.count, 1);
  EXPECT_EQ(one.rects[0], (Rect{1280, 0, 1, 960}));
}

// Integer scaling keeps every source pixel the same whole size, as near 4:3 as whole factors
// come; sharp goes through the largest whole multiple that fits inside the 4:3 picture.
TEST(PictureRect, WholeFactorsForIntegerTheFitOtherwise) {
  struct Case {
    Size area;
    Rect integer;
    Size sharp_stage;
  };
  const Case cases[] = {
      {{1280, 960}, {0, 80, 1280, 800}, {1280, 800}},        // 2 x 2
      {{1920, 1080}, {320, 140, 1280, 800}, {1280, 800}},    // 2 x 2, not 3 x 2
      {{3840, 2160}, {640, 80, 2560, 2000}, {2560, 1600}},   // 4 x 5: 1.28, near 4:3
      {{2560, 1440}, {320, 120, 1920, 1200}, {1920, 1200}},  // 3 x 3
      {{640, 1600}, {0, 600, 640, 400}, {640, 400}},         // x limits y to 1
      {{800, 600}, {80, 100, 640, 400}, {640, 400}},
      {{600, 450}, {0, 0, 600, 450}, {640, 400}},  // too small: the 4:3 fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.w) + "x" + std::to_string(c.area.h));
    EXPECT_EQ(PictureRect(c.area, ScaleMode::kInteger), c.integer);
    EXPECT_EQ(PictureRect(c.area, ScaleMode::kSharp), FitPicture(c.area));
    EXPECT_EQ(PictureRect(c.area, ScaleMode::kStretch), FitPicture(c.area));
    const Rect fit = FitPicture(c.area);
    EXPECT_EQ(SharpStage({fit.w, fit.h}), c.sharp_stage);
  }
  // Letterboxed on all four sides.
  const Bars bars = BarsAround({1920, 1080}, PictureRect({1920, 1080}, ScaleMode::kInteger));
  ASSERT_EQ(bars.count, 4);
  EXPECT_EQ(bars.rects[0], (Rect{0, 0, 1920, 140}));
  EXPECT_EQ(bars.rects[1], (Rect{0, 940, 1920, 140}));
  EXPECT_EQ(bars.rects[2], (Rect{0, 140, 320, 800}));
  EXPECT_EQ(bars.rects[3], (Rect{1600, 140, 320, 800}));
}

// A 720 x 400 picture (9-dot characters) goes to 4:3 the same ways: whole factors near 1.35.
TEST(PictureRect, NineDotPicturesByTheirOwnFactors) {
  struct Case {
    Size area;
    Rect integer;
    Size sharp_stage;
  };
  const Case cases[] = {
      {{1280, 960}, {280, 280, 720, 400}, {720, 400}},      // 1 x 1: 2 x 2 is too wide
      {{1440, 1080}, {360, 340, 720, 400}, {1440, 800}},    // 1 x 1: round(2 / 1.35) is 1
      {{2880, 2160}, {0, 80, 2880, 2000}, {2880, 1600}},    // 4 x 5: 1.25, near 1.35
      {{3840, 2160}, {480, 80, 2880, 2000}, {2880, 1600}},  // 4 x 5 again, within the height
      {{700, 525}, {0, 0, 700, 525}, {720, 400}},           // too small: the 4:3 fit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.w) + "x" + std::to_string(c.area.h));
    EXPECT_EQ(PictureRect(c.area, ScaleMode::kInteger, 720), c.integer);
    EXPECT_EQ(PictureRect(c.area, ScaleMode::kSharp, 720), FitPicture(c.area));
    const Rect fit = FitPicture(c.area);
    EXPECT_EQ(SharpStage({fit.w, fit.h}, 720), c.sharp_stage);
  }
}

TEST(ScaleMode, NamesRoundTripAndCycle) {
  for (ScaleMode mode : kScaleModes) EXPECT_EQ(ParseScaleMode(ScaleModeName(mode)), mode);
  EXPECT_EQ(ParseScaleMode("blurry"), std::nullopt);
  EXPECT_EQ(NextScaleMode(ScaleMode::kSharp), ScaleMode::kInteger);
  EXPECT_EQ(NextScaleMode(ScaleMode::kInteger), ScaleMode::kStretch);
  EXPECT_EQ(NextScaleMode(ScaleMode::kStretch), ScaleMode::kSharp);
}

TEST(WindowToGrid, MapsThroughTheBarsAndHoldsToThePicture) {
  const Rect picture{240, 0, 1440, 1080};  // 1920 x 1080, pillarboxed
  EXPECT_EQ(WindowToGrid(240, 0, picture), (GridPoint{0, 0}));
  EXPECT_EQ(WindowToGrid(1679, 1079, picture), (GridPoint{639, 199}));
  EXPECT_EQ(WindowToGrid(960, 540, picture), (GridPoint{320, 100}));
  // Text row 12 starts 518.4 pixels down: pixel 518 still shows row 11, 519 shows row 12.
  EXPECT_EQ(WindowToGrid(960, 518, picture).y / 8, 11);
  EXPECT_EQ(WindowToGrid(960, 519, picture).y / 8, 12);
  // On the bars and outside the window.
  EXPECT_EQ(WindowToGrid(10, 500, picture), (GridPoint{0, 92}));
  EXPECT_EQ(WindowToGrid(1900, -40, picture), (GridPoint{639, 0}));
  EXPECT_EQ(WindowToGrid(5000, 5000, picture), (GridPoint{639, 199}));
  EXPECT_EQ(WindowToGrid(3, 3, Rect{}), (GridPoint{0, 0}));
  // 50 rows make a grid of 400: the bottom pixel is on row 49.
  EXPECT_EQ(WindowToGrid(1679, 1079, picture, 400), (GridPoint{639, 399}));
  EXPECT_EQ(WindowToGrid(960, 540, picture, 400).y / 8, 25);
}

TEST(OnPicture, EdgesBelongToThePictureOnlyOnTheInside) {
  const Rect picture{240, 0, 1440, 1080};
  EXPECT_TRUE(OnPicture(240, 0, picture));
  EXPECT_TRUE(OnPicture(1679, 1079, picture));
  EXPECT_FALSE(OnPicture(239, 500, picture));
  EXPECT_FALSE(OnPicture(1680, 500, picture));
  EXPECT_FALSE(OnPicture(500, 1080, picture));
}

}  // namespace
}  // namespace tarn::host
