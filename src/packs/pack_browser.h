// The pack browser: the second program on the PC, for any folder, archive or file of scene art
// the host mounted as the DOS drive. Its menu lists the pack, its viewer shows each piece in the
// piece's own mode, and the pack's tunes play behind both.
#pragma once

#include <string>

#include "platform/machine.h"

namespace tarn::packs {

// Points the browser at `pc` and puts every record of the browser (and of the view layer) back
// to its start values. `title` names the pack on the menu's head line; `single_file` says the
// pack is one file, shown at once and left when it is closed.
void BindPackBrowser(platform::Machine& pc, std::string title = {}, bool single_file = false);

// Runs the browser on the bound machine until the user leaves it; the process ends through DOS's
// exit, as the built-in program's does.
[[noreturn]] void PackBrowser();

// The browser's records as JSON members ("pack": {...}, "viewer": {...}), for screenshots.
std::string PackRecordsJson();

}  // namespace tarn::packs
