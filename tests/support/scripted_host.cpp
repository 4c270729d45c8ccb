/*
 * Counts frames and input waits, and lets a test act on them: a wait calls the test's hook first
 * and then, when scripted, runs at most one step.
 */
#include "support/scripted_host.h"

#include <utility>

namespace tarn::testing {

void ScriptedHost::OnFrame(const platform::Picture&, bool changed) {
  ++frames;
  if (changed) ++changed_frames;
  if (on_frame) on_frame();
}

void ScriptedHost::OnInputWait() {
  ++input_waits;
  if (on_input_wait) on_input_wait();
  if (!scripted) {
    if (input_waits > max_input_waits) throw OutOfInput();
    return;
  }
  if (pc != nullptr && !pc->keyboard.empty()) return;
  if (steps.empty()) throw OutOfInput();
  // Taken off the queue before it runs, so the step may change the queue itself.
  auto step = std::move(steps.front());
  steps.pop_front();
  step();
}

}  // namespace tarn::testing
