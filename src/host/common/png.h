// Writing pictures as PNG files: a palette image when the picture has at most 256 colours (as
// every text-mode picture has), 8-bit RGB otherwise; zlib-compressed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace tarn::host {

// Pixels are 0x00RRGGBB, row by row. Returns false (and leaves no partial file) on failure.
bool WritePng(const std::filesystem::path& path, std::span<const std::uint32_t> pixels, int width,
              int height, std::string* error = nullptr);

}  // namespace tarn::host
