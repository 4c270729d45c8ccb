// Mixing one second of "Still Water" at 48000 Hz, as the host's audio thread asks for it:
// the card-rate render through libopenmpt plus our resampling to the host rate. Beside it, the
// floor: the decoder's card-rate render alone, as the player asks for it (its stereo separation
// is the player's own work).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <optional>
#include <vector>

#include "platform/extender/module_player.h"

namespace {

using namespace tarn::platform;

// Where the build put the tunes: TARN_BINARY_DIR when the build defines it, else
// $TARN_TUNE_DIR, else the current directory.
const char* TuneDir() {
#ifdef TARN_BINARY_DIR
  return TARN_BINARY_DIR;
#else
  const char* dir = std::getenv("TARN_TUNE_DIR");
  return dir != nullptr ? dir : ".";
#endif
}

void BM_MixOneSecondOfTune1(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  ModulePlayer player;
  player.SetHostOutputRate(48000);
  DosEnvironment env;
  env.Set("BLASTER", "A220 I7 D1 H5 T6");
  player.PlayerInit(0, 0, env, {});
  if (!player.PlayerLoad(0, rate, "tarn!_1.dat", FileService(TuneDir()))) {
    state.SkipWithError("tarn!_1.dat missing: build the tarn_tunes target");
    return;
  }
  player.PlayerStart();
  player.musicVolume = 63;
  std::vector<std::int16_t> buffer(2 * 1024);
  for (auto _ : state) {
    for (int done = 0; done < 48000; done += 1024) {
      const std::size_t frames = static_cast<std::size_t>(std::min(1024, 48000 - done));
      player.Mix(buffer.data(), frames);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * 48000);
}
// Card rates: a Sound Blaster 16 at the program's 44000 Hz, and the Pro's 22000 Hz limit.
BENCHMARK(BM_MixOneSecondOfTune1)->Arg(44000)->Arg(22000)->Unit(benchmark::kMillisecond);

void BM_DecodeOneSecondOfTune1(benchmark::State& state) {
  const auto rate = static_cast<std::int32_t>(state.range(0));
  const std::optional<std::vector<std::uint8_t>> bytes =
      FileService(TuneDir()).ReadWholeFile("tarn!_1.dat", kMaxModuleFileBytes);
  if (!bytes) {
    state.SkipWithError("tarn!_1.dat missing: build the tarn_tunes target");
    return;
  }
  openmpt::module module(*bytes);
  module.set_repeat_count(-1);
  module.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 4);
  module.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, 100);
  std::vector<float> left(1024), right(1024);
  for (auto _ : state) {
    for (int done = 0; done < rate; done += 1024) {
      const std::size_t frames = static_cast<std::size_t>(std::min(1024, rate - done));
      module.read(rate, frames, left.data(), right.data());
    }
    benchmark::DoNotOptimize(left.data());
  }
  state.SetItemsProcessed(state.iterations() * rate);
}
BENCHMARK(BM_DecodeOneSecondOfTune1)->Arg(44000)->Arg(22000)->Unit(benchmark::kMillisecond);

}  // namespace
