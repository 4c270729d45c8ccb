// A 4-channel "M.K." module as the composer builds it, and its byte layout.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace composer {

inline constexpr int kChannels = 4;
inline constexpr int kRows = 64;

struct Cell {
  std::uint8_t sample = 0;   // 1..31, 0 none
  std::uint16_t period = 0;  // 0 none
  std::uint8_t effect = 0;
  std::uint8_t param = 0;
  bool has_effect = false;
};

using Pattern = std::array<std::array<Cell, kChannels>, kRows>;

struct Sample {
  std::string name;
  std::vector<std::int8_t> data;  // even length
  std::uint8_t volume = 64;
  bool looped = false;  // looped from loop_start to the end, else one-shot
  int loop_start = 0;   // bytes, even
};

struct Module {
  std::string title;
  std::vector<Sample> samples;  // at most 31
  std::vector<Pattern> patterns;
  std::vector<std::uint8_t> orders;
};

// Period of note `index` (0 = C-1 .. 35 = B-3) at finetune 0.
std::uint16_t NotePeriod(int index);

// The module file; throws std::runtime_error on anything the layout cannot hold.
std::vector<std::uint8_t> WriteModule(const Module& module);

}  // namespace composer
