// The window host: the picture in an SDL2 window at the 4:3 shape of the monitors it was drawn
// for, machine time kept in step with wall time, host keys, mouse and audio output.
#pragma once

#include <optional>

#include "host/headless/headless_host.h"
#include "host/common/layout.h"

namespace tarn::host {

// Runs the program in a window. Returns nothing when no display can be opened (the caller
// falls back to another host), otherwise the exit code of the process.
struct WindowOptions {
  ScaleMode scale = ScaleMode::kSharp;  // the start; Ctrl+F6 steps through the modes
};

std::optional<int> RunWindow(const ProgramEntry& program, const WindowOptions& options = {});

}  // namespace tarn::host
