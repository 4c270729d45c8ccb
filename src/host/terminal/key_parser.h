// The terminal's input byte stream as PC keys and mouse events. Terminals send keys as bytes and
// escape sequences (xterm, VT220, rxvt and linux-console forms) and the mouse as SGR reports;
// the parser turns them into the keys of a US 101-key keyboard with Shift, Ctrl and Alt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bios/keys.h"

namespace tarn::host {

struct KeyEvent {
  platform::Key key = platform::Key::kNone;
  platform::KeyModifiers mods;
  friend bool operator==(const KeyEvent& a, const KeyEvent& b) {
    return a.key == b.key && a.mods.shift == b.mods.shift && a.mods.ctrl == b.mods.ctrl &&
           a.mods.alt == b.mods.alt;
  }
};

struct MouseEvent {
  // The wheel's notches come as kWheelUp and kWheelDown, at the cell the pointer is on.
  enum class Kind : std::uint8_t { kMove, kPress, kRelease, kWheelUp, kWheelDown };
  Kind kind = Kind::kMove;
  int button = -1;  // the driver's numbering: 0 left, 1 right, 2 middle; -1 for none
  int column = 0;   // terminal cell, 0-based
  int row = 0;
  friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

using InputEvent = std::variant<KeyEvent, MouseEvent>;

class TerminalInputParser {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the Esc key.
  static constexpr std::int64_t kEscTimeout_ns = 30'000'000;
  // A sequence that grows past this without ending is garbage and is dropped up to its end.
  static constexpr std::size_t kMaxSequence = 64;

  // Takes the bytes read at wall time `now_ns`; appends the complete events to `out`. A sequence
  // cut off at the end waits for the next bytes or for the timeout.
  void Feed(std::string_view bytes, std::int64_t now_ns, std::vector<InputEvent>& out);

  // Call when no bytes came: once the timeout has passed, a pending ESC (or ESC and one byte of
  // a sequence's start) is taken as the key it stands for.
  void Poll(std::int64_t now_ns, std::vector<InputEvent>& out);

  bool pending() const { return !pending_.empty(); }

 private:
  // Parses as much of pending_ as forms whole events; `final_flush` takes a cut-off start of a
  // sequence as plain keys.
  void Parse(std::vector<InputEvent>& out, bool final_flush);

  std::string pending_;
  std::int64_t last_bytes_ns_ = 0;
  std::optional<int> x10_button_;  // X10 reports do not say which button went up
  bool dropping_ = false;          // inside an overlong sequence: its bytes are dropped
};

// The US-layout key and Shift state that types the ASCII character `c` (20h-7Eh), or kNone.
KeyEvent KeyForAscii(char c);

}  // namespace tarn::host
