// The tests' host: counts frames, lets a test watch each one, and at each input wait runs the
// next step of a script (a key, a click, a look at the screen).
#pragma once

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/host_link.h"
#include "platform/machine.h"

namespace tarn::testing {

// Thrown at an input wait the test gave nothing for: a program that waits for more input than
// the script holds, or a key that was lost, fails the test instead of hanging it.
struct OutOfInput : std::runtime_error {
  OutOfInput() : std::runtime_error("the program waited for input that never came") {}
};

class ScriptedHost : public platform::HostLink {
 public:
  void OnFrame(const platform::Picture& picture, bool changed) override;
  void OnInputWait() override;

  // One step runs at each input wait; a wait with none left throws OutOfInput. With `scripted`
  // false (a test that only counts) waits go on, up to `max_input_waits`.
  std::deque<std::function<void()>> steps;
  bool scripted = true;
  // When set, a step waits until the keys typed before it are read: a poll of the mouse with
  // keys unread is not yet the program waiting for more.
  platform::Machine* pc = nullptr;

  std::function<void()> on_frame;
  std::function<void()> on_input_wait;
  int frames = 0;
  int changed_frames = 0;
  int input_waits = 0;
  int max_input_waits = 100'000;  // two seconds of machine time polling an empty keyboard
};

}  // namespace tarn::testing
