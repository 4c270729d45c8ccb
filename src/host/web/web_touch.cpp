#include "host/web/web_touch.h"

#include <emscripten.h>

#include <cmath>

namespace tarn::host {

namespace {

// A finger that moves less than this (CSS pixels) and lifts within the time is a tap.
constexpr double kTapSlack = 12;
constexpr double kTapMs = 600;
// A page turn needs a swipe of this share of the picture's height (or width, sideways).
constexpr double kPageShare = 0.15;

}  // namespace

TouchGestures::Centre TouchGestures::CentreOf(const EmscriptenTouchEvent& e) {
  Centre c;
  int n = 0;
  for (int i = 0; i < e.numTouches; ++i) {
    c.x += e.touches[i].targetX;
    c.y += e.touches[i].targetY;
    ++n;
  }
  if (n > 0) {
    c.x /= n;
    c.y /= n;
  }
  return c;
}

void TouchGestures::Start(const EmscriptenTouchEvent& e, const Rect&) {
  // A finger added to a swipe makes it a two-finger one; its centre starts anew.
  if (!active_) {
    active_ = true;
    moved_ = paged_ = false;
    most_fingers_ = 0;
    start_ms_ = emscripten_get_now();
  } else {
    moved_ = true;
  }
  if (e.numTouches > most_fingers_) most_fingers_ = e.numTouches;
  start_ = last_ = CentreOf(e);
}

void TouchGestures::Move(const EmscriptenTouchEvent& e, const Rect& picture,
                         platform::Machine& pc) {
  if (!active_ || picture.h <= 0) return;
  const Centre now = CentreOf(e);
  const double dx = now.x - start_.x, dy = now.y - start_.y;
  if (std::hypot(dx, dy) > kTapSlack) moved_ = true;
  if (!moved_) return;
  if (most_fingers_ == 1 && std::fabs(dy) >= std::fabs(dx)) {
    // Dragging the page up shows what lies below it, as the wheel turned towards the user.
    const double row = picture.h / double(kScreenRows);
    wheel_.Turn((now.y - last_.y) / row, pc.keyboard);
  }
  last_ = now;
  if (paged_) return;
  const bool two = most_fingers_ >= 2 && std::fabs(dy) > picture.h * kPageShare;
  const bool sideways = std::fabs(dx) > picture.w * kPageShare && std::fabs(dx) > 2 * std::fabs(dy);
  if (two || sideways) {
    // Up or to the left brings the next page, as turning one.
    const bool next = two ? dy < 0 : dx < 0;
    pc.keyboard.PressKey(next ? platform::Key::kPageDown : platform::Key::kPageUp, {});
    paged_ = true;
  }
}

void TouchGestures::End(const EmscriptenTouchEvent& e, const Rect& picture, platform::Machine& pc) {
  if (!active_) return;
  int still_down = 0;
  for (int i = 0; i < e.numTouches; ++i) {
    if (!e.touches[i].isChanged) ++still_down;
  }
  if (still_down > 0) return;
  active_ = false;
  if (moved_ || most_fingers_ != 1 || emscripten_get_now() - start_ms_ > kTapMs) return;
  const int x = static_cast<int>(start_.x), y = static_cast<int>(start_.y);
  if (!OnPicture(x, y, picture)) return;
  // A click as the mouse driver counts it: the press and the release where the finger was.
  const GridPoint p = WindowToGrid(x, y, picture);
  pc.mouse.HostMoveTo(p.x, p.y);
  pc.mouse.HostButton(0, true);
  pc.mouse.HostButton(0, false);
}

}  // namespace tarn::host
