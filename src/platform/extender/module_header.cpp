#include "platform/extender/module_header.h"

#include <algorithm>
#include <cstring>

namespace tarn::platform {
namespace {

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

// The bytes of pattern data between the header and the samples.
std::size_t PatternBytes(const std::uint8_t* header, int channels) {
  const std::uint8_t* orders = header + 952;
  // Every pattern up to the highest entry of the whole table is stored, used or not; the
  // sample data starts after them.
  const std::size_t highest = *std::max_element(orders, orders + 128);
  if (std::memcmp(header + 1080, "FLT8", 4) == 0) {
    // Each 8-channel pattern is two 4-channel ones stored one after the other, and the order
    // entries count those halves (0, 2, 4 ...): the decoder reads halves up to the highest
    // entry and the one after it.
    return (highest + 2u) * 64u * 4u * 4u;
  }
  return (highest + 1u) * 64u * static_cast<std::size_t>(channels) * 4u;
}

}  // namespace

int ModuleSignatureChannels(const std::uint8_t signature[4]) {
  auto is = [&](const char* text) { return std::memcmp(signature, text, 4) == 0; };
  if (is("M.K.") || is("M!K!") || is("FLT4")) return 4;
  if (is("FLT8")) return 8;
  if (IsDigit(signature[0]) && std::memcmp(signature + 1, "CHN", 3) == 0) {
    return signature[0] - '0';
  }
  if (IsDigit(signature[0]) && IsDigit(signature[1]) && signature[2] == 'C' &&
      signature[3] == 'H') {
    return (signature[0] - '0') * 10 + (signature[1] - '0');
  }
  return 0;
}

std::optional<std::string> ModuleHeaderProblem(std::span<const std::uint8_t> file) {
  if (file.size() < kModuleHeaderBytes) return "file shorter than a module header";
  const int channels = ModuleSignatureChannels(file.data() + 1080);
  if (channels == 0) return "unknown module signature";
  if (channels > kMaxModuleChannels) return "more than 32 channels";

  const unsigned song_length = file[950];
  if (song_length < 1 || song_length > 128) return "song length outside 1..128";
  const std::uint8_t* orders = file.data() + 952;
  if (std::any_of(orders, orders + 128, [](std::uint8_t p) { return p >= 128; })) {
    return "order table names a pattern above 127";
  }
  if (file.size() - kModuleHeaderBytes < PatternBytes(file.data(), channels))
    return "patterns cut short";
  return std::nullopt;
}

}  // namespace tarn::platform
