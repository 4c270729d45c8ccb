// How frames reach the window: through one of SDL's accelerated renderers, which scale on the
// GPU, or, on the software path, scaled by the host's own `Scaler` straight into the window's
// surface, of which only the band of rows that changed goes to the display.
#pragma once

#include <SDL.h>

#include <memory>

#include "host/common/layout.h"
#include "host/window/changed_rows.h"
#include "platform/vga/picture.h"

namespace tarn::host {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // The size of the drawable area in pixels (not the window's size on a high-density display).
  virtual Size OutputSize() = 0;
  // Takes rows `rows` of `shown`, which must stay alive and unchanged until presented; false
  // when they could not be taken (then they must be given again).
  virtual bool Upload(const platform::Picture& shown, RowSpan rows) = 0;
  // Shows what was uploaded; `whole` when every pixel of the window must be drawn again (a new
  // size or scaling, an exposure, the first frame).
  virtual void Present(ScaleMode mode, bool whole) = 0;
  // The device lost what it held (SDL_RENDER_DEVICE_RESET): everything must be uploaded again.
  virtual void Reset() {}
  // The name for messages and traces, e.g. "opengl" or "own scaler".
  virtual const char* name() const = 0;
};

// The best way for `window`: the own OpenGL shader where `OpenGlWanted` says so and it starts;
// otherwise SDL_RENDER_DRIVER's renderer when it names one other than "software", or SDL's
// accelerated renderer when the machine has a GPU and it is not a CPU rasteriser; otherwise
// the software path (`MakeSoftwarePresenter`). Null when nothing works.
std::unique_ptr<Presenter> MakePresenter(SDL_Window* window);

// The window surface with the own scaler, and SDL's software renderer should the surface be of
// a kind the scaler does not write.
std::unique_ptr<Presenter> MakeSoftwarePresenter(SDL_Window* window);

}  // namespace tarn::host
