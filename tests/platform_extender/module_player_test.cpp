#include "platform/extender/module_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <libopenmpt/libopenmpt.hpp>
#include <libopenmpt/libopenmpt_ext.hpp>
#include <set>
#include <stdexcept>

#include "platform/extender/module_header.h"
#include "platform_extender/test_modules.h"
#include "support/temp_dir.h"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;
using testing::BuildModule;
using testing::Cell;
using testing::TestModule;

constexpr std::uint32_t kHostRate = 48000;

// The T field of the value picks the card model in these tests: T1 gives mono output, T4 and T6
// differ in the mixing rates they allow, and a value that cannot be parsed means no card.
DosEnvironment Blaster(const char* value) {
  DosEnvironment env;
  env.Set("BLASTER", value);
  return env;
}

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override { Write("tune.mod", BuildModule({})); }

  void Write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void Init(ModulePlayer& player, const char* blaster = "A220 I7 D1 H5 T6",
            std::uint32_t host_rate = kHostRate) {
    player.SetHostOutputRate(host_rate);
    player.PlayerInit(0, 0, Blaster(blaster), {});
  }
  // Finds a Sound Blaster 16, loads the file and starts it; false when the load fails.
  bool LoadAndStart(ModulePlayer& player, const char* name) {
    Init(player);
    if (!player.PlayerLoad(0, 44000, name, FileService(dir_))) return false;
    player.PlayerStart();
    return true;
  }
  std::vector<std::int16_t> Mix(ModulePlayer& player, double seconds) {
    // Two samples make a frame: 0.1 s is 4800 frames, so 9600 values.
    std::vector<std::int16_t> out(2 * static_cast<std::size_t>(seconds * kHostRate));
    // In pieces the size a host's audio callback asks for.
    for (std::size_t at = 0; at < out.size(); at += 2 * 512) {
      // Mix counts frames while `at` counts samples, hence the division by 2. For 4800 frames this
      // makes nine calls of 512 and a last one of 192, so the buffer is never overrun.
      player.Mix(out.data() + at, std::min<std::size_t>(512, (out.size() - at) / 2));
    }
    return out;
  }
  static double Rms(const std::vector<std::int16_t>& s, std::size_t from = 0) {
    return Rms(s, from, s.size());
  }
  // The bounds are sample indices, not frames, and `to` must lie above `from`: an empty range
  // would divide zero by zero.
  static double Rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
  }
  // The RMS of the mixed stereo output between two moments, in milliseconds from its start.
  static double RmsBetween(const std::vector<std::int16_t>& s, double from_ms, double to_ms) {
    // Truncating to a whole frame before doubling keeps the index even, so a window starts on a
    // left sample: 10 ms is frame 480, index 960.
    auto at = [](double ms) { return 2 * static_cast<std::size_t>(ms * kHostRate / 1000.0); };
    return Rms(s, at(from_ms), at(to_ms));
  }

  tarn::testing::TempDir dir_{"player"};
};

TEST_F(PlayerTest, MovesThroughNoneLoadedPlayingAndBack) {
  ModulePlayer player;
  Init(player);
  FileService files(dir_);
  EXPECT_EQ(player.state(), PlayerState::kNone);
  player.PlayerStart();  // nothing loaded: nothing happens
  player.PlayerStop();
  EXPECT_EQ(player.state(), PlayerState::kNone);

  ASSERT_TRUE(player.PlayerLoad(0, 44000, "tune.mod", files));
  EXPECT_EQ(player.state(), PlayerState::kLoaded);
  EXPECT_EQ(Rms(Mix(player, 0.1)), 0.0);  // loaded is silent
  player.PlayerStop();
  EXPECT_EQ(player.state(), PlayerState::kLoaded);

  player.PlayerStart();
  EXPECT_EQ(player.state(), PlayerState::kPlaying);
  EXPECT_GT(Rms(Mix(player, 0.1)), 1000.0);
  // A second load is refused while a module is held, and the refusal must not disturb the one
  // playing: the stop below still leads back to kLoaded.
  EXPECT_FALSE(player.PlayerLoad(0, 44000, "tune.mod", files)) << "already loaded";
  player.PlayerStop();
  EXPECT_EQ(player.state(), PlayerState::kLoaded);
  EXPECT_EQ(Rms(Mix(player, 0.1)), 0.0);

  player.PlayerStart();
  player.PlayerFree();  // stops as well
  EXPECT_EQ(player.state(), PlayerState::kNone);
  EXPECT_EQ(Rms(Mix(player, 0.1)), 0.0);
  // Loading works again only because PlayerFree gave up the module; without that this would be
  // refused like the load above.
  EXPECT_TRUE(player.PlayerLoad(0, 44000, "tune.mod", files));
}

TEST_F(PlayerTest, RefusesFilesItCannotPlayAndStaysEmpty) {
  TestModule over;
  over.signature = "33CH";
  over.channels = 33;
  auto cut = BuildModule({});
  // 500 bytes of pattern data are left of the 1024 that the one pattern needs, so the header is
  // whole but the file is refused.
  cut.resize(1084 + 500);
  Write("short.mod", std::vector<std::uint8_t>(1000, 0));
  Write("unknown.mod", BuildModule({.signature = "ABCD"}));
  Write("33ch.mod", BuildModule(over));
  Write("cut.mod", cut);
  ModulePlayer player;
  Init(player);
  FileService files(dir_);
  // One player takes the names in turn. It has to be empty after each refusal, or the next load
  // could fail merely because something was still loaded.
  for (const char* name :
       {"missing.mod", "short.mod", "unknown.mod", "33ch.mod", "cut.mod", "../tune.mod"}) {
    EXPECT_FALSE(player.PlayerLoad(0, 44000, name, files)) << name;
    EXPECT_EQ(player.state(), PlayerState::kNone) << name;
  }
}

TEST_F(PlayerTest, HoldsTheMixingRateToWhatTheCardCanDo) {
  struct Case {
    const char* blaster;
    std::uint32_t asked, got;
  };
  // The asked rate is clamped to the card's range: on T4, 44000 comes down to 22000 and 8000 goes
  // up to 16000, while T6 passes 44000 and stops 60000 at 44100. The result is the mixing rate,
  // which is separate from the host's 48000.
  for (const Case& c : {Case{"A220 I7 D1 T1", 44000, 22000}, Case{"A220 I7 D1 T4", 44000, 22000},
                        Case{"A220 I7 D1 T4", 8000, 16000}, Case{"A220 I7 D1 T6", 44000, 44000},
                        Case{"A220 I7 D1 T6", 60000, 44100}}) {
    ModulePlayer player;
    Init(player, c.blaster);
    ASSERT_TRUE(player.PlayerLoad(0, c.asked, "tune.mod", FileService(dir_)));
    EXPECT_EQ(player.mixing_rate_hz(), c.got) << c.blaster << " " << c.asked;
  }
}

TEST_F(PlayerTest, APlainSoundBlasterIsMono) {
  // Channel 0 is panned left; a mono card puts it on both sides alike.
  ModulePlayer player;
  Init(player, "A220 I7 D1 T1");
  ASSERT_TRUE(player.PlayerLoad(0, 44000, "tune.mod", FileService(dir_)));
  player.PlayerStart();
  auto out = Mix(player, 0.2);
  for (std::size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
  // Silence would also have equal sides, so the comparison above proves something only if there is
  // sound.
  EXPECT_GT(Rms(out), 1000.0);
}

TEST_F(PlayerTest, WithoutACardEverythingWorksAndNothingSounds) {
  ModulePlayer player;
  // The load and the start succeed without a card, so a caller can go through the same steps and
  // gets zeros from Mix.
  Init(player, "nonsense");
  ASSERT_TRUE(player.PlayerLoad(0, 44000, "tune.mod", FileService(dir_)));
  player.PlayerStart();
  EXPECT_EQ(player.state(), PlayerState::kPlaying);
  EXPECT_EQ(Rms(Mix(player, 0.2)), 0.0);
  player.PlayerStop();
  player.PlayerFree();
  EXPECT_EQ(player.state(), PlayerState::kNone);
}

TEST_F(PlayerTest, VolumeSixtyFourAndSixtyThreeSoundAlikeAndZeroIsSilentButRunsOn) {
  auto run = [&](std::uint8_t volume, double* played = nullptr) {
    ModulePlayer player;
    Init(player);
    EXPECT_TRUE(player.PlayerLoad(0, 44000, "tune.mod", FileService(dir_)));
    player.PlayerStart();
    // The volume is set after the start and before the first Mix, so the whole measured stretch is
    // mixed at that volume.
    player.musicVolume = volume;
    auto out = Mix(player, 0.5);
    if (played) *played = player.played_seconds();
    return out;
  };
  const double rms64 = Rms(run(64));
  const double rms63 = Rms(run(63));
  const double rms32 = Rms(run(32));
  double played_at_zero = 0;
  const auto silent = run(0, &played_at_zero);
  EXPECT_GT(rms64, 1000.0);
  EXPECT_DOUBLE_EQ(rms63, rms64);
  // Full volume is 63, not 64, so 32 should give 32/63, about 0.51 of the full loudness.
  EXPECT_NEAR(rms32 / rms64, 32.0 / 63.0, 0.02);
  // With the largest and the smallest sample both 0, every sample is 0, which is stricter than a
  // low RMS.
  EXPECT_EQ(*std::max_element(silent.begin(), silent.end()), 0);
  EXPECT_EQ(*std::min_element(silent.begin(), silent.end()), 0);
  EXPECT_GE(played_at_zero, 0.5);
}

TEST_F(PlayerTest, AVolumeChangeLandsWithinATickAndTheModuleKeepsItsPlace) {
  ModulePlayer player;
  ASSERT_TRUE(LoadAndStart(player, "tune.mod"));
  player.musicVolume = 63;
  Mix(player, 0.3);
  player.musicVolume = 0;  // "No Sound"
  const double before = player.played_seconds();
  auto quiet = Mix(player, 0.3);
  // A tick at 125 BPM is 20 ms; allow it and the mixer's short ramp, then silence.
  const std::size_t after_tick = 2 * static_cast<std::size_t>(0.05 * kHostRate);
  EXPECT_EQ(Rms(quiet, after_tick), 0.0);
  EXPECT_NEAR(player.played_seconds() - before, 0.3, 0.05);
  player.musicVolume = 63;
  EXPECT_GT(Rms(Mix(player, 0.2), after_tick), 1000.0);
}

TEST_F(PlayerTest, StartPlaysFromTheBeginningEveryTime) {
  ModulePlayer player;
  ASSERT_TRUE(LoadAndStart(player, "tune.mod"));
  const auto first = Mix(player, 0.3);
  player.PlayerStop();
  player.PlayerStart();
  // Exact equality asks for more than a rewind: anything the mixer carried over from the first run
  // would change the samples.
  EXPECT_EQ(Mix(player, 0.3), first);
}

TEST_F(PlayerTest, RepeatsForeverWithoutAGap) {
  // The test module is one pattern of 64 rows (7.68 s); play well past its end.
  ModulePlayer player;
  ASSERT_TRUE(LoadAndStart(player, "tune.mod"));
  auto out = Mix(player, 16.0);
  // 960 samples are 480 frames, or 10 ms. Windows this short show a brief dropout at the loop
  // point that the RMS of the whole run would hide.
  const std::size_t window = 2 * kHostRate / 100;
  for (std::size_t at = 0; at + window <= out.size(); at += window) {
    std::vector<std::int16_t> piece(out.begin() + at, out.begin() + at + window);
    ASSERT_GT(Rms(piece), 1000.0) << "silent at frame " << at / 2;
  }
}

TEST_F(PlayerTest, StartWhilePlayingLeavesTheTuneWhereItIs) {
  ModulePlayer reference;
  ASSERT_TRUE(LoadAndStart(reference, "tune.mod"));
  const auto whole = Mix(reference, 0.6);

  ModulePlayer player;
  ASSERT_TRUE(LoadAndStart(player, "tune.mod"));
  auto out = Mix(player, 0.3);
  player.PlayerStart();
  EXPECT_EQ(player.state(), PlayerState::kPlaying);
  EXPECT_NEAR(player.played_seconds(), 0.3, 0.05);
  // 0.3 s is 14400 frames, which 512 does not divide, so these calls fall on other boundaries than
  // those of the reference run. The match therefore also requires that the output does not depend
  // on how the frames are split into calls.
  const auto rest = Mix(player, 0.3);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_EQ(out, whole);
}

TEST_F(PlayerTest, AfterTheLastOrderGoesOnWithTheFirstWhateverTheRestartByte) {
  // Order 0 is 100 ms of silence, every later order 20 ms of tone (one row at speed 1), so
  // the second pass through order 0 shows where the loop went.
  struct Case {
    int song_length;
    std::uint8_t restart;
  };
  for (const Case& c : {Case{2, 0x00}, Case{2, 0x01}, Case{2, 0x7F}, Case{2, 0x78}, Case{128, 0x7F},
                        Case{128, 0x40}}) {
    TestModule m;
    m.song_length = c.song_length;
    m.orders.assign(static_cast<std::size_t>(c.song_length), 1);
    m.orders[0] = 0;
    m.restart = c.restart;
    // A cell is placed by pattern, row and channel. Pattern 0 needs its volume 0 because the tone
    // of the order before would ring on into it; rows 0 to 4 at one 20 ms tick each make the 100
    // ms.
    m.cells = {{0, 0, 0, Cell(0, 0, 0xC, 0)},     // volume 0: the tone stops
               {0, 0, 1, Cell(0, 0, 0xF, 1)},     // speed 1
               {0, 4, 1, Cell(0, 0, 0xD, 0)},     // next order after five rows
               {1, 0, 0, Cell(1, 428, 0xD, 0)}};  // the tone, and on at once
    Write("loop.mod", BuildModule(m));
    ModulePlayer player;
    ASSERT_TRUE(LoadAndStart(player, "loop.mod"));
    // Length of one pass: 2 orders take 100 + 20 = 120 ms, 128 orders take 100 + 20 x 127 = 2640
    // ms.
    const double loop_ms = 100.0 + 20.0 * (c.song_length - 1);
    const auto out = Mix(player, (loop_ms + 140.0) / 1000.0);
    const std::string what =
        std::to_string(c.song_length) + " orders, restart byte " + std::to_string(c.restart);
    // The windows keep clear of the edges, where the volume ramps. With 2 orders they check
    // silence at 10 to 90 ms, tone at 105 to 115, silence again at 140 to 210 and tone at 225 to
    // 235. Had the loop gone to order 1, the third window would be full of tone.
    EXPECT_LT(RmsBetween(out, 10, 90), 1.0) << what;
    EXPECT_GT(RmsBetween(out, loop_ms - 15, loop_ms - 5), 1000.0) << what;
    EXPECT_LT(RmsBetween(out, loop_ms + 20, loop_ms + 90), 1.0) << what << ": not order 0";
    EXPECT_GT(RmsBetween(out, loop_ms + 105, loop_ms + 115), 1000.0) << what;
  }
}

// Mixing in the background gives sample for sample what mixing as it goes gives, through volume
// changes, a stop, a start again from the beginning, a free and a new load; and the played
// seconds asked for at a moment are those of that moment, also when the samples are dropped (and
// no filter is built). The whole run is queued before any of it is mixed, so nothing of a later
// moment can leak into an earlier one.
TEST_F(PlayerTest, MixingInTheBackgroundGivesWhatMixingAsItGoesGives) {
  using Step = std::function<void(ModulePlayer&)>;
  const Step load = [&](ModulePlayer& p) { ASSERT_TRUE(LoadAndStart(p, "tune.mod")); };
  const std::vector<std::pair<Step, double>> run = {
      {load, 0.2},
      {[](ModulePlayer& p) { p.musicVolume = 20; }, 0.1},
      {[](ModulePlayer& p) {
         p.musicVolume = 63;
         p.PlayerStop();
       },
       0.05},
      {[](ModulePlayer& p) { p.PlayerStart(); }, 0.2},
      {[](ModulePlayer& p) { p.PlayerFree(); }, 0.05},
      {load, 0.1},
  };
  ModulePlayer later, dropped;
  later.UseBackgroundMixing(true);
  dropped.UseBackgroundMixing(false);
  std::vector<std::shared_future<double>> seconds_later, seconds_dropped;
  for (const auto& [step, seconds] : run) {
    step(later);
    step(dropped);
    // Pieces shorter than a tick and spanning several.
    const auto frames = static_cast<std::size_t>(seconds * kHostRate);
    for (std::size_t at = 0, piece = 0; at < frames; ++piece) {
      const std::size_t n = std::min<std::size_t>(piece % 2 ? 4096 : 512, frames - at);
      later.MixInBackground(n);
      dropped.MixInBackground(n);
      at += n;
    }
    seconds_later.push_back(later.PlayedSecondsLater());
    seconds_dropped.push_back(dropped.PlayedSecondsLater());
  }
  ModulePlayer now;
  std::vector<std::int16_t> expected;
  std::vector<double> seconds_now;
  for (const auto& [step, seconds] : run) {
    step(now);
    const auto out = Mix(now, seconds);
    expected.insert(expected.end(), out.begin(), out.end());
    seconds_now.push_back(now.played_seconds());
  }

  later.WaitMixed();
  std::vector<std::int16_t> got;
  EXPECT_EQ(later.TakeMixed(got), expected.size() / 2);
  EXPECT_EQ(got, expected);
  EXPECT_GT(Rms(expected), 1000.0);
  for (std::size_t i = 0; i < seconds_now.size(); ++i) {
    EXPECT_EQ(seconds_later[i].get(), seconds_now[i]) << i;
    EXPECT_EQ(seconds_dropped[i].get(), seconds_now[i]) << i;
  }
  dropped.WaitMixed();
  EXPECT_EQ(dropped.TakeMixed(got), 0u);
}

// A host that writes the samples as they come waits for some, then for the rest: every frame
// queued is mixed by the time either wait says so, whatever the mixing still had to do.
TEST_F(PlayerTest, WaitingForMixedFramesGivesThemAllInTheEnd) {
  ModulePlayer player;
  player.UseBackgroundMixing(true);
  ASSERT_TRUE(LoadAndStart(player, "tune.mod"));
  constexpr std::size_t kJobs = 101, kJobFrames = 700;
  for (std::size_t i = 0; i < kJobs; ++i) player.MixInBackground(kJobFrames);
  std::vector<std::int16_t> got;
  std::size_t taken = 0;
  while (player.WaitMixedFrames(kHostRate / 10)) {
    const std::size_t now = player.TakeMixed(got);
    EXPECT_GE(now, kHostRate / 10);
    taken += now;
  }
  taken += player.TakeMixed(got);
  EXPECT_EQ(taken, kJobs * kJobFrames);
  for (std::size_t i = 0; i < kJobs; ++i) player.MixInBackground(kJobFrames);
  player.WaitMixed();
  EXPECT_EQ(player.TakeMixed(got), kJobs * kJobFrames);
  EXPECT_GT(Rms(got), 1000.0);
}

// Pieces queued behind a long one wait together; each still mixes at the volume of its moment.
TEST_F(PlayerTest, PiecesQueuedWhileTheMixerIsBusyKeepTheirOwnVolumes) {
  ModulePlayer later, now;
  later.UseBackgroundMixing(true);
  ASSERT_TRUE(LoadAndStart(later, "tune.mod"));
  ASSERT_TRUE(LoadAndStart(now, "tune.mod"));
  std::vector<std::int16_t> expected;
  const std::size_t pieces[] = {kHostRate, 2000, 2000, 2000, 2000, 2000, 2000, 2000};
  const std::uint8_t volumes[] = {63, 63, 20, 20, 63, 0, 40, 63};
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    later.musicVolume = volumes[i];
    now.musicVolume = volumes[i];
    later.MixInBackground(pieces[i]);
    std::vector<std::int16_t> out(2 * pieces[i]);
    now.Mix(out.data(), pieces[i]);
    expected.insert(expected.end(), out.begin(), out.end());
  }
  later.WaitMixed();
  std::vector<std::int16_t> got;
  later.TakeMixed(got);
  EXPECT_EQ(got, expected);
}

TEST_F(PlayerTest, ReadsFlt8AsTheDecoderDoesAndPlaysIt) {
  // Order entries 0 and 2 name 8-channel patterns 0 and 1, each stored as two 4-channel
  // halves: four halves of 1024 bytes, then the sample.
  TestModule m;
  m.signature = "FLT8";
  m.channels = 8;
  m.song_length = 2;
  m.orders = {0, 2};
  // The first number is the half, not the 8-channel pattern: half 1 holds channels 4 to 7 of
  // pattern 0, and channel 3 of half 3 is channel 7 of pattern 1.
  m.cells = {{0, 0, 0, Cell(1, 428)},
             {1, 0, 0, Cell(1, 214)},
             {2, 0, 0, Cell(1, 856)},
             {3, 0, 3, Cell(1, 320)}};
  const auto file = BuildModule(m);
  ASSERT_EQ(file.size(), 1084u + 4 * 1024 + 32);

  // The decoder library reads the file first, on its own, to confirm the layout that the header
  // check and the player are then held to.
  openmpt::module decoded(file);
  EXPECT_EQ(decoded.get_num_channels(), 8);
  ASSERT_EQ(decoded.get_num_patterns(), 2);
  EXPECT_EQ(decoded.get_order_pattern(0), 0);
  EXPECT_EQ(decoded.get_order_pattern(1), 1);
  auto note = [&](int pattern, int channel) {
    return decoded.get_pattern_row_channel_command(pattern, 0, channel,
                                                   openmpt::module::command_note);
  };
  const int c5 = note(0, 0);  // period 428
  // Pitch goes up as the period goes down. 214 is half of 428, an octave or 12 semitones higher;
  // 856 is an octave lower; 428/320 is about 1.34, or 5 semitones.
  EXPECT_EQ(note(0, 4), c5 + 12);
  EXPECT_EQ(note(1, 0), c5 - 12);
  EXPECT_EQ(note(1, 7), c5 + 5);

  Write("flt8.mod", file);
  auto cut = file;
  // One byte is missing from the fourth half, though order entry 2 names only the third: the half
  // after the highest entry has to be there as well.
  cut.resize(1084 + 4 * 1024 - 1);
  Write("flt8cut.mod", cut);
  ModulePlayer player;
  Init(player);
  EXPECT_FALSE(player.PlayerLoad(0, 44000, "flt8cut.mod", FileService(dir_)));
  ASSERT_TRUE(player.PlayerLoad(0, 44000, "flt8.mod", FileService(dir_)));
  player.PlayerStart();
  EXPECT_GT(Rms(Mix(player, 0.2)), 1000.0);
}

// The tunes the build composes, checked as the player and a listener would.
class Tunes : public ::testing::TestWithParam<const char*> {};

TEST_P(Tunes, AreFourChannelModulesOfOneToThreeMinutesThatPlayCleanly) {
  const fs::path path = fs::path(TARN_BINARY_DIR) / GetParam();
  ASSERT_TRUE(fs::exists(path)) << path << " missing: build the tarn_tunes target";
  auto bytes = FileService(TARN_BINARY_DIR).ReadWholeFile(GetParam(), kMaxModuleFileBytes);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(ModuleHeaderProblem(*bytes), std::nullopt);
  EXPECT_EQ(std::string(bytes->begin() + 1080, bytes->begin() + 1084), "M.K.");
  EXPECT_EQ((*bytes)[951], 0x7F);

  openmpt::module module(*bytes);
  EXPECT_EQ(module.get_num_channels(), 4);
  const double seconds = module.get_duration_seconds();
  EXPECT_GE(seconds, 60.0);
  EXPECT_LE(seconds, 180.0);
  const std::string title = module.get_metadata("title");
  EXPECT_TRUE(title == "Still Water" || title == "Ice Runner") << title;

  ModulePlayer player;
  player.SetHostOutputRate(kHostRate);
  player.PlayerInit(0, 0, Blaster("A220 I7 D1 H5 T6"), {});
  ASSERT_TRUE(player.PlayerLoad(0, 44000, GetParam(), FileService(TARN_BINARY_DIR)));
  player.PlayerStart();
  player.musicVolume = 63;
  std::vector<std::int16_t> out(2 * 10 * kHostRate);
  player.Mix(out.data(), out.size() / 2);
  std::int16_t peak = 0;
  for (std::int16_t v : out)
    peak = std::max<std::int16_t>(peak, static_cast<std::int16_t>(std::abs(v)));
  EXPECT_LT(peak, 32000) << "clipping";
  double sum = 0;
  for (std::int16_t v : out) sum += double(v) * v;
  EXPECT_GT(std::sqrt(sum / double(out.size())), 1000.0) << "too quiet";
}

// The resampler as first written, frame by frame with a double phase, kept to show that the
// block-wise one differs from it by rounding only. `card` is interleaved stereo at the card rate.
std::vector<std::int16_t> ResampleFrameByFrame(const std::vector<float>& card, double card_hz,
                                               double host_hz, std::size_t frames) {
  std::vector<std::int16_t> out(2 * frames);
  float history[4][2] = {};
  std::size_t next = 0;
  double phase = 1.0;
  const double step = card_hz / host_hz;
  for (std::size_t f = 0; f < frames; ++f) {
    while (phase >= 1.0) {
      for (int i = 0; i < 3; ++i) {
        history[i][0] = history[i + 1][0];
        history[i][1] = history[i + 1][1];
      }
      history[3][0] = card.at(2 * next);
      history[3][1] = card.at(2 * next + 1);
      ++next;
      phase -= 1.0;
    }
    const float t = static_cast<float>(phase);
    for (int c = 0; c < 2; ++c) {
      const float y0 = history[0][c], y1 = history[1][c], y2 = history[2][c], y3 = history[3][c];
      const float c1 = 0.5f * (y2 - y0);
      const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
      const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
      const float v = ((c3 * t + c2) * t + c1) * t + y1;
      out[2 * f + c] =
          static_cast<std::int16_t>(std::lrint(std::clamp(v * 32767.0f, -32768.0f, 32767.0f)));
    }
    phase += step;
  }
  return out;
}

// The first seconds of a tune, mixed in host-sized pieces of every size, against the decoder's
// card-rate output (its stereo separation its own) put through the frame-by-frame resampler: at
// most one step of 16 bits apart anywhere, also where the host takes the card's own rate.
TEST_P(Tunes, ResampleToEveryHostRateAsFrameByFrameDidSaveForRounding) {
  struct Case {
    std::uint32_t card_hz, host_hz;
    const char* blaster;
    std::int32_t separation;  // the player's, as the decoder's own measure
  };
  for (const Case& c :
       {Case{44000, 48000, "A220 I7 D1 T6", 60}, Case{22000, 48000, "A220 I7 D1 T4", 60},
        Case{22000, 48000, "A220 I7 D1 T1", 0}, Case{44000, 44100, "A220 I7 D1 T6", 60},
        Case{44100, 44100, "A220 I7 D1 T6", 60}, Case{44000, 32000, "A220 I7 D1 T6", 60},
        Case{44000, 47999, "A220 I7 D1 T6", 60}}) {  // rates whose pattern is too long to keep
    const std::string what = std::string(c.blaster) + ", " + std::to_string(c.card_hz) + " Hz to " +
                             std::to_string(c.host_hz);
    constexpr double kSeconds = 6.0;
    const auto frames = static_cast<std::size_t>(kSeconds * c.host_hz);

    ModulePlayer player;
    player.SetHostOutputRate(c.host_hz);
    player.PlayerInit(0, 0, Blaster(c.blaster), {});
    ASSERT_TRUE(player.PlayerLoad(0, c.card_hz, GetParam(), FileService(TARN_BINARY_DIR)));
    ASSERT_EQ(player.mixing_rate_hz(), c.card_hz);
    player.PlayerStart();
    std::vector<std::int16_t> got(2 * frames);
    static constexpr std::size_t kPieces[] = {1, 7, 512, 333, 4096, 2};
    for (std::size_t at = 0, i = 0; at < frames; ++i) {
      const std::size_t n = std::min(kPieces[i % std::size(kPieces)], frames - at);
      player.Mix(got.data() + 2 * at, n);
      at += n;
    }

    auto bytes = FileService(TARN_BINARY_DIR).ReadWholeFile(GetParam(), kMaxModuleFileBytes);
    ASSERT_TRUE(bytes.has_value());
    openmpt::module_ext decoder(*bytes);
    decoder.set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 4);
    decoder.set_render_param(openmpt::module::RENDER_STEREOSEPARATION_PERCENT, c.separation);
    static_cast<openmpt::ext::interactive*>(decoder.get_interface(openmpt::ext::interactive_id))
        ->set_global_volume(1.0);
    std::vector<float> card(2 * (frames * c.card_hz / c.host_hz + 16));
    decoder.read_interleaved_stereo(static_cast<std::int32_t>(c.card_hz), card.size() / 2,
                                    card.data());
    const auto expected = ResampleFrameByFrame(card, c.card_hz, c.host_hz, frames);

    int worst = 0;
    std::size_t worst_at = 0, differ = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const int d = std::abs(got[i] - expected[i]);
      if (d > worst) worst = d, worst_at = i;
      differ += d != 0;
    }
    EXPECT_LE(worst, 1) << what << ": sample " << worst_at << " is " << got[worst_at] << ", was "
                        << expected[worst_at];
    // Rounding moves a sample only where it lay within a hair of halfway.
    EXPECT_LT(differ, got.size() / 1000) << what << ": " << differ << " samples moved";
    double sum = 0;
    for (std::int16_t v : got) sum += double(v) * v;
    EXPECT_GT(std::sqrt(sum / double(got.size())), 1000.0) << what << ": too quiet to tell";
  }
}

// A built tune decoded as a tracker shows it: the played orders' cells, the samples.
struct DecodedTune {
  struct Note {
    int sample, period, effect, param;
  };
  struct Sample {
    std::vector<std::uint8_t> data;
  };
  std::vector<std::uint8_t> orders;
  std::vector<std::array<std::array<Note, 4>, 64>> patterns;
  std::vector<Sample> samples;  // 31, by number - 1

  explicit DecodedTune(const std::vector<std::uint8_t>& b) {
    orders.assign(b.begin() + 952, b.begin() + 952 + b[950]);
    const int stored = *std::max_element(b.begin() + 952, b.begin() + 1080) + 1;
    std::size_t at = 1084;
    patterns.resize(static_cast<std::size_t>(stored));
    for (auto& pattern : patterns) {
      for (auto& row : pattern) {
        for (Note& n : row) {
          n = {(b[at] & 0xF0) | (b[at + 2] >> 4), (b[at] & 0x0F) << 8 | b[at + 1], b[at + 2] & 0x0F,
               b[at + 3]};
          at += 4;
        }
      }
    }
    for (int s = 0; s < 31; ++s) {
      const std::size_t bytes = 2u * (b[42 + 30 * s] << 8 | b[43 + 30 * s]);
      samples.push_back(
          {std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(at),
                                     b.begin() + static_cast<std::ptrdiff_t>(at + bytes))});
      at += bytes;
    }
  }
};

DecodedTune Decode(const char* name) {
  auto bytes = FileService(TARN_BINARY_DIR).ReadWholeFile(name, kMaxModuleFileBytes);
  if (!bytes) throw std::runtime_error(std::string(name) + " missing: build the tarn_tunes target");
  return DecodedTune(*bytes);
}

// "0", "3", "E6": the effect letters a tracker shows, E with its sub-command.
std::string EffectName(int effect, int param) {
  const char* hex = "0123456789ABCDEF";
  std::string name(1, hex[effect]);
  if (effect == 0xE) name += hex[param >> 4];
  return name;
}

TEST_P(Tunes, AreWrittenWithTheTrackersEffectsInTheirPortableForms) {
  const DecodedTune tune = Decode(GetParam());
  static constexpr int kPeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                       428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                       214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  std::set<std::string> used;
  for (std::uint8_t order : tune.orders) {
    const auto& pattern = tune.patterns[order];
    std::array<int, 4> note = {-1, -1, -1, -1};  // period table index of the last note
    std::array<int, 4> sample = {0, 0, 0, 0};
    for (int r = 0; r < 64; ++r) {
      bool loop = false, jump = false;
      for (int c = 0; c < 4; ++c) {
        const auto& n = pattern[r][c];
        const std::string where = "pattern " + std::to_string(order) + " row " + std::to_string(r) +
                                  " channel " + std::to_string(c);
        if (n.period != 0) {
          const int* found = std::find(kPeriods, kPeriods + 36, n.period);
          ASSERT_NE(found, kPeriods + 36) << where << ": a period off the table";
          note[c] = static_cast<int>(found - kPeriods);
          EXPECT_NE(n.sample, 0) << where << ": a note without its sample";
        }
        EXPECT_FALSE(n.sample != 0 && n.period == 0) << where << ": a sample number alone";
        if (n.sample != 0) sample[c] = n.sample;
        if (n.effect == 0 && n.param == 0) continue;
        used.insert(EffectName(n.effect, n.param));
        if (n.effect == 0) {  // arpeggio: its top note stays in the period table
          EXPECT_LE(note[c] + std::max(n.param >> 4, n.param & 15), 35) << where;
        }
        if (n.effect == 9) {  // the offset lies inside the sample
          ASSERT_GT(sample[c], 0) << where;
          EXPECT_LT(n.param * 256u, tune.samples[sample[c] - 1].data.size()) << where;
        }
        loop |= n.effect == 0xE && (n.param >> 4) == 6;
        jump |= n.effect == 0xB || n.effect == 0xD;
      }
      EXPECT_FALSE(loop && jump)
          << "pattern " << int(order) << " row " << r
          << ": a pattern loop and a jump on one row, which players differ on";
    }
  }
  for (const char* effect : {"0", "3", "4", "9", "A", "D", "E6", "E9", "ED", "F"}) {
    EXPECT_TRUE(used.count(effect)) << "no " << effect << (effect[1] ? "x" : "xx");
  }
  EXPECT_TRUE(used.count("1") || used.count("2")) << "no slide";
  EXPECT_TRUE(used.count("E1") || used.count("E2") || used.count("EA") || used.count("EB"))
      << "no fine slide";
}

// One pass through the orders takes 64 rows an order at the song's tempo (the pattern loops
// and breaks make up for each other) and ends silent, so the repeat starts on a clean edge.
TEST_P(Tunes, LastSixtyFourRowsAnOrderAndEndSilentForACleanLoop) {
  const DecodedTune tune = Decode(GetParam());
  int speed = 6, bpm = 125;
  for (const auto& n : tune.patterns[tune.orders[0]][0]) {
    if (n.effect == 0xF) (n.param < 0x20 ? speed : bpm) = n.param;
  }
  const double seconds = double(tune.orders.size()) * 64 * speed * 2.5 / bpm;
  auto bytes = FileService(TARN_BINARY_DIR).ReadWholeFile(GetParam(), kMaxModuleFileBytes);
  openmpt::module module(*bytes);
  EXPECT_NEAR(module.get_duration_seconds(), seconds, seconds * 0.002);

  constexpr int kRate = 48000;
  std::vector<float> pass;
  std::vector<float> block(2 * 4096);
  while (std::size_t n = module.read_interleaved_stereo(kRate, 4096, block.data())) {
    pass.insert(pass.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(2 * n));
  }
  ASSERT_GT(pass.size(), 2u * kRate);
  float tail = 0;
  for (std::size_t i = pass.size() - 2 * kRate / 20; i < pass.size(); ++i)
    tail = std::max(tail, std::abs(pass[i]));
  EXPECT_LT(tail, 0.001f) << "still sounding in the last 50 ms";
}

// Two musicians, two sets of instruments: no sample of one tune is a copy of one of the other.
TEST(TunesTogether, ShareNoSample) {
  const DecodedTune first = Decode("tarn!_1.dat"), second = Decode("tarn!_2.dat");
  for (std::size_t a = 0; a < 31; ++a) {
    for (std::size_t b = 0; b < 31; ++b) {
      if (first.samples[a].data.empty()) continue;
      EXPECT_NE(first.samples[a].data, second.samples[b].data)
          << "sample " << a + 1 << " of tune 1 is sample " << b + 1 << " of tune 2";
    }
  }
}

// Test names may hold only letters, digits and underscores, so they are made from the index and
// not from the file names.
INSTANTIATE_TEST_SUITE_P(Both, Tunes, ::testing::Values("tarn!_1.dat", "tarn!_2.dat"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                           return p.index == 0 ? "Tune1" : "Tune2";
                         });

}  // namespace
}  // namespace tarn::platform

namespace tarn::platform {
namespace {

// A silent S3M of one 64-row pattern at speed 6, tempo 125: 7.68 seconds a pass.
std::vector<std::uint8_t> BuildS3m() {
  std::vector<std::uint8_t> s(0x70 + 66, 0);
  std::memcpy(s.data(), "test s3m", 8);
  s[0x1C] = 0x1A;
  s[0x1D] = 16;
  s[0x20] = 2;  // orders
  s[0x24] = 1;  // patterns
  s[0x28] = 0x20;
  s[0x29] = 0x13;
  s[0x2A] = 2;
  std::memcpy(s.data() + 0x2C, "SCRM", 4);
  s[0x30] = 64;
  s[0x31] = 6;
  s[0x32] = 125;
  s[0x33] = 0xB0;
  for (int c = 0; c < 32; ++c) s[0x40 + c] = c < 4 ? static_cast<std::uint8_t>(c) : 0xFF;
  s[0x60] = 0;     // order 0: pattern 0
  s[0x61] = 0xFF;  // the end
  s[0x62] = 7;     // pattern 0 at paragraph 7 (70h)
  s[0x70] = 66;    // its packed length, these two bytes included; 64 empty rows
  return s;
}

TEST(PlayerTunes, OtherFormatsLoadAsTunesAndOnlyAsTunes) {
  ModulePlayer player;
  player.SetHostOutputRate(44100);
  EXPECT_FALSE(player.LoadModule(BuildS3m(), 44000));  // the built-in pack plays MODs only
  ASSERT_TRUE(player.LoadTune(BuildS3m(), 44000));
  EXPECT_NEAR(player.duration_seconds(), 7.68, 0.01);
  player.PlayerFree();
  // A MOD is still held to its header check.
  std::vector<std::uint8_t> mod = BuildModule({});
  mod[950] = 0;  // song length 0
  EXPECT_FALSE(player.LoadTune(mod, 44000));
  EXPECT_TRUE(player.LoadTune(BuildModule({}), 44000));
}

}  // namespace
}  // namespace tarn::platform
