// The picture scaled on the GPU: the rows of the frame that changed go up into a texture, and a
// shader draws the three scaling modes from the own scaler's tap tables with its blend (rounded
// down per channel), so the window shows the same pixels as on the software path. OpenGL 2.1
// and GLSL 1.20, every function found through SDL (no link to libGL).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "host/window/presenter.h"

namespace tarn::host {

// The window flag for a window that may get an OpenGL presenter, with the framebuffer that
// presenter wants asked for (on X11 the visual is chosen as the window is made); 0 when OpenGL
// is not to be tried (`OpenGlWanted`).
Uint32 PrepareOpenGlWindow();

class GlPresenter : public Presenter {
 public:
  // The window as the last Present drew it, drawn again and read back from the GL: rows from
  // the top, 0x00RRGGBB. Empty once OpenGL has been given up.
  virtual std::vector<std::uint32_t> ReadBack() = 0;
};

// An OpenGL presenter for `window` (made with SDL_WINDOW_OPENGL), or null when OpenGL does not
// start there or, unless `any_rasteriser`, when it runs on the CPU. Should a frame fail on the
// GPU later (the context lost), what `fallback` makes takes over, with the whole picture.
std::unique_ptr<GlPresenter> MakeGlPresenter(SDL_Window* window, bool any_rasteriser,
                                             std::function<std::unique_ptr<Presenter>()> fallback);

}  // namespace tarn::host
