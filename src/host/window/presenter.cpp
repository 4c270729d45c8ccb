#include "host/window/presenter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>

#include "host/window/gl_presenter.h"
#include "host/window/renderer_choice.h"
#include "host/window/scaler.h"

namespace tarn::host {
namespace {

struct DestroyRenderer {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};
struct DestroyTexture {
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
using RendererPtr = std::unique_ptr<SDL_Renderer, DestroyRenderer>;
using TexturePtr = std::unique_ptr<SDL_Texture, DestroyTexture>;

SDL_Rect ToSdl(const Rect& r) {
  return {r.x, r.y, r.w, r.h};
}

// The black bars around the picture as SDL rectangles; returns how many.
int BarRects(Size area, const Rect& picture, SDL_Rect (&out)[4]) {
  const Bars bars = BarsAround(area, picture);
  for (int i = 0; i < bars.count; ++i) out[i] = ToSdl(bars.rects[i]);
  return bars.count;
}

// Black only where the picture is not: clearing the whole area would double the work.
void FillBars(SDL_Renderer* renderer, Size area, const Rect& picture) {
  SDL_Rect fills[4];
  const int count = BarRects(area, picture, fills);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  if (count > 0) SDL_RenderFillRects(renderer, fills, count);
}

class RendererPresenter final : public Presenter {
 public:
  explicit RendererPresenter(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr) name_ = info.name;
    texture_ = MakeTexture();
  }
  bool ok() const { return texture_ != nullptr; }

  Size OutputSize() override {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_.get(), &w, &h) != 0) return {};
    return {w, h};
  }

  bool Upload(const platform::Picture& shown, RowSpan rows) override {
    // The texture is as wide as the picture: 640, or 720 with 9-dot characters.
    if (shown.width != width_) {
      width_ = shown.width;
      stage_.reset();
      texture_.reset();
    }
    if (!texture_) texture_ = MakeTexture();
    if (!texture_) return false;
    const SDL_Rect band{0, rows.first, width_, rows.count};
    return SDL_UpdateTexture(texture_.get(), &band, shown.row(rows.first),
                             width_ * static_cast<int>(sizeof(shown.pixels[0]))) == 0;
  }

  // A renderer draws the whole frame every time.
  void Present(ScaleMode mode, bool) override {
    if (!texture_) return;
    const Size area = OutputSize();
    if (area.w <= 0 || area.h <= 0) return;
    const Rect r = PictureRect(area, mode, width_);
    FillBars(renderer_.get(), area, r);
    SDL_Texture* source = mode == ScaleMode::kSharp ? SharpSource({r.w, r.h}) : texture_.get();
    SDL_SetTextureScaleMode(texture_.get(), source == texture_.get() && mode == ScaleMode::kSharp &&
                                                    Size{r.w, r.h} != SharpStage({r.w, r.h}, width_)
                                                ? SDL_ScaleModeLinear
                                                : SDL_ScaleModeNearest);
    const SDL_Rect dst = ToSdl(r);
    SDL_RenderCopy(renderer_.get(), source, nullptr, &dst);
    SDL_RenderPresent(renderer_.get());
  }

  void Reset() override {
    stage_.reset();
    texture_ = MakeTexture();
  }

  const char* name() const override { return name_; }

 private:
  TexturePtr MakeTexture() {
    // XRGB8888 is the picture's own 0x00RRGGBB word, so frames upload without conversion.
    TexturePtr texture(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                         SDL_TEXTUREACCESS_STREAMING, width_,
                                         platform::Picture::kHeight));
    if (texture) SDL_SetTextureScaleMode(texture.get(), SDL_ScaleModeNearest);
    return texture;
  }

  // Sharp scaling's first step: the frame at a whole multiple, pixel for pixel, in the stage,
  // from which the last step filters. At a multiple of 1, or when the multiple is the picture
  // itself, the frame is its own stage.
  SDL_Texture* SharpSource(Size picture) {
    const Size stage = SharpStage(picture, width_);
    if (stage == picture || stage == Size{width_, platform::Picture::kHeight}) {
      return texture_.get();
    }
    SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
    if (!stage_ || stage_size_ != stage) {
      stage_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_TARGET, stage.w, stage.h));
      if (stage_) SDL_SetTextureScaleMode(stage_.get(), SDL_ScaleModeLinear);
      stage_size_ = stage;
    }
    if (!stage_ || SDL_SetRenderTarget(renderer_.get(), stage_.get()) != 0) return texture_.get();
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, nullptr);
    SDL_SetRenderTarget(renderer_.get(), nullptr);
    return stage_.get();
  }

  RendererPtr renderer_;
  TexturePtr texture_;
  TexturePtr stage_;
  Size stage_size_;
  int width_ = platform::Picture::kNarrowWidth;
  const char* name_ = "renderer";
};

// The software path: the window's own surface, which SDL sends to the display as it is.
class SurfacePresenter final : public Presenter {
 public:
  explicit SurfacePresenter(SDL_Window* window) : window_(window) {}
  ~SurfacePresenter() override { FinishTouching(); }

  // Whether the surface holds the picture's own XRGB8888 words, the one kind the scaler writes.
  // If so, its memory is written black on a helper thread meanwhile: the first writes to a new
  // surface cost a page fault every 4 KiB, which would otherwise hold back the first frame.
  bool Usable() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || surface->format->format != SDL_PIXELFORMAT_RGB888) return false;
    touching_ = std::async(
        std::launch::async,
        [pixels = surface->pixels, bytes = static_cast<std::size_t>(surface->h) * surface->pitch] {
          std::memset(pixels, 0, bytes);
        });
    return true;
  }

  Size OutputSize() override {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {w, h};
  }

  bool Upload(const platform::Picture& shown, RowSpan rows) override {
    picture_ = &shown;
    if (rows.count <= 0) return true;
    if (pending_.count == 0) {
      pending_ = rows;
    } else {
      const int first = std::min(pending_.first, rows.first);
      const int end = std::max(pending_.first + pending_.count, rows.first + rows.count);
      pending_ = {first, end - first};
    }
    return true;
  }

  void Present(ScaleMode mode, bool whole) override {
    // Before SDL may replace the surface under the helper's hands.
    FinishTouching();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || picture_ == nullptr ||
        surface->format->format != SDL_PIXELFORMAT_RGB888) {
      return;
    }
    const Size area{surface->w, surface->h};
    const Rect r = PictureRect(area, mode, picture_->width);
    if (surface != surface_ || area != area_ || mode != mode_ || scaler_.size() != Size{r.w, r.h} ||
        picture_->width != width_) {
      scaler_.Configure({r.w, r.h}, mode, picture_->width);
      width_ = picture_->width;
      surface_ = surface;
      area_ = area;
      mode_ = mode;
      whole = true;
    }
    const RowSpan out = whole ? RowSpan{0, r.h} : scaler_.OutputRows(pending_);
    pending_ = {};
    if (out.count <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const std::ptrdiff_t pitch = surface->pitch / static_cast<int>(sizeof(std::uint32_t));
    auto* origin = static_cast<std::uint32_t*>(surface->pixels) + r.y * pitch + r.x;
    scaler_.Scale(*picture_, out, origin, pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (whole) {
      SDL_Rect fills[4];
      if (const int count = BarRects(area, r, fills); count > 0) {
        SDL_FillRects(surface, fills, count, 0);
      }
      SDL_UpdateWindowSurface(window_);
    } else {
      const SDL_Rect band{r.x, r.y + out.first, r.w, out.count};
      SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
  }

  const char* name() const override { return "own scaler"; }

 private:
  void FinishTouching() {
    if (touching_.valid()) touching_.get();
  }

  SDL_Window* window_;
  Scaler scaler_;
  const SDL_Surface* surface_ = nullptr;
  Size area_;
  ScaleMode mode_ = ScaleMode::kSharp;
  int width_ = platform::Picture::kNarrowWidth;
  const platform::Picture* picture_ = nullptr;
  RowSpan pending_;
  std::future<void> touching_;
};

}  // namespace

std::unique_ptr<Presenter> MakeSoftwarePresenter(SDL_Window* window) {
  if (auto surface = std::make_unique<SurfacePresenter>(window); surface->Usable()) return surface;
  if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)) {
    auto presenter = std::make_unique<RendererPresenter>(renderer);
    if (presenter->ok()) return presenter;
  }
  return nullptr;
}

std::unique_ptr<Presenter> MakePresenter(SDL_Window* window) {
  if (const GlUse gl = OpenGlWanted(); gl != GlUse::kNo) {
    if (auto presenter = MakeGlPresenter(window, gl == GlUse::kForced,
                                         [window] { return MakeSoftwarePresenter(window); })) {
      return presenter;
    }
    // Where OpenGL would not do, SDL's renderers over the same OpenGL would not either.
    return MakeSoftwarePresenter(window);
  }
  if (SDL_Renderer* renderer = CreateAcceleratedRenderer(window)) {
    auto presenter = std::make_unique<RendererPresenter>(renderer);
    if (presenter->ok()) return presenter;
  }
  return MakeSoftwarePresenter(window);
}

}  // namespace tarn::host
