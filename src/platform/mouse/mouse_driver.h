// The mouse driver (interrupt 33h) on the grid of text mode: 8 x 8 points to a cell, 640 wide and
// 8 points for each row the adapter shows at the reset (200 for 25 rows, 400 for 50), positions
// reported as multiples of 8 unless a range holds them elsewhere. Without a driver
// every function leaves the registers as passed, so the queries count nothing.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"
#include "platform/host_link.h"
#include "platform/vga/vga.h"

namespace tarn::platform {

struct MouseButtonInfo {
  std::uint16_t count = 0;  // presses (or releases) since the last such query
  std::uint16_t x = 0;      // where the last of them happened
  std::uint16_t y = 0;
  std::uint16_t buttons = 0;  // buttons held now, bit 0 left
};

class MouseDriver {
 public:
  static constexpr int kButtons = 3;

  MouseDriver(Clock& clock, Vga& vga, HostLink& host, bool present)
      : clock_(clock), vga_(vga), host_(host), present_(present) {}

  // Function 0: returns whether a driver is present (AX = FFFFh) and resets it.
  bool Reset();
  void ShowPointer();                                                    // function 1
  void HidePointer();                                                    // function 2
  MouseButtonInfo PressInfo(std::uint16_t button);                       // function 5
  MouseButtonInfo ReleaseInfo(std::uint16_t button);                     // function 6
  void SetHorizontalRange(std::uint16_t least, std::uint16_t greatest);  // function 7
  void SetVerticalRange(std::uint16_t least, std::uint16_t greatest);    // function 8

  // Host side: the pointer at a point of the grid, and button changes there.
  void HostMoveTo(int x, int y);
  void HostButton(int button, bool pressed);

  bool present() const { return present_; }
  int x() const { return x_; }
  int y() const { return y_; }
  // Where the host last put the pointer, before any range held it.
  int host_x() const { return host_x_; }
  int host_y() const { return host_y_; }
  int show_count() const { return show_count_; }
  std::uint16_t buttons_held() const { return held_; }
  bool pointer_shown() const { return present_ && show_count_ >= 0; }
  int grid_height() const { return grid_height_; }
  // The program has reset the driver since power-on: until then it takes no clicks.
  bool reset_by_program() const { return reset_by_program_; }

 private:
  void Clamp();
  void UpdatePointer();

  Clock& clock_;
  Vga& vga_;
  HostLink& host_;
  bool present_;
  int x_ = 320;
  int y_ = 100;
  int min_x_ = 0, max_x_ = 639, min_y_ = 0, max_y_ = 199;
  int grid_height_ = 200;
  bool reset_by_program_ = false;
  int show_count_ = -1;  // hidden until shown once after a reset
  std::uint16_t held_ = 0;
  std::array<MouseButtonInfo, kButtons> presses_{};
  std::array<MouseButtonInfo, kButtons> releases_{};
  int host_x_ = 320;
  int host_y_ = 100;
};

}  // namespace tarn::platform
