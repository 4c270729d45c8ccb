// The picture the adapter puts on the monitor: 640 or 720 (9-dot characters) x 400 pixels of
// 0x00RRGGBB, rows `width` pixels apart.
#pragma once

#include <array>
#include <cstdint>

namespace tarn::platform {

struct Picture {
  static constexpr int kNarrowWidth = 640;
  static constexpr int kMaxWidth = 720;
  static constexpr int kHeight = 400;
  int width = kNarrowWidth;
  std::array<std::uint32_t, kMaxWidth * kHeight> pixels{};

  std::size_t size() const { return static_cast<std::size_t>(width) * kHeight; }
  const std::uint32_t* row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * width;
  }
};

}  // namespace tarn::platform
