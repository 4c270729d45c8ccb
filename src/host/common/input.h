// Input every host treats alike: the mouse wheel as Up and Down keystrokes, which mouse button
// events reach the driver, and the host's keys and buttons that stand in for the mouse or the
// keyboard, so the program can be used with either alone.
#pragma once

#include <optional>

#include "platform/bios/keyboard_bios.h"
#include "platform/machine.h"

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

// The side buttons the program draws in its menus, as cells a click lands on.
enum class SideButton { kMusic, kHelp };
struct Cell {
  int column, row;
};
inline constexpr Cell kMusicButtonCell{72, 14};
inline constexpr Cell kHelpButtonCell{72, 18};

// F1 presses HELP!, F2 and M press MUSIC; nothing for every other key.
std::optional<SideButton> SideButtonForKey(platform::Key key, platform::KeyModifiers mods);

// A click on the button, as the mouse would make it: the pointer moved there, the left button
// pressed and released, the pointer put back where the host had it. False, and no click, where
// the pointer cannot reach the button (a box holds it in one place).
bool ClickSideButton(SideButton button, platform::MouseDriver& mouse);

// A host key: a side button's key clicks it where the program shows the pointer and lets it
// reach the button (a menu), as the buttons work only there; every other key, and those keys
// elsewhere (the title, a page, a box, which each take any key), go to the keyboard BIOS.
void PressHostKey(platform::Key key, platform::KeyModifiers mods, platform::Machine& pc);

// A host mouse button (0 left, 1 right, 2 middle) that reached the picture. The right button is
// Esc as well (the driver still counts it); a left press before the program has reset the driver
// (its title, which waits for a key) is a key, Space, and is not counted by the driver, so no stale
// click waits for the menu.
void PressHostButton(int button, bool pressed, platform::Machine& pc);

}  // namespace tarn::host
