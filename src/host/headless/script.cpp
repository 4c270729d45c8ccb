#include "host/headless/script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace tarn::host {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The words of a line up to a comment: a word that starts with "#" and the rest of the line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i < line.size() && line[i] == '#') break;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// Whether only blanks, perhaps followed by a comment, remain.
bool NothingButComment(std::string_view rest) {
  const auto i = rest.find_first_not_of(" \t");
  return i == std::string_view::npos || rest[i] == '#';
}

// The string of `text "..."`: from the first quote after the verb to the first quote that only
// blanks or a comment follow, so the string may hold quotes and "#" of its own.
std::optional<std::string_view> QuotedString(std::string_view line) {
  const auto open = line.find_first_not_of(" \t", line.find("text") + 4);
  if (open == std::string_view::npos || line[open] != '"') return std::nullopt;
  for (auto close = line.find('"', open + 1); close != std::string_view::npos;
       close = line.find('"', close + 1)) {
    if (NothingButComment(line.substr(close + 1))) return line.substr(open + 1, close - open - 1);
  }
  return std::nullopt;
}

// Bytes of the script quoted in a message, with control and non-ASCII bytes as \xHH so that
// they cannot act on the terminal.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

bool HoldsControlByte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

bool ParseNumber(std::string_view word, std::uint64_t& value) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  return ec == std::errc() && end == word.data() + word.size();
}

bool ParseCell(const std::vector<std::string_view>& words, int& column, int& row,
               std::string& why) {
  std::uint64_t c = 0;
  std::uint64_t r = 0;
  if (words.size() != 3 || !ParseNumber(words[1], c) || !ParseNumber(words[2], r)) {
    why = std::string(words[0]) + " needs a column and a row";
    return false;
  }
  if (c > 79 || r > 24) {
    why = "the cell must lie on the 80 x 25 screen (column 0-79, row 0-24)";
    return false;
  }
  column = static_cast<int>(c);
  row = static_cast<int>(r);
  return true;
}

}  // namespace

bool ParseKeyPress(std::string_view word, KeyPress& press) {
  press = {};
  // Modifiers come first, joined by "+"; a lone "+" or "KP+" is a key of its own.
  for (;;) {
    auto plus = word.find('+');
    if (plus == std::string_view::npos || plus == 0 || plus + 1 == word.size()) break;
    std::string_view mod = word.substr(0, plus);
    if (mod == "Shift") {
      press.mods.shift = true;
    } else if (mod == "Ctrl") {
      press.mods.ctrl = true;
    } else if (mod == "Alt") {
      press.mods.alt = true;
    } else {
      break;
    }
    word.remove_prefix(plus + 1);
  }
  auto key = platform::KeyFromName(word);
  if (!key) return false;
  press.key = *key;
  // A capital letter written alone means the letter with Shift.
  if (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z' && !press.mods.ctrl && !press.mods.alt) {
    press.mods.shift = true;
  }
  return true;
}

std::optional<KeyPress> KeyPressForChar(char c) {
  using platform::Key;
  for (auto k = static_cast<int>(Key::kEsc); k <= static_cast<int>(Key::kSpace); ++k) {
    for (bool shift : {false, true}) {
      KeyPress press{static_cast<Key>(k), {}};
      press.mods.shift = shift;
      auto stroke = platform::TranslateKey(press.key, press.mods);
      if (stroke && stroke->standard && static_cast<char>(*stroke->standard & 0xFF) == c &&
          (c >= 0x20 || c == '\r' || c == '\t' || c == 0x1B || c == 0x08)) {
        return press;
      }
    }
  }
  return std::nullopt;
}

bool ParseScript(std::string_view text, Script& script, std::string& error) {
  script = {};
  std::istringstream in{std::string(text)};
  std::string line;
  int number = 0;
  bool first_action = true;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = Words(line);
    if (words.empty()) continue;
    const std::string_view verb = words[0];
    std::string why;
    auto fail = [&](const std::string& what) {
      error = "line " + std::to_string(number) + ": " + Printable(what);
      return false;
    };
    auto add = [&](Action a) {
      script.actions.push_back(std::move(a));
      script.lines.push_back(number);
    };
    const bool takes_nothing =
        verb == "nomouse" || verb == "nosound" || verb == "release" || verb == "idle";
    if (takes_nothing && words.size() > 1)
      return fail(std::string(verb) + " takes nothing after it");
    if (verb == "nomouse" || verb == "nosound") {
      if (!first_action) return fail(std::string(verb) + " must come before the first action");
      (verb == "nomouse" ? script.no_mouse : script.no_sound) = true;
      continue;
    } else if (verb == "key") {
      if (words.size() < 2) return fail("key needs at least one key name");
      action::Keys keys;
      for (std::size_t i = 1; i < words.size(); ++i) {
        KeyPress press;
        if (!ParseKeyPress(words[i], press))
          return fail("unknown key \"" + std::string(words[i]) + "\"");
        keys.presses.push_back(press);
      }
      add(keys);
    } else if (verb == "text") {
      const auto quoted = QuotedString(line);
      if (!quoted) return fail("text needs a quoted string and nothing after it but a comment");
      std::string typed(*quoted);
      for (char c : typed) {
        if (!KeyPressForChar(c)) return fail("text holds a character no key types");
      }
      add(action::Text{typed});
    } else if (verb == "click" || verb == "press" || verb == "move") {
      int column = 0;
      int row = 0;
      if (!ParseCell(words, column, row, why)) return fail(why);
      if (verb == "click") add(action::Click{column, row});
      if (verb == "press") add(action::Press{column, row});
      if (verb == "move") add(action::Move{column, row});
    } else if (verb == "release") {
      add(action::Release{});
    } else if (verb == "frames") {
      std::uint64_t count = 0;
      if (words.size() != 2 || !ParseNumber(words[1], count)) return fail("frames needs a count");
      add(action::Frames{count});
    } else if (verb == "idle") {
      add(action::Idle{});
    } else if (verb == "shot") {
      if (words.size() != 2) return fail("shot needs one name");
      std::string name(words[1]);
      if (name.find('/') != std::string::npos || name == "." || name == "..") {
        return fail("a shot name is a plain file name without a path");
      }
      if (HoldsControlByte(name)) return fail("a shot name must not hold control characters");
      add(action::Shot{name});
    } else {
      return fail("unknown action \"" + std::string(verb) + "\"");
    }
    first_action = false;
  }
  return true;
}

}  // namespace tarn::host
