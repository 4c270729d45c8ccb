// libFuzzer target: any byte stream from a terminal. Fed whole or torn into reads of any size
// at the same moment, it gives the same events; with pauses anywhere it still gives only keys
// of the BIOS table and mouse events on real cells and buttons, and nothing stays pending once
// the escape timeout has passed.
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "fuzz_check.h"
#include "host/terminal/key_parser.h"
#include "platform/bios/keys.h"

namespace {

using namespace tarn;
using host::InputEvent;
using host::TerminalInputParser;

constexpr std::int64_t kTimeout = TerminalInputParser::kEscTimeout_ns;

void CheckEvent(const InputEvent& event) {
  if (const auto* key = std::get_if<host::KeyEvent>(&event)) {
    FUZZ_CHECK(key->key != platform::Key::kNone && key->key < platform::Key::kCount, "key %d",
               static_cast<int>(key->key));
    // Every key the parser names is one the keyboard BIOS translates.
    FUZZ_CHECK(platform::TranslateKey(key->key, {}).has_value(), "key %d has no code",
               static_cast<int>(key->key));
    (void)platform::TranslateKey(key->key, key->mods);
    return;
  }
  const auto& mouse = std::get<host::MouseEvent>(event);
  using Kind = host::MouseEvent::Kind;
  FUZZ_CHECK(mouse.kind == Kind::kMove || mouse.kind == Kind::kPress ||
                 mouse.kind == Kind::kRelease || mouse.kind == Kind::kWheelUp ||
                 mouse.kind == Kind::kWheelDown,
             "mouse kind %d", static_cast<int>(mouse.kind));
  FUZZ_CHECK(mouse.button >= -1 && mouse.button <= 2, "button %d", mouse.button);
  FUZZ_CHECK(mouse.kind != Kind::kPress || mouse.button >= 0, "press of no button");
  FUZZ_CHECK(mouse.column >= 0 && mouse.row >= 0, "cell %d,%d", mouse.column, mouse.row);
}

std::string Describe(const std::vector<InputEvent>& events) {
  std::string s;
  for (const InputEvent& e : events) {
    if (const auto* k = std::get_if<host::KeyEvent>(&e)) {
      s += std::string(platform::KeyName(k->key)) + (k->mods.shift ? "+S" : "") +
           (k->mods.ctrl ? "+C" : "") + (k->mods.alt ? "+A" : "") + (k->mods.num_lock ? "+N" : "") +
           " ";
    } else {
      const auto& m = std::get<host::MouseEvent>(e);
      s += "m" + std::to_string(static_cast<int>(m.kind)) + "b" + std::to_string(m.button) + "@" +
           std::to_string(m.column) + "," + std::to_string(m.row) + " ";
    }
  }
  return s;
}

bool SameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
    const auto* ka = std::get_if<host::KeyEvent>(&a[i]);
    if (ka && ka->mods.num_lock != std::get<host::KeyEvent>(b[i]).mods.num_lock) return false;
  }
  return true;
}

// Read sizes as a terminal might hand them out: mostly small, sometimes large.
std::size_t NextChunk(std::minstd_rand& rng, std::size_t left) {
  const std::size_t limit = rng() % 4 == 0 ? 256 : 8;
  return std::min<std::size_t>(left, 1 + rng() % limit);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // The tearing follows from the input itself, so every run of one input is the same.
  std::uint32_t seed = 2166136261u;
  for (std::uint8_t b : bytes) seed = (seed ^ b) * 16777619u;

  // Whole, then the timeout.
  std::vector<InputEvent> whole;
  {
    TerminalInputParser p;
    p.Feed(bytes, 0, whole);
    p.Poll(kTimeout, whole);
    FUZZ_CHECK(!p.pending(), "bytes left after the timeout");
  }
  for (const InputEvent& e : whole) CheckEvent(e);

  // Torn into reads that all come within the timeout: the same events.
  {
    std::minstd_rand rng(seed);
    TerminalInputParser p;
    std::vector<InputEvent> torn;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = NextChunk(rng, bytes.size() - at);
      p.Feed(bytes.substr(at, n), 0, torn);
      p.Poll(kTimeout - 1, torn);  // too early: must change nothing
      at += n;
    }
    p.Poll(kTimeout, torn);
    FUZZ_CHECK(!p.pending(), "bytes left after the timeout");
    FUZZ_CHECK(SameEvents(whole, torn), "whole: %s\n  torn:  %s", Describe(whole).c_str(),
               Describe(torn).c_str());
  }

  // Torn with pauses, some longer than the timeout: whatever comes out is still sound.
  {
    std::minstd_rand rng(seed ^ 0x9E3779B9u);
    TerminalInputParser p;
    std::vector<InputEvent> out;
    std::int64_t now = 0;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = NextChunk(rng, bytes.size() - at);
      p.Feed(bytes.substr(at, n), now, out);
      at += n;
      now += rng() % 2 == 0 ? 1000 : kTimeout + static_cast<std::int64_t>(rng() % 3) - 1;
      p.Poll(now, out);
    }
    p.Poll(now + kTimeout, out);
    FUZZ_CHECK(!p.pending(), "bytes left after the timeout");
    for (const InputEvent& e : out) CheckEvent(e);
  }
  return 0;
}
