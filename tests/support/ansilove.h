// ansilove, the peer renderer the tests hold tarn's pictures against: its picture of a file
// as pixels.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tarn::testing {

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  bool ok() const { return width > 0; }
};

// The PNG files ansilove writes (8-bit palette or RGB/RGBA, not interlaced) as pixels; none
// (not ok) for anything else.
Pixels DecodePng(const std::vector<std::uint8_t>& file);

// ansilove's picture of `file` as pixels, or why there is none. `options` go after -q -S;
// `work` holds the picture while it is read.
Pixels Ansilove(const std::filesystem::path& file, const std::vector<std::string>& options,
                const std::filesystem::path& work, std::string& why);

}  // namespace tarn::testing
