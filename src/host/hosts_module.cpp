// The module's side: the table the loader looks up.
#include "host/hosts_module.h"

#include "host/terminal/terminal_host.h"

extern "C" {
extern const tarn::host::HostsModule tarn_hosts_module;
const tarn::host::HostsModule tarn_hosts_module = {
    tarn::host::HostsModule::kInterface,
    [](std::string_view name) { return tarn::host::ParseScaleMode(name); },
    [](const tarn::host::ProgramEntry& program, const tarn::host::WindowOptions& options) {
      return tarn::host::RunWindow(program, options);
    },
    [](const tarn::host::ProgramEntry& program, const tarn::host::HostOptions& options) {
      return tarn::host::RunTerminal(program, options);
    },
};
}
