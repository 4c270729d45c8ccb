#include "platform/mouse/mouse_driver.h"

#include <algorithm>

namespace tarn::platform {

bool MouseDriver::Reset() {
  clock_.Spend(cost::kServiceCall_ns);
  if (!present_) return false;
  // The grid takes the rows the adapter shows now, as a driver reads them at its reset.
  grid_height_ = std::clamp(vga_.rows_shown(), 1, 400) * 8;
  reset_by_program_ = true;
  x_ = 320;
  y_ = grid_height_ / 2;
  min_x_ = 0;
  max_x_ = 639;
  min_y_ = 0;
  max_y_ = grid_height_ - 1;
  show_count_ = -1;
  presses_ = {};
  releases_ = {};
  UpdatePointer();
  return true;
}

void MouseDriver::ShowPointer() {
  clock_.Spend(cost::kServiceCall_ns);
  if (!present_) return;
  // The count never rises above 0: showing a shown pointer changes nothing.
  if (show_count_ < 0) ++show_count_;
  UpdatePointer();
}

void MouseDriver::HidePointer() {
  clock_.Spend(cost::kServiceCall_ns);
  if (!present_) return;
  --show_count_;
  UpdatePointer();
}

MouseButtonInfo MouseDriver::PressInfo(std::uint16_t button) {
  MouseButtonInfo info;
  if (present_ && button < kButtons) {
    if (presses_[button].count == 0) host_.OnInputWait();
    info = presses_[button];
    info.buttons = held_;
    presses_[button].count = 0;
  }
  clock_.Spend(cost::kServiceCall_ns);
  return info;
}

MouseButtonInfo MouseDriver::ReleaseInfo(std::uint16_t button) {
  MouseButtonInfo info;
  if (present_ && button < kButtons) {
    if (releases_[button].count == 0) host_.OnInputWait();
    info = releases_[button];
    info.buttons = held_;
    releases_[button].count = 0;
  }
  clock_.Spend(cost::kServiceCall_ns);
  return info;
}

void MouseDriver::SetHorizontalRange(std::uint16_t least, std::uint16_t greatest) {
  clock_.Spend(cost::kServiceCall_ns);
  if (!present_) return;
  min_x_ = std::min(least, greatest);
  max_x_ = std::max(least, greatest);
  Clamp();
  UpdatePointer();
}

void MouseDriver::SetVerticalRange(std::uint16_t least, std::uint16_t greatest) {
  clock_.Spend(cost::kServiceCall_ns);
  if (!present_) return;
  min_y_ = std::min(least, greatest);
  max_y_ = std::max(least, greatest);
  Clamp();
  UpdatePointer();
}

void MouseDriver::HostMoveTo(int x, int y) {
  if (!present_) return;
  host_x_ = std::clamp(x, 0, 639);
  host_y_ = std::clamp(y, 0, grid_height_ - 1);
  // Text mode moves the pointer a whole cell at a time.
  x_ = host_x_ & ~7;
  y_ = host_y_ & ~7;
  Clamp();
  UpdatePointer();
}

void MouseDriver::HostButton(int button, bool pressed) {
  if (!present_ || button < 0 || button >= kButtons) return;
  const auto bit = static_cast<std::uint16_t>(1u << button);
  if (pressed == ((held_ & bit) != 0)) return;
  auto& info = pressed ? presses_[button] : releases_[button];
  if (info.count < 0xFFFF) ++info.count;
  info.x = static_cast<std::uint16_t>(x_);
  info.y = static_cast<std::uint16_t>(y_);
  held_ = static_cast<std::uint16_t>(pressed ? (held_ | bit) : (held_ & ~bit));
}

void MouseDriver::Clamp() {
  x_ = std::clamp(x_, min_x_, max_x_);
  y_ = std::clamp(y_, min_y_, max_y_);
}

void MouseDriver::UpdatePointer() {
  vga_.SetPointer(pointer_shown(), x_ / 8, y_ / 8);
}

}  // namespace tarn::platform
