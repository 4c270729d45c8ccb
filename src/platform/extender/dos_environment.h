// The DOS environment block the program starts with: the sound-card settings the player reads.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarn::platform {

class DosEnvironment {
 public:
  // DOS keeps variable names in upper case; lookups ignore case the same way.
  void Set(std::string_view name, std::string_view value);
  std::optional<std::string> Get(std::string_view name) const;
  bool empty() const { return vars_.empty(); }

 private:
  std::map<std::string, std::string> vars_;
};

// A variable of the host's environment by name; null when it is not set.
using HostVariable = std::function<const char*(const char* name)>;

// The host process's own environment, as every host passes it.
const char* ProcessVariable(const char* name);

// The environment of a run: the host's ULTRASND, ULTRA16 and BLASTER where set (null or empty
// means unset). When neither ULTRASND nor BLASTER is set and the host can play sound, the
// settings of a typical Sound Blaster 16 stand in, so music plays without any setup.
DosEnvironment MakeDosEnvironment(const HostVariable& host_variable, bool host_has_audio);

inline constexpr std::string_view kDefaultBlaster = "A220 I7 D1 H5 T6";

}  // namespace tarn::platform
