// The terminal host: the 80 x 25 (or 50) cells in the terminal the program was started from, with
// colours and the code pages as Unicode, keys and mouse from the terminal, machine time kept in
// step with wall time, sound through SDL's audio alone when it is built in.
#pragma once

#include <optional>

#include "host/common/runtime.h"

namespace tarn::host {

// Runs the program in the terminal on stdin and stdout. Returns nothing, having printed nothing,
// when either is not a terminal, the terminal is smaller than 80 x 25 or cannot draw ("dumb"),
// or this process is not in the terminal's foreground; otherwise the exit code of the process.
// On the way out the terminal is restored and the display's last screen is printed on it. The
// terminal's end of file or a read error (the terminal gone) ends the program as EXIT! does.
std::optional<int> RunTerminal(const ProgramEntry& program, const HostOptions& options = {});

}  // namespace tarn::host
