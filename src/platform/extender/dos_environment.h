// The DOS environment block the program starts with: the sound-card settings the player reads.
#pragma once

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

// The environment of a run: the host's ULTRASND, BLASTER and ULTRA16 (the Ultrasound's codec,
// which makes it a Max) when set (null or empty means unset). When neither ULTRASND nor
// BLASTER is set and the host can play sound, the settings of a typical Sound Blaster 16 stand
// in, so music plays without any setup.
DosEnvironment MakeDosEnvironment(const char* host_ultrasnd, const char* host_blaster,
                                  bool host_has_audio, const char* host_ultra16 = nullptr);

inline constexpr std::string_view kDefaultBlaster = "A220 I7 D1 H5 T6";

}  // namespace tarn::platform
