/*
 * These tests check how a sound card is worked out from DOS-style environment strings, and how
 * host settings become such an environment. Strings go into a DosEnvironment; PlayerInit reads it
 * on a player whose host output rate is already set, returns the card and may print one line
 * through the callback. Two tests skip the player and call DetectSoundCard on the environment
 * directly. The last two start a step earlier, with MakeDosEnvironment.
 */
#include "platform/extender/sound_card.h"

#include <gtest/gtest.h>

#include "platform/extender/module_player.h"

namespace tarn::platform {
namespace {

// One environment and the exact line it must print. A null pointer leaves its variable out
// altogether, which is a different input from a string that is set but holds nothing usable.
struct Detection {
  const char* ultrasnd;  // null: unset
  const char* blaster;
  // Port in hex, IRQ padded to two digits, DMA unpadded, then CR LF: "t6 d0 i2 a280" must give
  // 280h, IRQ 02 and DMA 0, so neither the order nor the case of the letters matters. In
  // "240,1,1,11,5" the first field is the port and the fourth the IRQ.
  const char* line;
};

// Every row goes through PlayerInit with printing on, as the program calls it.
const Detection kDetections[] = {
    {nullptr, "A220 I7 D1 H5 T6", "Sound Blaster 16 detected at 220h with IRQ 07 on DMA 1\r\n"},
    {nullptr, "A220 I5 D1 T1", "Sound Blaster detected at 220h with IRQ 05 on DMA 1\r\n"},
    {nullptr, "A240 I10 D3 T2", "Sound Blaster Pro detected at 240h with IRQ 10 on DMA 3\r\n"},
    {nullptr, "A220 I7 D1 T3", "Sound Blaster detected at 220h with IRQ 07 on DMA 1\r\n"},
    {nullptr, "A220 I7 D1 T4", "Sound Blaster Pro detected at 220h with IRQ 07 on DMA 1\r\n"},
    {nullptr, "A220 I5 D1 H5 P330 E620 T6",
     "Sound Blaster Awe 32 detected at 220h with IRQ 05 on DMA 1\r\n"},
    {nullptr, "t6 d0 i2 a280", "Sound Blaster 16 detected at 280h with IRQ 02 on DMA 0\r\n"},
    {nullptr, "A220 I7 D1", "Sound Blaster detected at 220h with IRQ 07 on DMA 1\r\n"},
    {"240,1,1,11,5", nullptr, "Gravis Ultrasound detected at 240h with IRQ 11 on DMA 1\r\n"},
    // The Ultrasound is looked for first.
    {"220,5,5,7,7", "A220 I7 D1 T6", "Gravis Ultrasound detected at 220h with IRQ 07 on DMA 5\r\n"},
    // A broken ULTRASND counts as absent, so BLASTER still gives the card.
    {"24O,1,1,11,5", "A220 I7 D1 T6", "Sound Blaster 16 detected at 220h with IRQ 07 on DMA 1\r\n"},
    // Garbage never crashes and never invents a card.
    {nullptr, "", "No sound card detected\r\n"},
    {nullptr, "hello", "No sound card detected\r\n"},
    {nullptr, "I7 D1 T6", "No sound card detected\r\n"},       // no port
    {nullptr, "A220 D1 T6", "No sound card detected\r\n"},     // no IRQ
    {nullptr, "A2X0 I7 D1 T6", "No sound card detected\r\n"},  // port not hex
    {nullptr, "A330 I7 D1 T6", "No sound card detected\r\n"},  // MIDI port, not a DSP
    {nullptr, "A225 I7 D1 T6", "No sound card detected\r\n"},
    {nullptr, "A220 I99 D1 T6", "No sound card detected\r\n"},
    {nullptr, "A220 I7 D9 T6", "No sound card detected\r\n"},
    {nullptr, "A220 I7 D1 T9", "No sound card detected\r\n"},
    {nullptr, "A220 I7 D1 T", "No sound card detected\r\n"},
    {nullptr, "A99999999999 I7 D1", "No sound card detected\r\n"},
    {"240,1,1,11", nullptr, "No sound card detected\r\n"},
    {"240,1,1,11,5,9", nullptr, "No sound card detected\r\n"},
    {",,,,", nullptr, "No sound card detected\r\n"},
    {"240,0,1,11,5", nullptr, "No sound card detected\r\n"},
};

TEST(PlayerInit, PrintsTheCardItFindsInTheEnvironment) {
  for (const Detection& d : kDetections) {
    // Built anew for each row, like the player, so no setting or card carries over from the row
    // before.
    DosEnvironment env;
    if (d.ultrasnd) env.Set("ULTRASND", d.ultrasnd);
    if (d.blaster) env.Set("BLASTER", d.blaster);
    ModulePlayer player;
    // Must come before PlayerInit and be nonzero: at rate 0 the rows that expect a card would get
    // none.
    player.SetHostOutputRate(48000);
    // The callback appends, so the line may arrive whole or in pieces.
    std::string printed;
    const SoundCard card =
        player.PlayerInit(0, 1, env, [&](std::string_view text) { printed += text; });
    EXPECT_EQ(printed, d.line) << (d.ultrasnd ? d.ultrasnd : "-") << " / "
                               << (d.blaster ? d.blaster : "-");
    // Checked in both directions: a card returned under the "no card" line fails, and so does no
    // card under a line that names one.
    EXPECT_EQ(card.kind == CardKind::kNone, printed == "No sound card detected\r\n");
  }
}

TEST(PlayerInit, ReturnsTheCardsResourcesAndPrintsNothingWithCxZero) {
  DosEnvironment env;
  // The port, IRQ and DMA differ from the common A220 I7 D1, so fixed defaults could not pass. D3
  // and H7 also differ, which shows that dma comes from the D field.
  env.Set("BLASTER", "A240 I5 D3 H7 T6");
  ModulePlayer player;
  player.SetHostOutputRate(44100);
  bool printed = false;
  const SoundCard card = player.PlayerInit(0, 0, env, [&](std::string_view) { printed = true; });
  EXPECT_FALSE(printed);
  EXPECT_EQ(card.kind, CardKind::kSoundBlaster16);
  EXPECT_EQ(card.port, 0x240);
  EXPECT_EQ(card.irq, 5);
  EXPECT_EQ(card.dma, 3);
  // The player keeps the detected card as well as returning it, even when nothing is printed.
  EXPECT_EQ(player.card().kind, CardKind::kSoundBlaster16);
}

TEST(PlayerInit, UltrasoundWithTheCodecVariableIsAMax) {
  DosEnvironment env;
  env.Set("ULTRASND", "240,1,1,11,5");
  // This variable makes the difference: the table above expects a plain Gravis Ultrasound from the
  // same ULTRASND string alone.
  env.Set("ULTRA16", "34C,6,0,1,0");
  EXPECT_EQ(DetectSoundCard(env).kind, CardKind::kGravisUltrasoundMax);
}

TEST(PlayerInit, NoHostAudioMeansNoCardWhateverTheEnvironmentSays) {
  DosEnvironment env;
  env.Set("BLASTER", "A220 I7 D1 T6");
  ModulePlayer player;
  // The BLASTER string is valid, so the zero rate alone must turn the result into no card, in both
  // the returned kind and the printed line.
  player.SetHostOutputRate(0);
  std::string printed;
  EXPECT_EQ(player.PlayerInit(0, 1, env, [&](std::string_view t) { printed += t; }).kind,
            CardKind::kNone);
  EXPECT_EQ(printed, "No sound card detected\r\n");
}

TEST(MakeDosEnvironment, CarriesTheHostsSettingsOrASoundBlaster16WhenThereAreNone) {
  struct Case {
    const char* ultrasnd;
    const char* blaster;
    bool audio;
    // An empty optional means that Get must not find the variable.
    std::optional<std::string> want_ultrasnd, want_blaster;
  };
  // The Sound Blaster 16 default appears when the host gives neither setting and has audio. A
  // single ULTRASND setting is enough to keep BLASTER unset. Host text is passed on unchecked,
  // even "garbage" and even without audio; rejecting it is left to detection.
  const Case cases[] = {
      {nullptr, nullptr, true, std::nullopt, "A220 I7 D1 H5 T6"},
      {"", "", true, std::nullopt, "A220 I7 D1 H5 T6"},
      {nullptr, nullptr, false, std::nullopt, std::nullopt},
      {"240,1,1,11,5", nullptr, true, "240,1,1,11,5", std::nullopt},
      {nullptr, "A240 I5 D3 T4", true, std::nullopt, "A240 I5 D3 T4"},
      {"240,1,1,11,5", "garbage", false, "240,1,1,11,5", "garbage"},
  };
  for (const Case& c : cases) {
    const DosEnvironment env = MakeDosEnvironment(c.ultrasnd, c.blaster, c.audio);
    EXPECT_EQ(env.Get("ULTRASND"), c.want_ultrasnd);
    EXPECT_EQ(env.Get("blaster"), c.want_blaster);  // DOS names ignore case
  }
}

TEST(MakeDosEnvironment, CarriesTheUltrasoundCodecVariableSoAMaxIsFound) {
  // The fourth argument supplies the codec variable, so this runs from host settings through to
  // the detected kind.
  EXPECT_EQ(DetectSoundCard(MakeDosEnvironment("240,1,1,11,5", nullptr, true, "530,1,1,5")).kind,
            CardKind::kGravisUltrasoundMax);
  EXPECT_EQ(DetectSoundCard(MakeDosEnvironment("240,1,1,11,5", nullptr, true, "")).kind,
            CardKind::kGravisUltrasound);
}

}  // namespace
}  // namespace tarn::platform
