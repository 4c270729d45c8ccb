// What a host says to its user: that the program has written a file (a saved logo), which the
// program itself does not say, and that a terminal is too small for the screen.
#pragma once

#include <string>
#include <string_view>

namespace tarn::host {

// "saved NAME" or "could not save NAME".
std::string FileWrittenNotice(std::string_view name, bool ok);

// The notice on stderr as "tarn: ...", and returned for the host's own display. A stderr that
// cannot be written (a closed pipe) loses the line, nothing more.
std::string ReportFileWritten(std::string_view name, bool ok);

// "make the terminal at least 80 x 25 (now 70 x 20)": what a terminal too small for the screen
// is asked.
std::string TooSmallNotice(int columns, int rows);

}  // namespace tarn::host
