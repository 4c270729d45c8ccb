#include "host/common/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "host/common/atomic_file.h"

namespace tarn::host {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char type[4],
              const std::vector<std::uint8_t>& data) {
  PutU32(out, static_cast<std::uint32_t>(data.size()));
  std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
  PutU32(out, static_cast<std::uint32_t>(crc));
}

// The picture's colours in order of first appearance and each pixel's index among them; false
// when there are more than 256.
bool ToPalette(std::span<const std::uint32_t> pixels, std::vector<std::uint32_t>& palette,
               std::vector<std::uint8_t>& indices) {
  indices.resize(pixels.size());
  // Colours seen so far by a hash of their value, for the pixel that starts a new run.
  constexpr std::size_t kSlots = 1024;  // four times the most colours a palette holds
  std::array<std::uint32_t, kSlots> slot_colour{};
  std::array<std::int16_t, kSlots> slot_index;
  slot_index.fill(-1);
  std::uint32_t last_colour = 0;
  std::uint8_t last_index = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t c = pixels[i] & 0xFFFFFF;
    if (!have_last || c != last_colour) {  // pixels come in runs of one colour
      std::size_t s = (c * 0x9E3779B1u) >> 22;
      while (slot_index[s] >= 0 && slot_colour[s] != c) s = (s + 1) % kSlots;
      if (slot_index[s] < 0) {
        if (palette.size() == 256) return false;
        slot_colour[s] = c;
        slot_index[s] = static_cast<std::int16_t>(palette.size());
        palette.push_back(c);
      }
      last_colour = c;
      last_index = static_cast<std::uint8_t>(slot_index[s]);
      have_last = true;
    }
    indices[i] = last_index;
  }
  return true;
}

// The file around rows laid out with their filter bytes: the header, the palette when there is
// one, the compressed rows. False when compression fails.
bool Assemble(int width, int height, std::uint8_t bits, std::uint8_t colour_type,
              const std::vector<std::uint8_t>& plte, const std::vector<std::uint8_t>& raw,
              std::vector<std::uint8_t>& file) {
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) !=
      Z_OK) {
    return false;
  }
  packed.resize(packed_size);
  file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutU32(header, static_cast<std::uint32_t>(width));
  PutU32(header, static_cast<std::uint32_t>(height));
  // Bit depth, colour type (3 palette, 2 RGB, 6 RGBA), deflate, no filter, no interlace.
  header.insert(header.end(), {bits, colour_type, 0, 0, 0});
  PutChunk(file, "IHDR", header);
  if (!plte.empty()) PutChunk(file, "PLTE", plte);
  PutChunk(file, "IDAT", packed);
  PutChunk(file, "IEND", {});
  return true;
}

bool WriteEncoded(const std::filesystem::path& path, const std::vector<std::uint8_t>& file,
                  std::string* error) {
  if (!WriteFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))) {
    if (error != nullptr) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace

bool EncodePng(std::span<const std::uint32_t> pixels, int width, int height,
               std::vector<std::uint8_t>& file, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) {
    return fail("picture has no pixels");
  }
  // A text-mode picture has a handful of colours: as a palette image of 4 bits a pixel (8 with
  // more than 16 colours) it is a sixth of the RGB data to compress, and smaller on disk. Only a
  // picture of more than 256 colours is stored as RGB.
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> indices;
  if (!ToPalette(pixels.first(static_cast<std::size_t>(width) * height), palette, indices)) {
    palette.clear();
  }
  const int bits = palette.empty() ? 8 : palette.size() <= 16 ? 4 : 8;
  const int channels = palette.empty() ? 3 : 1;
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * channels * bits + 7) / 8;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(height) * (1 + row_bytes), 0);
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    std::uint8_t* row = raw.data() + y * (1 + row_bytes) + 1;  // after the filter byte, 0: none
    const std::size_t first = y * w;
    if (palette.empty()) {
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint32_t p = pixels[first + x];
        row[3 * x] = static_cast<std::uint8_t>(p >> 16);
        row[3 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        row[3 * x + 2] = static_cast<std::uint8_t>(p);
      }
    } else if (bits == 8) {
      std::copy_n(indices.data() + first, w, row);
    } else {
      const std::uint8_t* in = indices.data() + first;
      for (std::size_t x = 0; x + 1 < w; x += 2) {  // the left pixel in the high nibble
        row[x / 2] = static_cast<std::uint8_t>(in[x] << 4 | in[x + 1]);
      }
      if (w % 2 != 0) row[w / 2] = static_cast<std::uint8_t>(in[w - 1] << 4);
    }
  }
  std::vector<std::uint8_t> plte;
  for (std::uint32_t c : palette) {
    plte.insert(plte.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)});
  }
  if (!Assemble(width, height, static_cast<std::uint8_t>(bits),
                static_cast<std::uint8_t>(palette.empty() ? 2 : 3), plte, raw, file)) {
    return fail("compression failed");
  }
  return true;
}

bool WritePng(const std::filesystem::path& path, std::span<const std::uint32_t> pixels, int width,
              int height, std::string* error) {
  std::vector<std::uint8_t> file;
  return EncodePng(pixels, width, height, file, error) && WriteEncoded(path, file, error);
}

bool WriteRgbaPng(const std::filesystem::path& path, std::span<const std::uint32_t> pixels,
                  int width, int height, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) {
    return fail("picture has no pixels");
  }
  const auto w = static_cast<std::size_t>(width);
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * w));
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    raw.push_back(0);  // filter: none
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t p = pixels[y * w + x];
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(p >> 24)});
    }
  }
  std::vector<std::uint8_t> file;
  if (!Assemble(width, height, 8, 6, {}, raw, file)) return fail("compression failed");
  return WriteEncoded(path, file, error);
}

}  // namespace tarn::host
