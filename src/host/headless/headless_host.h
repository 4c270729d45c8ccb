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

#include "host/common/wav_writer.h"
#include "host/headless/shot.h"
#include "platform/machine.h"

namespace tarn::host {

// Exit codes of a run that the program did not end itself.
inline constexpr int kExitScriptEnded = 3;
inline constexpr int kExitTimeLimit = 4;
inline constexpr int kExitUsage = 2;
// The program waits on the mouse alone with keys still unread, and the script's next line types
// more: neither side can go on.
inline constexpr int kExitScriptStuck = 5;
// A shot or the audio file could not be written in full.
inline constexpr int kExitOutputFailed = 6;
// Stopped by a signal: 128 + its number, as a shell reports it (130 SIGINT, 143 SIGTERM).
inline constexpr int kExitSignalBase = 128;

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
  // The most sample bytes the audio file may hold; a WAV header counts no more.
  std::uint64_t audio_max_bytes = WavWriter::kMaxDataBytes;
  // Draws every frame, also those no shot can take (to compare with; the shots are the same).
  bool draw_every_frame = false;
};

using ProgramEntry = std::function<void(platform::Machine&)>;

// Runs the program; returns the exit code of the process.
int RunHeadless(const HeadlessOptions& options, const ProgramEntry& program);

}  // namespace tarn::host
