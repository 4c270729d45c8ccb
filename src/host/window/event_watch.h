// Whether the window may have events waiting. SDL's event pump costs several system calls and
// locks each time; on an idle screen it was most of what a frame cost the host. Where the display
// connection can be watched (X11), a frame pumps only when SDL's own queue holds an event, Xlib
// has buffered one, or the connection has bytes to read; and at least every few frames anyway,
// so nothing buffered where it cannot be seen waits long.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace tarn::host {

class EventWatch {
 public:
  // Frames that may pass without a pump, about a tenth of a second.
  static constexpr int kMostFramesUnpumped = 7;

  explicit EventWatch(SDL_Window* window);
  // Watches a plain descriptor instead of a display (for tests).
  static EventWatch ForDescriptor(int fd);

  // Whether the connection is watched; when not, every frame pumps and no sleep wakes early.
  bool watching() const { return fd_ >= 0; }

  // True when this frame should pump SDL's events.
  bool ShouldPump();
  // A call into SDL that may have talked to the display (a present, a title) makes the next
  // frame pump: replies read meanwhile may have brought events along.
  void Touched() { touched_ = true; }

  // Sleeps until the monotonic clock reads `wall_ns` or the connection has input, whichever
  // comes first, and says whether input came. A signal for which `stop()` is true cuts the
  // sleep short too. Unwatched, it sleeps the whole time.
  template <typename StopFn>
  bool SleepUntilInput(std::int64_t wall_ns, StopFn stop) {
    for (;;) {
      const int result = WaitForInput(wall_ns);
      if (result >= 0) return result > 0;
      if (stop()) return false;
    }
  }

 private:
  EventWatch() = default;
  bool ConnectionHasInput() const;
  // 1: input, 0: the time came, -1: a signal came first.
  int WaitForInput(std::int64_t wall_ns) const;

  int fd_ = -1;  // the display connection; -1: not watched, pump every frame
  const void* display_ = nullptr;
  int frames_unpumped_ = 0;
  bool touched_ = true;
};

}  // namespace tarn::host
