#include "host/web/web_keys.h"

#include <cctype>
#include <cstring>
#include <span>
#include <utility>

namespace tarn::host {

using platform::Key;

namespace {

constexpr std::pair<std::string_view, Key> kCodes[] = {
    {"Escape", Key::kEsc},
    {"Digit1", Key::k1},
    {"Digit2", Key::k2},
    {"Digit3", Key::k3},
    {"Digit4", Key::k4},
    {"Digit5", Key::k5},
    {"Digit6", Key::k6},
    {"Digit7", Key::k7},
    {"Digit8", Key::k8},
    {"Digit9", Key::k9},
    {"Digit0", Key::k0},
    {"Minus", Key::kMinus},
    {"Equal", Key::kEquals},
    {"Backspace", Key::kBackspace},
    {"Tab", Key::kTab},
    {"BracketLeft", Key::kLeftBracket},
    {"BracketRight", Key::kRightBracket},
    {"Enter", Key::kEnter},
    {"Semicolon", Key::kSemicolon},
    {"Quote", Key::kApostrophe},
    {"Backquote", Key::kGrave},
    // The ISO board's extra key beside the left Shift is the backslash's place on a US PC.
    {"Backslash", Key::kBackslash},
    {"IntlBackslash", Key::kBackslash},
    {"Comma", Key::kComma},
    {"Period", Key::kPeriod},
    {"Slash", Key::kSlash},
    {"Space", Key::kSpace},
    {"F1", Key::kF1},
    {"F2", Key::kF2},
    {"F3", Key::kF3},
    {"F4", Key::kF4},
    {"F5", Key::kF5},
    {"F6", Key::kF6},
    {"F7", Key::kF7},
    {"F8", Key::kF8},
    {"F9", Key::kF9},
    {"F10", Key::kF10},
    {"F11", Key::kF11},
    {"F12", Key::kF12},
    {"Numpad7", Key::kKp7},
    {"Numpad8", Key::kKp8},
    {"Numpad9", Key::kKp9},
    {"Numpad4", Key::kKp4},
    {"Numpad5", Key::kKp5},
    {"Numpad6", Key::kKp6},
    {"Numpad1", Key::kKp1},
    {"Numpad2", Key::kKp2},
    {"Numpad3", Key::kKp3},
    {"Numpad0", Key::kKp0},
    {"NumpadDecimal", Key::kKpPeriod},
    {"NumpadMultiply", Key::kKpMultiply},
    {"NumpadSubtract", Key::kKpMinus},
    {"NumpadAdd", Key::kKpPlus},
    {"NumpadEnter", Key::kKpEnter},
    {"NumpadDivide", Key::kKpDivide},
    {"Home", Key::kHome},
    {"ArrowUp", Key::kUp},
    {"PageUp", Key::kPageUp},
    {"ArrowLeft", Key::kLeft},
    {"ArrowRight", Key::kRight},
    {"End", Key::kEnd},
    {"ArrowDown", Key::kDown},
    {"PageDown", Key::kPageDown},
    {"Insert", Key::kInsert},
    {"Delete", Key::kDelete},
};

constexpr Key kLetters[26] = {Key::kA, Key::kB, Key::kC, Key::kD, Key::kE, Key::kF, Key::kG,
                              Key::kH, Key::kI, Key::kJ, Key::kK, Key::kL, Key::kM, Key::kN,
                              Key::kO, Key::kP, Key::kQ, Key::kR, Key::kS, Key::kT, Key::kU,
                              Key::kV, Key::kW, Key::kX, Key::kY, Key::kZ};

// The browser's own keys by modifier. A letter is its `code`'s last character.
constexpr std::string_view kBrowserPlain[] = {"F3", "F5", "F6", "F7", "F10", "F11", "F12"};
constexpr std::string_view kBrowserShift[] = {"F3", "F5"};
constexpr std::string_view kBrowserCtrl[] = {
    "KeyD",   "KeyE",   "KeyF",     "KeyG",   "KeyH",   "KeyJ",    "KeyK",      "KeyL",
    "KeyN",   "KeyO",   "KeyP",     "KeyQ",   "KeyR",   "KeyS",    "KeyT",      "KeyU",
    "KeyW",   "Digit0", "Digit1",   "Digit2", "Digit3", "Digit4",  "Digit5",    "Digit6",
    "Digit7", "Digit8", "Digit9",   "Equal",  "Minus",  "Numpad0", "NumpadAdd", "NumpadSubtract",
    "Tab",    "PageUp", "PageDown", "F4"};
constexpr std::string_view kBrowserCtrlShift[] = {
    "KeyB",   "KeyC", "KeyD",  "KeyE",  "KeyG",   "KeyI",    "KeyJ", "KeyK",
    "KeyM",   "KeyN", "KeyO",  "KeyP",  "KeyQ",   "KeyR",    "KeyT", "KeyW",
    "Delete", "Tab",  "Equal", "Minus", "PageUp", "PageDown"};
constexpr std::string_view kBrowserAlt[] = {"ArrowLeft", "ArrowRight", "Home", "KeyD",
                                            "KeyE",      "KeyF",       "F4"};

bool Listed(std::span<const std::string_view> list, std::string_view code) {
  for (const std::string_view name : list) {
    if (name == code) return true;
  }
  return false;
}

}  // namespace

Key KeyForCode(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return kLetters[code[3] - 'A'];
  }
  for (const auto& [name, key] : kCodes) {
    if (name == code) return key;
  }
  return Key::kNone;
}

platform::KeyModifiers ModifiersForEvent(const EmscriptenKeyboardEvent& e) {
  platform::KeyModifiers m;
  m.shift = e.shiftKey != 0;
  m.ctrl = e.ctrlKey != 0;
  m.alt = e.altKey != 0;
  const std::string_view code = e.code;
  const std::string_view key = e.key;
  if (code.starts_with("Numpad") && code.size() == 7) {
    m.num_lock = key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]));
  }
  if (code.size() == 4 && code.starts_with("Key") && key.size() == 1) {
    const bool upper = std::isupper(static_cast<unsigned char>(key[0])) != 0;
    m.caps_lock = upper != m.shift;
  }
  return m;
}

bool BrowserKeepsKey(const EmscriptenKeyboardEvent& e) {
  // The system's and the browser's shortcuts on a Mac, and the system's own elsewhere.
  if (e.metaKey != 0) return true;
  const std::string_view code = e.code;
  const bool shift = e.shiftKey != 0, ctrl = e.ctrlKey != 0, alt = e.altKey != 0;
  if (ctrl && alt) return false;  // AltGr on many layouts: a character, not a shortcut
  if (ctrl) return shift ? Listed(kBrowserCtrlShift, code) : Listed(kBrowserCtrl, code);
  if (alt) return Listed(kBrowserAlt, code);
  return shift ? Listed(kBrowserShift, code) : Listed(kBrowserPlain, code);
}

}  // namespace tarn::host
