// What one changed frame costs the window host: upload the changed rows of the 640 x 400
// picture (all 400 for a scroll, one text row for a moving bar), scale it to the 4:3 rectangle
// and present, through SDL's renderers or, on the software path, the host's own scaler writing
// sharp scaling's pixels straight into the window surface, or the own OpenGL shader. Needs a
// display (DISPLAY, or SDL_VIDEODRIVER=dummy for the scaling alone); without one the benchmarks
// are skipped.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "host/common/layout.h"
#include "host/window/gl_presenter.h"
#include "host/window/scaler.h"
#include "platform/vga/picture.h"

namespace {

void PresentChangedFrame(benchmark::State& state, const char* driver) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int rows = static_cast<int>(state.range(2));
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("tarn", 0, 0, width, height, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_RendererInfo info{};
  if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0 ||
      SDL_strcasecmp(info.name, driver) != 0) {
    state.SkipWithError("renderer not available");
  } else {
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                          tarn::platform::Picture::kNarrowWidth, tarn::platform::Picture::kHeight);
    auto picture = std::make_unique<tarn::platform::Picture>();
    const tarn::host::Rect r = tarn::host::FitPicture({width, height});
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    const tarn::host::Bars bars = tarn::host::BarsAround({width, height}, r);
    SDL_Rect fills[2];
    for (int i = 0; i < bars.count; ++i) {
      fills[i] = {bars.rects[i].x, bars.rects[i].y, bars.rects[i].w, bars.rects[i].h};
    }
    std::uint32_t frame = 0;
    for (auto _ : state) {
      picture->pixels[frame++ % picture->pixels.size()] ^= 0x00FFFFFF;
      const SDL_Rect band{0, 0, tarn::platform::Picture::kNarrowWidth, rows};
      SDL_UpdateTexture(texture, &band, picture->pixels.data(),
                        tarn::platform::Picture::kNarrowWidth * 4);
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      if (bars.count > 0) SDL_RenderFillRects(renderer, fills, bars.count);
      SDL_RenderCopy(renderer, texture, nullptr, &dst);
      SDL_RenderPresent(renderer);
    }
    SDL_DestroyTexture(texture);
  }
  if (renderer != nullptr) SDL_DestroyRenderer(renderer);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
}

void PresentChangedFrameOwnScaler(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int rows = static_cast<int>(state.range(2));
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Window* window = SDL_CreateWindow("tarn", 0, 0, width, height, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) {
    state.SkipWithError("no XRGB8888 window surface");
  } else {
    auto picture = std::make_unique<tarn::platform::Picture>();
    const tarn::host::Rect r = tarn::host::FitPicture({width, height});
    tarn::host::Scaler scaler;
    scaler.Configure({r.w, r.h}, tarn::host::ScaleMode::kSharp);
    const std::ptrdiff_t pitch = surface->pitch / 4;
    auto* origin = static_cast<std::uint32_t*>(surface->pixels) + r.y * pitch + r.x;
    std::uint32_t frame = 0;
    for (auto _ : state) {
      picture->pixels[frame++ % picture->pixels.size()] ^= 0x00FFFFFF;
      const tarn::host::RowSpan out = scaler.OutputRows({0, rows});
      scaler.Scale(*picture, out, origin, pitch);
      const SDL_Rect band{r.x, r.y + out.first, r.w, out.count};
      SDL_UpdateWindowSurfaceRects(window, &band, 1);
    }
  }
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
}

// The own OpenGL presenter (TARN_GL=1: any OpenGL, so also a CPU rasteriser, which is not what
// it is for): the changed rows up into the texture, the shader's pass, the swap.
void PresentChangedFrameGlShader(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const int rows = static_cast<int>(state.range(2));
  setenv("TARN_GL", "1", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no display");
    return;
  }
  SDL_Window* window =
      SDL_CreateWindow("tarn", 0, 0, width, height, tarn::host::PrepareOpenGlWindow());
  auto presenter = window ? tarn::host::MakeGlPresenter(window, true, nullptr) : nullptr;
  if (!presenter) {
    state.SkipWithError("no OpenGL 2.1");
  } else {
    auto picture = std::make_unique<tarn::platform::Picture>();
    presenter->Upload(*picture, {0, tarn::platform::Picture::kHeight});
    std::uint32_t frame = 0;
    for (auto _ : state) {
      picture->pixels[frame++ % picture->pixels.size()] ^= 0x00FFFFFF;
      presenter->Upload(*picture, {0, rows});
      presenter->Present(tarn::host::ScaleMode::kSharp, false);
    }
  }
  presenter.reset();
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
}

// The scaling alone, into memory.
void ScaleFrame(benchmark::State& state, tarn::host::ScaleMode mode) {
  const tarn::host::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  auto picture = std::make_unique<tarn::platform::Picture>();
  tarn::host::Scaler scaler;
  scaler.Configure(size, mode);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.w) * size.h);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    picture->pixels[frame++ % picture->pixels.size()] ^= 0x00FFFFFF;
    scaler.Scale(*picture, {0, size.h}, out.data(), size.w);
    benchmark::DoNotOptimize(out.data());
  }
}

// The anchor: a frame of the same size written and nothing else, the least any scaler can cost.
void WriteOnlyFrame(benchmark::State& state) {
  const tarn::host::Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.w) * size.h);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), ++frame);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(WriteOnlyFrame)->Args({1280, 960})->Args({2880, 2160})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleFrame, sharp, tarn::host::ScaleMode::kSharp)
    ->Args({1280, 960})
    ->Args({1440, 1080})
    ->Args({2880, 2160})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleFrame, integer, tarn::host::ScaleMode::kInteger)
    ->Args({1280, 800})
    ->Args({2560, 2000})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ScaleFrame, stretch, tarn::host::ScaleMode::kStretch)
    ->Args({1280, 960})
    ->Args({2880, 2160})
    ->Unit(benchmark::kMicrosecond);
// Window sizes and changed rows: a scroll and a moving bar at the default size, full HD, 4K.
void PresentSizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 960, 400})->Args({1280, 960, 16})->Args({1920, 1080, 400});
  b->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime()->UseRealTime();
}

BENCHMARK(PresentChangedFrameOwnScaler)->Apply(PresentSizes)->Args({3840, 2160, 400});
BENCHMARK_CAPTURE(PresentChangedFrame, software, "software")
    ->Apply(PresentSizes)
    ->Args({3840, 2160, 400});
BENCHMARK_CAPTURE(PresentChangedFrame, opengl, "opengl")->Apply(PresentSizes);
BENCHMARK(PresentChangedFrameGlShader)->Apply(PresentSizes)->Args({3840, 2160, 400});

}  // namespace
