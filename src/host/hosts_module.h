// The window and the terminal host, which both play through SDL2, as a module of their own that
// the program loads when it runs in either: SDL2 and the fifty-odd libraries it pulls in are
// then loaded by those runs alone, not by headless or export runs. The module takes the rest
// of the program (platform, program, the other hosts) from the executable that loads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/common/runtime.h"
#include "host/window/window_host.h"

namespace tarn::host {

struct HostsModule {
  // Changes whenever this table or the types it passes change, so that a module of another
  // build is refused rather than called.
  static constexpr int kInterface = 2;
  int interface = kInterface;
  std::optional<ScaleMode> (*parse_scale)(std::string_view name) = nullptr;
  std::optional<int> (*run_window)(const ProgramEntry& program,
                                   const WindowOptions& options) = nullptr;
  std::optional<int> (*run_terminal)(const ProgramEntry& program,
                                     const HostOptions& options) = nullptr;
};

// The module's file name, and the one symbol it exports for the loader.
inline constexpr const char* kHostsModuleFile = "tarn-hosts.so";
inline constexpr const char* kHostsModuleSymbol = "tarn_hosts_module";

// Loads the module from `path`; nothing, with why not, when it cannot be loaded or is of
// another build.
const HostsModule* LoadHostsModule(const std::string& path, std::string& why);

}  // namespace tarn::host
