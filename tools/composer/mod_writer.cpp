#include "mod_writer.h"

#include <algorithm>
#include <stdexcept>

namespace composer {
namespace {

constexpr std::uint16_t kPeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,  //
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,  //
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

void Put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
  if (value > 0xFFFF) throw std::runtime_error("value does not fit 16 bits");
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value & 0xFF);
}

}  // namespace

std::uint16_t NotePeriod(int index) {
  if (index < 0 || index >= 36) throw std::runtime_error("note outside C-1..B-3");
  return kPeriods[index];
}

std::vector<std::uint8_t> WriteModule(const Module& module) {
  if (module.samples.size() > 31) throw std::runtime_error("more than 31 samples");
  if (module.orders.empty() || module.orders.size() > 128) throw std::runtime_error("bad song");
  std::vector<std::uint8_t> out(1084, 0);
  for (std::size_t i = 0; i < module.title.size() && i < 20; ++i) {
    out[i] = static_cast<std::uint8_t>(module.title[i]);
  }
  for (std::size_t s = 0; s < 31; ++s) {
    const std::size_t at = 20 + 30 * s;
    if (s >= module.samples.size()) {
      Put16(out, at + 28, 1);  // empty slot: volume 0, repeat length 1
      continue;
    }
    const Sample& sample = module.samples[s];
    if (sample.data.size() % 2 != 0) throw std::runtime_error("odd sample length: " + sample.name);
    for (std::size_t i = 0; i < sample.name.size() && i < 22; ++i) {
      out[at + i] = static_cast<std::uint8_t>(sample.name[i]);
    }
    const bool loop_fits =
        sample.looped ? sample.loop_start >= 0 && sample.loop_start % 2 == 0 &&
                            static_cast<std::size_t>(sample.loop_start) < sample.data.size()
                      : sample.loop_start == 0;
    if (!loop_fits) throw std::runtime_error("loop outside the sample: " + sample.name);
    const std::uint32_t words = static_cast<std::uint32_t>(sample.data.size() / 2);
    const std::uint32_t loop_words = static_cast<std::uint32_t>(sample.loop_start / 2);
    Put16(out, at + 22, words);
    out[at + 24] = 0;
    out[at + 25] = sample.volume;
    Put16(out, at + 26, sample.looped ? loop_words : 0);
    Put16(out, at + 28, sample.looped ? words - loop_words : 1);
  }
  out[950] = static_cast<std::uint8_t>(module.orders.size());
  out[951] = 0x7F;
  std::uint8_t highest = 0;
  for (std::size_t i = 0; i < module.orders.size(); ++i) {
    if (module.orders[i] >= module.patterns.size()) throw std::runtime_error("order past patterns");
    out[952 + i] = module.orders[i];
    highest = std::max(highest, module.orders[i]);
  }
  if (highest + 1u != module.patterns.size()) throw std::runtime_error("unused patterns");
  out[1080] = 'M';
  out[1081] = '.';
  out[1082] = 'K';
  out[1083] = '.';
  for (const Pattern& pattern : module.patterns) {
    for (const auto& row : pattern) {
      for (const Cell& cell : row) {
        out.push_back(static_cast<std::uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
        out.push_back(static_cast<std::uint8_t>(cell.period & 0xFF));
        out.push_back(static_cast<std::uint8_t>(((cell.sample & 0x0F) << 4) | cell.effect));
        out.push_back(cell.param);
      }
    }
  }
  for (const Sample& sample : module.samples) {
    for (std::int8_t v : sample.data) out.push_back(static_cast<std::uint8_t>(v));
  }
  return out;
}

}  // namespace composer
