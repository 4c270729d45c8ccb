#include "platform/extender/dos_environment.h"

#include <cctype>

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

DosEnvironment MakeDosEnvironment(const char* host_ultrasnd, const char* host_blaster,
                                  bool host_has_audio, const char* host_ultra16) {
  DosEnvironment env;
  if (IsSet(host_ultrasnd)) env.Set("ULTRASND", host_ultrasnd);
  if (IsSet(host_ultra16)) env.Set("ULTRA16", host_ultra16);
  if (IsSet(host_blaster)) env.Set("BLASTER", host_blaster);
  if (!IsSet(host_ultrasnd) && !IsSet(host_blaster) && host_has_audio) {
    env.Set("BLASTER", kDefaultBlaster);
  }
  return env;
}

}  // namespace tarn::platform
