/*
 * Runs the ansilove program on a file and turns the PNG it writes into 0xRRGGBB pixels. Ansilove
 * starts the process, reads the picture it left in the work folder and hands the bytes to
 * DecodePng, which walks the chunks, inflates the image data with zlib, undoes the row filters and
 * unpacks the pixels. A failure comes back as an empty Pixels, whose width of 0 makes ok() false.
 */
#include "support/ansilove.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli/run_process.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

Pixels DecodePng(const std::vector<std::uint8_t>& f) {
  // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 length, 4 type, 13 data, 4 CRC.
  if (f.size() < 33 || std::memcmp(f.data(), "\x89PNG", 4) != 0) return {};
  int width = 0, height = 0, depth = 0, type = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> z;
  for (std::size_t at = 8; at + 12 <= f.size();) {
    const std::uint32_t n = Be32(&f[at]);
    if (at + 12 + n > f.size()) return {};
    const std::uint8_t* d = &f[at + 8];
    const std::string kind(reinterpret_cast<const char*>(&f[at + 4]), 4);
    if (kind == "IHDR") {
      width = static_cast<int>(Be32(d));
      height = static_cast<int>(Be32(d + 4));
      depth = d[8];
      type = d[9];
      // The loop below reads the rows in one pass from top to bottom, which an interlaced picture
      // does not store.
      if (d[12] != 0) return {};
    } else if (kind == "PLTE") {
      for (std::uint32_t k = 0; k + 2 < n; k += 3)
        palette.push_back(d[k] << 16 | d[k + 1] << 8 | d[k + 2]);
    } else if (kind == "IDAT") {
      // One zlib stream may be split over several IDAT chunks, so they are joined before
      // inflating.
      z.insert(z.end(), d, d + n);
    }
    at += 12 + n;
  }
  const int channels = type == 3 ? 1 : type == 2 ? 3 : type == 6 ? 4 : 0;
  if (channels == 0 || (type != 3 && depth != 8) || width <= 0) return {};
  const std::size_t bits = static_cast<std::size_t>(width) * channels * depth;
  // A 4-bit palette row of 5 pixels has 20 bits and takes 3 bytes. The filters look back at least
  // one whole byte, even when a pixel is smaller.
  const std::size_t stride = (bits + 7) / 8, bpp = std::max<std::size_t>(1, channels * depth / 8);
  std::vector<std::uint8_t> raw((stride + 1) * height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, z.data(), z.size()) != Z_OK || size != raw.size()) return {};
  Pixels p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::vector<std::uint8_t> prev(stride, 0), line(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    for (std::size_t x = 0; x < stride; ++x) {
      // Left, above and above-left, as already unfiltered; they count as 0 outside the picture.
      const int a = x >= bpp ? line[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      int pred = 0;
      if (filter == 1) pred = a;
      if (filter == 2) pred = b;
      if (filter == 3) pred = (a + b) / 2;
      if (filter == 4) {
        // Paeth: the neighbour nearest to a + b - c wins, ties going to a, then b. With a=10,
        // b=20, c=12 the distances are 8, 2 and 6, so b is taken.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = static_cast<std::uint8_t>(in[x] + pred);
    }
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      if (type == 3) {
        const std::size_t bit = static_cast<std::size_t>(x) * depth;
        // Pixels fill a byte from its high bits: at depth 4, x=1 gives bit 4 and a shift of 0, the
        // low half.
        const int index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
        v = static_cast<std::size_t>(index) < palette.size() ? palette[index] : 0;
      } else {
        const std::uint8_t* px = &line[static_cast<std::size_t>(x) * channels];
        v = px[0] << 16 | px[1] << 8 | px[2];
      }
      p.rgb[static_cast<std::size_t>(y) * width + x] = v;
    }
    std::swap(prev, line);
  }
  return p;
}

Pixels Ansilove(const fs::path& file, const std::vector<std::string>& options, const fs::path& work,
                std::string& why) {
  const fs::path png = work / "out.png";
  std::vector<std::string> args = {"/usr/bin/ansilove", "-q", "-S"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", png.string(), file.string()});
  const auto run = RunProcess(args, work);
  if (run.code != 0 || !fs::exists(png)) {
    why = "ansilove: " + run.out + run.err;
    return {};
  }
  Pixels p = DecodePng(ReadBytes(png));
  // Removed so that a later run in the same folder cannot take this picture for its own.
  fs::remove(png);
  if (!p.ok()) why = "its PNG file could not be decoded";
  return p;
}

}  // namespace tarn::testing
