#include "host/common/input.h"

namespace tarn::host {

void WheelKeys::Turn(double notches, platform::KeyboardBios& keyboard) {
  pending_ += notches;
  for (; pending_ >= 1; pending_ -= 1) keyboard.PressKey(platform::Key::kUp, {});
  for (; pending_ <= -1; pending_ += 1) keyboard.PressKey(platform::Key::kDown, {});
}

}  // namespace tarn::host
