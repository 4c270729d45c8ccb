// TundraDraw: characters with 24-bit colours, 80 columns, set by commands in the stream.
#include <cstring>

#include "formats/readers.h"
#include "formats/stream.h"

namespace tarn::formats {
namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

Rgb RgbOf(const std::uint8_t* p) {
  return {p[1], p[2], p[3]};
}  // 00 RR GG BB

}  // namespace

ReadResult ReadTundra(Bytes file) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  Bytes d = split.data;
  if (d.size() < 9 || d[0] != 24 || std::memcmp(&d[1], "TUNDRA24", 8) != 0) {
    return Failure("no TundraDraw header (18h \"TUNDRA24\")");
  }
  std::string error;
  const int width = StreamWidth(split, error);
  if (width == 0) return Failure(error);
  Canvas canvas(width);
  int row = 0, column = 0;
  TrueColour colour{DefaultPalette()[7], DefaultPalette()[0], true, true};
  for (std::size_t at = 9; at < d.size() && canvas.ok(); ++at) {
    if (column >= width) {
      column = 0;
      ++row;
    }
    const std::uint8_t b = d[at];
    // 1: move to row, column (32 bits each); 2, 4, 6: a new foreground, background or both
    // (00RRGGBB each), then the character to draw in them.
    std::size_t args = b == 1 ? 8 : b == 2 || b == 4 ? 5 : b == 6 ? 9 : 0;
    if (at + args >= d.size()) break;
    const std::uint8_t* p = &d[at + 1];
    if (b == 1) {
      row = static_cast<int>(std::min<std::uint32_t>(Be32(p), kMaxRows));
      column = static_cast<int>(std::min<std::uint32_t>(Be32(p + 4), kMaxColumns));
      at += args;
      continue;
    }
    std::uint8_t character = b;
    if (b == 2 || b == 6) colour.foreground = RgbOf(p + 1);
    if (b == 4) colour.background = RgbOf(p + 1);
    if (b == 6) colour.background = RgbOf(p + 5);
    if (args) character = p[0];
    at += args;
    const auto attribute =
        static_cast<std::uint8_t>(NearestColour(DefaultPalette(), colour.background) << 4 |
                                  NearestColour(DefaultPalette(), colour.foreground));
    canvas.PutTrue(row, column, {character, attribute}, colour);
    ++column;
  }
  ReadResult r = FinishStream(canvas, split);
  if (r) r.picture->ice = true;  // the backgrounds are colours of their own
  return r;
}

}  // namespace tarn::formats
