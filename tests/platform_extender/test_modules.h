// Small modules made in the test itself, so each test shows exactly the bytes it is about.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarn::platform::testing {

// One pattern cell: sample, period, effect and parameter packed as the layout stores them.
inline std::array<std::uint8_t, 4> Cell(int sample, int period, int effect = 0, int param = 0) {
  return {static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F)),
          static_cast<std::uint8_t>(period),
          static_cast<std::uint8_t>(((sample & 0x0F) << 4) | effect),
          static_cast<std::uint8_t>(param)};
}

struct PlacedCell {
  int pattern;  // as stored: for FLT8 a 4-channel half, so the order entries' numbering
  int row;
  int channel;  // within the stored pattern
  std::array<std::uint8_t, 4> bytes;
};

struct TestModule {
  std::string signature = "M.K.";
  int channels = 4;
  int song_length = 1;
  std::vector<std::uint8_t> orders = {0};
  std::uint8_t restart = 0x7F;  // byte 951
  // One looped 32-byte square wave at volume 64 in sample 1.
  bool with_tone = true;
  int sample_bytes = 32;
  // What the patterns hold; when empty and with a tone, channel 0 plays it at period 428 on
  // row 0 of every stored pattern.
  std::vector<PlacedCell> cells = {};
};

inline std::vector<std::uint8_t> BuildModule(const TestModule& m) {
  std::vector<std::uint8_t> out(1084, 0);
  std::memcpy(out.data(), "test tune", 9);
  for (int s = 0; s < 31; ++s) out[20 + 30 * s + 29] = 1;  // repeat length 1: empty slots
  const int words = m.sample_bytes / 2;
  if (m.with_tone) {
    std::uint8_t* h = out.data() + 20;
    h[22] = static_cast<std::uint8_t>(words >> 8);
    h[23] = static_cast<std::uint8_t>(words);
    h[25] = 64;  // volume
    h[28] = static_cast<std::uint8_t>(words >> 8);
    h[29] = static_cast<std::uint8_t>(words);  // looped whole
  }
  out[950] = static_cast<std::uint8_t>(m.song_length);
  out[951] = m.restart;
  int highest = 0;
  for (std::size_t i = 0; i < m.orders.size(); ++i) {
    out[952 + i] = m.orders[i];
    highest = std::max<int>(highest, m.orders[i]);
  }
  std::memcpy(out.data() + 1080, m.signature.data(), 4);
  // FLT8 keeps each 8-channel pattern as two 4-channel halves and numbers the halves, so the
  // highest entry (even in such files) is followed by its second half.
  const bool flt8 = m.signature == "FLT8";
  const int stored_channels = flt8 ? 4 : m.channels;
  const int stored_patterns = flt8 ? highest + 2 : highest + 1;
  const std::size_t pattern_bytes = 64u * static_cast<std::size_t>(stored_channels) * 4u;
  const std::size_t patterns_at = out.size();
  out.resize(out.size() + static_cast<std::size_t>(stored_patterns) * pattern_bytes, 0);
  std::vector<PlacedCell> cells = m.cells;
  if (cells.empty() && m.with_tone) {
    for (int p = 0; p < stored_patterns; ++p) cells.push_back({p, 0, 0, Cell(1, 428)});
  }
  for (const PlacedCell& c : cells) {
    const std::size_t at = patterns_at + static_cast<std::size_t>(c.pattern) * pattern_bytes +
                           static_cast<std::size_t>(c.row * stored_channels + c.channel) * 4u;
    std::copy(c.bytes.begin(), c.bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
  }
  if (m.with_tone) {
    for (int i = 0; i < m.sample_bytes; ++i) {
      out.push_back(
          static_cast<std::uint8_t>(static_cast<std::int8_t>(i < m.sample_bytes / 2 ? 80 : -80)));
    }
  }
  return out;
}

}  // namespace tarn::platform::testing
