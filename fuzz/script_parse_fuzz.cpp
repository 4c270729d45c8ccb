// libFuzzer target: any text as a headless script. It parses or it fails with a short error that
// names a line of the input; what it parses is within the ranges the host relies on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.h"
#include "host/headless/script.h"
#include "platform/bios/keys.h"

namespace {

using namespace tarn;

// getline's count: every '\n' ends a line, and text after the last one is a line too.
int LineCount(std::string_view text) {
  int n = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  if (!text.empty() && text.back() != '\n') ++n;
  return n;
}

void CheckKey(const host::KeyPress& press) {
  FUZZ_CHECK(press.key != platform::Key::kNone && press.key < platform::Key::kCount, "key %d",
             static_cast<int>(press.key));
}

void CheckCell(int column, int row) {
  FUZZ_CHECK(column >= 0 && column < 80 && row >= 0 && row < 25, "cell %d,%d", column, row);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  host::Script script;
  std::string error;
  const int lines = LineCount(text);
  if (!host::ParseScript(text, script, error)) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0, "error \"%s\"", error.c_str());
    std::size_t end = 5;
    long n = 0;
    while (end < error.size() && error[end] >= '0' && error[end] <= '9' && n < 1'000'000'000) {
      n = n * 10 + (error[end++] - '0');
    }
    FUZZ_CHECK(end > 5 && error.compare(end, 2, ": ") == 0 && error.size() > end + 2,
               "error \"%s\"", error.c_str());
    FUZZ_CHECK(n >= 1 && n <= lines, "error \"%s\" in a text of %d lines", error.c_str(), lines);
    // A message quotes the script only in part, however long its line.
    FUZZ_CHECK(error.size() <= 256, "error of %zu bytes", error.size());
    return 0;
  }
  FUZZ_CHECK(script.actions.size() == script.lines.size(), "%zu actions, %zu lines",
             script.actions.size(), script.lines.size());
  FUZZ_CHECK(std::is_sorted(script.lines.begin(), script.lines.end()), "lines out of order");
  for (int line : script.lines) FUZZ_CHECK(line >= 1 && line <= lines, "line %d", line);
  for (const host::Action& action : script.actions) {
    if (const auto* keys = std::get_if<host::action::Keys>(&action)) {
      FUZZ_CHECK(!keys->presses.empty(), "key with no keys");
      for (const auto& press : keys->presses) CheckKey(press);
    } else if (const auto* typed = std::get_if<host::action::Text>(&action)) {
      for (char c : typed->utf8) {
        const auto press = host::KeyPressForChar(c);
        FUZZ_CHECK(press.has_value(), "text holds 0x%02x", static_cast<unsigned char>(c));
        CheckKey(*press);
      }
    } else if (const auto* click = std::get_if<host::action::Click>(&action)) {
      CheckCell(click->column, click->row);
    } else if (const auto* press = std::get_if<host::action::Press>(&action)) {
      CheckCell(press->column, press->row);
    } else if (const auto* move = std::get_if<host::action::Move>(&action)) {
      CheckCell(move->column, move->row);
    } else if (const auto* shot = std::get_if<host::action::Shot>(&action)) {
      // The name becomes DIR/NAME.png: it must stay inside DIR.
      FUZZ_CHECK(!shot->name.empty() && shot->name.find('/') == std::string::npos &&
                     shot->name != "." && shot->name != "..",
                 "shot name \"%s\"", shot->name.c_str());
    }
  }
  return 0;
}
