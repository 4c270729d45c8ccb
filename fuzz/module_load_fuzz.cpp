// libFuzzer target: any bytes as a tune file, through the header check and, when it passes,
// through a load, a start, a few ticks of mixing, a restart and a free, as the program and
// the host would do with a tune file. The card (mono or stereo, its rate limits) and the music
// volume follow from the input's size, so the bytes stay a plain module.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "platform/extender/module_header.h"
#include "platform/extender/module_player.h"

namespace {

using namespace tarn::platform;

constexpr std::array<const char*, 3> kBlasters = {"A220 I7 D1 T1", "A220 I5 D1 T4",
                                                  "A220 I7 D1 H5 T6"};

// A 20 ms tick at 125 BPM is 960 frames at 48 kHz: four reads cover a few ticks.
constexpr std::size_t kFrames = 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (ModuleHeaderProblem(bytes)) {
    static ModulePlayer* refusing = new ModulePlayer;
    FUZZ_CHECK(!refusing->LoadModule(std::move(bytes), 22000), "a refused header loaded");
    return 0;
  }
  FUZZ_CHECK(ModuleSignatureChannels(data + 1080) >= 1 &&
                 ModuleSignatureChannels(data + 1080) <= kMaxModuleChannels,
             "%d channels", ModuleSignatureChannels(data + 1080));

  static std::array<ModulePlayer*, kBlasters.size()> players = [] {
    std::array<ModulePlayer*, kBlasters.size()> made{};
    for (std::size_t i = 0; i < made.size(); ++i) {
      made[i] = new ModulePlayer;
      made[i]->SetHostOutputRate(48000);
      DosEnvironment env;
      env.Set("BLASTER", kBlasters[i]);
      made[i]->PlayerInit(0, 0, env, {});
    }
    return made;
  }();
  ModulePlayer& player = *players[size % players.size()];
  player.musicVolume = static_cast<std::uint8_t>(size % 65);
  if (!player.LoadModule(std::move(bytes), 44000)) return 0;
  FUZZ_CHECK(player.state() == PlayerState::kLoaded, "loaded but not in the loaded state");
  const auto rate = player.mixing_rate_hz();
  const RateLimits limits = CardRateLimits(player.card().kind);
  FUZZ_CHECK(rate >= limits.min_hz && rate <= limits.max_hz, "mixing at %u Hz", rate);

  static std::array<std::int16_t, 2 * kFrames> out;
  player.PlayerStart();
  for (int i = 0; i < 4; ++i) player.Mix(out.data(), kFrames);
  // Started again after a stop: a fresh decode from the beginning.
  player.PlayerStop();
  player.PlayerStart();
  player.Mix(out.data(), kFrames);
  FUZZ_CHECK(player.state() == PlayerState::kPlaying, "not playing after a start");
  player.PlayerFree();
  FUZZ_CHECK(player.state() == PlayerState::kNone, "still loaded after a free");
  return 0;
}
