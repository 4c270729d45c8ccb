#include "host/terminal/key_parser.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tarn::host {
namespace {

using platform::Key;
using platform::KeyModifiers;

constexpr char kEsc = 0x1B;

constexpr std::array<Key, 26> kLetters = {
    Key::kA, Key::kB, Key::kC, Key::kD, Key::kE, Key::kF, Key::kG, Key::kH, Key::kI,
    Key::kJ, Key::kK, Key::kL, Key::kM, Key::kN, Key::kO, Key::kP, Key::kQ, Key::kR,
    Key::kS, Key::kT, Key::kU, Key::kV, Key::kW, Key::kX, Key::kY, Key::kZ};

KeyEvent Make(Key key, bool shift = false, bool ctrl = false, bool alt = false) {
  KeyEvent e;
  e.key = key;
  e.mods.shift = shift;
  e.mods.ctrl = ctrl;
  e.mods.alt = alt;
  return e;
}

// The key of one byte outside an escape sequence: ASCII, the control codes Ctrl makes, DEL.
KeyEvent KeyForByte(unsigned char b) {
  switch (b) {
    case 0x00:
      return Make(Key::kSpace, false, true);
    case 0x08:
    case 0x7F:
      return Make(Key::kBackspace);
    case 0x09:
      return Make(Key::kTab);
    case 0x0A:
      return Make(Key::kJ, false, true);
    case 0x0D:
      return Make(Key::kEnter);
    case 0x1C:
      return Make(Key::kBackslash, false, true);
    case 0x1D:
      return Make(Key::kRightBracket, false, true);
    case 0x1E:
      return Make(Key::k6, false, true);
    case 0x1F:
      return Make(Key::kMinus, false, true);
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return Make(kLetters[b - 1], false, true);
  if (b >= 0x20 && b < 0x7F) return KeyForAscii(static_cast<char>(b));
  return Make(Key::kNone);
}

// xterm's modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (Meta counts as Alt).
KeyModifiers ModifiersFromParam(int param) {
  KeyModifiers m;
  if (param < 2) return m;
  const int bits = param - 1;
  m.shift = (bits & 1) != 0;
  m.alt = (bits & 2) != 0 || (bits & 8) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

KeyEvent WithModifiers(KeyEvent e, const KeyModifiers& m) {
  e.mods.shift = e.mods.shift || m.shift;
  e.mods.ctrl = e.mods.ctrl || m.ctrl;
  e.mods.alt = e.mods.alt || m.alt;
  return e;
}

// The number in "ESC [ n ~" (VT220 and xterm editing and function keys).
Key KeyForTildeCode(int code) {
  switch (code) {
    case 1:
    case 7:
      return Key::kHome;
    case 2:
      return Key::kInsert;
    case 3:
      return Key::kDelete;
    case 4:
    case 8:
      return Key::kEnd;
    case 5:
      return Key::kPageUp;
    case 6:
      return Key::kPageDown;
    case 11:
      return Key::kF1;
    case 12:
      return Key::kF2;
    case 13:
      return Key::kF3;
    case 14:
      return Key::kF4;
    case 15:
      return Key::kF5;
    case 17:
      return Key::kF6;
    case 18:
      return Key::kF7;
    case 19:
      return Key::kF8;
    case 20:
      return Key::kF9;
    case 21:
      return Key::kF10;
    case 23:
      return Key::kF11;
    case 24:
      return Key::kF12;
    default:
      return Key::kNone;
  }
}

// The final letter of "ESC [ 1 ; m X" and "ESC O X" (cursor keys, Home/End, F1-F4).
Key KeyForLetterFinal(char final) {
  switch (final) {
    case 'A':
      return Key::kUp;
    case 'B':
      return Key::kDown;
    case 'C':
      return Key::kRight;
    case 'D':
      return Key::kLeft;
    case 'H':
      return Key::kHome;
    case 'F':
      return Key::kEnd;
    case 'E':
    case 'G':
      return Key::kKp5;
    case 'P':
      return Key::kF1;
    case 'Q':
      return Key::kF2;
    case 'R':
      return Key::kF3;
    case 'S':
      return Key::kF4;
    default:
      return Key::kNone;
  }
}

// A character code of the kitty and modifyOtherKeys forms (CSI code;mods u, CSI 27;mods;code ~).
KeyEvent KeyForCodePoint(int code) {
  switch (code) {
    case 27:
      return Make(Key::kEsc);
    case 13:
      return Make(Key::kEnter);
    case 9:
      return Make(Key::kTab);
    case 8:
    case 127:
      return Make(Key::kBackspace);
    default:
      break;
  }
  if (code >= 0x20 && code < 0x7F) return KeyForAscii(static_cast<char>(code));
  return Make(Key::kNone);
}

// The driver's button for a terminal mouse button (0 left, 1 middle, 2 right).
int DriverButton(int terminal_button) {
  switch (terminal_button) {
    case 0:
      return 0;
    case 1:
      return 2;
    case 2:
      return 1;
    default:
      return -1;
  }
}

// A mouse report's button byte and cell (1-based) as an event, or nothing for what tarn does
// not use (the wheel's sideways notches, the release some terminals send for a wheel notch).
std::optional<MouseEvent> MouseFrom(int cb, int x, int y, bool release) {
  const int low = cb & 3;
  if ((cb & 64) && (release || low > 1)) return std::nullopt;
  MouseEvent e;
  // Reports of cell 0 or below come from a terminal out of its coordinate range (X10 bytes
  // under 33, an SGR 0): the nearest cell.
  e.column = std::max(x - 1, 0);
  e.row = std::max(y - 1, 0);
  if (cb & 64) {
    e.kind = low == 0 ? MouseEvent::Kind::kWheelUp : MouseEvent::Kind::kWheelDown;
  } else if (cb & 32) {
    e.kind = MouseEvent::Kind::kMove;
  } else if (release || low == 3) {
    e.kind = MouseEvent::Kind::kRelease;
    e.button = low == 3 ? -1 : DriverButton(low);
  } else {
    e.kind = MouseEvent::Kind::kPress;
    e.button = DriverButton(low);
  }
  return e;
}

// kOverlong: the sequence ran past kMaxSequence bytes; the rest of it is dropped as it comes.
enum class Status { kDone, kIncomplete, kInvalid, kOverlong };

constexpr std::size_t kMaxSequence = TerminalInputParser::kMaxSequence;

// A parameter or intermediate byte: what an overlong sequence is dropped up to.
bool IsSequenceByte(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x20 && b <= 0x3F && c != '$';
}

struct Scan {
  Status status = Status::kInvalid;
  std::size_t length = 0;  // bytes used from the start of the sequence (ESC included)
};

// The parameters of a control sequence: numbers between ';', an empty one as -1. Sub-parameters
// after ':' are ignored.
std::vector<int> Params(std::string_view text) {
  std::vector<int> params;
  int value = -1;
  bool sub = false;
  for (char c : text) {
    if (c == ';') {
      params.push_back(value);
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 1'000'000) value = 1'000'000;
    }
  }
  params.push_back(value);
  return params;
}

int Param(const std::vector<int>& params, std::size_t i, int fallback) {
  return i < params.size() && params[i] >= 0 ? params[i] : fallback;
}

// "ESC [ ..." whose ESC is at `esc`, with `data` the whole pending text.
Scan ParseCsi(std::string_view data, std::size_t esc, std::vector<InputEvent>& out,
              std::optional<int>& x10_button) {
  std::size_t i = esc + 2;
  if (i >= data.size()) return {Status::kIncomplete, 0};
  // Linux console F1-F5: ESC [ [ A..E.
  if (data[i] == '[') {
    if (i + 1 >= data.size()) return {Status::kIncomplete, 0};
    const char c = data[i + 1];
    if (c >= 'A' && c <= 'E') {
      static constexpr std::array<Key, 5> kF = {Key::kF1, Key::kF2, Key::kF3, Key::kF4, Key::kF5};
      out.push_back(Make(kF[static_cast<std::size_t>(c - 'A')]));
    }
    return {Status::kDone, i + 2 - esc};
  }
  // X10 mouse: ESC [ M and three bytes, each offset by 32.
  if (data[i] == 'M') {
    if (i + 3 >= data.size()) return {Status::kIncomplete, 0};
    const int cb = static_cast<unsigned char>(data[i + 1]) - 32;
    const int x = static_cast<unsigned char>(data[i + 2]) - 32;
    const int y = static_cast<unsigned char>(data[i + 3]) - 32;
    if (auto e = MouseFrom(cb, x, y, false)) {
      // X10 does not say which button went up: the one that went down.
      if (e->kind == MouseEvent::Kind::kPress) x10_button = e->button;
      if (e->kind == MouseEvent::Kind::kRelease) {
        e->button = x10_button.value_or(0);
        x10_button.reset();
      }
      out.push_back(*e);
    }
    return {Status::kDone, i + 4 - esc};
  }
  const bool sgr_mouse = data[i] == '<';
  // The markers '?', '>' and '=' lead only the terminal's answers to queries (device
  // attributes, mode reports), never a key.
  const bool answer = data[i] == '?' || data[i] == '>' || data[i] == '=';
  const std::size_t params_from = sgr_mouse ? i + 1 : i;
  std::size_t j = params_from;
  // Parameter bytes, then intermediates, then the final byte. rxvt ends modified keys with '$'.
  // The limit is counted from the ESC, never from where a read ended, so a long sequence is
  // cut at the same byte however the terminal splits it.
  while (j < data.size() && j - esc < kMaxSequence && static_cast<unsigned char>(data[j]) >= 0x30 &&
         static_cast<unsigned char>(data[j]) <= 0x3F) {
    ++j;
  }
  while (j < data.size() && j - esc < kMaxSequence && (data[j] != '$' || answer) &&
         static_cast<unsigned char>(data[j]) >= 0x20 &&
         static_cast<unsigned char>(data[j]) <= 0x2F) {
    ++j;
  }
  if (j - esc >= kMaxSequence) return {Status::kOverlong, j - esc};
  if (j >= data.size()) return {Status::kIncomplete, 0};
  const char final = data[j];
  const std::size_t length = j + 1 - esc;
  if (static_cast<unsigned char>(final) < 0x24 || static_cast<unsigned char>(final) > 0x7E) {
    // Not a control sequence after all: drop the introducer and parse on from the odd byte.
    return {Status::kInvalid, j - esc};
  }
  if (answer) return {Status::kDone, length};
  const std::vector<int> params = Params(data.substr(params_from, j - params_from));
  // A cursor position report (CSI row;column R) and device attributes with parameters are
  // answers too; CSI 1;m R alone is F3 with modifiers.
  const bool has_params = j > params_from;
  if ((final == 'R' && has_params &&
       !(params.size() == 2 && Param(params, 0, 1) == 1 && params[1] >= 2 && params[1] <= 16)) ||
      (final == 'c' && has_params)) {
    return {Status::kDone, length};
  }

  if (sgr_mouse) {
    if ((final == 'M' || final == 'm') && params.size() >= 3) {
      if (auto e = MouseFrom(Param(params, 0, 0), Param(params, 1, 1), Param(params, 2, 1),
                             final == 'm')) {
        out.push_back(*e);
      }
    }
    return {Status::kDone, length};
  }
  // urxvt mouse (1015): ESC [ b ; x ; y M with b offset by 32.
  if (final == 'M' && params.size() == 3) {
    if (auto e =
            MouseFrom(Param(params, 0, 32) - 32, Param(params, 1, 1), Param(params, 2, 1), false)) {
      out.push_back(*e);
    }
    return {Status::kDone, length};
  }

  KeyEvent e;
  switch (final) {
    case '~':
    case '^':
    case '$':
    case '@': {
      const int code = Param(params, 0, 0);
      if (code == 27 && final == '~') {
        // xterm modifyOtherKeys: ESC [ 27 ; mods ; code ~
        e = WithModifiers(KeyForCodePoint(Param(params, 2, 0)),
                          ModifiersFromParam(Param(params, 1, 1)));
        break;
      }
      e = Make(KeyForTildeCode(code));
      KeyModifiers m = ModifiersFromParam(Param(params, 1, 1));
      if (final == '^' || final == '@') m.ctrl = true;
      if (final == '$' || final == '@') m.shift = true;
      e = WithModifiers(e, m);
      break;
    }
    case 'u':
      e = WithModifiers(KeyForCodePoint(Param(params, 0, 0)),
                        ModifiersFromParam(Param(params, 1, 1)));
      break;
    case 'Z':
      e = Make(Key::kTab, true);
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      // rxvt: Shift with a cursor key.
      e = Make(KeyForLetterFinal(static_cast<char>(final - 'a' + 'A')), true);
      break;
    default:
      e = WithModifiers(Make(KeyForLetterFinal(final)), ModifiersFromParam(Param(params, 1, 1)));
      break;
  }
  if (e.key != Key::kNone) out.push_back(e);
  return {Status::kDone, length};
}

// "ESC O x": the cursor and function keys in application mode and the keypad's own codes.
Scan ParseSs3(std::string_view data, std::size_t esc, std::vector<InputEvent>& out) {
  std::size_t j = esc + 2;
  while (j < data.size() && j - esc < kMaxSequence &&
         ((data[j] >= '0' && data[j] <= '9') || data[j] == ';')) {
    ++j;
  }
  if (j - esc >= kMaxSequence) return {Status::kOverlong, j - esc};
  if (j >= data.size()) return {Status::kIncomplete, 0};
  const char final = data[j];
  // A control byte (a new ESC above all) cannot end it: drop the introducer, keep the byte.
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7E) {
    return {Status::kInvalid, j - esc};
  }
  const std::vector<int> params = Params(data.substr(esc + 2, j - esc - 2));
  // Old xterms put the modifier right after O ("ESC O 5 P"), newer ones after "1;".
  const int mod_param = params.size() >= 2 ? Param(params, 1, 1) : Param(params, 0, 1);
  KeyEvent e;
  if (final >= 'p' && final <= 'y') {
    static constexpr std::array<Key, 10> kDigits = {Key::kKp0, Key::kKp1, Key::kKp2, Key::kKp3,
                                                    Key::kKp4, Key::kKp5, Key::kKp6, Key::kKp7,
                                                    Key::kKp8, Key::kKp9};
    e = Make(kDigits[static_cast<std::size_t>(final - 'p')]);
    e.mods.num_lock = true;
  } else {
    switch (final) {
      case 'M':
        e = Make(Key::kKpEnter);
        break;
      case 'j':
        e = Make(Key::kKpMultiply);
        break;
      case 'k':
        e = Make(Key::kKpPlus);
        break;
      case 'm':
        e = Make(Key::kKpMinus);
        break;
      case 'n':
        e = Make(Key::kKpPeriod);
        e.mods.num_lock = true;
        break;
      case 'o':
        e = Make(Key::kKpDivide);
        break;
      default:
        e = Make(KeyForLetterFinal(final));
        break;
    }
  }
  e = WithModifiers(e, ModifiersFromParam(mod_param));
  if (e.key != Key::kNone) out.push_back(e);
  return {Status::kDone, j + 1 - esc};
}

// Bytes in a UTF-8 sequence that starts with `lead`; 1 for a stray continuation byte.
std::size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

KeyEvent KeyForAscii(char c) {
  if (c >= 'a' && c <= 'z') return Make(kLetters[static_cast<std::size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return Make(kLetters[static_cast<std::size_t>(c - 'A')], true);
  static constexpr std::array<Key, 10> kDigitKeys = {Key::k0, Key::k1, Key::k2, Key::k3, Key::k4,
                                                     Key::k5, Key::k6, Key::k7, Key::k8, Key::k9};
  if (c >= '0' && c <= '9') return Make(kDigitKeys[static_cast<std::size_t>(c - '0')]);
  struct Symbol {
    char normal, shifted;
    Key key;
  };
  static constexpr std::array<Symbol, 21> kSymbols = {{
      {'`', '~', Key::kGrave},
      {0, '!', Key::k1},
      {0, '@', Key::k2},
      {0, '#', Key::k3},
      {0, '$', Key::k4},
      {0, '%', Key::k5},
      {0, '^', Key::k6},
      {0, '&', Key::k7},
      {0, '*', Key::k8},
      {0, '(', Key::k9},
      {0, ')', Key::k0},
      {'-', '_', Key::kMinus},
      {'=', '+', Key::kEquals},
      {'[', '{', Key::kLeftBracket},
      {']', '}', Key::kRightBracket},
      {'\\', '|', Key::kBackslash},
      {';', ':', Key::kSemicolon},
      {'\'', '"', Key::kApostrophe},
      {',', '<', Key::kComma},
      {'.', '>', Key::kPeriod},
      {'/', '?', Key::kSlash},
  }};
  if (c == ' ') return Make(Key::kSpace);
  for (const Symbol& s : kSymbols) {
    if (s.normal != 0 && c == s.normal) return Make(s.key);
    if (c == s.shifted) return Make(s.key, true);
  }
  return Make(Key::kNone);
}

void TerminalInputParser::Feed(std::string_view bytes, std::int64_t now_ns,
                               std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_bytes_ns_ = now_ns;
  Parse(out, false);
}

void TerminalInputParser::Poll(std::int64_t now_ns, std::vector<InputEvent>& out) {
  if (now_ns - last_bytes_ns_ < kEscTimeout_ns) return;
  if (!pending_.empty()) Parse(out, true);
  dropping_ = false;  // a pause ends whatever sequence was being dropped
}

void TerminalInputParser::Parse(std::vector<InputEvent>& out, bool final_flush) {
  const std::string_view data = pending_;
  std::size_t i = 0;
  while (i < data.size()) {
    if (dropping_) {
      if (IsSequenceByte(data[i])) {
        ++i;
        continue;
      }
      dropping_ = false;  // the byte that ends it is taken on its own
    }
    const auto b = static_cast<unsigned char>(data[i]);
    if (b >= 0x80) {
      // A character no key of a US keyboard types: passed over whole.
      const std::size_t n = Utf8Length(b);
      if (i + n > data.size() && !final_flush) break;
      i += std::min(n, data.size() - i);
      continue;
    }
    if (b != kEsc) {
      if (KeyEvent e = KeyForByte(b); e.key != Key::kNone) out.push_back(e);
      ++i;
      continue;
    }
    if (i + 1 >= data.size()) {
      if (!final_flush) break;
      out.push_back(Make(Key::kEsc));
      ++i;
      continue;
    }
    const char next = data[i + 1];
    if (next == '[' || next == 'O') {
      Scan scan = next == '[' ? ParseCsi(data, i, out, x10_button_) : ParseSs3(data, i, out);
      if (scan.status == Status::kIncomplete) {
        if (!final_flush) break;
        // Only the introducer came: it was Alt with '[' or 'O'. Anything longer is a torn
        // sequence and is dropped.
        if (i + 2 == data.size()) out.push_back(WithModifiers(KeyForAscii(next), {.alt = true}));
        i = data.size();
        continue;
      }
      if (scan.status == Status::kOverlong) dropping_ = true;
      i += scan.status == Status::kInvalid ? std::max<std::size_t>(scan.length, 2) : scan.length;
      continue;
    }
    if (next == kEsc || static_cast<unsigned char>(next) >= 0x80) {
      // Esc pressed twice (or before a character no key types): the first is a key of its own.
      out.push_back(Make(Key::kEsc));
      ++i;
      continue;
    }
    // ESC before a key: that key with Alt.
    KeyEvent e = KeyForByte(static_cast<unsigned char>(next));
    if (e.key != Key::kNone) {
      e.mods.alt = true;
      out.push_back(e);
    }
    i += 2;
  }
  pending_.erase(0, i);
}

}  // namespace tarn::host
