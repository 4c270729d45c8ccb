#include "host/window/presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/window/scaler.h"

namespace tarn::host {
namespace {

using platform::Picture;

// The software path on SDL's dummy video driver, whose window surface is plain memory: what
// reaches the window must be the scaled picture in its 4:3 place with black bars, after a whole
// present and after presents of changed bands.
class SurfacePresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("tarn", 0, 0, kArea.w, kArea.h, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    presenter_ = MakePresenter(window_);
    ASSERT_NE(presenter_, nullptr);
    ASSERT_STREQ(presenter_->name(), "own scaler");
  }
  void TearDown() override {
    presenter_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
  }

  // The window as it stands, against the scaler's own picture and black elsewhere.
  void ExpectWindowShows(const Picture& picture, ScaleMode mode) {
    const Rect r = PictureRect(kArea, mode);
    Scaler scaler;
    scaler.Configure({r.w, r.h}, mode);
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(r.w) * r.h);
    scaler.Scale(picture, {0, r.h}, scaled.data(), r.w);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    ASSERT_NE(surface, nullptr);
    int wrong = 0;
    for (int y = 0; y < kArea.h; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < kArea.w; ++x) {
        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        const std::uint32_t want =
            inside ? scaled[static_cast<std::size_t>(y - r.y) * r.w + (x - r.x)] : 0;
        if ((row[x] & 0xFFFFFF) != want && ++wrong <= 3) {
          ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  static void Paint(Picture& picture, int first_row, int rows, std::uint32_t base) {
    for (int y = first_row; y < first_row + rows; ++y) {
      for (int x = 0; x < Picture::kNarrowWidth; ++x) {
        picture.pixels[static_cast<std::size_t>(y) * Picture::kNarrowWidth + x] =
            (base + static_cast<std::uint32_t>(x * 7 + y * 13)) & 0xFFFFFF;
      }
    }
  }

  // Wider than 4:3, so there are bars left and right.
  static constexpr Size kArea{1000, 600};
  SDL_Window* window_ = nullptr;
  std::unique_ptr<Presenter> presenter_;
};

TEST_F(SurfacePresenterTest, WholeAndBandPresentsLeaveTheScaledPictureInItsPlace) {
  auto picture = std::make_unique<Picture>();
  Paint(*picture, 0, Picture::kHeight, 0x102030);
  // Garbage where the bars go: a whole present must paint them black.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  ASSERT_NE(surface, nullptr);
  std::fill_n(static_cast<std::uint8_t*>(surface->pixels),
              static_cast<std::size_t>(surface->h) * surface->pitch, std::uint8_t{0x5A});
  ASSERT_TRUE(presenter_->Upload(*picture, {0, Picture::kHeight}));
  presenter_->Present(ScaleMode::kSharp, true);
  ExpectWindowShows(*picture, ScaleMode::kSharp);
  // Two bands changed before one present: both, and the blended rows at their edges, follow.
  Paint(*picture, 33, 16, 0x400000);
  ASSERT_TRUE(presenter_->Upload(*picture, {33, 16}));
  Paint(*picture, 300, 5, 0x004000);
  ASSERT_TRUE(presenter_->Upload(*picture, {300, 5}));
  presenter_->Present(ScaleMode::kSharp, false);
  ExpectWindowShows(*picture, ScaleMode::kSharp);
  // Another scaling mode draws everything anew, even when asked for a band only.
  Paint(*picture, 399, 1, 0x000040);
  ASSERT_TRUE(presenter_->Upload(*picture, {399, 1}));
  presenter_->Present(ScaleMode::kStretch, false);
  ExpectWindowShows(*picture, ScaleMode::kStretch);
}

}  // namespace
}  // namespace tarn::host
