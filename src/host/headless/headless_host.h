// The headless host: runs the program on a free-running clock with scripted input, writes
// screenshots (PNG, text, state) and optionally the mixed audio, and ends with the program's
// exit code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "host/headless/shot.h"
#include "platform/machine.h"

namespace tarn::host {

// Exit codes of a run that the program did not end itself.
inline constexpr int kExitScriptEnded = 3;
inline constexpr int kExitTimeLimit = 4;
inline constexpr int kExitUsage = 2;

struct HeadlessOptions {
  std::filesystem::path script;
  std::filesystem::path out_dir;
  std::optional<std::filesystem::path> audio_wav;
  std::uint64_t time_limit_ns = 10ull * 60 * 1'000'000'000;  // ten minutes of machine time
  // The font whose glyphs mean Mazovia: while it is loaded, shot texts read the screen through
  // that code page. Empty: always CP437.
  std::span<const std::uint8_t> mazovia_font;
  // The program's own records for the shots' state, as JSON members; may be empty.
  StateWriter program_state;
};

using ProgramEntry = std::function<void(platform::Machine&)>;

// The value of --time-limit as machine nanoseconds: a positive number of seconds, a limit past
// what the clock can count meaning none; nothing when the text is not such a number.
std::optional<std::uint64_t> ParseTimeLimit(const char* text);

// Runs the program; returns the exit code of the process.
int RunHeadless(const HeadlessOptions& options, const ProgramEntry& program);

}  // namespace tarn::host
