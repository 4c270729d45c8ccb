// A small PNG reader of our own, enough for what WritePng makes, for tests that look at the
// pixels of a picture file rather than at its bytes.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarn::host {

// PNG numbers are big-endian: the bytes 00 00 01 00 make 256. The casts to unsigned char keep a
// byte of 0x80 or more from being sign-extended over the others. The string must hold four bytes
// from the given position on.
inline std::uint32_t PngU32(const std::string& s, std::size_t at) {
  return static_cast<std::uint32_t>(
      static_cast<unsigned char>(s[at]) << 24 | static_cast<unsigned char>(s[at + 1]) << 16 |
      static_cast<unsigned char>(s[at + 2]) << 8 | static_cast<unsigned char>(s[at + 3]));
}

// Pixels run row by row from the top: 0x00RRGGBB for palette and RGB pictures, 0xAARRGGBB for
// RGBA.
struct DecodedPng {
  int width = 0, height = 0, bits = 0, colour_type = 0;
  std::vector<std::uint32_t> pixels;
};

// Enough of PNG for what WritePng and WriteRgbaPng make: no filters, no interlace; checks
// every chunk's CRC.
inline DecodedPng DecodePng(const std::string& file) {
  DecodedPng d;
  EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<std::uint32_t> palette;
  std::string idat;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = PngU32(file, at);
    const std::string type = file.substr(at + 4, 4);
    const std::string data = file.substr(at + 8, length);
    // The CRC covers the type and the data but not the length field, hence the start at + 4 and
    // the 4 extra bytes.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + at + 4), length + 4);
    EXPECT_EQ(PngU32(file, at + 8 + length), crc) << type;
    if (type == "IHDR") {
      d.width = static_cast<int>(PngU32(data, 0));
      d.height = static_cast<int>(PngU32(data, 4));
      d.bits = static_cast<unsigned char>(data[8]);
      d.colour_type = static_cast<unsigned char>(data[9]);
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
        palette.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]) << 16 |
                                                     static_cast<unsigned char>(data[i + 1]) << 8 |
                                                     static_cast<unsigned char>(data[i + 2])));
      }
    } else if (type == "IDAT") {
      // The compressed stream may be split over several chunks, at any byte, so it is joined here
      // and unpacked once after the loop.
      idat += data;
    }
    at += 12 + length;
  }
  const int channels = d.colour_type == 6 ? 4 : d.colour_type == 2 ? 3 : 1;
  // Rounded up to whole bytes: 37 pixels of 4 bits are 148 bits, and (148 + 7) / 8 = 19 bytes. One
  // more byte in front of each row holds its filter.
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
      if (d.colour_type == 6) {  // RGBA, as 0xAARRGGBB
        d.pixels.push_back(static_cast<std::uint32_t>(p[4 * x + 3] << 24 | p[4 * x] << 16 |
                                                      p[4 * x + 1] << 8 | p[4 * x + 2]));
      } else if (d.colour_type == 2) {
        d.pixels.push_back(
            static_cast<std::uint32_t>(p[3 * x] << 16 | p[3 * x + 1] << 8 | p[3 * x + 2]));
      } else {
        // At 4 bits two pixels share a byte, the left one in the high half: of 0x5A, x = 0 gets 5
        // and x = 1 gets 10.
        const unsigned index = d.bits == 8 ? p[x] : (p[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
        // An index past the palette becomes a value with its top byte set, which no 24-bit colour
        // can equal, so a comparison of pixels fails.
        d.pixels.push_back(index < palette.size() ? palette[index] : 0xDEADBEEF);
      }
    }
  }
  return d;
}

}  // namespace tarn::host
