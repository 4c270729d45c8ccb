// Writing pictures as PNG files: a palette image when the picture has at most 256 colours (as
// every text-mode picture has), 8-bit RGB otherwise; zlib-compressed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tarn::host {

// The whole PNG file of a picture, in `file`. False with a message when it has no pixels or
// compression fails.
bool EncodePng(std::span<const std::uint32_t> pixels, int width, int height,
               std::vector<std::uint8_t>& file, std::string* error = nullptr);

// Pixels are 0x00RRGGBB, row by row. Returns false (and leaves no partial file) on failure.
bool WritePng(const std::filesystem::path& path, std::span<const std::uint32_t> pixels, int width,
              int height, std::string* error = nullptr);

// Pixels are 0xAARRGGBB, row by row, stored as 8-bit RGBA with their transparency (icons).
bool WriteRgbaPng(const std::filesystem::path& path, std::span<const std::uint32_t> pixels,
                  int width, int height, std::string* error = nullptr);

}  // namespace tarn::host
