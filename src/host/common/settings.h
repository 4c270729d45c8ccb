// What the window and the terminal keep between runs: the scaling mode, full screen and the
// volume, in $XDG_CONFIG_HOME/tarn/settings (~/.config/tarn/settings), one "name = value" a
// line. The command line wins over the file.
#pragma once

#include <filesystem>
#include <string>

#include "host/common/layout.h"

namespace tarn::host {

struct Settings {
  ScaleMode scale = ScaleMode::kSharp;
  bool fullscreen = false;
  int volume_percent = 100;  // 0 to 100
  friend bool operator==(const Settings&, const Settings&) = default;
};

// The file's place; empty when there is neither XDG_CONFIG_HOME nor HOME.
std::filesystem::path SettingsPath();

// The settings in `text`; on the first mistake, "line N: what is wrong" in `problem` and the
// defaults.
Settings ParseSettings(std::string_view text, std::string* problem);
std::string FormatSettings(const Settings& settings);

// The file's settings, the defaults when it is missing. A file that cannot be read or is
// broken gives the defaults, and "PATH: why" in `problem`.
Settings ReadSettings(const std::filesystem::path& path, std::string* problem);

// Its folder made if missing, then the whole file replaced at once; false on failure.
bool WriteSettings(const std::filesystem::path& path, const Settings& settings);

}  // namespace tarn::host
