// tarn_fontbuild: makes the committed fonts and the dissolve order, and draws review sheets.
//
//   tarn_fontbuild builtin <ter-u16b_ibm437.pcf.gz> <ter-u16b_unicode.pcf.gz> <out.f16>
//       the adapter's built-in CP437 font (also used as the art font)
//   tarn_fontbuild rom14 <ter-u14b_ibm437.pcf.gz> <ter-u14b_unicode.pcf.gz> <out.f14>
//       the adapter's ROM 8 x 14 font, made the same way
//   tarn_fontbuild rom8 <clB8x8.pcf.gz> <builtin_8x16.f16> <out.f08>
//       the adapter's ROM 8 x 8 font: ASCII from Clean Bold 8 x 8, the rest drawn from the 8 x 16
//   tarn_fontbuild text <art.f16> <out.f16>
//       the art font with the 18 Mazovia positions holding our Polish letters
//   tarn_fontbuild cells <out.bin>
//       80 x 1 binary text of the line characters (B0h-DFh, FEh), white on black, for a peer
//       renderer to draw
//   tarn_fontbuild lines <base font> <cells.pgm> <out font>
//       the base font (8 x 16 or 8 x 8) with the line characters measured from a peer's picture
//       of that file, in the PGM form ImageMagick writes
//   tarn_fontbuild lines14 <base.f14> <lines.f16> <out.f14>
//       the 8 x 14 with the line characters taken down from an 8 x 16 made by `lines`
//   tarn_fontbuild dissolve <out.bin>
//       the dissolve order: 2000 little-endian uint16, a shuffle of 0..1999
//   tarn_fontbuild sheet <out.ppm> <font.f16>...
//       each font's 256 glyphs as a 16 x 16 table, fonts side by side
//   tarn_fontbuild write <font.f16> <out.ppm> <line>...
//       UTF-8 lines drawn with the font, Polish letters through Mazovia
//
// The build does not run this program: its outputs are committed.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "pcf.h"
#include "polish_glyphs.h"

namespace fontbuild {
namespace {

using Font = std::array<std::uint8_t, 4096>;

Font ReadF16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  Font f{};
  if (!in.read(reinterpret_cast<char*>(f.data()), f.size()) || in.peek() != EOF) {
    throw std::runtime_error(path + ": not a 4096-byte font");
  }
  return f;
}

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A font of any height: 256 glyphs of `height` bytes.
struct AnyFont {
  int height;
  std::vector<std::uint8_t> bytes;
  explicit AnyFont(int h) : height(h), bytes(static_cast<std::size_t>(256 * h), 0) {}
  std::uint8_t* Glyph(int c) { return bytes.data() + static_cast<std::size_t>(c * height); }
  bool Blank(int c) const {
    for (int j = 0; j < height; ++j) {
      if (bytes[static_cast<std::size_t>(c * height + j)] != 0) return false;
    }
    return true;
  }
};

void PutGlyph(AnyFont& f, int c, const CellGlyph& g) {
  if (static_cast<int>(g.rows.size()) != f.height) {
    throw std::runtime_error("the base font is not " + std::to_string(f.height) + " lines high");
  }
  std::copy(g.rows.begin(), g.rows.end(), f.Glyph(c));
}

// 00h, 20h and FFh blank and no others, as the adapter's fonts are.
bool BlanknessRight(const AnyFont& f) {
  for (int c = 0; c < 256; ++c) {
    if (f.Blank(c) != (c == 0x00 || c == 0x20 || c == 0xFF)) {
      std::fprintf(stderr, "glyph %02Xh: wrong blankness\n", c);
      return false;
    }
  }
  return true;
}

// Terminus' IBM437 files leave 07h and 0Eh out and put their missing-glyph box at 00h; the
// bullet and the double note come from the same family's Unicode file, and 00h is blanked.
int Terminus(const std::string& ibm437, const std::string& unicode, int height,
             const std::string& out) {
  PcfFont cp = ReadPcf(ibm437);
  PcfFont uni = ReadPcf(unicode);
  AnyFont f(height);
  for (int c = 0; c < 256; ++c) {
    auto it = cp.glyphs.find(c);
    if (it != cp.glyphs.end()) PutGlyph(f, c, it->second);
  }
  const std::pair<int, int> fill[] = {{0x07, 0x2022}, {0x0E, 0x266B}};
  for (auto [c, u] : fill) {
    auto it = uni.glyphs.find(u);
    if (it == uni.glyphs.end()) throw std::runtime_error(unicode + ": lacks a needed glyph");
    PutGlyph(f, c, it->second);
  }
  std::fill_n(f.Glyph(0x00), height, 0);
  std::fill_n(f.Glyph(0xFF), height, 0);
  if (!BlanknessRight(f)) return 1;
  WriteFile(out, f.bytes.data(), f.bytes.size());
  return 0;
}

// Takes a glyph down to `keep` lines by dropping, one at a time, the line least different from a
// neighbour (blank lines first, then those nearest the middle): accents stay apart from their
// letters and strokes keep their shape.
std::vector<std::uint8_t> KeepDistinctLines(const std::uint8_t* glyph, int lines, int keep) {
  std::vector<std::uint8_t> rows(glyph, glyph + lines);
  auto bits = [](unsigned v) { return __builtin_popcount(v); };
  while (static_cast<int>(rows.size()) > keep) {
    std::size_t drop = 0;
    std::tuple<int, int, double> best{1 << 30, 0, 0.0};
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int cost = 1 << 30;
      if (i > 0) cost = std::min(cost, bits(rows[i] ^ rows[i - 1]));
      if (i + 1 < rows.size()) cost = std::min(cost, bits(rows[i] ^ rows[i + 1]));
      const double from_middle =
          std::abs(static_cast<double>(i) - static_cast<double>(rows.size()) / 2);
      const std::tuple<int, int, double> key{cost, rows[i] == 0 ? 0 : 1, from_middle};
      if (key < best) {
        best = key;
        drop = i;
      }
    }
    rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(drop));
  }
  return rows;
}

// The 8 x 8: ASCII letters, digits and signs from Clean Bold 8 x 8, drawn for that size; every
// other glyph taken down from our 8 x 16 by a choice of its lines that keeps what matters.
int Rom8(const std::string& clean, const std::string& font16, const std::string& out) {
  const Font big = ReadF16(font16);
  PcfFont ascii = ReadPcf(clean);
  AnyFont f(8);
  // Box drawing: the lines and their joins sit in lines 5-10 of the 8 x 16 and the rest only
  // continues the verticals, so lines 3, 5-10 and 12 keep single and double lines apart.
  constexpr int kBoxLines[8] = {3, 5, 6, 7, 8, 9, 10, 12};
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t* g = big.data() + 16 * c;
    std::uint8_t* o = f.Glyph(c);
    for (int j = 0; j < 8; ++j) {
      if (c >= 0xB3 && c <= 0xDA) {
        o[j] = g[kBoxLines[j]];
      } else if (c >= 0xB0 && c <= 0xB2) {
        o[j] = g[j];  // the shades' pattern, whole
      } else if (c >= 0xDB && c <= 0xDF) {
        o[j] = g[2 * j];  // the blocks, halved evenly
      }
    }
    if (c < 0xB0 || c > 0xDF) {
      const std::vector<std::uint8_t> kept = KeepDistinctLines(g, 16, 8);
      std::copy(kept.begin(), kept.end(), o);
    }
  }
  for (int c = 0x21; c < 0x7F; ++c) {
    auto it = ascii.glyphs.find(c);
    if (it == ascii.glyphs.end()) throw std::runtime_error(clean + ": lacks an ASCII glyph");
    PutGlyph(f, c, it->second);
  }
  if (!BlanknessRight(f)) return 1;
  WriteFile(out, f.bytes.data(), f.bytes.size());
  return 0;
}

int Builtin(const std::string& ibm437, const std::string& unicode, const std::string& out) {
  return Terminus(ibm437, unicode, 16, out);
}

int Text(const std::string& art, const std::string& out) {
  Font f = ReadF16(art);
  for (const PolishGlyph& g : kPolishGlyphs) {
    for (int j = 0; j < 16; ++j) {
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        char ch = g.rows[j][x];
        if (ch == '#')
          bits = static_cast<std::uint8_t>(bits | (0x80 >> x));
        else if (ch != '.')
          throw std::runtime_error(std::string("bad pixel in ") + g.name);
      }
      if (g.rows[j][8] != '\0') throw std::runtime_error(std::string("row too long in ") + g.name);
      f[static_cast<std::size_t>(16 * g.code + j)] = bits;
    }
  }
  WriteFile(out, f.data(), f.size());
  return 0;
}

// Shades, box drawing, blocks and the small square: the characters art is drawn with, whose
// shapes must meet across cells as the adapter's ROM draws them.
std::vector<int> LineCharacters() {
  std::vector<int> codes;
  for (int c = 0xB0; c <= 0xDF; ++c) codes.push_back(c);
  codes.push_back(0xFE);
  return codes;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A font file of 256 glyphs; its height from its size.
AnyFont ReadAnyFont(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  if (bytes.empty() || bytes.size() % 256 != 0 || bytes.size() > 256 * 32) {
    throw std::runtime_error(path + ": not a font of 256 glyphs");
  }
  AnyFont f(static_cast<int>(bytes.size() / 256));
  f.bytes = bytes;
  return f;
}

int Cells(const std::string& out) {
  constexpr std::uint8_t kWhiteOnBlack = 0x0F;
  std::vector<std::uint8_t> bytes;
  const std::vector<int> codes = LineCharacters();
  for (std::size_t k = 0; k < 80; ++k) {
    bytes.push_back(k < codes.size() ? static_cast<std::uint8_t>(codes[k]) : ' ');
    bytes.push_back(kWhiteOnBlack);
  }
  WriteFile(out, bytes.data(), bytes.size());
  return 0;
}

// A binary PGM (P5, 8-bit); only black and white pixels, as a picture of white-on-black text has.
struct Gray {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  bool Lit(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] != 0; }
};

Gray ReadPgm(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadBytes(path);
  std::size_t at = 0;
  // The header's four fields, with comments (# to the end of the line) between them.
  auto field = [&]() {
    for (;;) {
      while (at < bytes.size() && std::isspace(bytes[at])) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    std::string text;
    while (at < bytes.size() && !std::isspace(bytes[at])) text += static_cast<char>(bytes[at++]);
    return text;
  };
  if (field() != "P5") throw std::runtime_error(path + ": not a binary PGM");
  Gray g;
  try {
    g.width = std::stoi(field());
    g.height = std::stoi(field());
    if (std::stoi(field()) != 255) throw std::runtime_error("");
  } catch (const std::exception&) {
    throw std::runtime_error(path + ": not an 8-bit PGM");
  }
  ++at;  // the one blank after the header
  const std::size_t size = static_cast<std::size_t>(g.width) * static_cast<std::size_t>(g.height);
  if (g.width <= 0 || g.height <= 0 || bytes.size() - std::min(at, bytes.size()) != size) {
    throw std::runtime_error(path + ": its pixels do not match its size");
  }
  g.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  for (std::uint8_t v : g.pixels) {
    if (v != 0 && v != 255) throw std::runtime_error(path + ": not black and white");
  }
  return g;
}

// The base font with each line character's glyph read from its cell in the picture of `cells`
// (one row of 8-dot cells as tall as the font's glyphs); all other glyphs stay the base's.
int Lines(const std::string& base, const std::string& picture, const std::string& out) {
  AnyFont f = ReadAnyFont(base);
  const Gray g = ReadPgm(picture);
  if (g.width != 80 * 8 || g.height != f.height) {
    throw std::runtime_error(picture + ": not one row of 80 cells " + std::to_string(f.height) +
                             " lines high");
  }
  const std::vector<int> codes = LineCharacters();
  for (std::size_t k = 0; k < codes.size(); ++k) {
    std::uint8_t* glyph = f.Glyph(codes[k]);
    for (int j = 0; j < f.height; ++j) {
      std::uint8_t bits = 0;
      for (int x = 0; x < 8; ++x) {
        if (g.Lit(static_cast<int>(k) * 8 + x, j))
          bits = static_cast<std::uint8_t>(bits | 0x80 >> x);
      }
      glyph[j] = bits;
    }
  }
  if (!BlanknessRight(f)) return 1;
  WriteFile(out, f.bytes.data(), f.bytes.size());
  return 0;
}

// The 8 x 14's line characters from the 8 x 16's: lines 1-14, so every stroke keeps its
// distance from the middle of the cell and the verticals still reach both edges (lines 0 and
// 15, which go, must repeat their neighbours); the shades their first 14 lines, as their
// pattern repeats every two.
int Lines14(const std::string& base, const std::string& lines16, const std::string& out) {
  AnyFont f = ReadAnyFont(base);
  AnyFont big = ReadAnyFont(lines16);
  if (f.height != 14 || big.height != 16) {
    throw std::runtime_error("needs an 8 x 14 and an 8 x 16");
  }
  for (int c : LineCharacters()) {
    const std::uint8_t* g = big.Glyph(c);
    const bool shade = c >= 0xB0 && c <= 0xB2;
    bool fits = shade || (g[0] == g[1] && g[15] == g[14]);
    for (int j = 2; shade && j < 16; ++j) fits = fits && g[j] == g[j - 2];
    if (!fits) {
      char code[8];
      std::snprintf(code, sizeof code, "%02Xh", c);
      throw std::runtime_error(std::string("glyph ") + code + " does not take down to 14 lines");
    }
    std::copy_n(g + (shade ? 0 : 1), 14, f.Glyph(c));
  }
  if (!BlanknessRight(f)) return 1;
  WriteFile(out, f.bytes.data(), f.bytes.size());
  return 0;
}

// SplitMix64 with a fixed seed, and an unbiased bounded draw by rejection, so the order does
// not depend on any standard library's distributions.
constexpr std::uint64_t kDissolveSeed = 0x5641524C31393936ull;  // "VARL1996"

struct SplitMix64 {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, bound).
  std::uint64_t Below(std::uint64_t bound) {
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % bound);
    for (;;) {
      std::uint64_t v = Next();
      if (v < limit) return v % bound;
    }
  }
};

int Dissolve(const std::string& out) {
  std::vector<std::uint16_t> order(2000);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint16_t>(i);
  SplitMix64 rng{kDissolveSeed};
  for (std::size_t i = order.size() - 1; i > 0; --i) {
    std::size_t j = static_cast<std::size_t>(rng.Below(i + 1));
    std::swap(order[i], order[j]);
  }
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t v : order) {
    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  WriteFile(out, bytes.data(), bytes.size());
  return 0;
}

struct Image {
  int w, h;
  std::vector<std::uint8_t> rgb;
  Image(int width, int height, std::uint8_t fill)
      : w(width), h(height), rgb(static_cast<std::size_t>(width * height * 3), fill) {}
  void Set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    std::size_t i = static_cast<std::size_t>((y * w + x) * 3);
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
  }
  void Save(const std::string& path) const {
    std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::ofstream out(path, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
  }
};

// Draws glyph c at (x, y), each pixel scale x scale.
void DrawGlyph(Image& img, const Font& f, int c, int x, int y, int scale, std::uint8_t lit) {
  for (int j = 0; j < 16; ++j) {
    std::uint8_t bits = f[static_cast<std::size_t>(16 * c + j)];
    for (int b = 0; b < 8; ++b) {
      if (((bits >> (7 - b)) & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx)
          img.Set(x + b * scale + dx, y + j * scale + dy, lit, lit, lit);
    }
  }
}

// A 16 x 16 table per font; each cell has a one-pixel frame so blank glyphs and the cell's
// edges show. Positions where the fonts differ get a red frame.
int Sheet(const std::string& out, const std::vector<std::string>& paths) {
  std::vector<Font> fonts;
  for (const auto& p : paths) fonts.push_back(ReadF16(p));
  constexpr int kScale = 2, kCellW = 8 * kScale + 2, kCellH = 16 * kScale + 2, kGap = 24;
  const int tableW = 16 * kCellW;
  Image img(static_cast<int>(fonts.size()) * (tableW + kGap) + kGap, 16 * kCellH + 2 * kGap, 32);
  for (std::size_t n = 0; n < fonts.size(); ++n) {
    int ox = kGap + static_cast<int>(n) * (tableW + kGap);
    for (int c = 0; c < 256; ++c) {
      int cx = ox + (c % 16) * kCellW, cy = kGap + (c / 16) * kCellH;
      bool differs = false;
      for (const Font& other : fonts) {
        for (int j = 0; j < 16; ++j) {
          if (other[static_cast<std::size_t>(16 * c + j)] !=
              fonts[n][static_cast<std::size_t>(16 * c + j)])
            differs = true;
        }
      }
      std::uint8_t fr = differs ? 200 : 70, fg = differs ? 40 : 70, fb = differs ? 40 : 90;
      for (int x = 0; x < kCellW; ++x) {
        img.Set(cx + x, cy, fr, fg, fb);
        img.Set(cx + x, cy + kCellH - 1, fr, fg, fb);
      }
      for (int y = 0; y < kCellH; ++y) {
        img.Set(cx, cy + y, fr, fg, fb);
        img.Set(cx + kCellW - 1, cy + y, fr, fg, fb);
      }
      for (int y = 1; y < kCellH - 1; ++y)
        for (int x = 1; x < kCellW - 1; ++x) img.Set(cx + x, cy + y, 0, 0, 0);
      DrawGlyph(img, fonts[n], c, cx + 1, cy + 1, kScale, 230);
    }
  }
  img.Save(out);
  return 0;
}

// UTF-8 to Mazovia for ASCII and the Polish letters; anything else becomes '?'.
std::vector<std::uint8_t> ToMazovia(const std::string& s) {
  static const std::pair<char32_t, std::uint8_t> kPolish[] = {
      {U'ą', 0x86}, {U'ć', 0x8D}, {U'Ą', 0x8F}, {U'Ę', 0x90}, {U'ę', 0x91}, {U'ł', 0x92},
      {U'Ć', 0x95}, {U'Ś', 0x98}, {U'Ł', 0x9C}, {U'ś', 0x9E}, {U'Ź', 0xA0}, {U'Ż', 0xA1},
      {U'ó', 0xA2}, {U'Ó', 0xA3}, {U'ń', 0xA4}, {U'Ń', 0xA5}, {U'ź', 0xA6}, {U'ż', 0xA7}};
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int len;
    if (b < 0x80)
      cp = b, len = 1;
    else if ((b & 0xE0) == 0xC0)
      cp = b & 0x1F, len = 2;
    else if ((b & 0xF0) == 0xE0)
      cp = b & 0x0F, len = 3;
    else
      cp = b & 0x07, len = 4;
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    i += static_cast<std::size_t>(len);
    std::uint8_t code = cp < 0x80 ? static_cast<std::uint8_t>(cp) : '?';
    for (auto [u, m] : kPolish)
      if (u == cp) code = m;
    out.push_back(code);
  }
  return out;
}

int Write(const std::string& fontPath, const std::string& out,
          const std::vector<std::string>& lines) {
  Font f = ReadF16(fontPath);
  constexpr int kScale = 3, kMargin = 16;
  std::size_t longest = 0;
  std::vector<std::vector<std::uint8_t>> coded;
  for (const auto& l : lines) {
    coded.push_back(ToMazovia(l));
    longest = std::max(longest, coded.back().size());
  }
  Image img(2 * kMargin + static_cast<int>(longest) * 8 * kScale,
            2 * kMargin + static_cast<int>(coded.size()) * 16 * kScale, 0);
  for (std::size_t r = 0; r < coded.size(); ++r)
    for (std::size_t c = 0; c < coded[r].size(); ++c)
      DrawGlyph(img, f, coded[r][c], kMargin + static_cast<int>(c) * 8 * kScale,
                kMargin + static_cast<int>(r) * 16 * kScale, kScale, 220);
  img.Save(out);
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tarn_fontbuild builtin <ibm437.pcf.gz> <unicode.pcf.gz> <out.f16>\n"
               "       tarn_fontbuild rom14 <ibm437.pcf.gz> <unicode.pcf.gz> <out.f14>\n"
               "       tarn_fontbuild rom8 <clB8x8.pcf.gz> <font.f16> <out.f08>\n"
               "       tarn_fontbuild text <art.f16> <out.f16>\n"
               "       tarn_fontbuild cells <out.bin>\n"
               "       tarn_fontbuild lines <font> <cells.pgm> <out>\n"
               "       tarn_fontbuild lines14 <font.f14> <lines.f16> <out.f14>\n"
               "       tarn_fontbuild dissolve <out.bin>\n"
               "       tarn_fontbuild sheet <out.ppm> <font.f16>...\n"
               "       tarn_fontbuild write <font.f16> <out.ppm> <line>...\n");
  return 2;
}

}  // namespace
}  // namespace fontbuild

int main(int argc, char** argv) {
  using namespace fontbuild;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 4 && args[0] == "builtin") return Builtin(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "rom14") return Terminus(args[1], args[2], 14, args[3]);
    if (args.size() == 4 && args[0] == "rom8") return Rom8(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "text") return Text(args[1], args[2]);
    if (args.size() == 2 && args[0] == "dissolve") return Dissolve(args[1]);
    if (args.size() == 2 && args[0] == "cells") return Cells(args[1]);
    if (args.size() == 4 && args[0] == "lines") return Lines(args[1], args[2], args[3]);
    if (args.size() == 4 && args[0] == "lines14") return Lines14(args[1], args[2], args[3]);
    if (args.size() >= 3 && args[0] == "sheet")
      return Sheet(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    if (args.size() >= 4 && args[0] == "write")
      return Write(args[1], args[2], std::vector<std::string>(args.begin() + 3, args.end()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarn_fontbuild: %s\n", e.what());
    return 1;
  }
  return Usage();
}
