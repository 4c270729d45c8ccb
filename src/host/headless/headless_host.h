// The headless host: runs the program on a free-running clock with scripted input, writes
// screenshots (PNG, text, state) and optionally the mixed audio, and ends with the program's
// exit code.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "host/common/runtime.h"
#include "host/common/wav_writer.h"
#include "host/headless/shot.h"
#include "platform/machine.h"

namespace tarn::host {

struct HeadlessOptions {
  HostOptions host;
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

// Runs the program; returns the exit code of the process.
int RunHeadless(const HeadlessOptions& options, const ProgramEntry& program);

}  // namespace tarn::host
