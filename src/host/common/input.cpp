/*
 * Turns the host's wheel, key and button events into calls on the machine's keyboard and mouse
 * driver. PressHostKey asks SideButtonForKey for a button, lets ClickSideButton try it, and falls
 * back to the keyboard when either gives nothing. Only WheelKeys keeps state between events.
 */
#include "host/common/input.h"

namespace tarn::host {

void WheelKeys::Turn(double notches, platform::KeyboardBios& keyboard) {
  // The fraction left over waits for the next call: 2.5 sends two Ups and keeps 0.5, which a turn
  // of -0.5 then cancels.
  pending_ += notches;
  for (; pending_ >= 1; pending_ -= 1) keyboard.PressKey(platform::Key::kUp, {});
  for (; pending_ <= -1; pending_ += 1) keyboard.PressKey(platform::Key::kDown, {});
}

std::optional<SideButton> SideButtonForKey(platform::Key key, platform::KeyModifiers mods) {
  // Chords stay the program's keys.
  if (mods.ctrl || mods.alt) return std::nullopt;
  if (key == platform::Key::kF1 && !mods.shift) return SideButton::kHelp;
  // Shift rules out F2 but not M.
  if ((key == platform::Key::kF2 && !mods.shift) || key == platform::Key::kM) {
    return SideButton::kMusic;
  }
  return std::nullopt;
}

bool ClickSideButton(SideButton button, platform::MouseDriver& mouse) {
  const Cell cell = button == SideButton::kHelp ? kHelpButtonCell : kMusicButtonCell;
  const int back_x = mouse.host_x();
  const int back_y = mouse.host_y();
  // Cells are 8 units square, so MUSIC at 72, 14 is clicked at 576, 112. The driver may hold the
  // pointer elsewhere, hence the check of its own position afterwards.
  mouse.HostMoveTo(cell.column * 8, cell.row * 8);
  // A box holds the pointer in one place: the button cannot be reached there.
  const bool reached = mouse.x() / 8 == cell.column && mouse.y() / 8 == cell.row;
  if (reached) {
    mouse.HostButton(0, true);
    mouse.HostButton(0, false);
  }
  mouse.HostMoveTo(back_x, back_y);
  return reached;
}

void PressHostKey(platform::Key key, platform::KeyModifiers mods, platform::Machine& pc) {
  const auto button = SideButtonForKey(key, mods);
  if (button && pc.mouse.pointer_shown() && ClickSideButton(*button, pc.mouse)) return;
  pc.keyboard.PressKey(key, mods);
}

void PressHostButton(int button, bool pressed, platform::Machine& pc) {
  if (button == 1 && pressed) pc.keyboard.PressKey(platform::Key::kEsc, {});
  if (button == 0 && pressed && !pc.mouse.reset_by_program()) {
    pc.keyboard.PressKey(platform::Key::kSpace, {});
    return;
  }
  pc.mouse.HostButton(button, pressed);
}

}  // namespace tarn::host
