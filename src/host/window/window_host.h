// The window host: the picture in an SDL2 window at the 4:3 shape of the monitors it was drawn
// for, machine time kept in step with wall time, host keys, mouse and audio output.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "host/common/layout.h"
#include "host/common/pack_drive.h"
#include "host/common/runtime.h"
#include "host/common/settings.h"

namespace tarn::host {

// The program for a pack dropped on the window, given the pack (mounted by the window) and its
// title: the machine restarts on it.
using PackProgram = std::function<ProgramEntry(const MountedPack& pack, const std::string& title)>;

struct WindowOptions {
  HostOptions host;
  ScaleMode scale = ScaleMode::kSharp;  // the start; Ctrl+F6 steps through the modes
  bool fullscreen = false;              // the start; Alt+Enter toggles it
  // When set, given the scaling mode and full screen in use as the window closes.
  Settings* at_close = nullptr;
  // None: a dropped folder or file is refused with a word in the title bar.
  PackProgram pack_program;
};

// Runs the program in a window. Returns nothing when no display can be opened (the caller
// falls back to another host), otherwise the exit code of the process.
std::optional<int> RunWindow(const ProgramEntry& program, const WindowOptions& options = {});

}  // namespace tarn::host
