// tarn's icon: a monitor showing the title's T above the menus' green bar, drawn as pixel art
// for 16, 24 and 32 pixels; other sizes are whole multiples of one of those.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::host {

// SIZE x SIZE pixels, 0xAARRGGBB row by row, transparent around the monitor. Sizes that are no
// multiple of 16, 24 or 32 get the largest whole multiple of the 32-pixel drawing that fits,
// centred.
std::vector<std::uint32_t> DrawAppIcon(int size);

// The 32-pixel drawing as an SVG document, a rectangle for each run of one colour.
std::string AppIconSvg();

}  // namespace tarn::host
