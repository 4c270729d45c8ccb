// Writing a whole file so that a failure (full disk, I/O error) leaves no partial file and an
// existing file as it was: write beside the target, then rename over it (platform::ReplaceFile).
#pragma once

#include <filesystem>
#include <string_view>

namespace tarn::host {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tarn::host
