// The signals that ask the program to end. Every host takes them the way the program's own exit
// goes (end screen, music stopped, exit code 0) instead of dying of them.
#pragma once

#include <array>
#include <csignal>

namespace tarn::host {

// Ctrl+C where a terminal still makes it a signal, a polite kill, the terminal hanging up.
inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

}  // namespace tarn::host
