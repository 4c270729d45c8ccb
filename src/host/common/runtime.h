// What every host does with a program: builds the machine for it, runs it to the DOS exit and
// ends with its exit code. Each host adds only its own devices around this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "platform/extender/dos_environment.h"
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

// The program a host runs, on the machine the host built for it.
using ProgramEntry = std::function<void(platform::Machine&)>;

// What every host is told besides its program.
struct HostOptions {
  // The program's current directory: where tunes are read and logos saved.
  std::filesystem::path current_dir = ".";
  // Read-only data folders (where the installed tunes lie), looked in by reads of names the
  // current directory lacks.
  std::vector<std::filesystem::path> read_fallback_dirs;
  // Where a saved logo or a picture goes when the current directory refuses it; asked only
  // then. Empty: nowhere (the headless host, whose runs write only where they are told).
  std::function<std::filesystem::path()> save_fallback_dir;
  // The loudness of the audio output, 0 (muted) to 100.
  int volume_percent = 100;
  // Where the sound-card variables come from: the process's environment unless told otherwise.
  platform::HostVariable variables = platform::ProcessVariable;
  // The pack the program reads through DOS's file functions, when one was mounted.
  std::shared_ptr<const platform::Drive> drive;
};

// The machine of a host whose audio output runs at `audio_rate_hz` (0 when it has none, so the
// program finds no sound card).
platform::MachineOptions HostMachineOptions(const HostOptions& options,
                                            std::uint32_t audio_rate_hz);

// Runs `program` on `pc` until DOS ends it and returns the exit code; a program that returns
// instead ends as DOS would end it, with code 0.
int RunToExit(platform::Machine& pc, const ProgramEntry& program);

// A write to a closed pipe (stderr of `tarn 2>&1 | true`) or past the file size limit fails
// with EPIPE or EFBIG instead of ending the process; every writer checks its results. For the
// whole process, since an ignored signal has no handler to restore.
void IgnoreWriteSignals();

}  // namespace tarn::host
