// What the player accepts as a tune: a 31-sample module in the ProTracker layout.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarn::platform {

inline constexpr std::size_t kModuleHeaderBytes = 1084;
inline constexpr int kMaxModuleChannels = 32;

// The channel count a signature stands for, or 0 when the signature is refused.
int ModuleSignatureChannels(const std::uint8_t signature[4]);

// Nothing when the module is acceptable, else why not. Checked before any decoding: the full
// header, a known signature with 1..32 channels, a song length of 1..128, order entries below
// 128, and every pattern the order table refers to present in the file. Sample data may end
// early (many modules of the period are cut short); what is missing plays as silence.
std::optional<std::string> ModuleHeaderProblem(std::span<const std::uint8_t> file);

}  // namespace tarn::platform
