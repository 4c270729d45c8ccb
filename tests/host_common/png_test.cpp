// PNG files decoded back with a small reader of our own: every picture must come back pixel for
// pixel, whichever of the three forms (4-bit palette, 8-bit palette, RGB) its colours call for.
#include "host/common/png.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host_common/png_reader.h"
#include "support/temp_dir.h"

namespace tarn::host {
namespace {

TEST(Png, EveryFormComesBackPixelForPixel) {
  struct Case {
    const char* what;
    unsigned colours;  // distinct colours in the picture
    int bits, colour_type;
  } const cases[] = {
      {"one colour", 1, 4, 3},
      {"the sixteen of text mode", 16, 4, 3},
      {"seventeen", 17, 8, 3},
      {"a full palette", 256, 8, 3},
      {"more than a palette", 257, 8, 2},
  };
  const testing::TempDir dir("png");
  const auto path = dir / "picture.png";
  for (const Case& c : cases) {
    // An odd width, so the 4-bit rows end in half a byte; colours in runs and scattered.
    const int width = 37, height = 29;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const unsigned k = static_cast<unsigned>((i / 3 * 7919) % c.colours);
      pixels[i] = (k * 0x010203u + (k == 0 ? 0 : 0x400000u)) & 0xFFFFFF;
    }
    for (unsigned k = 0; k < c.colours && k < pixels.size(); ++k) {
      pixels[k] = (k * 0x010203u + (k == 0 ? 0 : 0x400000u)) & 0xFFFFFF;  // every colour once
    }
    std::string error;
    ASSERT_TRUE(WritePng(path, pixels, width, height, &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const DecodedPng d = DecodePng(bytes.str());
    EXPECT_EQ(d.width, width) << c.what;
    EXPECT_EQ(d.height, height) << c.what;
    EXPECT_EQ(d.bits, c.bits) << c.what;
    EXPECT_EQ(d.colour_type, c.colour_type) << c.what;
    EXPECT_EQ(d.pixels, pixels) << c.what;
  }
  std::filesystem::remove(path);
}

// Icons keep their transparency: every pixel, alpha included, comes back.
TEST(Png, RgbaKeepsTheAlphaOfEveryPixel) {
  const int width = 5, height = 3;
  const std::vector<std::uint32_t> pixels = {0x00000000, 0xFF000000, 0x80FF8040, 0xFFFFFFFF,
                                             0x01020304, 0x7F00FF00, 0xFF123456, 0x00FFFFFF,
                                             0xC0C0C0C0, 0x10203040, 0xFFFF0000, 0x00000001,
                                             0xFE0000FF, 0x33333333, 0x44444444};
  const auto path =
      std::filesystem::temp_directory_path() / ("tarn-rgba-" + std::to_string(::getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WriteRgbaPng(path, pixels, width, height, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const DecodedPng d = DecodePng(bytes.str());
  EXPECT_EQ(d.colour_type, 6);
  EXPECT_EQ(d.bits, 8);
  EXPECT_EQ(d.pixels, pixels);
  std::filesystem::remove(path);
  EXPECT_FALSE(WriteRgbaPng(path, pixels, 0, height, &error));
}

}  // namespace
}  // namespace tarn::host
