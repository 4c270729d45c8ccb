#include "host/common/sdl/audio_out.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarn::host {
namespace {

// --volume and --mute scale what the player mixed; 100 is the player's own level.
TEST(AudioOutVolume, ScalesTheMixedSamples) {
  struct Case {
    int percent;
    std::vector<std::int16_t> out;
  };
  const std::vector<std::int16_t> mixed = {32767, -32768, 1000, -1};
  const Case cases[] = {
      {100, {32767, -32768, 1000, -1}},
      {50, {16383, -16384, 500, 0}},
      {0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> samples = mixed;
    AudioOut::ApplyVolume(samples.data(), samples.size(), c.percent);
    EXPECT_EQ(samples, c.out) << c.percent;
  }
}

}  // namespace
}  // namespace tarn::host
