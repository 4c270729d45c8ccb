/*
 * Prepares a program's machine and turns the way its run ends into an exit code. The host's
 * folders, drive, audio rate and sound variables go into the machine options first; RunToExit then
 * works on a machine already built from them.
 */
#include "host/common/runtime.h"

#include <csignal>

#ifndef __EMSCRIPTEN__
#include "host/common/png.h"
#endif

namespace tarn::host {

platform::MachineOptions HostMachineOptions(const HostOptions& options,
                                            std::uint32_t audio_rate_hz) {
  platform::MachineOptions machine;
  machine.current_dir = options.current_dir;
  machine.read_fallback_dirs = options.read_fallback_dirs;
  machine.write_fallback_dir = options.save_fallback_dir;
  machine.audio_rate_hz = audio_rate_hz;
  machine.drive = options.drive;
#ifndef __EMSCRIPTEN__
  // The page's build has no zlib: there a picture the program saves is refused, and said so.
  machine.encode_picture = [](std::span<const std::uint32_t> pixels, int width, int height,
                              std::vector<std::uint8_t>& file) {
    return EncodePng(pixels, width, height, file);
  };
#endif
  // A rate of 0 says there is no audio output, and the environment is told so by the false flag.
  machine.environment = platform::MakeDosEnvironment(options.variables, audio_rate_hz != 0);
  return machine;
}

int RunToExit(platform::Machine& pc, const ProgramEntry& program) {
  try {
    program(pc);
    // Exit leaves by throwing ProcessExit, so a program that returns takes the same way out as one
    // that exits itself.
    pc.Exit(0);
  } catch (const platform::ProcessExit& exit) {
    return exit.code;
  }
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace tarn::host
