// The executable's side: loads the window and terminal hosts when a run needs one.
#include <dlfcn.h>

#include "host/hosts_module.h"

namespace tarn::host {

const HostsModule* LoadHostsModule(const std::string& path, std::string& why) {
  // Every symbol is bound at once, so a module that does not fit this program fails here.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : "cannot load " + path;
    return nullptr;
  }
  const auto* module = static_cast<const HostsModule*>(dlsym(handle, kHostsModuleSymbol));
  if (module == nullptr || module->interface != HostsModule::kInterface ||
      module->parse_scale == nullptr || module->run_window == nullptr ||
      module->run_terminal == nullptr) {
    dlclose(handle);
    why = path + " is not the window and terminal of this tarn";
    return nullptr;
  }
  return module;  // loaded for the rest of the process
}

}  // namespace tarn::host
