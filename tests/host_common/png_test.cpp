// PNG files decoded back with a small reader of our own: every picture must come back pixel for
// pixel, whichever of the three forms (4-bit palette, 8-bit palette, RGB) its colours call for.
#include "host/common/png.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tarn::host {
namespace {

std::uint32_t U32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(
      static_cast<unsigned char>(s[at]) << 24 | static_cast<unsigned char>(s[at + 1]) << 16 |
      static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]));
}

struct Decoded {
  int width = 0, height = 0, bits = 0, colour_type = 0;
  std::vector<std::uint32_t> pixels;
};

// Enough of PNG for what WritePng makes: no filters, no interlace; checks every chunk's CRC.
Decoded Decode(const std::string& file) {
  Decoded d;
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<std::uint32_t> palette;
  std::string idat;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = U32(file, at);
    const std::string type = file.substr(at + 4, 4);
    const std::string data = file.substr(at + 8, length);
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
    EXPECT_EQ(U32(file, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      d.width = static_cast<int>(U32(data, 0));
      d.height = static_cast<int>(U32(data, 4));
      d.bits = static_cast<unsigned char>(data[8]);
      d.colour_type = static_cast<unsigned char>(data[9]);
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
        palette.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]) << 16 |
                                                     static_cast<unsigned char>(data[i + 1]) << 8 |
                                                     static_cast<unsigned char>(data[i + 2])));
      }
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  const int channels = d.colour_type == 2 ? 3 : 1;
  const std::size_t row_bytes = (static_cast<std::size_t>(d.width) * channels * d.bits + 7) / 8;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(d.height) * (1 + row_bytes));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
            Z_OK);
  for (int y = 0; y < d.height; ++y) {
    const std::uint8_t* row = raw.data() + static_cast<std::size_t>(y) * (1 + row_bytes);
    EXPECT_EQ(row[0], 0) << "filter of row " << y;
    for (int x = 0; x < d.width; ++x) {
      const std::uint8_t* p = row + 1;
      if (d.colour_type == 2) {
        d.pixels.push_back(
            static_cast<std::uint32_t>(p[3 * x] << 16 | p[3 * x + 1] << 8 | p[3 * x + 2]));
      } else {
        const unsigned index = d.bits == 8 ? p[x] : (p[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
        d.pixels.push_back(index < palette.size() ? palette[index] : 0xDEADBEEF);
      }
    }
  }
  return d;
}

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
    const Decoded d = Decode(bytes.str());
    EXPECT_EQ(d.width, width) << c.what;
    EXPECT_EQ(d.height, height) << c.what;
    EXPECT_EQ(d.bits, c.bits) << c.what;
    EXPECT_EQ(d.colour_type, c.colour_type) << c.what;
    EXPECT_EQ(d.pixels, pixels) << c.what;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarn::host
