// The formats that store the screen's cells as they lie in display memory: BIN, XBin, Artworx
// (ADF) and iCE Draw (IDF), the last three with their own font and palette.
#include <algorithm>
#include <cstring>

#include "formats/readers.h"

namespace tarn::formats {
namespace {

std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// A VGA DAC value (0-63) as 8 bits.
std::uint8_t Dac8(std::uint8_t v) {
  v &= 0x3F;
  return static_cast<std::uint8_t>(v << 2 | v >> 4);
}

Palette PaletteOf(const std::uint8_t* rgb, const int (&entries)[16]) {
  Palette p;
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t* e = rgb + 3 * entries[i];
    p[static_cast<std::size_t>(i)] = {Dac8(e[0]), Dac8(e[1]), Dac8(e[2])};
  }
  return p;
}

constexpr int kLinearEntries[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Where the attribute controller's default registers point into a 64-entry DAC palette.
constexpr int kEgaEntries[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

Font FontOf(const std::uint8_t* bitmaps, int height, int glyphs) {
  Font f;
  f.height = height;
  f.glyphs = glyphs;
  f.bitmaps.assign(bitmaps, bitmaps + static_cast<std::size_t>(height) * glyphs);
  return f;
}

std::string CheckSize(int width, int height) {
  if (width < 1 || width > kMaxColumns) {
    return "a width of " + std::to_string(width) + " columns; 1 to " + std::to_string(kMaxColumns) +
           " are read";
  }
  if (height > kMaxRows) {
    return "a height of " + std::to_string(height) + " rows; at most " + std::to_string(kMaxRows) +
           " are read";
  }
  return {};
}

// Cells from raw character/attribute pairs `width` wide; a last row cut short is padded with
// blanks.
ReadResult RawCells(Bytes data, int width) {
  const std::size_t pairs = data.size() / 2;
  const int height = static_cast<int>((pairs + static_cast<std::size_t>(width) - 1) / width);
  if (std::string why = CheckSize(width, height); !why.empty()) return Failure(why);
  Picture p;
  p.width = width;
  p.height = height;
  p.cells.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < std::min(pairs, p.cells.size()); ++i) {
    p.cells[i] = {data[2 * i], data[2 * i + 1]};
  }
  return {std::move(p), {}};
}

void KeepSauce(SauceSplit& split, Picture& p) {
  if (!split.sauce) return;
  ApplySauceFlags(*split.sauce, p);
  p.sauce = std::move(split.sauce);
}

// The XBin run-length scheme: a byte of two type bits and a count less one, then the data.
bool Decompress(Bytes in, std::vector<Cell>& cells, std::string& error) {
  std::size_t at = 0, out = 0;
  auto need = [&](std::size_t n) {
    if (at + n <= in.size()) return true;
    error = "the compressed image data ends early";
    return false;
  };
  while (out < cells.size()) {
    if (!need(1)) return false;
    const int type = in[at] >> 6;
    const std::size_t count = std::min<std::size_t>((in[at] & 0x3F) + 1u, cells.size() - out);
    ++at;
    switch (type) {
      case 0:
        if (!need(2 * count)) return false;
        for (std::size_t k = 0; k < count; ++k, at += 2) cells[out++] = {in[at], in[at + 1]};
        break;
      case 1:
        if (!need(1 + count)) return false;
        for (std::size_t k = 0; k < count; ++k) cells[out++] = {in[at], in[at + 1 + k]};
        at += 1 + count;
        break;
      case 2:
        if (!need(1 + count)) return false;
        for (std::size_t k = 0; k < count; ++k) cells[out++] = {in[at + 1 + k], in[at]};
        at += 1 + count;
        break;
      default:
        if (!need(2)) return false;
        for (std::size_t k = 0; k < count; ++k) cells[out++] = {in[at], in[at + 1]};
        at += 2;
    }
  }
  return true;
}

}  // namespace

ReadResult ReadBin(Bytes file) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  // The record's FileType is half the width; TInfo1 is often wrong in these files. Without a
  // record, 160 columns, as the editors that wrote them used.
  int width = 160;
  if (split.sauce && split.sauce->data_type == kSauceBinaryText && split.sauce->file_type == 0 &&
      split.sauce->tinfo1 > 0) {
    width = split.sauce->tinfo1;  // a single column
  } else if (split.sauce && split.sauce->data_type == kSauceBinaryText &&
             split.sauce->file_type > 0) {
    width = split.sauce->file_type * 2;
    // FileType has no room for an odd width or one over 510: there a TInfo1 that agrees with it
    // gives the width.
    const int tinfo1 = split.sauce->tinfo1;
    if (tinfo1 == width + 1 || (split.sauce->file_type == 255 && tinfo1 > width)) width = tinfo1;
  }
  ReadResult r = RawCells(split.data, width);
  if (r) KeepSauce(split, *r.picture);
  return r;
}

ReadResult ReadXBin(Bytes file) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  Bytes d = split.data;
  if (d.size() < 11 || std::memcmp(d.data(), "XBIN\x1A", 5) != 0) {
    return Failure("no XBin header (\"XBIN\" and 1Ah)");
  }
  const int width = Le16(&d[5]);
  const int height = Le16(&d[7]);
  const int font_height = d[9];
  const std::uint8_t flags = d[10];
  if (std::string why = CheckSize(width, height); !why.empty())
    return Failure("the header gives " + why);
  Picture p;
  p.width = width;
  p.height = height;
  std::size_t at = 11;
  if (flags & 0x01) {
    if (d.size() < at + 48) return Failure("the palette is cut short");
    p.palette = PaletteOf(&d[at], kLinearEntries);
    at += 48;
  }
  if (flags & 0x02) {
    if (font_height < 1 || font_height > 32) {
      return Failure("a font of " + std::to_string(font_height) + " lines; 1 to 32 are read");
    }
    const int glyphs = (flags & 0x10) ? 512 : 256;
    const std::size_t bytes = static_cast<std::size_t>(font_height) * glyphs;
    if (d.size() < at + bytes) return Failure("the font is cut short");
    p.font = FontOf(&d[at], font_height, glyphs);
    at += bytes;
  }
  p.ice = (flags & 0x08) != 0;
  p.cells.resize(static_cast<std::size_t>(width) * height);
  Bytes image = d.subspan(at);
  if (flags & 0x04) {
    std::string error;
    if (!Decompress(image, p.cells, error)) return Failure(error);
  } else {
    if (image.size() < 2 * p.cells.size()) return Failure("the image data ends early");
    for (std::size_t i = 0; i < p.cells.size(); ++i) p.cells[i] = {image[2 * i], image[2 * i + 1]};
  }
  // XBin keeps its own flags in its header; the record adds the rest (names, spacing).
  if (split.sauce) {
    const bool ice = p.ice;
    KeepSauce(split, p);
    p.ice = ice;
  }
  return {std::move(p), {}};
}

ReadResult ReadArtworx(Bytes file) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  Bytes d = split.data;
  constexpr std::size_t kHeader = 1 + 192 + 4096;
  if (d.size() < kHeader) return Failure("too short for the palette and font of an ADF file");
  ReadResult r = RawCells(d.subspan(kHeader), 80);
  if (!r) return r;
  Picture& p = *r.picture;
  KeepSauce(split, p);
  p.palette = PaletteOf(&d[1], kEgaEntries);
  p.font = FontOf(&d[193], 16, 256);
  p.ice = true;  // the editor drew with sixteen backgrounds
  return r;
}

ReadResult ReadIceDraw(Bytes file) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  Bytes d = split.data;
  constexpr std::size_t kHeader = 12, kFont = 4096, kPalette = 48;
  if (d.size() < kHeader + kFont + kPalette || d[0] != 0x04 || std::memcmp(&d[1], "1.", 2) != 0) {
    return Failure("no iCE Draw header (04h \"1.4\") or too short for its font and palette");
  }
  const int x1 = Le16(&d[4]), x2 = Le16(&d[8]);
  const int width = x2 - x1 + 1;
  if (std::string why = CheckSize(width, 1); !why.empty())
    return Failure("the header gives " + why);
  const std::size_t end = d.size() - kFont - kPalette;
  // Runs of character/attribute pairs: 01h 00h, a 16-bit count, then the pair to repeat.
  std::vector<Cell> cells;
  const std::size_t cap = static_cast<std::size_t>(width) * kMaxRows;
  for (std::size_t at = kHeader; at + 1 < end;) {
    std::size_t count = 1;
    Cell cell{d[at], d[at + 1]};
    if (d[at] == 0x01 && d[at + 1] == 0x00 && at + 5 < end) {
      count = Le16(&d[at + 2]);
      cell = {d[at + 4], d[at + 5]};
      at += 6;
    } else {
      at += 2;
    }
    if (cells.size() + count > cap) {
      return Failure("the picture is taller than " + std::to_string(kMaxRows) + " rows");
    }
    cells.insert(cells.end(), count, cell);
  }
  Picture p;
  p.width = width;
  p.height = static_cast<int>((cells.size() + width - 1) / width);
  cells.resize(static_cast<std::size_t>(p.height) * width);
  p.cells = std::move(cells);
  KeepSauce(split, p);
  p.font = FontOf(&d[end], 16, 256);
  p.palette = PaletteOf(&d[end + kFont], kLinearEntries);
  p.ice = true;
  return {std::move(p), {}};
}

}  // namespace tarn::formats
