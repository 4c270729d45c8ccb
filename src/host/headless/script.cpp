#include "host/headless/script.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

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

// A word of the script as a message quotes it: made printable and cut to a few dozen bytes, so a
// line of garbage gives a short message.
std::string Echo(std::string_view word) {
  constexpr std::size_t kMostBytes = 32;
  if (word.size() <= kMostBytes) return Printable(word);
  return Printable(word.substr(0, kMostBytes)) + "...";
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

namespace {

// Takes a script's bytes as they come, line by line, so neither a huge line nor a huge file is
// ever held whole: a mistake, an overlong line or a script past its limit ends it at that line.
class ScriptReader {
 public:
  ScriptReader(Script& script, std::string& error) : script_(script), error_(error) {
    script_ = {};
  }

  bool Feed(std::string_view bytes) {
    while (!bytes.empty()) {
      const std::size_t end = bytes.find('\n');
      line_.append(bytes.substr(0, end));
      // A CR before the LF is no part of the line.
      if (line_.size() > kMaxScriptLineBytes + 1) return Fail(number_ + 1, LineTooLong());
      if (end == std::string_view::npos) break;
      if (!EndLine(1)) return false;
      bytes.remove_prefix(end + 1);
    }
    return true;
  }

  // Text after the last line end is a line too.
  bool Finish() { return line_.empty() || EndLine(0); }

 private:
  static std::string LineTooLong() {
    return "the line is longer than the " + std::to_string(kMaxScriptLineBytes) +
           " bytes a line may hold";
  }

  bool EndLine(std::size_t newline) {
    const int number = ++number_;
    bytes_ += line_.size() + newline;
    if (bytes_ > kMaxScriptBytes) {
      return Fail(number, "the script is longer than the " + std::to_string(kMaxScriptBytes) +
                              " bytes a script may hold");
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    if (line_.size() > kMaxScriptLineBytes) return Fail(number, LineTooLong());
    const bool ok = ParseLine(line_, number);
    line_.clear();
    return ok;
  }

  bool Fail(int number, const std::string& what) {
    error_ = "line " + std::to_string(number) + ": " + what;
    return false;
  }

  bool ParseLine(std::string_view line, int number) {
    auto words = Words(line);
    if (words.empty()) return true;
    const std::string_view verb = words[0];
    std::string why;
    auto fail = [&](const std::string& what) { return Fail(number, what); };
    auto add = [&](Action a) {
      script_.actions.push_back(std::move(a));
      script_.lines.push_back(number);
    };
    const bool takes_nothing = verb == "nomouse" || verb == "nosound" || verb == "release" ||
                               verb == "rightclick" || verb == "idle";
    if (takes_nothing && words.size() > 1)
      return fail(std::string(verb) + " takes nothing after it");
    if (verb == "nomouse" || verb == "nosound") {
      if (!first_action_) return fail(std::string(verb) + " must come before the first action");
      (verb == "nomouse" ? script_.no_mouse : script_.no_sound) = true;
      return true;
    } else if (verb == "key") {
      if (words.size() < 2) return fail("key needs at least one key name");
      action::Keys keys;
      for (std::size_t i = 1; i < words.size(); ++i) {
        KeyPress press;
        if (!ParseKeyPress(words[i], press)) return fail("unknown key \"" + Echo(words[i]) + "\"");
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
    } else if (verb == "rightclick") {
      add(action::RightClick{});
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
      return fail("unknown action \"" + Echo(verb) + "\"");
    }
    first_action_ = false;
    return true;
  }

  Script& script_;
  std::string& error_;
  std::string line_;         // the line read so far
  int number_ = 0;           // of the last line ended
  std::uint64_t bytes_ = 0;  // of the lines ended, their line ends included
  bool first_action_ = true;
};

}  // namespace

bool ParseScript(std::string_view text, Script& script, std::string& error) {
  ScriptReader reader(script, error);
  return reader.Feed(text) && reader.Finish();
}

bool ReadScript(const std::filesystem::path& path, Script& script, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = "cannot read the script " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  ScriptReader reader(script, error);
  char buffer[16384];
  bool parsed = true;
  errno = 0;
  for (std::size_t n = 0; parsed && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    parsed = reader.Feed(std::string_view(buffer, n));
  }
  const bool read = !parsed || !std::ferror(file);
  // A folder opens but cannot be read (EISDIR).
  const int why = errno != 0 ? errno : EIO;
  std::fclose(file);
  if (!read) {
    error = "cannot read the script " + path.string() + ": " + std::strerror(why);
    return false;
  }
  if (parsed && reader.Finish()) return true;
  error = path.string() + ": " + error;
  return false;
}

}  // namespace tarn::host
