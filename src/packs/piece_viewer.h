// The viewer: one piece of the pack full screen in the piece's own mode, scrolled smoothly.
#pragma once

#include <string>
#include <vector>

namespace tarn::packs {

// Reads the file at `path` of the drive and shows it until Esc; a file that cannot be read or
// shown gets an error box naming it instead.
void ViewPiece(const std::string& path);

// The viewer's record as a JSON member ("viewer": {...}), for screenshots.
std::string ViewerJson();

// A box over the screen with `lines`, until a key or a click.
void MessageBox(const std::vector<std::string>& lines);

}  // namespace tarn::packs
