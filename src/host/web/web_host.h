// The web host: the program in a page. The picture goes to a canvas at 4:3 in the window's
// scaling modes, keys come from KeyboardEvent.code through the BIOS key table, the mouse from
// the canvas, sound through Web Audio at the context's rate. The program's blocking loop runs
// as it is: Asyncify unwinds it at each frame's sleep, so the page's event loop runs between
// frames and machine time follows wall time as in the window.
#pragma once

#include "host/common/runtime.h"

namespace tarn::host {

// Runs the program in the page until DOS ends it, then shows the end screen as text and
// returns the exit code.
int RunWeb(const ProgramEntry& program, const HostOptions& options);

}  // namespace tarn::host
