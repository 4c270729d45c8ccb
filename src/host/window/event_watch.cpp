#include "host/window/event_watch.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <time.h>

#include <cerrno>

#include "host/common/pacer.h"

namespace tarn::host {

EventWatch::EventWatch(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
      info.info.x11.display != nullptr) {
    display_ = info.info.x11.display;
    // A field of the display, read through Xlib's own macro: no link to Xlib is needed.
    fd_ = ConnectionNumber(info.info.x11.display);
  }
#else
  (void)window;
#endif
}

EventWatch EventWatch::ForDescriptor(int fd) {
  EventWatch watch;
  watch.fd_ = fd;
  return watch;
}

bool EventWatch::ConnectionHasInput() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Events Xlib has read already but not handed out (its own macro, like the descriptor).
  if (display_ != nullptr && QLength(static_cast<Display*>(const_cast<void*>(display_))) > 0) {
    return true;
  }
#endif
  pollfd p{fd_, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

int EventWatch::WaitForInput(std::int64_t wall_ns) const {
  if (fd_ >= 0 && ConnectionHasInput()) return 1;
  const std::int64_t left = wall_ns - WallNs();
  if (left <= 0) return 0;
  if (fd_ < 0) {
    timespec due{static_cast<time_t>(wall_ns / 1'000'000'000),
                 static_cast<long>(wall_ns % 1'000'000'000)};
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR ? -1 : 0;
  }
  pollfd p{fd_, POLLIN, 0};
  const timespec timeout{static_cast<time_t>(left / 1'000'000'000),
                         static_cast<long>(left % 1'000'000'000)};
  const int ready = ::ppoll(&p, 1, &timeout, nullptr);
  if (ready < 0) return errno == EINTR ? -1 : 0;
  return ready > 0 ? 1 : 0;
}

bool EventWatch::ShouldPump() {
  const bool pump = fd_ < 0 || touched_ || ++frames_unpumped_ > kMostFramesUnpumped ||
                    SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) == SDL_TRUE ||
                    ConnectionHasInput();
  if (pump) {
    touched_ = false;
    frames_unpumped_ = 0;
  }
  return pump;
}

}  // namespace tarn::host
