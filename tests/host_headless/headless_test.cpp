// The headless host: its script language and how a run ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "host/common/wav_writer.h"
#include "host/headless/headless_host.h"
#include "host/headless/script.h"
#include "support/temp_dir.h"
#include "view/wrappers.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;
using host::Script;
using namespace std::string_view_literals;

TEST(Script, ParsesEveryAction) {
  Script script;
  std::string error;
  ASSERT_TRUE(
      host::ParseScript("nomouse\n# a comment\n\nkey Esc Shift+S Ctrl+M KP+ F12 A\n"
                        "text \"Hi there\"\nclick 12 3\npress 0 0\nrelease\nmove 79 24\n"
                        "frames 70\nidle\nshot menu\n",
                        script, error))
      << error;
  EXPECT_TRUE(script.no_mouse);
  ASSERT_EQ(script.actions.size(), 9u);
  const auto& keys = std::get<host::action::Keys>(script.actions[0]).presses;
  ASSERT_EQ(keys.size(), 6u);
  EXPECT_EQ(keys[1].key, platform::Key::kS);
  EXPECT_TRUE(keys[1].mods.shift);
  EXPECT_TRUE(keys[2].mods.ctrl);
  EXPECT_EQ(keys[3].key, platform::Key::kKpPlus);
  EXPECT_TRUE(keys[5].mods.shift);  // a capital letter is typed with Shift
  EXPECT_EQ(std::get<host::action::Click>(script.actions[2]).column, 12);
  EXPECT_EQ(std::get<host::action::Frames>(script.actions[6]).count, 70u);
  EXPECT_EQ(script.lines[0], 4);
}

TEST(Script, RefusesMistakesWithTheirLine) {
  struct Case {
    std::string_view text;
    const char* error;
  };
  const Case cases[] = {
      {"key\n", "line 1: key needs at least one key name"},
      {"key Escape\n", "line 1: unknown key \"Escape\""},
      {"key Hyper+A\n", "line 1: unknown key \"Hyper+A\""},
      {"idle\nnomouse\n", "line 2: nomouse must come before the first action"},
      {"click 80 0\n", "line 1: the cell must lie on the 80 x 25 screen (column 0-79, row 0-24)"},
      {"click 3\n", "line 1: click needs a column and a row"},
      {"frames many\n", "line 1: frames needs a count"},
      {"shot ../x\n", "line 1: a shot name is a plain file name without a path"},
      {"text Hello\n", "line 1: text needs a quoted string and nothing after it but a comment"},
      {"text \"a\" b\n", "line 1: text needs a quoted string and nothing after it but a comment"},
      {"text x \"a\"\n", "line 1: text needs a quoted string and nothing after it but a comment"},
      {"release now\n", "line 1: release takes nothing after it"},
      {"idle 3\n", "line 1: idle takes nothing after it"},
      {"nomouse please\n", "line 1: nomouse takes nothing after it"},
      {"nosound 1\n", "line 1: nosound takes nothing after it"},
      // A NUL would cut the three file names short to one and the same.
      {"shot a\0b\n"sv, "line 1: a shot name must not hold control characters"},
      {"shot a\x1b\n", "line 1: a shot name must not hold control characters"},
      {"shot a\x7f\n", "line 1: a shot name must not hold control characters"},
      // What the script holds is quoted with its control bytes made visible.
      {"jump\x1b[2J\x7f\n", "line 1: unknown action \"jump\\x1b[2J\\x7f\""},
      {"key \x9b\n", "line 1: unknown key \"\\x9b\""},
      {"text \"za\xC5\xBC\"\n", "line 1: text holds a character no key types"},
      {"jump\n", "line 1: unknown action \"jump\""},
  };
  for (const auto& c : cases) {
    Script script;
    std::string error;
    EXPECT_FALSE(host::ParseScript(c.text, script, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Script, AHashAtTheStartOfAWordEndsTheLineOutsideAText) {
  Script script;
  std::string error;
  ASSERT_TRUE(
      host::ParseScript("key Esc # leave\nclick 1 2 #here\nrelease # up\nidle #\n"
                        "shot a#b\ntext \"a # b\"\ntext \"say \"hi\"\" # or \"x\"\n",
                        script, error))
      << error;
  ASSERT_EQ(script.actions.size(), 7u);
  EXPECT_EQ(std::get<host::action::Keys>(script.actions[0]).presses.size(), 1u);
  EXPECT_EQ(std::get<host::action::Click>(script.actions[1]).row, 2);
  EXPECT_TRUE(std::holds_alternative<host::action::Release>(script.actions[2]));
  EXPECT_EQ(std::get<host::action::Shot>(script.actions[4]).name, "a#b");
  EXPECT_EQ(std::get<host::action::Text>(script.actions[5]).utf8, "a # b");
  EXPECT_EQ(std::get<host::action::Text>(script.actions[6]).utf8, "say \"hi\"");
}

class HeadlessRun : public ::testing::Test {
 protected:
  int Run(const std::string& script_text, const host::ProgramEntry& program,
          std::uint64_t limit_ns = 10ull * 1'000'000'000, bool draw_every_frame = false,
          const std::string& out = "out") {
    std::ofstream(dir_ / "script.txt") << script_text;
    host::HeadlessOptions options;
    options.script = dir_ / "script.txt";
    options.out_dir = dir_ / out;
    options.time_limit_ns = limit_ns;
    options.audio_wav = dir_ / (out + ".wav");
    options.draw_every_frame = draw_every_frame;
    return host::RunHeadless(options, program);
  }
  std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TempDir dir_{"headless"};
};

// Shows a word, waits for keys and ends with the last key's character as its exit code.
void EchoProgram(platform::Machine& pc) {
  pc.video.Teletype("ready");
  pc.mouse.Reset();
  std::uint8_t last = 0;
  for (;;) {
    last = program::WaitKey(pc);
    if (last == 'q' || last == 0x1B) break;
  }
  pc.Exit(last);
}

// Every frame shows something new, and the bar colour moves in the middle of each, until Esc.
void AnimatedProgram(platform::Machine& pc) {
  pc.mouse.Reset();
  for (;;) {
    const std::uint64_t frame = pc.frame_count();
    pc.vga.memory()[0] = static_cast<std::uint8_t>('0' + frame % 10);
    pc.vga.memory()[2] = static_cast<std::uint8_t>('a' + frame / 10 % 26);
    pc.vga.Out8(platform::vga_port::kDacWriteIndex, 7);
    for (int i = 0; i < 3; ++i) pc.vga.Out8(platform::vga_port::kDacData, frame % 64);
    if (pc.keyboard.CheckKey() && pc.keyboard.ReadKey() == 0x011B) pc.Exit(0);
  }
}

// The machine draws only frames a shot may take: the shots must be those of a run that draws
// every frame, wherever they stand (the first line, right after short and long waits, after
// input, after idle, and after the program ended).
TEST_F(HeadlessRun, ShotsAreThoseOfARunThatDrawsEveryFrame) {
  const std::string script =
      "shot first\nframes 1\nshot after-one\nframes 2\nshot after-two\nframes 9\n"
      "shot after-nine\nkey Space\nframes 1\nshot input-one\nmove 3 3\nframes 2\n"
      "shot input-two\nidle\nshot idle\nmove 5 5\nmove 6 6\nframes 1\nshot moves\n"
      "frames 4\nkey Esc\nframes 1\nshot end-one\nframes 3\nshot end-three\n";
  ASSERT_EQ(Run(script, AnimatedProgram, 10ull * 1'000'000'000, false, "lazy"), 0);
  ASSERT_EQ(Run(script, AnimatedProgram, 10ull * 1'000'000'000, true, "every"), 0);
  int shots = 0;
  for (const auto& entry : fs::directory_iterator(dir_ / "every")) {
    const fs::path name = entry.path().filename();
    ASSERT_TRUE(fs::exists(dir_ / "lazy" / name)) << name;
    EXPECT_EQ(Read(dir_ / "lazy" / name), Read(entry.path())) << name;
    ++shots;
  }
  EXPECT_EQ(shots, 3 * 10);
  EXPECT_EQ(Read(dir_ / "lazy.wav"), Read(dir_ / "every.wav"));
}

TEST_F(HeadlessRun, EndsWithTheProgramsExitCodeAndWritesShots) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("frames 2\nshot start\nkey Down\nkey q\n", EchoProgram), 'q');
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::string text = Read(dir_ / "out" / "start.txt");
  EXPECT_EQ(text.substr(0, 5), "ready");
  // 25 rows of characters, a blank line, 25 rows of 80 attribute pairs.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 51);
  EXPECT_NE(text.find("\n\n07070707"), std::string::npos);
  const std::string json = Read(dir_ / "out" / "start.json");
  EXPECT_NE(json.find("\"line_compare\": 1023"), std::string::npos);
  EXPECT_NE(json.find("\"frame_count\": 2"), std::string::npos);
  EXPECT_EQ(Read(dir_ / "out" / "start.png").substr(1, 3), "PNG");
  // The audio follows machine time: 48000 frames a second, 4 bytes a frame, after a header.
  EXPECT_GT(fs::file_size(dir_ / "out.wav"), 44u);
}

TEST_F(HeadlessRun, AScriptThatRunsOutWhileTheProgramWaitsEndsWithItsOwnCode) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("key Down\n", EchoProgram), host::kExitScriptEnded);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: the script ended while the program was still running\n");
}

TEST_F(HeadlessRun, AProgramThatNeverWaitsMeetsTheTimeLimit) {
  ::testing::internal::CaptureStderr();
  auto spin = [](platform::Machine& pc) {
    for (;;) program::WaitFrame(pc);
  };
  EXPECT_EQ(Run("", spin, 2'000'000'000), host::kExitTimeLimit);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: the machine time limit of 2 s passed while the program was still running\n");
}

TEST_F(HeadlessRun, ClicksReachTheMouseDriverAtTheirCell) {
  std::uint16_t count = 0, x = 0, y = 0;
  auto program = [&](platform::Machine& pc) {
    pc.mouse.Reset();
    for (;;) {
      auto info = pc.mouse.PressInfo(0);
      if (info.count != 0) {
        count = info.count;
        x = info.x;
        y = info.y;
        pc.Exit(0);
      }
      pc.keyboard.CheckKey();
    }
  };
  EXPECT_EQ(Run("click 33 9\n", program), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x / 8, 33);
  EXPECT_EQ(y / 8, 9);
}

TEST_F(HeadlessRun, AFolderGivenAsTheScriptIsRefused) {
  host::HeadlessOptions options;
  options.script = dir_;
  options.out_dir = dir_ / "out";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(host::RunHeadless(options, EchoProgram), host::kExitUsage);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: cannot read the script " + dir_.path().string() + ": Is a directory\n");
}

// Keys the program has left unread while it polls the mouse alone: a line that types more can
// never be carried out, while a mouse line still can.
TEST_F(HeadlessRun, KeysBehindUnreadOnesWhileTheProgramWaitsOnTheMouseStopTheRun) {
  auto mouse_only = [](platform::Machine& pc) {
    pc.mouse.Reset();
    for (;;) {
      if (pc.mouse.PressInfo(0).count != 0) pc.Exit(0);
      pc.keyboard.CheckKey();
    }
  };
  const std::string stuck =
      "tarn: script line 2: the program waits for the mouse and has not read the keys typed "
      "before, so this line can never be carried out\n";
  const struct {
    const char* script;
    int code;
    std::string err;
  } cases[] = {
      {"key a\nkey b\n", host::kExitScriptStuck, stuck},
      {"key a\ntext \"b\"\n", host::kExitScriptStuck, stuck},
      {"key a\nclick 1 1\n", 0, ""},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(c.script, mouse_only), c.code) << c.script;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.script;
  }
}

TEST_F(HeadlessRun, ASignalIsSeenAtAnInputWaitBeforeTheScriptGoesOn) {
  for (const auto& [sig, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    auto program = [sig](platform::Machine& pc) {
      std::raise(sig);
      for (;;) program::WaitKey(pc);
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run("", program), host::kExitSignalBase + sig);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("tarn: stopped by ") + name + "\n");
  }
}

// The data folders a run is given are where its program reads what its own folder lacks, and a
// run given none reads only its own folder.
TEST_F(HeadlessRun, ReadsFallBackToTheFoldersTheRunIsGiven) {
  fs::create_directories(dir_ / "data");
  std::ofstream(dir_ / "data" / "TUNE.DAT") << "data";
  std::vector<std::string> seen;
  auto program = [&](platform::Machine& pc) {
    const auto bytes = pc.files.ReadWholeFile("TUNE.DAT", 100);
    seen.push_back(bytes ? std::string(bytes->begin(), bytes->end()) : "none");
  };
  host::HeadlessOptions options;
  std::ofstream(dir_ / "script.txt") << "";
  options.script = dir_ / "script.txt";
  options.out_dir = dir_ / "out";
  options.host.current_dir = dir_;
  options.host.read_fallback_dirs = {dir_ / "data"};
  EXPECT_EQ(host::RunHeadless(options, program), 0);
  options.host.read_fallback_dirs.clear();
  EXPECT_EQ(host::RunHeadless(options, program), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"data", "none"}));
}

// A write past the file size limit or to a closed pipe fails instead of ending the process, from
// before the run's first write on. Checked in a fresh process, as a run starts.
TEST_F(HeadlessRun, WritesPastALimitOrToAClosedPipeFailWithoutEndingTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);  // as a process starts (an ignored signal survives exec)
        std::signal(SIGPIPE, SIG_DFL);
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 10;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(2);
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) _exit(2);
        close(pipe_fds[0]);
        dup2(pipe_fds[1], STDERR_FILENO);  // the script's end is said on a closed pipe
        const int code = Run("", [](platform::Machine& pc) { program::WaitKey(pc); });
        fs::remove_all(dir_.path());  // _exit leaves the folder to nobody
        _exit(code);
      },
      // The audio file's header cannot be written past the limit: its own code, not a crash.
      ::testing::ExitedWithCode(host::kExitOutputFailed), "");
}

// The lines left after the program ended still run, and a stop among them decides the code.
TEST_F(HeadlessRun, AStopAfterTheProgramEndedGivesItsCode) {
  auto quits = [](platform::Machine& pc) { pc.Exit(7); };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("frames 1000\n", quits, 2'000'000'000), host::kExitTimeLimit);
  ::testing::internal::GetCapturedStderr();
  fs::create_directories(dir_ / "out" / "end.png");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("shot end\n", quits), host::kExitOutputFailed);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Run("frames 3\n", quits), 7);
}

// The sizes a WAV header claims: the RIFF chunk's and the data chunk's.
std::pair<std::uint32_t, std::uint32_t> WavSizes(const std::string& wav) {
  auto at = [&](std::size_t i) {
    std::uint32_t v = 0;
    for (int b = 3; b >= 0; --b) v = v << 8 | static_cast<unsigned char>(wav.at(i + b));
    return v;
  };
  return {at(4), at(40)};
}

TEST_F(HeadlessRun, ASignalEndsTheRunWithItsCodeAndACompleteAudioFile) {
  // Three seconds of frames, then the signal twice (to the process and to its group, as
  // `timeout` sends it), then frames without end.
  auto program = [](platform::Machine& pc) {
    for (int i = 0; i < 210; ++i) program::WaitFrame(pc);
    std::raise(SIGTERM);
    std::raise(SIGTERM);
    for (;;) program::WaitFrame(pc);
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("", program), host::kExitSignalBase + SIGTERM);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "tarn: stopped by SIGTERM\n");
  const std::string wav = Read(dir_ / "out.wav");
  ASSERT_GT(wav.size(), 44u + 3 * 48000 * 4);
  EXPECT_EQ(WavSizes(wav), std::make_pair(static_cast<std::uint32_t>(wav.size() - 8),
                                          static_cast<std::uint32_t>(wav.size() - 44)));
  // The host's handler is gone once the run is over.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(HeadlessRun, OutputThatCannotBeWrittenEndsWithItsOwnCode) {
  // A folder where the shot's picture should go.
  fs::create_directories(dir_ / "out" / "start.png");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("shot start\nkey q\n", EchoProgram), host::kExitOutputFailed);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("tarn: script line 1: "),
            std::string::npos);
}

// Shots are made in the background, but a failed one still ends the run where it was taken:
// the shots before it are whole, none after it is written, and the audio ends at its moment.
TEST_F(HeadlessRun, AShotThatCannotBeWrittenIsWhereTheOutputEnds) {
  const std::string script = "frames 2\nshot a\nframes 70\nshot b\nframes 70\nshot c\nkey q\n";
  ASSERT_EQ(Run(script, EchoProgram), 'q');
  const std::string json = Read(dir_ / "out" / "b.json");
  const auto at = json.find("\"machine_time_ns\": ");
  ASSERT_NE(at, std::string::npos);
  const std::uint64_t t = std::stoull(json.substr(at + 19));
  const std::uint64_t frames_at_b =
      t / 1'000'000'000 * 48000 + t % 1'000'000'000 * 48000 / 1'000'000'000;

  fs::remove_all(dir_ / "out");
  fs::create_directories(dir_ / "out" / "b.png");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run(script, EchoProgram), host::kExitOutputFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: script line 4: cannot write " + (dir_ / "out" / "b.png").string() + "\n");
  for (const char* file : {"a.png", "a.txt", "a.json"}) {
    EXPECT_TRUE(fs::exists(dir_ / "out" / file)) << file;
  }
  for (const char* file : {"b.txt", "b.json", "c.png", "c.txt", "c.json"}) {
    EXPECT_FALSE(fs::exists(dir_ / "out" / file)) << file;
  }
  const std::string wav = Read(dir_ / "out.wav");
  EXPECT_EQ(wav.size(), 44 + 4 * frames_at_b);
  EXPECT_EQ(WavSizes(wav), std::make_pair(static_cast<std::uint32_t>(36 + 4 * frames_at_b),
                                          static_cast<std::uint32_t>(4 * frames_at_b)));
}

TEST_F(HeadlessRun, AudioPastWhatAWavFileHoldsIsCutAndReported) {
  std::ofstream(dir_ / "script.txt") << "";
  host::HeadlessOptions options;
  options.script = dir_ / "script.txt";
  options.out_dir = dir_ / "out";
  options.audio_wav = dir_ / "out.wav";
  options.audio_max_bytes = 48000 * 4 + 2;  // a second of audio, and half a frame
  ::testing::internal::CaptureStderr();
  auto two_seconds = [](platform::Machine& pc) {
    for (int i = 0; i < 140; ++i) program::WaitFrame(pc);
    pc.Exit(0);
  };
  EXPECT_EQ(host::RunHeadless(options, two_seconds), host::kExitOutputFailed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: the audio outgrew what a WAV file can hold: " + (dir_ / "out.wav").string() +
                " ends after 1 s\n");
  const std::string wav = Read(dir_ / "out.wav");
  EXPECT_EQ(wav.size(), 44u + 48000 * 4);
  EXPECT_EQ(WavSizes(wav), std::make_pair(36u + 48000 * 4, 48000u * 4));
}

TEST(WavWriter, KeepsTheHeaderUpToDateWhileItWrites) {
  const fs::path path =
      fs::temp_directory_path() / ("tarn-wav-writer-" + std::to_string(getpid()) + ".wav");
  host::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.Open(path, 1000, error)) << error;
  auto header_then_file = [&] {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return std::make_pair(WavSizes(s.str()).second, s.str().size() - 44);
  };
  const std::vector<std::int16_t> frames(2 * 600);  // 0.6 s at 1000 Hz
  wav.Write(frames);
  EXPECT_EQ(header_then_file().first, 0u);  // not a second yet
  wav.Write(frames);
  // Past the first second: header and file agree on all 1.2 s written, as a kill would leave them.
  EXPECT_EQ(header_then_file(), std::make_pair(4800u, std::size_t{4800}));
  wav.Write(frames);
  ASSERT_TRUE(wav.Close(error)) << error;
  EXPECT_EQ(header_then_file(), std::make_pair(7200u, std::size_t{7200}));
  fs::remove(path);
}

TEST(WavWriter, AudioThatJustFitsTheLimitIsWhole) {
  const fs::path path =
      fs::temp_directory_path() / ("tarn-wav-fits-" + std::to_string(getpid()) + ".wav");
  host::WavWriter wav(4800);
  std::string error;
  ASSERT_TRUE(wav.Open(path, 1000, error)) << error;
  wav.Write(std::vector<std::int16_t>(2 * 1200));  // 1.2 s at 1000 Hz: 4800 bytes
  EXPECT_TRUE(wav.Close(error)) << error;
  EXPECT_EQ(fs::file_size(path), 44u + 4800);
  fs::remove(path);
}

// The BIOS holds 15 keys; a line with more gives the rest as the program reads them, as lines of
// their own would, so none is lost.
TEST_F(HeadlessRun, AllKeysOfALineLongerThanTheBufferReachTheProgram) {
  auto counts_keys = [](platform::Machine& pc) {
    int count = 0;
    while (program::WaitKey(pc) != 'q') ++count;
    pc.Exit(static_cast<std::uint8_t>(count));
  };
  std::string keys = "key";
  for (int i = 0; i < 40; ++i) keys += i % 2 == 0 ? " a" : " Shift+B";
  EXPECT_EQ(Run(keys + " q\n", counts_keys), 40);
  EXPECT_EQ(Run("text \"" + std::string(33, 'x') + "q\"\n", counts_keys), 33);
  // The keys still queued count as unread: a program on the mouse alone cannot take more.
  auto reads_one_then_mouse = [](platform::Machine& pc) {
    pc.mouse.Reset();
    program::WaitKey(pc);
    for (;;) {
      if (pc.mouse.PressInfo(0).count != 0) pc.Exit(0);
    }
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("text \"" + std::string(20, 'x') + "\"\nkey a\n", reads_one_then_mouse),
            host::kExitScriptStuck);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("script line 2: "), std::string::npos);
}

// On a full disk (here: past a file size limit, in a child so the limit stays there) the file
// keeps the samples that reached it, and its header counts exactly those, in whole frames.
TEST(WavWriter, AFailedWriteLeavesAHeaderThatMatchesTheSamplesWritten) {
  const fs::path path =
      fs::temp_directory_path() / ("tarn-wav-full-" + std::to_string(getpid()) + ".wav");
  const pid_t child = fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 44 + 10002;  // two and a half seconds at 1000 Hz, and half a frame
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(3);
    host::WavWriter wav;
    std::string error;
    if (!wav.Open(path, 1000, error)) _exit(4);
    for (int i = 0; i < 4; ++i) wav.Write(std::vector<std::int16_t>(2 * 1000, 7));
    const bool closed = wav.Close(error);
    _exit(!closed && error == "cannot write " + path.string() + " (is the disk full?)" ? 0 : 5);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string wav = s.str();
  EXPECT_EQ(wav.size(), 44u + 10000);
  EXPECT_EQ(WavSizes(wav), std::make_pair(36u + 10000, 10000u));
  fs::remove(path);
}

// A failed audio file decides the exit code over a script that ran out or the time limit.
TEST_F(HeadlessRun, AnAudioFileCutShortEndsWithItsOwnCodeHoweverTheRunEnds) {
  auto waits_a_while = [](platform::Machine& pc) {
    for (int i = 0; i < 140; ++i) program::WaitFrame(pc);
    for (;;) program::WaitKey(pc);
  };
  auto spins = [](platform::Machine& pc) {
    for (;;) program::WaitFrame(pc);
  };
  const struct {
    const char* what;
    host::ProgramEntry program;
    std::uint64_t limit_ns;
  } cases[] = {{"script ran out", waits_a_while, 10'000'000'000},
               {"time limit", spins, 2'000'000'000}};
  for (const auto& c : cases) {
    std::ofstream(dir_ / "script.txt") << "";
    host::HeadlessOptions options;
    options.script = dir_ / "script.txt";
    options.out_dir = dir_ / "out";
    options.audio_wav = dir_ / "out.wav";
    options.time_limit_ns = c.limit_ns;
    options.audio_max_bytes = 48000 * 4;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host::RunHeadless(options, c.program), host::kExitOutputFailed) << c.what;
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("the audio outgrew"), std::string::npos)
        << c.what;
  }
}

// A shot's three files must not land on the run's own script or audio file: such a run is a
// mistake, refused before anything is written.
TEST_F(HeadlessRun, AShotThatWouldReplaceTheScriptOrTheAudioIsRefused) {
  const struct {
    const char* what;
    std::string script_name, audio_name;
    const char* shot;
    int code;
  } cases[] = {
      {"audio as the picture", "script.txt", "out/a.png", "a", host::kExitUsage},
      {"script as the text", "out/a.txt", "out.wav", "a", host::kExitUsage},
      {"script as the state, by another spelling", "out/../out/b.json", "out.wav", "b",
       host::kExitUsage},
      {"other names", "out/a.txt", "out/a.wav", "b", 'q'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    const std::string script = std::string("frames 2\nshot ") + c.shot + "\nkey q\n";
    std::ofstream(dir_ / c.script_name) << script;
    std::ofstream(dir_ / c.audio_name) << "old audio";
    host::HeadlessOptions options;
    options.script = dir_ / c.script_name;
    options.out_dir = dir_ / "out";
    options.audio_wav = dir_ / c.audio_name;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(host::RunHeadless(options, EchoProgram), c.code);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Read(dir_ / c.script_name), script);
    if (c.code == host::kExitUsage) {
      EXPECT_NE(err.find("script line 2: the shot would replace "), std::string::npos) << err;
      EXPECT_EQ(Read(dir_ / c.audio_name), "old audio");
    }
  }
}

// Lines and scripts have limits, and a message quotes a bad word only in part, so a file of
// garbage ends the run at once with a short message.
TEST(Script, LimitsTheLengthOfALineAndOfTheScript) {
  const std::string too_long = "the line is longer than the " +
                               std::to_string(host::kMaxScriptLineBytes) + " bytes a line may hold";
  const std::string longest(host::kMaxScriptLineBytes - 4, 'x');
  std::string many;
  for (std::uint64_t i = 0; i < host::kMaxScriptBytes / 5; ++i) many += "idle\n";
  struct Case {
    std::string text;
    std::string error;  // empty: parses
  };
  const Case cases[] = {
      {"idle #" + longest.substr(2) + "\r\nidle\n", ""},
      {"idle #" + longest.substr(1) + "\nidle\n", "line 1: " + too_long},
      {"idle\n" + std::string(10'000'000, '\0'), "line 2: " + too_long},
      {"key " + std::string(3000, 'Q') + "\n",
       "line 1: unknown key \"" + std::string(32, 'Q') + "...\""},
      {std::string(100, '\x1b') + "\n",
       "line 1: unknown action \"" + std::string(32 * 4, 'x') + "...\""},
      {many, ""},
      {many + "idle\n", "line " + std::to_string(host::kMaxScriptBytes / 5 + 1) +
                            ": the script is longer than the " +
                            std::to_string(host::kMaxScriptBytes) + " bytes a script may hold"},
  };
  for (const Case& c : cases) {
    Script script;
    std::string error;
    EXPECT_EQ(host::ParseScript(c.text, script, error), c.error.empty()) << c.text.substr(0, 40);
    std::string want = c.error;
    // The control bytes are shown as \x1b.
    if (want.find(std::string(32 * 4, 'x')) != std::string::npos) {
      std::string escaped;
      for (int i = 0; i < 32; ++i) escaped += "\\x1b";
      want.replace(want.find(std::string(32 * 4, 'x')), 32 * 4, escaped);
    }
    EXPECT_EQ(error, want);
  }
}

TEST_F(HeadlessRun, AHugeScriptIsRefusedAtItsFirstLongLine) {
  const fs::path sparse = dir_ / "zeros";
  std::ofstream(sparse).close();
  fs::resize_file(sparse, 64ull * 1024 * 1024);
  host::HeadlessOptions options;
  options.script = sparse;
  options.out_dir = dir_ / "out";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(host::RunHeadless(options, EchoProgram), host::kExitUsage);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: " + sparse.string() + ": line 1: the line is longer than the " +
                std::to_string(host::kMaxScriptLineBytes) + " bytes a line may hold\n");
}

}  // namespace
}  // namespace tarn::testing
