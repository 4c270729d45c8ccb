#include "platform/extender/dos_environment.h"

#include <cctype>
#include <cstdlib>

namespace tarn::platform {
namespace {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool IsSet(const char* value) {
  return value != nullptr && value[0] != '\0';
}

}  // namespace

void DosEnvironment::Set(std::string_view name, std::string_view value) {
  vars_[UpperName(name)] = std::string(value);
}

std::optional<std::string> DosEnvironment::Get(std::string_view name) const {
  auto it = vars_.find(UpperName(name));
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

const char* ProcessVariable(const char* name) {
  return std::getenv(name);
}

DosEnvironment MakeDosEnvironment(const HostVariable& host_variable, bool host_has_audio) {
  DosEnvironment env;
  // The card settings the player reads; ULTRA16 tells an Ultrasound Max from the others.
  for (const char* name : {"ULTRASND", "ULTRA16", "BLASTER"}) {
    const char* value = host_variable(name);
    if (IsSet(value)) env.Set(name, value);
  }
  if (!env.Get("ULTRASND") && !env.Get("BLASTER") && host_has_audio) {
    env.Set("BLASTER", kDefaultBlaster);
  }
  return env;
}

}  // namespace tarn::platform
