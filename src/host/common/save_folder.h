// Where a save goes that the current folder refuses: the user's pictures folder, as the desktop
// names it, with a folder of tarn's own below it.
#pragma once

#include <filesystem>

namespace tarn::host {

// `xdg-user-dir PICTURES` where that command is on the PATH, else XDG_PICTURES_DIR from
// user-dirs.dirs in $XDG_CONFIG_HOME (~/.config), else ~/Pictures; then tarn/ below it. Empty
// without a home folder.
std::filesystem::path SaveFallbackDir();

}  // namespace tarn::host
