// libFuzzer target: any ULTRASND, ULTRA16 and BLASTER settings. Whatever they hold, the card
// found is sane and the line PlayerInit prints names one of the cards, or none.
// Input layout (FuzzedDataProvider): ULTRASND, a backslash and "x", ULTRA16, the same, BLASTER,
// then four flag bytes read from the end: ULTRASND set, BLASTER set, ULTRA16 set, host audio.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "platform/extender/dos_environment.h"
#include "platform/extender/module_player.h"
#include "platform/extender/sound_card.h"

namespace {

using namespace tarn::platform;

constexpr std::array<std::string_view, 7> kCardNames = {
    "Sound Blaster",     "Sound Blaster Pro",     "Sound Blaster 16",      "Sound Blaster Awe 32",
    "Gravis Ultrasound", "Gravis Ultrasound Max", "Gravis Ultrasound Ace",
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "NAME detected at 2X0h with IRQ NN on DMA N\r\n" or "No sound card detected\r\n".
void CheckResultLine(const SoundCard& card, const std::string& line) {
  if (card.kind == CardKind::kNone) {
    FUZZ_CHECK(line == "No sound card detected\r\n", "line \"%s\"", line.c_str());
    return;
  }
  const auto kind = static_cast<std::size_t>(card.kind);
  FUZZ_CHECK(kind >= 1 && kind <= kCardNames.size(), "card kind %zu", kind);
  const std::string name(kCardNames[kind - 1]);
  const std::string head = name + " detected at 2";
  FUZZ_CHECK(line.rfind(head, 0) == 0, "line \"%s\" for %s", line.c_str(), name.c_str());
  const std::string tail = line.substr(head.size());
  static constexpr std::string_view kShape = "X0h with IRQ NN on DMA N\r\n";
  bool ok = tail.size() == kShape.size();
  for (std::size_t i = 0; ok && i < kShape.size(); ++i) {
    const char c = tail[i];
    if (kShape[i] == 'X') {
      ok = IsDigit(c) || (c >= 'A' && c <= 'F');
    } else if (kShape[i] == 'N') {
      ok = IsDigit(c);
    } else {
      ok = c == kShape[i];
    }
  }
  FUZZ_CHECK(ok, "line \"%s\"", line.c_str());
}

void CheckCard(const SoundCard& card) {
  if (card.kind == CardKind::kNone) return;
  FUZZ_CHECK(card.port >= 0x200 && card.port <= 0x2F0 && (card.port & 0xF) == 0, "port %x",
             card.port);
  FUZZ_CHECK(card.irq >= 2 && card.irq <= 15, "irq %u", card.irq);
  FUZZ_CHECK(card.dma <= 7, "dma %u", card.dma);
  const RateLimits rates = CardRateLimits(card.kind);
  FUZZ_CHECK(rates.min_hz > 0 && rates.min_hz <= rates.max_hz, "rates %u..%u", rates.min_hz,
             rates.max_hz);
  CheckResultLine(card, CardResultLine(card));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool has_ultrasnd = in.ConsumeBool();
  const bool has_blaster = in.ConsumeBool();
  const bool has_ultra16 = in.ConsumeBool();
  const bool host_audio = in.ConsumeBool();
  const std::string ultrasnd = in.ConsumeRandomLengthString(64);
  const std::string ultra16 = in.ConsumeRandomLengthString(32);
  const std::string blaster = in.ConsumeRemainingBytesAsString();

  const SoundCard gus = ParseUltrasnd(ultrasnd, has_ultra16);
  CheckCard(gus);
  FUZZ_CHECK(gus.kind == CardKind::kNone || gus.kind == CardKind::kGravisUltrasound ||
                 gus.kind == CardKind::kGravisUltrasoundMax,
             "ULTRASND gave card %d", static_cast<int>(gus.kind));
  const SoundCard sb = ParseBlaster(blaster);
  CheckCard(sb);
  FUZZ_CHECK(sb.kind == CardKind::kNone ||
                 (sb.kind >= CardKind::kSoundBlaster && sb.kind <= CardKind::kSoundBlasterAwe32),
             "BLASTER gave card %d", static_cast<int>(sb.kind));

  // The whole path of a run: the host's variables, the environment, PlayerInit's line.
  const DosEnvironment env = MakeDosEnvironment(
      [&](const char* name) -> const char* {
        const std::string_view n(name);
        if (n == "ULTRASND") return has_ultrasnd ? ultrasnd.c_str() : nullptr;
        if (n == "ULTRA16") return has_ultra16 ? ultra16.c_str() : nullptr;
        if (n == "BLASTER") return has_blaster ? blaster.c_str() : nullptr;
        return "unexpected";  // nothing else may be copied
      },
      host_audio);
  static ModulePlayer* player = new ModulePlayer;
  player->SetHostOutputRate(host_audio ? 48000 : 0);
  std::string printed;
  const SoundCard card =
      player->PlayerInit(0, 1, env, [&](std::string_view line) { printed += line; });
  CheckCard(card);
  CheckResultLine(card, printed);
  FUZZ_CHECK(host_audio || card.kind == CardKind::kNone, "a card with no audio output");
  return 0;
}
