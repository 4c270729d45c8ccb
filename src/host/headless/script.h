// The headless host's input script: one action a line, carried out when the program next waits
// for input with nothing pending, so a script reads like a patient user.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/bios/keys.h"

namespace tarn::host {

struct KeyPress {
  platform::Key key = platform::Key::kNone;
  platform::KeyModifiers mods;
};

namespace action {
struct Keys {
  std::vector<KeyPress> presses;
};
struct Text {
  std::string utf8;
};
struct Click {
  int column, row;
};
struct Press {
  int column, row;
};
struct Release {};
struct RightClick {};
struct Move {
  int column, row;
};
struct Frames {
  std::uint64_t count;
};
struct Idle {};
struct Shot {
  std::string name;
};
}  // namespace action

using Action =
    std::variant<action::Keys, action::Text, action::Click, action::Press, action::Release,
                 action::RightClick, action::Move, action::Frames, action::Idle, action::Shot>;

struct Script {
  bool no_mouse = false;
  bool no_sound = false;  // the host has no audio output
  std::vector<Action> actions;
  std::vector<int> lines;  // the script line of each action, for messages
};

// The longest line (its line end not counted) and the most bytes a script may hold: far more
// than any run needs, little enough that a file of garbage costs little memory and time.
inline constexpr std::size_t kMaxScriptLineBytes = 4096;
inline constexpr std::uint64_t kMaxScriptBytes = 1024 * 1024;

// Parses a whole script. On a mistake returns false with "line N: what is wrong" in `error`;
// words of the script quoted there are cut to a few dozen bytes.
bool ParseScript(std::string_view text, Script& script, std::string& error);

// Reads and parses the script in `path` line by line. On failure `error` says "cannot read the
// script PATH: why" or "PATH: line N: what is wrong".
bool ReadScript(const std::filesystem::path& path, Script& script, std::string& error);

// "Shift+S", "Ctrl+M", "Alt+X", "Esc", "KP+" ...
bool ParseKeyPress(std::string_view word, KeyPress& press);

// The key (and Shift) that types a character on the US keyboard; nothing for characters the
// keyboard has no key for.
std::optional<KeyPress> KeyPressForChar(char c);

}  // namespace tarn::host
