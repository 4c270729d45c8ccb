// What a host says when the program has written a file (a saved logo): the program itself
// shows nothing.
#pragma once

#include <string>
#include <string_view>

namespace tarn::host {

// "saved NAME" or "could not save NAME".
std::string FileWrittenNotice(std::string_view name, bool ok);

// The notice on stderr as "tarn: ...", and returned for the host's own display. A stderr that
// cannot be written (a closed pipe) loses the line, nothing more.
std::string ReportFileWritten(std::string_view name, bool ok);

}  // namespace tarn::host
