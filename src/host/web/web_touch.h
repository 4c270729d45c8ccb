// Touches on the picture as a PC's mouse and keys: a tap is a click of the left button, a
// vertical swipe scrolls as the wheel does (a row for each row of the picture dragged), and a
// two-finger swipe or a sideways one pages (PgUp / PgDn).
#pragma once

#include <emscripten/html5.h>

#include "host/common/ansi_screen.h"
#include "host/common/input.h"
#include "host/common/layout.h"
#include "platform/machine.h"

namespace tarn::host {

class TouchGestures {
 public:
  // `picture` is where the picture lies on the canvas, in the CSS pixels of the touches.
  void Start(const EmscriptenTouchEvent& e, const Rect& picture);
  void Move(const EmscriptenTouchEvent& e, const Rect& picture, platform::Machine& pc);
  void End(const EmscriptenTouchEvent& e, const Rect& picture, platform::Machine& pc);
  void Cancel() { active_ = false; }

 private:
  struct Centre {
    double x = 0, y = 0;
  };
  static Centre CentreOf(const EmscriptenTouchEvent& e);

  bool active_ = false;
  bool moved_ = false;  // past the tap's slack: a swipe, not a tap
  bool paged_ = false;  // this swipe has paged; it does so once
  int most_fingers_ = 0;
  Centre start_, last_;
  double start_ms_ = 0;
  WheelKeys wheel_;
};

}  // namespace tarn::host
