// ANSI art and plain text in code page 437 (and the PCBoard and Avatar dialects), drawn the way a
// DOS console driver draws it: the cursor wraps as soon as it passes the last column, LF starts a
// new line, 1Ah ends the file.
#include <algorithm>
#include <array>

#include "formats/readers.h"
#include "formats/stream.h"

namespace tarn::formats {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr int kMaxParams = 16;
constexpr int kParamLimit = 1 << 20;  // larger numbers are clamped: no cursor goes that far

// ANSI numbers its colours red first; the PC's attribute, blue first.
constexpr int kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The xterm 256-colour palette entry `n` as RGB.
Rgb Xterm256(int n) {
  if (n < 16) return DefaultPalette()[static_cast<std::size_t>(kPcColour[n & 7] | (n & 8))];
  if (n < 232) {
    constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    n -= 16;
    return {kLevels[n / 36], kLevels[n / 6 % 6], kLevels[n % 6]};
  }
  const auto grey = static_cast<std::uint8_t>(8 + 10 * (n - 232));
  return {grey, grey, grey};
}

// The BBS formats that are ANSI with codes of their own mixed in.
enum class Dialect { kAnsi, kPcBoard, kAvatar };

int Hex(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

class AnsiReader {
 public:
  AnsiReader(int width, bool ice, Dialect dialect) : canvas_(width), ice_(ice), dialect_(dialect) {}

  void Run(Bytes data) {
    for (std::size_t i = 0; i < data.size() && canvas_.ok(); ++i) {
      const std::uint8_t b = data[i];
      switch (b) {
        case 0x1A:
          return;
        case kEsc:
          i = Escape(data, i);
          break;
        case '\r':
          column_ = 0;
          break;
        case '\n':
          ++row_;
          column_ = 0;
          break;
        case '\t':
          // To the next multiple of 8, as the console's spaces would go, wrapping at the end.
          column_ = (column_ / 8 + 1) * 8;
          if (column_ >= canvas_.width()) EndOfLine();
          break;
        case '\b':
          column_ = std::max(column_ - 1, 0);
          break;
        default:
          if (dialect_ == Dialect::kPcBoard && b == '@') {
            i = PcBoardCode(data, i);
          } else if (dialect_ == Dialect::kAvatar && (b == 0x16 || b == 0x19 || b == 0x0C)) {
            i = AvatarCode(data, i);
          } else {
            Glyph(b);
          }
      }
    }
  }

  Canvas& canvas() { return canvas_; }
  bool ice() const { return ice_; }

 private:
  void Glyph(std::uint8_t c) {
    const Cell cell{c, Attribute()};
    if (true_.has_foreground || true_.has_background) {
      canvas_.PutTrue(row_, column_, cell, true_);
    } else {
      canvas_.Put(row_, column_, cell);
    }
    if (++column_ >= canvas_.width()) EndOfLine();
  }

  void EndOfLine() {
    if (wrap_) {
      column_ = 0;
      ++row_;
    } else {
      column_ = canvas_.width() - 1;
    }
  }

  // @Xbf sets the attribute (two hex digits), @CLS@ clears the screen; any other @ is drawn.
  std::size_t PcBoardCode(Bytes data, std::size_t at) {
    Bytes rest = data.subspan(at);
    if (rest.size() >= 4 && (rest[1] == 'X' || rest[1] == 'x') && Hex(rest[2]) >= 0 &&
        Hex(rest[3]) >= 0) {
      SetAttribute(static_cast<std::uint8_t>(Hex(rest[2]) << 4 | Hex(rest[3])));
      return at + 3;
    }
    if (rest.size() >= 5 && std::equal(rest.begin(), rest.begin() + 5, "@CLS@")) {
      ClearScreen();
      return at + 4;
    }
    Glyph('@');
    return at;
  }

  // ^L clears to attribute 3, ^Y c n repeats c n times, ^V starts a command.
  std::size_t AvatarCode(Bytes data, std::size_t at) {
    const std::size_t left = data.size() - at - 1;
    auto arg = [&](std::size_t k) { return data[at + 1 + k]; };
    if (data[at] == 0x0C) {
      ClearScreen();
      SetAttribute(0x03);
      return at;
    }
    if (data[at] == 0x19) {
      if (left < 2) return data.size() - 1;
      for (int k = 0; k < arg(1) && canvas_.ok(); ++k) Glyph(arg(0));
      return at + 2;
    }
    if (left < 1) return at;
    switch (arg(0)) {
      case 0x01:  // set the attribute; the high bit is ^V^B's
        if (left < 2) return data.size() - 1;
        SetAttribute(arg(1) & 0x7F);
        return at + 2;
      case 0x02:
        blink_ = true;
        break;
      case 0x03:
        row_ = std::max(row_ - 1, 0);
        break;
      case 0x04:
        ++row_;
        break;
      case 0x05:
        column_ = std::max(column_ - 1, 0);
        break;
      case 0x06:
        column_ = std::min(column_ + 1, canvas_.width() - 1);
        break;
      case 0x07:
        canvas_.Erase(row_, column_, canvas_.width(), Blank());
        break;
      case 0x08:  // row, column from 1
        if (left < 3) return data.size() - 1;
        row_ = std::max<int>(arg(1), 1) - 1;
        column_ = std::min(std::max<int>(arg(2), 1) - 1, canvas_.width() - 1);
        return at + 3;
      case 0x19: {  // a pattern of n bytes, repeated
        if (left < 2) return data.size() - 1;
        const std::size_t n = arg(1);
        if (left < 3 + n) return data.size() - 1;
        for (int r = 0; r < arg(2 + n) && canvas_.ok(); ++r) {
          for (std::size_t k = 0; k < n; ++k) Glyph(arg(2 + k));
        }
        return at + 3 + n;
      }
      case 0x0A:  // scroll a window up or down: lines and its four corners
      case 0x0B:
        return std::min(at + 6, data.size() - 1);
      case 0x0C:  // clear a window: attribute, rows, columns
        return std::min(at + 4, data.size() - 1);
      case 0x0D:  // fill a window: attribute, character, rows, columns
        return std::min(at + 5, data.size() - 1);
      default:
        break;  // the other commands of the extended set draw nothing
    }
    return at + 1;
  }

  void SetAttribute(std::uint8_t a) {
    foreground_ = a & 0x0F;
    background_ = (a >> 4) & 0x07;
    blink_ = (a & 0x80) != 0;
    bold_ = reverse_ = conceal_ = false;
    true_ = {};
  }

  void ClearScreen() {
    canvas_.ClearAll();
    row_ = column_ = 0;
  }

  std::uint8_t Attribute() const {
    int fg = foreground_ | (bold_ ? 8 : 0);
    int bg = background_ | (blink_ ? 8 : 0);
    if (true_.has_foreground) fg = NearestColour(DefaultPalette(), true_.foreground);
    if (true_.has_background) bg = NearestColour(DefaultPalette(), true_.background);
    if (reverse_) {
      const int f = fg, g = bg;
      fg = (g & 7) | (f & 8);
      bg = (f & 7) | (g & 8);
    }
    if (conceal_) fg = bg & 7;
    return static_cast<std::uint8_t>(bg << 4 | fg);
  }

  // Skips the escape sequence that starts at data[at]; returns the index of its last byte.
  std::size_t Escape(Bytes data, std::size_t at) {
    if (at + 1 >= data.size()) return at;
    const std::uint8_t kind = data[at + 1];
    if (kind == 'P' || kind == ']' || kind == 'X' || kind == '^' || kind == '_') {
      // A control string (sixel pictures, window titles): up to ESC \ or, for titles, BEL.
      for (std::size_t i = at + 2; i < data.size(); ++i) {
        if (data[i] == 0x07 && kind == ']') return i;
        if (data[i] == kEsc && i + 1 < data.size() && data[i + 1] == '\\') return i + 1;
      }
      return data.size() - 1;
    }
    if (kind != '[') {
      // A two-byte escape (ESC 7, ESC M, ...) does nothing to a picture.
      return kind >= 0x20 && kind < 0x7F ? at + 1 : at;
    }
    std::array<int, kMaxParams> params{};
    int count = 0;
    bool digits = false, intermediate = false;
    char prefix = 0;
    std::size_t i = at + 2;
    for (; i < data.size(); ++i) {
      const std::uint8_t b = data[i];
      if (b >= '0' && b <= '9') {
        if (count < kMaxParams) {
          params[count] = std::min(params[count] * 10 + (b - '0'), kParamLimit);
        }
        digits = true;
      } else if (b == ';' || b == ':') {
        ++count;
        digits = false;
      } else if (b >= 0x3C && b <= 0x3F) {
        prefix = static_cast<char>(b);  // ? = > <: private sequences
      } else if (b >= 0x20 && b <= 0x2F) {
        intermediate = true;
      } else if (b >= 0x40 && b <= 0x7E) {
        const int n = std::min(count + (digits || count > 0 ? 1 : 0), kMaxParams);
        // With an intermediate byte it is another command (CSI n ; m SP D picks a font, not a
        // cursor move): none of those draws.
        if (!intermediate) Sequence(static_cast<char>(b), prefix, params, n);
        return i;
      } else {
        // A byte that has no place in a sequence ends it unfinished; it is drawn itself.
        return i - 1;
      }
    }
    return data.size() - 1;
  }

  void Sequence(char final, char prefix, const std::array<int, kMaxParams>& p, int n) {
    const int first = n > 0 ? p[0] : 0;
    const int count = std::max(first, 1);
    if (prefix == '?') {
      if (final != 'h' && final != 'l') return;
      for (int k = 0; k < std::max(n, 1); ++k) {
        if (p[k] == 7) wrap_ = final == 'h';
        if (p[k] == 33) ice_ = ice_ || final == 'h';
      }
      return;
    }
    if (prefix != 0) return;
    const int last_column = canvas_.width() - 1;
    switch (final) {
      case 'A':
        row_ = std::max(row_ - count, 0);
        break;
      case 'B':
        row_ = std::min(row_ + count, kParamLimit);
        break;
      case 'C':
        column_ = std::min(column_ + count, last_column);
        break;
      case 'D':
        column_ = std::max(column_ - count, 0);
        break;
      case 'E':
        row_ = std::min(row_ + count, kParamLimit);
        column_ = 0;
        break;
      case 'F':
        row_ = std::max(row_ - count, 0);
        column_ = 0;
        break;
      case 'G':
        column_ = std::min(count - 1, last_column);
        break;
      case 'H':
      case 'f':
        row_ = std::max(first, 1) - 1;
        column_ = std::min(std::max(n > 1 ? p[1] : 0, 1) - 1, last_column);
        break;
      case 'd':
        row_ = count - 1;
        break;
      case 's':
        saved_row_ = row_;
        saved_column_ = column_;
        break;
      case 'u':
        row_ = saved_row_;
        column_ = saved_column_;
        break;
      case 'J':
        EraseScreen(first);
        break;
      case 'K':
        EraseLine(row_, first);
        break;
      case 'm':
        Sgr(p, n);
        break;
      case 't':
        PabloTrueColour(p, n);
        break;
      default:
        break;  // anything else draws nothing
    }
  }

  Cell Blank() const { return {0x20, Attribute()}; }

  void EraseLine(int row, int mode) {
    const int w = canvas_.width();
    if (mode == 0) canvas_.Erase(row, column_, w, Blank());
    if (mode == 1) canvas_.Erase(row, 0, column_ + 1, Blank());
    if (mode == 2) canvas_.Erase(row, 0, w, Blank());
  }

  void EraseScreen(int mode) {
    if (mode == 2) {
      // The whole screen goes, and the cursor goes home.
      ClearScreen();
      return;
    }
    EraseLine(row_, mode);
    if (mode == 0) {
      for (int r = row_ + 1; r < canvas_.height(); ++r) EraseLine(r, 2);
    } else if (mode == 1) {
      for (int r = 0; r < row_; ++r) EraseLine(r, 2);
    }
  }

  void Sgr(const std::array<int, kMaxParams>& p, int n) {
    if (n == 0) n = 1;  // ESC[m is ESC[0m
    for (int k = 0; k < n; ++k) {
      const int v = p[k];
      if (v == 0) {
        foreground_ = 7;
        background_ = 0;
        bold_ = blink_ = reverse_ = conceal_ = false;
        true_ = {};
      } else if (v == 1) {
        bold_ = true;
      } else if (v == 2 || v == 21 || v == 22) {
        bold_ = false;
      } else if (v == 5 || v == 6) {
        blink_ = true;
      } else if (v == 25) {
        blink_ = false;
      } else if (v == 7) {
        reverse_ = true;
      } else if (v == 27) {
        reverse_ = false;
      } else if (v == 8) {
        conceal_ = true;
      } else if (v == 28) {
        conceal_ = false;
      } else if (v >= 30 && v <= 37) {
        foreground_ = kPcColour[v - 30];
        true_.has_foreground = false;
      } else if (v == 39) {
        foreground_ = 7;
        true_.has_foreground = false;
      } else if (v >= 40 && v <= 47) {
        background_ = kPcColour[v - 40];
        true_.has_background = false;
      } else if (v == 49) {
        background_ = 0;
        true_.has_background = false;
      } else if (v >= 90 && v <= 97) {
        foreground_ = kPcColour[v - 90] + 8;
        true_.has_foreground = false;
      } else if (v >= 100 && v <= 107) {
        background_ = kPcColour[v - 100] + 8;
        true_.has_background = false;
      } else if ((v == 38 || v == 48) && k + 1 < n) {
        // 38;5;N and 38;2;R;G;B: the nearest of the 16 colours.
        Rgb c;
        if (p[k + 1] == 5 && k + 2 < n) {
          c = Xterm256(std::clamp(p[k + 2], 0, 255));
          k += 2;
        } else if (p[k + 1] == 2 && k + 4 < n) {
          c = {static_cast<std::uint8_t>(std::min(p[k + 2], 255)),
               static_cast<std::uint8_t>(std::min(p[k + 3], 255)),
               static_cast<std::uint8_t>(std::min(p[k + 4], 255))};
          k += 4;
        } else {
          continue;
        }
        const int index = NearestColour(DefaultPalette(), c);
        if (v == 38) {
          foreground_ = index;
          bold_ = false;
          true_.has_foreground = false;
        } else {
          background_ = index;
          blink_ = false;
          true_.has_background = false;
        }
      }
    }
  }

  // PabloDraw's ESC[0;R;G;Bt (background) and ESC[1;R;G;Bt (foreground).
  void PabloTrueColour(const std::array<int, kMaxParams>& p, int n) {
    if (n < 4 || p[0] > 1) return;
    const Rgb c{static_cast<std::uint8_t>(std::min(p[1], 255)),
                static_cast<std::uint8_t>(std::min(p[2], 255)),
                static_cast<std::uint8_t>(std::min(p[3], 255))};
    if (p[0] == 1) {
      true_.foreground = c;
      true_.has_foreground = true;
    } else {
      true_.background = c;
      true_.has_background = true;
    }
  }

  Canvas canvas_;
  bool ice_;
  Dialect dialect_;
  int row_ = 0, column_ = 0;
  int saved_row_ = 0, saved_column_ = 0;
  bool wrap_ = true;
  int foreground_ = 7, background_ = 0;  // 0-15
  bool bold_ = false, blink_ = false, reverse_ = false, conceal_ = false;
  TrueColour true_;
};

ReadResult Read(Bytes file, TextOptions options, Dialect dialect) {
  if (file.size() > kMaxFileBytes) return Failure("the file is larger than 16 MiB");
  SauceSplit split = SplitSauce(file);
  std::string error;
  const int width = StreamWidth(split, error);
  if (width == 0) return Failure(error);
  const bool sized =
      split.sauce && split.sauce->data_type == kSauceCharacter && split.sauce->tinfo1 > 0;
  const bool fit = options.fit_width && !sized;
  AnsiReader reader(width, options.ice, dialect);
  reader.Run(split.data);
  const int drawn = reader.canvas().drawn_width();
  ReadResult result = FinishStream(reader.canvas(), split);
  if (!result) return result;
  Picture& p = *result.picture;
  p.ice = p.ice || reader.ice();
  if (fit && drawn > 0 && drawn < p.width) {
    std::vector<Cell> cells(static_cast<std::size_t>(drawn) * p.height);
    std::vector<TrueColour> colours(p.true_colours.empty() ? 0 : cells.size());
    for (int r = 0; r < p.height; ++r) {
      const std::size_t from = static_cast<std::size_t>(r) * p.width;
      const std::size_t to = static_cast<std::size_t>(r) * drawn;
      std::copy_n(p.cells.begin() + from, drawn, cells.begin() + to);
      if (!colours.empty()) std::copy_n(p.true_colours.begin() + from, drawn, colours.begin() + to);
    }
    p.width = drawn;
    p.cells = std::move(cells);
    p.true_colours = std::move(colours);
    // Erases reached the old width; only what lies within the new one is kept.
    std::erase_if(p.writes, [&](const Write& w) {
      return w.kind == Write::Kind::kErase && w.column >= drawn;
    });
    for (Write& w : p.writes) w.length = std::min(w.length, drawn - w.column);
  }
  return result;
}

}  // namespace

ReadResult ReadAnsi(Bytes file, TextOptions options) {
  return Read(file, options, Dialect::kAnsi);
}
ReadResult ReadPcBoard(Bytes file) {
  return Read(file, {}, Dialect::kPcBoard);
}
ReadResult ReadAvatar(Bytes file) {
  return Read(file, {}, Dialect::kAvatar);
}

}  // namespace tarn::formats
