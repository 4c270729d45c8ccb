// tarn_logogen: draws the 110 logos of the pack from the hand-drawn alphabets in glyphs.cpp,
// writes them as CP437 .ASC files with names.txt, and can draw each logo as a PGM picture
// with the art font for review.
//
//   tarn_logogen <source root>             writes src/content/data/logos/
//   tarn_logogen <source root> <pgm dir>   also draws every logo into <pgm dir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "contentc/logo_names.h"
#include "glyphs.h"

namespace logogen {
namespace {

using u8 = std::uint8_t;
namespace fs = std::filesystem;

constexpr int kWidth = 78;
constexpr int kArtTop = 5;
constexpr int kArtRows = 20;

// The CP437 codes the art uses.
constexpr u8 kFull = 0xDB, kUpper = 0xDF, kLower = 0xDC, kLeftHalf = 0xDD, kRightHalf = 0xDE;
constexpr u8 kLight = 0xB0, kMedium = 0xB1, kDark = 0xB2;
constexpr u8 kHLine = 0xC4, kVLine = 0xB3, kDLine = 0xCD, kCornerTL = 0xDA, kCornerTR = 0xBF;
constexpr u8 kCornerBL = 0xC0, kCornerBR = 0xD9, kTeeUp = 0xC1, kTeeDown = 0xC2, kCross = 0xC5;
constexpr u8 kDTeeUp = 0xCA, kDot = 0xFA, kSquare = 0xFE, kTriple = 0xF0;

struct Canvas {
  int w = 0;
  int h = 0;
  std::vector<u8> cells;  // 0 = nothing drawn
  Canvas() = default;
  Canvas(int width, int height) : w(width), h(height), cells(static_cast<size_t>(width * height)) {}
  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  u8 At(int x, int y) const { return Inside(x, y) ? cells[static_cast<size_t>(y * w + x)] : 0; }
  void Put(int x, int y, u8 c) {
    if (Inside(x, y)) cells[static_cast<size_t>(y * w + x)] = c;
  }
  void PutIfEmpty(int x, int y, u8 c) {
    if (Inside(x, y) && At(x, y) == 0) Put(x, y, c);
  }
  void Text(int x, int y, std::string_view s) {
    for (char ch : s) Put(x++, y, static_cast<u8>(ch));
  }
  void Blit(const Canvas& src, int x0, int y0, int sx0 = 0, int sw = -1) {
    if (sw < 0) sw = src.w;
    for (int y = 0; y < src.h; ++y)
      for (int x = 0; x < sw; ++x)
        if (u8 c = src.At(sx0 + x, y); c != 0 && c != ' ') Put(x0 + x, y0 + y, c);
  }
};

std::uint32_t Hash(std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  std::uint32_t h =
      a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

enum class Style { Block, Shade, Graffiti, Outline, Round, Slant };
const char* StyleName(Style s) {
  switch (s) {
    case Style::Block:
      return "solid block";
    case Style::Shade:
      return "shaded block";
    case Style::Graffiti:
      return "graffiti";
    case Style::Outline:
      return "outline";
    case Style::Round:
      return "rounded";
    case Style::Slant:
      return "slanted";
  }
  return "?";
}
bool IsPixelStyle(Style s) {
  return s == Style::Block || s == Style::Shade || s == Style::Graffiti;
}

const Alphabet& AlphabetFor(Style s) {
  static const Alphabet block = ParseAlphabet(kBlockPixels);
  static const Alphabet shade = ParseAlphabet(kShadePixels);
  static const Alphabet graffiti = ParseAlphabet(kGraffitiPixels);
  static const Alphabet outline = ParseAlphabet(kOutlineChars);
  static const Alphabet round = ParseAlphabet(kRoundChars);
  static const Alphabet slant = ParseAlphabet(kSlantChars);
  switch (s) {
    case Style::Block:
      return block;
    case Style::Shade:
      return shade;
    case Style::Graffiti:
      return graffiti;
    case Style::Outline:
      return outline;
    case Style::Round:
      return round;
    case Style::Slant:
      return slant;
  }
  return block;
}

const Glyph& GlyphFor(const Alphabet& a, char c) {
  auto it = a.find(c);
  if (it == a.end()) {
    std::fprintf(stderr, "no glyph for '%c'\n", c);
    std::exit(2);
  }
  return it->second;
}

// A drawn word and where each of its letters lies, so a word can be cut between letters.
struct Lettering {
  Canvas art;
  std::vector<std::pair<int, int>> spans;  // [first column, last column] of each character
};

// ---- character alphabets: glyphs set side by side ----

// The bubble letters are drawn in ASCII and set in box-drawing lines: a full stop or a
// quote that meets a dash becomes the corner it stands for.
u8 RoundStroke(const Glyph& g, int x, int y) {
  auto at = [&](int cx) {
    return cx >= 0 && cx < g.width ? g.rows[static_cast<size_t>(y)][static_cast<size_t>(cx)] : ' ';
  };
  char c = at(x);
  bool left = at(x - 1) == '-', right = at(x + 1) == '-';
  switch (c) {
    case '-':
      return kHLine;
    case '|':
      return kVLine;
    case '.':
      return left && right ? kTeeDown : right ? kCornerTL : left ? kCornerTR : '.';
    case '`':
    case '\'':
      if (left && right) return kTeeUp;
      if (right) return kCornerBL;
      if (left) return kCornerBR;
      return static_cast<u8>(c);
    default:
      return static_cast<u8>(c);
  }
}

Lettering DrawChars(Style style, std::string_view text) {
  const Alphabet& a = AlphabetFor(style);
  const int height = static_cast<int>(a.begin()->second.rows.size());
  int width = 0;
  for (char c : text) width += GlyphFor(a, c).width + 1;
  Lettering l{Canvas(width, height), {}};
  // Each glyph moves left until one blank column parts it from the last on every row, so
  // leaning letters tuck into one another.
  const int apart = style == Style::Slant ? 3 : 2;
  std::vector<int> right(static_cast<size_t>(height), -2);
  int x = 0, extent = 0;
  for (char c : text) {
    const Glyph& g = GlyphFor(a, c);
    if (c == ' ') {
      x = extent + g.width;
      l.spans.push_back({extent, x - 1});
      std::fill(right.begin(), right.end(), x - 2);
      continue;
    }
    int place = 0;
    for (int y = 0; y < height; ++y) {
      const std::string& row = g.rows[static_cast<size_t>(y)];
      auto left = row.find_first_not_of(' ');
      if (left != std::string::npos)
        place = std::max(place, right[static_cast<size_t>(y)] + apart - static_cast<int>(left));
    }
    if (l.spans.empty()) place = 0;
    for (int y = 0; y < height; ++y)
      for (int i = 0; i < g.width; ++i) {
        u8 ch = static_cast<u8>(g.rows[static_cast<size_t>(y)][static_cast<size_t>(i)]);
        if (style == Style::Round) ch = RoundStroke(g, i, y);
        if (ch == ' ') continue;
        l.art.Put(place + i, y, ch);
        right[static_cast<size_t>(y)] = std::max(right[static_cast<size_t>(y)], place + i);
        extent = std::max(extent, place + i + 1);
      }
    l.spans.push_back({place, place + g.width - 1});
    x = place + g.width;
  }
  // Crop to what was drawn.
  Canvas cropped(extent, height);
  cropped.Blit(l.art, 0, 0, 0, extent);
  l.art = cropped;
  return l;
}

// ---- pixel alphabets: scaled up and packed into half-block cells ----

struct Scale {
  int sx;  // columns per pixel
  int sy;  // half rows per pixel
};

Lettering DrawPixels(Style style, std::string_view text, Scale s, std::uint32_t seed) {
  const Alphabet& a = AlphabetFor(style);
  const int gh = static_cast<int>(a.begin()->second.rows.size());
  const bool graffiti = style == Style::Graffiti;
  const int bounce = graffiti ? 1 : 0;
  // Bitmap of the text, one pixel between letters.
  int bw = 0;
  for (char c : text) bw += GlyphFor(a, c).width + 1;
  bw -= 1;
  const int bh = gh + bounce;
  std::vector<char> bits(static_cast<size_t>(bw * bh), 0);
  std::vector<std::pair<int, int>> pixelSpans;
  int x = 0, letter = 0;
  for (char c : text) {
    const Glyph& g = GlyphFor(a, c);
    int yoff = (bounce && c != ' ') ? (letter++ % 2) : 0;
    for (int y = 0; y < gh; ++y)
      for (int i = 0; i < g.width; ++i)
        if (g.rows[static_cast<size_t>(y)][static_cast<size_t>(i)] == '#')
          bits[static_cast<size_t>((y + yoff) * bw + x + i)] = 1;
    pixelSpans.push_back({x, x + g.width - 1});
    x += g.width + 1;
  }
  auto bit = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < bw && py < bh && bits[static_cast<size_t>(py * bw + px)];
  };
  const int sw = bw * s.sx;
  const int subRows = bh * s.sy;
  const int rows = (subRows + 1) / 2;
  const int lean = graffiti ? (rows + 1) / 3 : 0;
  Lettering l{Canvas(sw + lean, rows), {}};
  for (auto [x0, x1] : pixelSpans) l.spans.push_back({x0 * s.sx, (x1 + 1) * s.sx - 1 + lean});
  // Big letters get their diagonal steps filled in, so strokes that only touch at a corner
  // run on as one line instead of falling apart into a checkerboard.
  const bool smooth = s.sx >= 3 || s.sy >= 3;
  auto sub = [&](int cx, int sr) {
    if (cx < 0 || sr < 0 || cx >= sw || sr >= subRows) return false;
    int px = cx / s.sx, py = sr / s.sy;
    if (bit(px, py)) return true;
    if (!smooth) return false;
    double u = (cx % s.sx + 0.5) / s.sx, v = (sr % s.sy + 0.5) / s.sy;
    for (int dx = -1; dx <= 1; dx += 2)
      for (int dy = -1; dy <= 1; dy += 2)
        if (bit(px + dx, py) && bit(px, py + dy) && !bit(px + dx, py + dy)) {
          double du = dx < 0 ? u : 1 - u, dv = dy < 0 ? v : 1 - v;
          if (du + dv < 1.0) return true;
        }
    return false;
  };
  for (int r = 0; r < rows; ++r) {
    const int shift = graffiti ? (rows - 1 - r) / 3 : 0;
    for (int cx = 0; cx < sw; ++cx) {
      bool top = sub(cx, 2 * r), bottom = sub(cx, 2 * r + 1);
      if (!top && !bottom) continue;
      u8 ch = top && bottom ? kFull : (top ? kUpper : kLower);
      if (ch == kFull && style == Style::Shade) {
        // Bright at the top, fading to a light stipple at the foot.
        double f = (2.0 * r + 1.0) / subRows;
        ch = f < 0.4 ? kFull : f < 0.7 ? kDark : kMedium;
      }
      l.art.Put(cx + shift, r, ch);
    }
  }
  if (graffiti) {
    // Drips running down from the foot of some strokes.
    Canvas dripped = l.art;
    dripped.h += 3;
    dripped.cells.resize(static_cast<size_t>(dripped.w * dripped.h), 0);
    for (int cx = 0; cx < l.art.w; ++cx) {
      int foot = -1;
      for (int r = l.art.h - 1; r >= 0; --r)
        if (l.art.At(cx, r) == kFull || l.art.At(cx, r) == kDark) {
          foot = r;
          break;
        }
      if (foot < 0 || l.art.At(cx, foot + 1) != 0) continue;
      std::uint32_t h = Hash(seed, static_cast<std::uint32_t>(cx));
      if (h % 7 != 0) continue;
      int len = 1 + static_cast<int>((h >> 8) % 3);
      for (int k = 1; k < len; ++k) dripped.Put(cx, foot + k, kFull);
      dripped.Put(cx, foot + len, kUpper);
      if (len >= 2 && (h >> 12) % 2) dripped.Put(cx, foot + len + 1, kDot);
    }
    l.art = dripped;
  }
  return l;
}

std::vector<Scale> ScalesFor(Style s) {
  std::vector<Scale> out;
  for (int sy = 8; sy >= 1; --sy)
    for (int sx = 2 * sy; sx >= 1; --sx) {
      // Block letters have thin strokes and want square or wide pixels; the others have
      // double-width strokes and want tall ones.
      bool ok = s == Style::Block ? (sx >= sy && sx <= 2 * sy) : (2 * sx >= sy && sx <= sy);
      if (s == Style::Shade && sy < 2) ok = false;
      if (ok) out.push_back({sx, sy});
    }
  return out;
}

// ---- finishing touches ----

// A soft shadow to the lower right of everything drawn.
void DropShadow(Canvas& c, u8 shade) {
  Canvas src = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      u8 v = src.At(x - 1, y - 1);
      if (src.At(x, y) == 0 && v != 0 && v != kUpper) c.Put(x, y, shade);
    }
}

// A spray haze around the letters.
void Haze(Canvas& c, std::uint32_t seed) {
  Canvas src = c;
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      if (src.At(x, y) != 0) continue;
      bool near = src.At(x - 1, y) || src.At(x, y - 1) || src.At(x - 1, y - 1);
      if (near && Hash(seed, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) % 4)
        c.Put(x, y, kLight);
    }
}

std::optional<Lettering> Fit(Style style, std::string_view text, int maxW, int maxH,
                             std::uint32_t seed, int* scaleOut = nullptr) {
  if (!IsPixelStyle(style)) {
    Lettering l = DrawChars(style, text);
    if (l.art.w <= maxW && l.art.h <= maxH) return l;
    return std::nullopt;
  }
  for (Scale s : ScalesFor(style)) {
    Lettering l = DrawPixels(style, text, s, seed);
    if (l.art.w <= maxW && l.art.h <= maxH) {
      if (scaleOut) *scaleOut = s.sy;
      return l;
    }
  }
  return std::nullopt;
}

// The name set in one line or, split at a blank, in two.
std::optional<Canvas> SetName(Style style, const std::string& name, int maxW, int maxH,
                              std::uint32_t seed) {
  std::optional<Canvas> best;
  auto consider = [&](Canvas c) {
    if (!best || c.h > best->h || (c.h == best->h && c.w > best->w)) best = std::move(c);
  };
  if (auto one = Fit(style, name, maxW, maxH, seed)) consider(one->art);
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != ' ') continue;
    std::string a = name.substr(0, i), b = name.substr(i + 1);
    for (int h = maxH; h >= 3; --h) {
      int lineH = (h - 1) / 2;
      auto la = Fit(style, a, maxW, lineH, seed);
      auto lb = Fit(style, b, maxW, lineH, seed + 1);
      if (!la || !lb) continue;
      Canvas c(std::max(la->art.w, lb->art.w), la->art.h + 1 + lb->art.h);
      // The second line steps right a little, as a hand would set it.
      c.Blit(la->art, (c.w - la->art.w) / 2 - std::min(2, (c.w - la->art.w) / 2), 0);
      c.Blit(lb->art, (c.w - lb->art.w) / 2 + std::min(2, (c.w - lb->art.w + 1) / 2),
             la->art.h + 1);
      consider(c);
      break;
    }
  }
  return best;
}

void Finish(Style style, Canvas& art, std::uint32_t seed) {
  if (style == Style::Block) DropShadow(art, kLight);
  if (style == Style::Graffiti) Haze(art, seed);
}

// ---- the header band ----

constexpr int kBoxLeft = 21;
constexpr int kBoxRight = 47;
constexpr int kNameField = 62;

std::string HeaderRow(int row, const std::string& lowerName) {
  std::string r(kWidth, ' ');
  switch (row) {
    case 0:
      for (int x = 1; x < kWidth - 1; ++x) r[static_cast<size_t>(x)] = '_';
      break;
    case 1:
      r[0] = '(';
      r[kWidth - 1] = ')';
      r[kBoxLeft] = '.';
      r[kBoxRight] = '.';
      for (int x = kBoxLeft + 1; x < kBoxRight; ++x) r[static_cast<size_t>(x)] = '-';
      break;
    case 2: {
      r[0] = '(';
      r[kWidth - 1] = ')';
      r.replace(3, 15, "TARN! #4 ' 1996");
      std::string inner(static_cast<size_t>(kBoxRight - kBoxLeft + 1), ' ');
      inner.front() = '(';
      inner.back() = ')';
      std::string mid = "-=[ Vorlanks ]=-";
      inner.replace((inner.size() - mid.size()) / 2, mid.size(), mid);
      r.replace(kBoxLeft, inner.size(), inner);
      r.replace(kNameField - 7, 5, "rezo:");
      std::string field = lowerName;
      field.resize(15, ' ');
      r.replace(kNameField, 15, field);
      break;
    }
    case 3:
      r[0] = '(';
      r[kWidth - 1] = ')';
      for (int x = 1; x < kWidth - 1; ++x) r[static_cast<size_t>(x)] = '_';
      r[kBoxLeft] = '`';
      r[kBoxRight] = '\'';
      for (int x = kBoxLeft + 1; x < kBoxRight; ++x) r[static_cast<size_t>(x)] = '-';
      break;
  }
  return r;
}

// ---- the list of logos ----

struct Entry {
  std::string name;
  int parts;
};

std::vector<Entry> Catalogue() {
  std::vector<Entry> list = {
      {"ACID", 1},     {"ALIEN", 1},    {"ANSI", 1},        {"ATOM", 1},    {"BAJT", 1},
      {"BIES", 1},     {"BLASK", 1},    {"BURZA", 4},       {"CHAOS", 1},   {"CIEN", 1},
      {"COBRA", 1},    {"CYBER", 1},    {"DEMOSCENA", 1},   {"DR.BYTE", 2}, {"DREAM", 1},
      {"DUCH", 1},     {"ECHO", 1},     {"ELITE", 1},       {"ENIGMA", 1},  {"FALA", 1},
      {"FENIKS", 1},   {"FLOPPY", 1},   {"FROST", 2},       {"FUTURE", 1},  {"GALAXY", 3},
      {"GLITCH", 1},   {"GRAVITY", 1},  {"HACK", 1},        {"HELLO!", 1},  {"ICE AGE", 4},
      {"IGLA", 1},     {"JASKINIA", 1}, {"JEZIORO", 1},     {"KOMETA", 1},  {"KOT", 1},
      {"KRUK", 3},     {"LAVA", 1},     {"LIS", 1},         {"LUNA", 1},    {"MAGIA", 1},
      {"MEGA!", 1},    {"MGLA", 1},     {"MODEM", 1},       {"MOTYL", 2},   {"NEON", 1},
      {"NIGHT", 3},    {"NO WAY?", 1},  {"NOVA", 1},        {"OGIEN", 1},   {"OK.", 1},
      {"ORBIT", 1},    {"ORZEL", 2},    {"PAJAK", 1},       {"PIXEL", 2},   {"PLASMA", 1},
      {"PUNK", 1},     {"QUARK", 1},    {"RADIO", 1},       {"RAVE", 1},    {"RETRO", 1},
      {"REZO", 2},     {"ROBOT", 1},    {"SMOK", 4},        {"SOWA", 1},    {"SPACE", 1},
      {"SYNTH", 1},    {"SZRON", 1},    {"TECHNO", 1},      {"TURBO", 1},   {"UFO", 1},
      {"UNDERDOG", 1}, {"VECTOR", 1},   {"VIRUS", 1},       {"WHY?", 1},    {"WIDMO", 1},
      {"WILK", 3},     {"WIR", 1},      {"WIZARD", 1},      {"XENON", 1},   {"YETI", 1},
      {"ZAMEK", 2},    {"ZERO", 1},     {"ZIMNA TAFLA", 1}, {"ZMORA", 1},   {"ZORZA", 1},
  };
  std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
    return tarn::contentc::SortKeyFor(a.name) < tarn::contentc::SortKeyFor(b.name);
  });
  // The pack's own logo leads the list, out of alphabetical order.
  list.insert(list.begin(), {"TARN!", 1});
  return list;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

const char* const kTags[] = {"sowa", "-sw!", "sw/vrl", "(sowa)", "sowa!", "-sowa-", "sw."};

// ---- decoration of the art rows ----

void Stars(Canvas& c, std::uint32_t seed, int count) {
  const u8 kinds[] = {kDot, kDot, '.', '.', '\'', '*', '+', kDot};
  for (int i = 0; i < count * 6 && count > 0; ++i) {
    std::uint32_t h = Hash(seed, 77u, static_cast<std::uint32_t>(i));
    int x = static_cast<int>(h % static_cast<std::uint32_t>(c.w));
    int y = static_cast<int>((h >> 10) % static_cast<std::uint32_t>(c.h));
    bool clear = true;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -2; dx <= 2; ++dx)
        if (c.At(x + dx, y + dy) != 0) clear = false;
    if (!clear) continue;
    c.Put(x, y, kinds[(h >> 20) % 8]);
    --count;
  }
}

// A bar under the letters: a fade into a band of upper half blocks.
void FadeBar(Canvas& c, int y, int x0, int x1) {
  const u8 fade[] = {kLight, kMedium, kDark};
  for (int x = x0; x <= x1; ++x) {
    int d = std::min(x - x0, x1 - x);
    c.Put(x, y, d < 3 ? fade[d] : kUpper);
  }
}

void Line(Canvas& c, int y, int x0, int x1, u8 ch) {
  for (int x = x0; x <= x1; ++x) c.Put(x, y, ch);
}

// Half-tone floor at the foot of the picture, thinning upwards.
void Floor(Canvas& c, std::uint32_t seed) {
  for (int x = 0; x < c.w; ++x) {
    std::uint32_t h = Hash(seed, 5u, static_cast<std::uint32_t>(x));
    c.PutIfEmpty(x, c.h - 1, (h % 5) ? kLight : kMedium);
    if (h % 3 == 0) c.PutIfEmpty(x, c.h - 2, kDot);
  }
}

void Brackets(Canvas& c, int x0, int y0, int x1, int y1) {
  c.Put(x0, y0, kCornerTL);
  c.Put(x1, y0, kCornerTR);
  c.Put(x0, y1, kCornerBL);
  c.Put(x1, y1, kCornerBR);
  for (int k = 1; k <= 4; ++k) {
    c.Put(x0 + k, y0, kHLine);
    c.Put(x1 - k, y0, kHLine);
    c.Put(x0 + k, y1, kHLine);
    c.Put(x1 - k, y1, kHLine);
  }
  c.Put(x0, y0 + 1, kVLine);
  c.Put(x1, y0 + 1, kVLine);
  c.Put(x0, y1 - 1, kVLine);
  c.Put(x1, y1 - 1, kVLine);
}

struct Placed {
  int x0, y0, x1, y1;  // box of the lettering inside the art rows
};

// Frames and bars around a lettering block; kind picks one of the looks.
void Decorate(Canvas& c, const Placed& p, int kind, std::uint32_t seed, const char* tag) {
  int barY = std::min(p.y1 + 2, c.h - 2);
  int tagLen = static_cast<int>(std::string_view(tag).size());
  switch (kind) {
    case 0: {  // fade bar with the tag under its right end
      int x0 = std::max(1, p.x0 - 4), x1 = std::min(c.w - 2, p.x1 + 4);
      FadeBar(c, barY, x0, x1);
      c.Text(x1 - tagLen + 1, std::min(barY + 1, c.h - 1), tag);
      Stars(c, seed, 10);
      break;
    }
    case 1: {  // thin lines above and below, squares at the ends, tag in the lower line
      int x0 = std::max(0, p.x0 - 6), x1 = std::min(c.w - 1, p.x1 + 6);
      int topY = std::max(0, p.y0 - 2);
      Line(c, topY, x0 + 2, x1 - 2, kHLine);
      Line(c, barY, x0 + 2, x1 - 2, kHLine);
      c.Put(x0, topY, kSquare);
      c.Put(x1, topY, kSquare);
      c.Put(x0, barY, kSquare);
      c.Put(x1, barY, kSquare);
      c.Put(x0 + 1, topY, kDot);
      c.Put(x1 - 1, topY, kDot);
      c.Put(x0 + 1, barY, kDot);
      c.Put(x1 - 1, barY, kDot);
      int tx = x1 - 4 - tagLen - 2;
      c.Text(tx, barY, std::string(" ") + tag + " ");
      break;
    }
    case 2: {  // sky of small stars, tag at the bottom right
      Stars(c, seed, 26);
      c.Text(c.w - tagLen - 2, c.h - 1, tag);
      break;
    }
    case 3: {  // double rule with a notch, like a plate under the name
      int x0 = std::max(0, p.x0 - 3), x1 = std::min(c.w - 1, p.x1 + 3);
      Line(c, barY, x0, x1, kDLine);
      c.Put((x0 + x1) / 2, barY, kDTeeUp);
      c.Put(x0, barY, kTriple);
      c.Put(x1, barY, kTriple);
      int tx = (x0 + x1) / 2 - tagLen / 2;
      c.Text(tx, std::min(barY + 1, c.h - 1), tag);
      Stars(c, seed, 6);
      break;
    }
    case 4: {  // corner brackets round the name
      int x0 = std::max(0, p.x0 - 4), x1 = std::min(c.w - 1, p.x1 + 4);
      int y0 = std::max(0, p.y0 - 2), y1 = std::min(c.h - 1, p.y1 + 2);
      Brackets(c, x0, y0, x1, y1);
      c.Text(x1 - tagLen - 1, y1, std::string(" ") + tag);
      c.Put(x1 - tagLen - 2, y1, kTeeUp);
      Stars(c, seed, 5);
      break;
    }
    case 6: {  // the name mirrored in the lake as ripples
      for (int k = 0; k < 4; ++k) {
        int y = p.y1 + 2 + k;
        int inset = 2 + 3 * k;
        for (int x = p.x0 + inset; x <= p.x1 - inset; ++x) {
          std::uint32_t h =
              Hash(seed, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(k));
          int density = 6 - k;
          if (static_cast<int>(h % 8) < density) {
            static const char kRipple[] = {'~', '~', '-', '~', '.', '-', '~', '.'};
            c.PutIfEmpty(x, y, static_cast<u8>(k >= 2 && h % 2 ? kDot : kRipple[(h >> 4) % 8]));
          }
        }
      }
      c.Text(p.x1 - tagLen, std::min(c.h - 1, p.y1 + 6), tag);
      Stars(c, seed, 7);
      break;
    }
    case 5: {  // half-tone floor, tag sitting on it
      Floor(c, seed);
      c.Text(c.w - tagLen - 3, c.h - 4, tag);
      Stars(c, seed, 8);
      break;
    }
  }
}

// ---- one logo, or the parts of one ----

struct Logo {
  std::string display;  // as in names.txt, with "[n]" for a part
  std::string save;
  Style style;
  std::vector<std::string> rows;
};

std::vector<std::string> Finalize(const Canvas& art, const std::string& lowerName) {
  std::vector<std::string> rows;
  for (int r = 0; r < 4; ++r) {
    rows.push_back(HeaderRow(r, lowerName));
    if (rows.back().size() != kWidth) {
      std::fprintf(stderr, "header row %d is %zu wide\n", r, rows.back().size());
      std::exit(2);
    }
  }
  rows.push_back(std::string(kWidth, ' '));
  for (int y = 0; y < kArtRows; ++y) {
    std::string row(kWidth, ' ');
    for (int x = 0; x < kWidth; ++x)
      if (u8 c = art.At(x, y)) row[static_cast<size_t>(x)] = static_cast<char>(c);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::string> SingleLogo(const std::string& name, Style& style, int index) {
  std::uint32_t seed = Hash(static_cast<std::uint32_t>(index), 1234u);
  const int maxH = 13;
  std::optional<Canvas> set = SetName(style, name, 72, maxH, seed);
  for (int k = 0; !set && k < 6; ++k) {
    style = static_cast<Style>((static_cast<int>(style) + 1) % 6);
    set = SetName(style, name, 72, maxH, seed);
  }
  if (!set) {
    std::fprintf(stderr, "cannot set %s\n", name.c_str());
    std::exit(2);
  }
  Canvas letters = *set;
  Finish(style, letters, seed);
  Canvas art(kWidth, kArtRows);
  int x0 = (kWidth - letters.w) / 2;
  int room = kArtRows - letters.h - 4;
  int y0 = std::max(1, room / 2 + (room > 4 ? 1 : 0));
  static const int kPixelLooks[] = {0, 2, 5, 3, 0, 2};
  static const int kCharLooks[] = {1, 3, 4, 6, 6, 1};
  std::uint32_t pick = Hash(static_cast<std::uint32_t>(index), 99u) % 6;
  int kind = IsPixelStyle(style) ? kPixelLooks[pick] : kCharLooks[pick];
  Placed p{x0, y0, x0 + letters.w - 1, y0 + letters.h - 1};
  const char* tag = kTags[Hash(static_cast<std::uint32_t>(index), 7u) % 7];
  art.Blit(letters, x0, y0);  // so the ornaments keep clear of the letters
  Decorate(art, p, kind, seed, tag);
  // Clear the decoration away from the letters' own box, then set them.
  for (int y = p.y0; y <= p.y1; ++y)
    for (int x = p.x0; x <= p.x1; ++x)
      if (letters.At(x - p.x0, y - p.y0)) art.Put(x, y, 0);
  art.Blit(letters, x0, y0);
  return Finalize(art, Lower(name));
}

// A name too big for one screen, set once and cut between letters over `parts` screens that
// share one baseline and one bar running through them all.
std::vector<std::vector<std::string>> MultiLogo(const std::string& name, int parts, Style style,
                                                int index) {
  std::uint32_t seed = Hash(static_cast<std::uint32_t>(index), 4321u);
  const int maxH = 14, maxW = 72;
  for (Scale s : ScalesFor(style)) {
    Lettering l = DrawPixels(style, name, s, seed);
    if (l.art.h > maxH) continue;
    // Split the letters into `parts` runs, none wider than a screen, as even as possible.
    const int n = static_cast<int>(l.spans.size());
    std::vector<int> cuts;  // first letter of each part
    std::vector<std::vector<int>> best(static_cast<size_t>(n + 1),
                                       std::vector<int>(static_cast<size_t>(parts + 1), 1 << 20));
    std::vector<std::vector<int>> from(best.size(), std::vector<int>(best[0].size(), -1));
    best[0][0] = 0;
    for (int i = 1; i <= n; ++i)
      for (int k = 1; k <= parts; ++k)
        for (int j = 0; j < i; ++j) {
          if (best[static_cast<size_t>(j)][static_cast<size_t>(k - 1)] >= (1 << 20)) continue;
          if (name[static_cast<size_t>(j)] == ' ') continue;
          int end = name[static_cast<size_t>(i - 1)] == ' ' ? i - 2 : i - 1;  // trailing blank
          if (end < j) continue;
          int w =
              l.spans[static_cast<size_t>(end)].second - l.spans[static_cast<size_t>(j)].first + 1;
          if (w > maxW) continue;
          // Cut at the blank between words where the parts allow it.
          if (name.substr(static_cast<size_t>(j), static_cast<size_t>(end - j + 1)).find(' ') !=
              std::string::npos)
            w += 1000;
          int v = std::max(best[static_cast<size_t>(j)][static_cast<size_t>(k - 1)], w);
          if (v < best[static_cast<size_t>(i)][static_cast<size_t>(k)]) {
            best[static_cast<size_t>(i)][static_cast<size_t>(k)] = v;
            from[static_cast<size_t>(i)][static_cast<size_t>(k)] = j;
          }
        }
    if (best[static_cast<size_t>(n)][static_cast<size_t>(parts)] >= 1000) continue;
    std::vector<std::pair<int, int>> runs;
    for (int i = n, k = parts; k > 0; --k) {
      int j = from[static_cast<size_t>(i)][static_cast<size_t>(k)];
      runs.insert(runs.begin(), {j, i - 1});
      i = j;
    }
    std::vector<std::vector<std::string>> out;
    int room = kArtRows - l.art.h - 4;
    int y0 = std::max(1, room / 2 + 1);
    int barY = std::min(y0 + l.art.h + 1, kArtRows - 2);
    for (int k = 0; k < parts; ++k) {
      Canvas art(kWidth, kArtRows);
      auto [first, last] = runs[static_cast<size_t>(k)];
      if (name[static_cast<size_t>(last)] == ' ') --last;
      Lettering run = DrawPixels(
          style, name.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)), s,
          seed + static_cast<std::uint32_t>(k));
      Finish(style, run.art, seed);
      int w = run.art.w;
      int x0 = (kWidth - w) / 2;
      // The bar runs off the screen edge wherever the word goes on.
      int bx0 = k == 0 ? std::max(1, x0 - 4) : 0;
      int bx1 = k == parts - 1 ? std::min(kWidth - 2, x0 + w + 3) : kWidth - 1;
      for (int x = bx0; x <= bx1; ++x) {
        int d = std::min(k == 0 ? x - bx0 : 99, k == parts - 1 ? bx1 - x : 99);
        const u8 fade[] = {kLight, kMedium, kDark};
        art.Put(x, barY, d < 3 ? fade[d] : kUpper);
      }
      for (int y = 0; y < run.art.h; ++y)
        for (int x = 0; x < w; ++x)
          if (u8 ch = run.art.At(x, y)) art.Put(x0 + x, y0 + y, ch);
      Stars(art, Hash(seed, static_cast<std::uint32_t>(k)), 9);
      std::string mark = std::to_string(k + 1) + "/" + std::to_string(parts);
      if (k + 1 < parts) {
        art.Text(kWidth - 9, barY + 1, mark + " >>");
      } else {
        art.Text(kWidth - 12, barY + 1, mark + " " + kTags[index % 7]);
      }
      if (k > 0) art.Text(1, barY + 1, "<<");
      out.push_back(Finalize(art, Lower(name)));
    }
    return out;
  }
  std::fprintf(stderr, "cannot set %s in %d parts\n", name.c_str(), parts);
  std::exit(2);
}

// ---- review pictures ----

void WritePgm(const fs::path& file, const std::vector<std::string>& rows,
              const std::vector<u8>& font) {
  std::ofstream out(file, std::ios::binary);
  out << "P5\n640 400\n255\n";
  for (int y = 0; y < 400; ++y) {
    const std::string& row = rows[static_cast<size_t>(y / 16)];
    for (int x = 0; x < 640; ++x) {
      u8 ch = x / 8 < kWidth ? static_cast<u8>(row[static_cast<size_t>(x / 8)]) : ' ';
      u8 bits = font[static_cast<size_t>(ch * 16 + y % 16)];
      out.put(static_cast<char>((bits >> (7 - x % 8)) & 1 ? 0xAA : 0x00));
    }
  }
}

// Logos drawn by hand are their own source: hand_drawn.txt names them, one save name a line,
// and the generator neither removes nor rewrites them.
std::set<std::string> HandDrawn(const fs::path& root) {
  std::set<std::string> names;
  std::ifstream in(root / "tools/logogen/hand_drawn.txt");
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.insert(line);
  return names;
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarn_logogen <source root> [pgm dir]\n");
    return 2;
  }
  fs::path root = argv[1];
  fs::path dir = root / "src/content/data/logos";
  fs::create_directories(dir);
  const std::set<std::string> handDrawn = HandDrawn(root);
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".ASC" && !handDrawn.contains(e.path().filename().string()))
      fs::remove(e.path());

  const Style singleStyles[] = {Style::Block, Style::Outline,  Style::Shade,
                                Style::Slant, Style::Graffiti, Style::Round};
  const Style multiStyles[] = {Style::Block, Style::Shade};
  std::vector<Logo> logos;
  int singles = 0, multis = 0;
  for (const Entry& e : Catalogue()) {
    int index = static_cast<int>(logos.size());
    if (e.parts == 1) {
      Style style = singleStyles[singles++ % 6];
      if (e.name == "TARN!") style = Style::Shade;
      auto rows = SingleLogo(e.name, style, index);
      logos.push_back({e.name, tarn::contentc::SaveNameFor(e.name, 0), style, rows});
    } else {
      Style style = multiStyles[multis++ % 2];
      auto parts = MultiLogo(e.name, e.parts, style, index);
      for (int k = 0; k < e.parts; ++k) {
        logos.push_back({e.name + " [" + std::to_string(k + 1) + "]",
                         tarn::contentc::SaveNameFor(e.name, k + 1), style,
                         parts[static_cast<size_t>(k)]});
      }
    }
  }
  std::ofstream names(dir / "names.txt", std::ios::binary);
  names << "# The logos in store order: display name (\"[n]\" marks part n), \"=\", save name.\n";
  for (const Logo& l : logos) {
    std::string data;
    for (const auto& r : l.rows) data += r + "\r\n";
    if (!handDrawn.contains(l.save)) std::ofstream(dir / l.save, std::ios::binary) << data;
    names << l.display << " = " << l.save << "\n";
    std::printf("%-14s %-13s %s\n", l.display.c_str(), l.save.c_str(), StyleName(l.style));
  }
  std::printf("%zu logos\n", logos.size());
  if (argc > 2) {
    std::ifstream f(root / "src/content/data/fonts/ART.F16", std::ios::binary);
    std::vector<u8> font((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (font.size() != 4096) {
      std::fprintf(stderr, "ART.F16 missing\n");
      return 1;
    }
    fs::create_directories(argv[2]);
    for (size_t i = 0; i < logos.size(); ++i) {
      char stem[32];
      std::snprintf(stem, sizeof stem, "%03zu.pgm", i);
      WritePgm(fs::path(argv[2]) / stem, logos[i].rows, font);
    }
  }
  return 0;
}

}  // namespace
}  // namespace logogen

int main(int argc, char** argv) {
  return logogen::Run(argc, argv);
}
