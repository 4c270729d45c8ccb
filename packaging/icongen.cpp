// tarn_icongen OUT SIZE...: the desktop icon, the "T" of the title screen's lettering with the
// peak below it, drawn in the built-in font as the title shows it and scaled to each SIZE as
// OUT/SIZExSIZE/apps/tarn.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "content/content_store.h"
#include "host/common/png.h"
#include "platform/bios/builtin_font.h"
#include "platform/vga/text_render.h"

namespace {

// The crop, in pixels of the 640 x 400 frame. The frame is shown at 4:3, so its pixels are
// 1.2 times as tall as wide: 144 wide by 120 tall makes a square.
constexpr int kLeft = 56, kTop = 16, kWidth = 144, kHeight = 120;
constexpr int kSamples = 8;  // per output pixel and axis

std::vector<std::uint32_t> Scale(const std::vector<std::uint32_t>& frame, int size) {
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      unsigned r = 0, g = 0, b = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const int px = kLeft + (x * kSamples + sx) * kWidth / (size * kSamples);
          const int py = kTop + (y * kSamples + sy) * kHeight / (size * kSamples);
          const std::uint32_t p = frame[static_cast<std::size_t>(py) * 640 + px];
          r += (p >> 16) & 0xFF;
          g += (p >> 8) & 0xFF;
          b += p & 0xFF;
        }
      }
      constexpr unsigned n = kSamples * kSamples;
      out[static_cast<std::size_t>(y) * size + x] = (r / n) << 16 | (g / n) << 8 | (b / n);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tarn_icongen OUT SIZE...\n", stderr);
    return 2;
  }
  const tarn::content::ContentStore store;
  const std::vector<std::uint32_t> frame =
      tarn::platform::RenderTextCells(store.TitleScreen(), 80, 25, tarn::platform::BuiltinFont());
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    if (size < 8 || size > 1024) {
      std::fprintf(stderr, "tarn_icongen: bad size %s\n", argv[i]);
      return 2;
    }
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / dim / "apps";
    std::filesystem::create_directories(dir);
    std::string error;
    if (!tarn::host::WritePng(dir / "tarn.png", Scale(frame, size), size, size, &error)) {
      std::fprintf(stderr, "tarn_icongen: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
