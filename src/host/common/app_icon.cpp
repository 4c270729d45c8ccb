/*
 * Draws the icon from three pixel maps in which one character stands for one pixel, either as an
 * ARGB image of a requested size or as SVG text. Both outputs look up their colours through InkOf,
 * where 0 stands for no ink. For an image, DrawingFor picks a map and a whole-number scale, and
 * DrawAppIcon centres the map and repeats its pixels. The SVG uses the 32-pixel map alone and
 * leaves scaling to whoever shows it.
 */
#include "host/common/app_icon.h"

#include <cstdio>
#include <span>
#include <string_view>

namespace tarn::host {
namespace {

// clang-format off
constexpr const char* kIcon16[] = {
    ".KKKKKKKKKKKKKK.",
    "KLLLLLLLLLLLLLLK",
    "KLSSSSSSSSSSSSMK",
    "KLScccccccccSSMK",
    "KLSCCCccCCCCbSMK",
    "KLSSSSccCbSSSSMK",
    "KLSSSSccCbSSSSMK",
    "KLSSSSccCbSSSSMK",
    "KLSSSSccCbSSSSMK",
    "KLSggSgggSgggSMK",
    "KLSSSSSSSSSSSSMK",
    "KLMMMMMMMMMMMyMK",
    ".KKKKKKKKKKKKKK.",
    ".....KDDDDK.....",
    "..KLLLLLLLLLLK..",
    "...KKKKKKKKKK...",
};
// Each row is as long as the map is tall, because DrawAppIcon takes one margin from the row count
// and uses it in both directions.
constexpr const char* kIcon24[] = {
    "........................",
    ".KKKKKKKKKKKKKKKKKKKKKK.",
    "KLLLLLLLLLLLLLLLLLLLLLLK",
    "KLMMMMMMMMMMMMMMMMMMMMDK",
    "KLMKKKKKKKKKKKKKKKKKKMDK",
    "KLMKSSSSSSSSSSSSSSSSKMDK",
    "KLMKScccccccccccccSSKMDK",
    "KLMKSCCCCCcccCCCCCbSKMDK",
    "KLMKSSbbbbcccCbbbbbSKMDK",
    "KLMKSSSSSScccCbSSSSSKMDK",
    "KLMKSSSSSScccCbSSSSSKMDK",
    "KLMKSSSSSScccCbSSSSSKMDK",
    "KLMKSSSSSScccCbSSSSSKMDK",
    "KLMKSSSSSSSbbbbSSSSSKMDK",
    "KLMKSgggSgggSggSgggSKMDK",
    "KLMKSSSSSSSSSSSSSSSSKMDK",
    "KLMKKKKKKKKKKKKKKKKKKMDK",
    "KLMMMMMMMMMMMMMMMMMyMMDK",
    "KLDDDDDDDDDDDDDDDDDDDDDK",
    ".KKKKKKKKKKKKKKKKKKKKKK.",
    "........KDDDDDDK........",
    ".....KKKKKKKKKKKKKK.....",
    "....KMMMMMMMMMMMMMMK....",
    "....KKKKKKKKKKKKKKKK....",
};
constexpr const char* kIcon32[] = {
    "................................",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    ".KLLLLLLLLLLLLLLLLLLLLLLLLLLLLK.",
    ".KLMMMMMMMMMMMMMMMMMMMMMMMMMMDK.",
    ".KLMKKKKKKKKKKKKKKKKKKKKKKKKMDK.",
    ".KLMKSSSSSSSSSSSSSSSSSSSSSSKMDK.",
    ".KLMKSSSSSSSSSSSSSSSSSSSSSSKMDK.",
    ".KLMKSScccccccccccccccccSSSKMDK.",
    ".KLMKSScccccccccccccccccbSSKMDK.",
    ".KLMKSSCCCCCCccccCCCCCCCbSSKMDK.",
    ".KLMKSSSbbbbbccccCCbbbbbbSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSccccCCbSSSSSSSKMDK.",
    ".KLMKSSSSSSSSSbbbbbbSSSSSSSKMDK.",
    ".KLMKSSggSSSgSSgSSSgSSgggSSKMDK.",
    ".KLMKSSggggggggggggggggggSSKMDK.",
    ".KLMKKKKKKKKKKKKKKKKKKKKKKKKMDK.",
    ".KLMMMMMMMMMMMMMMMMMMMMMMMMMMDK.",
    ".KLMMMMMMMMMMMMMMMMMMMMMMMyyMDK.",
    ".KLDDDDDDDDDDDDDDDDDDDDDDDDDDDK.",
    "..KKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    "...........KDDDDDDDDK...........",
    "...........KDDDDDDDDK...........",
    ".......KKKKKKKKKKKKKKKKKK.......",
    "......KMMMMMMMMMMMMMMMMMMK......",
    "......KKKKKKKKKKKKKKKKKKKK......",
    "................................",
};
// clang-format on

struct Ink {
  char key;
  // 0xAARRGGBB. The alpha is FF in every ink, so even the black of the screen differs from the 0
  // that means transparent.
  std::uint32_t argb;
};
// Outline, the bezel's dark, mid and light greys, the screen, the title's two cyans and its
// blue shadow, the menus' bar green, the power light.
constexpr Ink kInks[] = {{'K', 0xFF101014}, {'D', 0xFF3A3A46}, {'M', 0xFF6E6E7C}, {'L', 0xFFA8A8B8},
                         {'S', 0xFF000000}, {'c', 0xFF55FFFF}, {'C', 0xFF00AAAA}, {'b', 0xFF0000AA},
                         {'g', 0xFF00FF00}, {'y', 0xFFFFFF55}};

// A letter missing from kInks is not reported: it comes out transparent, like the dot.
std::uint32_t InkOf(char key) {
  for (const Ink& ink : kInks) {
    if (ink.key == key) return ink.argb;
  }
  return 0;  // '.': transparent
}

// The order of the tests decides where several maps divide the size: 96 becomes 3 x 32 rather than
// 4 x 24, and 48 becomes 2 x 24 rather than 3 x 16. For a size below 32 other than 16 and 24,
// `scale` comes back as 0 and the caller has to raise it.
std::span<const char* const> DrawingFor(int size, int& scale) {
  if (size % 32 == 0) {
    scale = size / 32;
    return kIcon32;
  }
  if (size % 24 == 0) {
    scale = size / 24;
    return kIcon24;
  }
  if (size % 16 == 0) {
    scale = size / 16;
    return kIcon16;
  }
  scale = size / 32;
  return kIcon32;
}

}  // namespace

std::vector<std::uint32_t> DrawAppIcon(int size) {
  if (size <= 0) return {};
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, 0);
  int scale = 1;
  const std::span<const char* const> rows = DrawingFor(size, scale);
  if (scale == 0) scale = 1;  // below 16 pixels: the 32-pixel drawing, cropped
  const int drawn = static_cast<int>(rows.size()) * scale;
  // Size 100 has scale 3, so 96 pixels are drawn with a margin of 2. Size 20 has scale 1 and a
  // margin of -6, which shows rows and columns 6 to 25 of the map.
  const int margin = (size - drawn) / 2;
  for (int y = 0; y < size; ++y) {
    const int row = (y - margin) / scale;
    // The test on y is needed because division rounds towards zero: at size 100, y 0 and 1 would
    // also give row 0 and smear it into the margin.
    if (y < margin || row >= static_cast<int>(rows.size())) continue;
    const std::string_view line = rows[static_cast<std::size_t>(row)];
    for (int x = 0; x < size; ++x) {
      const int column = (x - margin) / scale;
      if (x < margin || column >= static_cast<int>(line.size())) continue;
      pixels[static_cast<std::size_t>(y) * size + x] =
          InkOf(line[static_cast<std::size_t>(column)]);
    }
  }
  return pixels;
}

std::string AppIconSvg() {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
      "viewBox=\"0 0 32 32\" shape-rendering=\"crispEdges\">\n";
  for (std::size_t y = 0; y < std::size(kIcon32); ++y) {
    const std::string_view line = kIcon32[y];
    for (std::size_t x = 0; x < line.size();) {
      // A run holds at least the pixel at x, so the loop moves on. Row 1 is two dots, 28 K and two
      // dots, and gives one rectangle at x 2 with width 28.
      std::size_t end = x;
      while (end < line.size() && line[end] == line[x]) ++end;
      if (const std::uint32_t argb = InkOf(line[x]); argb != 0) {
        char rect[96];
        std::snprintf(rect, sizeof rect,
                      "<rect x=\"%zu\" y=\"%zu\" width=\"%zu\" height=\"1\" fill=\"#%06X\"/>\n", x,
                      y, end - x, static_cast<unsigned>(argb & 0xFFFFFF));
        svg += rect;
      }
      x = end;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace tarn::host
