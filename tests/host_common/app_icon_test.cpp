// The icon at every size the desktop asks for: the monitor whole and centred on a transparent
// square, each drawing pixel a whole block of the size's factor.
#include "host/common/app_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::host {
namespace {

TEST(AppIcon, EverySizeIsAWholeDrawingOnATransparentSquare) {
  struct Case {
    int size, block;  // the drawing's pixels are block x block
  } const cases[] = {{16, 1}, {24, 1}, {32, 1}, {48, 2}, {64, 2}, {128, 4}, {256, 8}, {512, 16}};
  for (const Case& c : cases) {
    const std::vector<std::uint32_t> icon = DrawAppIcon(c.size);
    ASSERT_EQ(icon.size(), static_cast<std::size_t>(c.size) * c.size) << c.size;
    auto at = [&](int x, int y) { return icon[static_cast<std::size_t>(y) * c.size + x]; };
    EXPECT_EQ(at(0, 0) >> 24, 0u) << c.size << ": a corner is transparent";
    EXPECT_EQ(at(c.size / 2, c.size / 2) >> 24, 0xFFu) << c.size << ": the screen is opaque";
    int opaque_rows = 0;
    for (int y = 0; y < c.size; ++y) {
      bool any = false;
      for (int x = 0; x < c.size; ++x) {
        any = any || (at(x, y) >> 24) != 0;
        EXPECT_EQ(at(x, y), at(x - x % c.block, y - y % c.block))
            << c.size << " at " << x << "," << y;
      }
      opaque_rows += any ? 1 : 0;
    }
    // The monitor and its stand fill at least seven eighths of the height: nothing is cut off
    // and the icon is not a stamp in the middle of its square.
    EXPECT_GE(opaque_rows * 8, c.size * 7) << c.size;
  }
}

TEST(AppIcon, TheSvgDrawsTheSameMonitor) {
  const std::string svg = AppIconSvg();
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
  EXPECT_NE(svg.find("fill=\"#00FF00\""), std::string::npos) << "the menus' green bar";
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
}

}  // namespace
}  // namespace tarn::host
