// Input every host treats alike: the mouse wheel as Up and Down keystrokes, and which mouse
// button events reach the driver.
#pragma once

#include "platform/bios/keyboard_bios.h"

namespace tarn::host {

// One notch of the wheel is one Up or Down keystroke; a touchpad's fractions add up to whole
// notches.
class WheelKeys {
 public:
  // `notches` turned away from the user (up) when positive, towards them when negative.
  void Turn(double notches, platform::KeyboardBios& keyboard);

 private:
  double pending_ = 0;  // notches turned but not yet sent
};

// A press off the picture (on the window's bars, in the cells past 80 x 25 of a larger terminal)
// is dropped: held to the nearest cell it would press what lies on the edge. A release always
// goes through, so a button pressed on the picture is never left held.
inline bool ButtonReaches(bool pressed, bool on_picture) {
  return !pressed || on_picture;
}

}  // namespace tarn::host
