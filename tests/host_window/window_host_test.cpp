// The window host end to end on SDL's dummy video driver: events are pushed into SDL's queue
// from inside the program, as the window system would deliver them.
#include "host/window/window_host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/common/layout.h"
#include "host/common/pacer.h"
#include "view/wrappers.h"

namespace tarn::host {
namespace {

SDL_Window* TheWindow() {
  for (Uint32 id = 1; id < 64; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
  }
  return nullptr;
}

void Push(SDL_Event e) {
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void PushKey(SDL_Scancode scancode, Uint16 mod, bool down = true) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(TheWindow());
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  Push(e);
}

void PushMotion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(TheWindow());
  e.motion.x = x;
  e.motion.y = y;
  Push(e);
}

void PushButton(Uint8 button, bool down, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(TheWindow());
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  Push(e);
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("BLASTER");
    unsetenv("ULTRASND");
    old_dir_ = std::filesystem::current_path();
    dir_ = std::filesystem::path(TARN_BINARY_DIR) / "tests_host_window_run" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_AUDIODRIVER");
  }
  std::filesystem::path old_dir_, dir_;
};

TEST_F(WindowHostTest, NoDisplayGivesNothingAndNeverStartsTheProgram) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  bool ran = false;
  EXPECT_EQ(RunWindow([&](platform::Machine&) { ran = true; }), std::nullopt);
  EXPECT_FALSE(ran);
}

// Without a display SDL would pick a driver that draws nowhere and run the program unseen.
TEST_F(WindowHostTest, NoDisplayIsNoDisplayEvenWhereSdlOffersAnInvisibleOne) {
  unsetenv("SDL_VIDEODRIVER");
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string saved_display = display ? display : "";
  const std::string saved_wayland = wayland ? wayland : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  bool ran = false;
  const auto code = RunWindow([&](platform::Machine&) { ran = true; });
  if (display) setenv("DISPLAY", saved_display.c_str(), 1);
  if (wayland) setenv("WAYLAND_DISPLAY", saved_wayland.c_str(), 1);
  EXPECT_EQ(code, std::nullopt);
  EXPECT_FALSE(ran);
}

TEST_F(WindowHostTest, KeysBecomeBiosKeystrokesAndTheWindowKeepsItsOwn) {
  std::vector<std::uint16_t> read;
  bool fullscreen = false;
  const auto code = RunWindow([&](platform::Machine& pc) {
    PushKey(SDL_SCANCODE_RETURN, KMOD_LALT);  // fullscreen, not a keystroke
    PushKey(SDL_SCANCODE_F5, KMOD_LCTRL);     // screenshot, not a keystroke
    PushKey(SDL_SCANCODE_KP_8, KMOD_NUM);
    PushKey(SDL_SCANCODE_KP_8, KMOD_NONE);
    PushKey(SDL_SCANCODE_A, KMOD_LSHIFT);
    PushKey(SDL_SCANCODE_A, KMOD_CAPS);
    PushKey(SDL_SCANCODE_UP, KMOD_NONE);
    PushKey(SDL_SCANCODE_F5, KMOD_NONE);
    // Alt + keypad 6, 5 builds 'A' when Alt goes up.
    PushKey(SDL_SCANCODE_LALT, KMOD_LALT);
    PushKey(SDL_SCANCODE_KP_6, KMOD_LALT);
    PushKey(SDL_SCANCODE_KP_5, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, KMOD_NONE, false);
    for (int i = 0; i < 7; ++i) read.push_back(pc.keyboard.ReadKey());
    fullscreen = (SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                 SDL_WINDOW_FULLSCREEN_DESKTOP;
    pc.Exit(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(read,
            (std::vector<std::uint16_t>{0x4838, 0x4800, 0x1E41, 0x1E41, 0x4800, 0x3F00, 0x0041}));
  EXPECT_TRUE(fullscreen);
  int shots = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().extension(), ".png");
    EXPECT_EQ(entry.path().filename().string().rfind("tarn-", 0), 0u);
    ++shots;
  }
  EXPECT_EQ(shots, 1);
}

void PushWheel(float notches, bool flipped = false) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = SDL_GetWindowID(TheWindow());
  e.wheel.y = static_cast<Sint32>(notches);
  e.wheel.preciseY = notches;
  e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
  Push(e);
}

// One notch up or down is one Up or Down keystroke; half notches add up.
TEST_F(WindowHostTest, WheelNotchesBecomeUpAndDownKeystrokes) {
  std::vector<std::uint16_t> read;
  RunWindow([&](platform::Machine& pc) {
    PushWheel(2);
    PushWheel(-1);
    PushWheel(1, true);  // "natural" scrolling: the same turn reported the other way round
    PushWheel(0.5f);
    PushWheel(0.5f);
    PushKey(SDL_SCANCODE_F6, KMOD_LCTRL);  // the window's own key: next scaling mode
    PushKey(SDL_SCANCODE_F6, KMOD_NONE);   // the program's
    for (int i = 0; i < 6; ++i) read.push_back(pc.keyboard.ReadKey());
    pc.Exit(0);
  });
  EXPECT_EQ(read, (std::vector<std::uint16_t>{0x4800, 0x4800, 0x5000, 0x5000, 0x4800, 0x4000}));
}

// The program saves in silence; the window names the file in its title bar and on stderr.
TEST_F(WindowHostTest, SavesAndScalingChangesShowInTheTitleBar) {
  std::string saved_title, failed_title, scaling_title;
  ::testing::internal::CaptureStderr();
  RunWindow([&](platform::Machine& pc) {
    const std::vector<std::uint8_t> logo(2000, 'x');
    pc.WriteWholeFile("DR_BYTE2.ASC", logo.data(), 2000);
    saved_title = SDL_GetWindowTitle(TheWindow());
    pc.WriteWholeFile("../OUT.ASC", logo.data(), 2000);
    failed_title = SDL_GetWindowTitle(TheWindow());
    PushKey(SDL_SCANCODE_F6, KMOD_LCTRL);
    program::WaitFrame(pc);
    scaling_title = SDL_GetWindowTitle(TheWindow());
    pc.Exit(0);
  });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(saved_title, "tarn: saved DR_BYTE2.ASC");
  EXPECT_EQ(failed_title, "tarn: could not save ../OUT.ASC");
  EXPECT_EQ(scaling_title, "tarn: scaling integer");
  EXPECT_NE(err.find("tarn: saved DR_BYTE2.ASC\n"), std::string::npos) << err;
  EXPECT_NE(err.find("tarn: could not save ../OUT.ASC\n"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_regular_file(dir_ / "DR_BYTE2.ASC"));
}

// `tarn 2>&1 >/dev/null | true`: the notice of a save goes to a pipe nobody reads, and is lost;
// the window goes on. Checked in a fresh process, with SIGPIPE at its default as a process
// starts.
TEST_F(WindowHostTest, ANoticeOnAClosedStderrIsLostAndTheWindowGoesOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::signal(SIGPIPE, SIG_DFL);
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0) _exit(2);
        close(pipe_fds[0]);
        dup2(pipe_fds[1], STDERR_FILENO);
        const auto code = RunWindow([](platform::Machine& pc) {
          const std::vector<std::uint8_t> logo(2000, 'x');
          pc.WriteWholeFile("DR_BYTE2.ASC", logo.data(), 2000);
          program::WaitFrame(pc);
          pc.Exit(7);
        });
        _exit(code.value_or(3));
      },
      ::testing::ExitedWithCode(7), "");
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramWithCodeZero) {
  bool returned_from_wait = false;
  const auto code = RunWindow([&](platform::Machine& pc) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    program::WaitKey(pc);
    returned_from_wait = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned_from_wait);
}

TEST_F(WindowHostTest, ClosingTheWindowTakesTheProgramsOwnWayOut) {
  bool handler_ran = false;
  const auto code = RunWindow([&](platform::Machine& pc) {
    pc.SetQuitHandler([&] { handler_ran = true; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    program::WaitKey(pc);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(handler_ran);
}

TEST_F(WindowHostTest, StopSignalsEndTheProgramWithCodeZero) {
  constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction before[std::size(kSignals)]{};
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], nullptr, &before[i]);
  for (int signal : kSignals) {
    bool returned_from_wait = false;
    const auto code = RunWindow([&](platform::Machine& pc) {
      std::raise(signal);
      program::WaitKey(pc);
      returned_from_wait = true;
    });
    EXPECT_EQ(code, 0) << signal;
    EXPECT_FALSE(returned_from_wait) << signal;
    // The handlers are the window's only while it runs.
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction now {};
      sigaction(kSignals[i], nullptr, &now);
      EXPECT_EQ(now.sa_handler, before[i].sa_handler) << kSignals[i];
    }
  }
}

TEST_F(WindowHostTest, PointerMapsThroughTheLetterboxAndButtonsCount) {
  struct Seen {
    int x, y;
  };
  std::vector<Seen> seen;
  platform::MouseButtonInfo left_presses, left_releases, right_presses;
  int cursor_over_picture = -1, cursor_over_bar = -1, cursor_pointer_hidden = -1;
  RunWindow([&](platform::Machine& pc) {
    pc.mouse.Reset();
    pc.mouse.ShowPointer();
    SDL_SetWindowSize(TheWindow(), 1600, 900);  // picture 1200 x 900 at x = 200
    program::WaitFrame(pc);
    PushMotion(800, 450);
    program::WaitFrame(pc);
    seen.push_back({pc.mouse.x(), pc.mouse.y()});
    cursor_over_picture = SDL_ShowCursor(SDL_QUERY);
    PushMotion(100, 899);  // on the left bar, bottom
    program::WaitFrame(pc);
    seen.push_back({pc.mouse.x(), pc.mouse.y()});
    cursor_over_bar = SDL_ShowCursor(SDL_QUERY);
    PushButton(SDL_BUTTON_LEFT, true, 215, 17);  // cell (row 0, column 1)
    PushButton(SDL_BUTTON_LEFT, false, 215, 17);
    PushButton(SDL_BUTTON_RIGHT, true, 1399, 10);
    program::WaitFrame(pc);
    seen.push_back({pc.mouse.x(), pc.mouse.y()});
    left_presses = pc.mouse.PressInfo(0);
    left_releases = pc.mouse.ReleaseInfo(0);
    right_presses = pc.mouse.PressInfo(1);
    pc.mouse.HidePointer();
    PushMotion(800, 450);
    program::WaitFrame(pc);
    cursor_pointer_hidden = SDL_ShowCursor(SDL_QUERY);
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].x, 320);
  EXPECT_EQ(seen[0].y, 96);  // 100 on the grid, whole cells in text mode
  EXPECT_EQ(seen[1].x, 0);
  EXPECT_EQ(seen[1].y, 192);
  EXPECT_EQ(seen[2].x, 632);  // the right button's press moved the pointer last
  EXPECT_EQ(seen[2].y, 0);
  EXPECT_EQ(left_presses.count, 1);
  EXPECT_EQ(left_presses.x, 8);
  EXPECT_EQ(left_presses.y, 0);
  EXPECT_EQ(left_releases.count, 1);
  EXPECT_EQ(right_presses.count, 1);
  EXPECT_EQ(cursor_over_picture, SDL_DISABLE);
  EXPECT_EQ(cursor_over_bar, SDL_ENABLE);
  EXPECT_EQ(cursor_pointer_hidden, SDL_ENABLE);
}

// A press on the bars is dropped: held to the picture's edge it would press what lies there (the
// bottom bar of integer scaling under EXIT!). The pointer still follows, and a press on the
// picture is let go wherever the release comes.
TEST_F(WindowHostTest, PressesOnTheBarsAreDropped) {
  platform::MouseButtonInfo presses, releases;
  int x_on_bar = -1;
  RunWindow([&](platform::Machine& pc) {
    pc.mouse.Reset();
    SDL_SetWindowSize(TheWindow(), 1600, 900);  // picture 1200 x 900 at x = 200
    program::WaitFrame(pc);
    PushButton(SDL_BUTTON_LEFT, true, 100, 450);
    PushButton(SDL_BUTTON_LEFT, false, 100, 450);
    PushButton(SDL_BUTTON_RIGHT, true, 1500, 10);
    program::WaitFrame(pc);
    x_on_bar = pc.mouse.x();
    PushButton(SDL_BUTTON_LEFT, true, 215, 17);
    PushButton(SDL_BUTTON_LEFT, false, 1550, 17);
    program::WaitFrame(pc);
    presses = pc.mouse.PressInfo(0);
    releases = pc.mouse.ReleaseInfo(0);
    EXPECT_EQ(pc.mouse.PressInfo(1).count, 0);
  });
  EXPECT_EQ(x_on_bar, 632);
  EXPECT_EQ(presses.count, 1);
  EXPECT_EQ(presses.x, 8);
  EXPECT_EQ(releases.count, 1);
  EXPECT_EQ(releases.x, 632);
}

TEST_F(WindowHostTest, AudioOutputMakesACardAndNoOutputNone) {
  platform::SoundCard with_output, without_output;
  RunWindow([&](platform::Machine& pc) { with_output = pc.PlayerInit(0, 0); });
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  RunWindow([&](platform::Machine& pc) { without_output = pc.PlayerInit(0, 0); });
  EXPECT_EQ(with_output.kind, platform::CardKind::kSoundBlaster16);
  EXPECT_EQ(without_output.kind, platform::CardKind::kNone);
}

TEST_F(WindowHostTest, MachineTimeNeverRunsAheadOfWallTime) {
  using std::chrono::steady_clock;
  std::int64_t machine_ns = 0, wall_ns = 0;
  RunWindow([&](platform::Machine& pc) {
    program::WaitFrame(pc);
    const std::uint64_t m0 = pc.clock.now_ns();
    const auto w0 = steady_clock::now();
    for (int i = 0; i < 20; ++i) program::WaitFrame(pc);
    machine_ns = static_cast<std::int64_t>(pc.clock.now_ns() - m0);
    wall_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(steady_clock::now() - w0).count();
  });
  EXPECT_GT(machine_ns, 280'000'000);  // 20 frames of 14.27 ms
  // A busy machine may stall the test after a frame; the frames owed for it, up to the pacer's
  // limit, then run without sleeping. And the last frame may still be running when the clocks
  // are read.
  EXPECT_GE(wall_ns, machine_ns - Pacer::kMaxLag_ns - 15'000'000);
}

void PushDrop(const std::filesystem::path& path) {
  SDL_Event e{};
  e.type = SDL_DROPFILE;
  e.drop.windowID = SDL_GetWindowID(TheWindow());
  e.drop.file = SDL_strdup(path.c_str());
  Push(e);
}

TEST_F(WindowHostTest, ADroppedPackRestartsTheMachineOnItsProgramAndABadOneIsSaid) {
  std::filesystem::create_directories(dir_ / "pack");
  std::ofstream(dir_ / "pack" / "LOGO.ANS") << "logo";
  std::filesystem::create_directories(dir_ / "empty");
  WindowOptions options;
  std::string opened;
  std::vector<std::string> listed;
  options.pack_program = [&](const MountedPack& pack, const std::string& title) -> ProgramEntry {
    opened = title;
    return [&, pack](platform::Machine& pc) {
      // The machine reads the dropped pack as its drive.
      platform::DosFiles::FindData found;
      listed.push_back(pc.dos_files.FindFirst("*.*", 0, found) == platform::DosFiles::Error::kNone
                           ? found.name
                           : "nothing on the machine's drive");
      const auto entries = pack.drive->List("", nullptr);
      for (const auto& entry : *entries) listed.push_back(entry.name);
      pc.Exit(9);
    };
  };
  std::vector<std::string> titles;
  bool ended_on_its_own = false;
  const auto code = RunWindow(
      [&](platform::Machine& pc) {
        for (const char* bad : {"missing", "empty"}) {
          PushDrop(dir_ / bad);
          program::WaitFrame(pc);
          titles.push_back(SDL_GetWindowTitle(TheWindow()));
        }
        PushDrop(dir_ / "pack");
        for (int i = 0; i < 100; ++i) program::WaitFrame(pc);
        ended_on_its_own = true;  // the drop did not end it
        pc.Exit(1);
      },
      options);
  EXPECT_EQ(code, 9);
  EXPECT_FALSE(ended_on_its_own);
  EXPECT_EQ(opened, "pack");
  EXPECT_EQ(listed, (std::vector<std::string>{"LOGO.ANS", "LOGO.ANS"}));
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_NE(titles[0].find("no such file or folder"), std::string::npos) << titles[0];
  EXPECT_NE(titles[1].find("holds nothing to show"), std::string::npos) << titles[1];
}

// A drop of several, as SDL brings it (a beginning, a file at a time, an end), opens them all as
// one pack; what cannot be opened among them is left out.
TEST_F(WindowHostTest, ADropOfSeveralFilesAndFoldersOpensThemAllAsOnePack) {
  std::filesystem::create_directories(dir_ / "art" / "folder");
  std::ofstream(dir_ / "art" / "A.ANS") << "a";
  std::ofstream(dir_ / "art" / "folder" / "IN.ANS") << "in";
  WindowOptions options;
  std::string opened;
  std::vector<std::string> listed;
  options.pack_program = [&](const MountedPack& pack, const std::string& title) -> ProgramEntry {
    opened = title;
    return [&, pack](platform::Machine& pc) {
      for (const char* folder : {"", "folder"}) {
        const auto entries = pack.drive->List(folder, nullptr);
        for (const auto& entry : entries.value_or(std::vector<platform::DriveEntry>{})) {
          listed.push_back(entry.name);
        }
      }
      pc.Exit(9);
    };
  };
  const auto code = RunWindow(
      [&](platform::Machine& pc) {
        SDL_Event begin{};
        begin.type = SDL_DROPBEGIN;
        begin.drop.windowID = SDL_GetWindowID(TheWindow());
        Push(begin);
        // The files may come over several frames: nothing opens before the drop's end.
        PushDrop(dir_ / "art" / "A.ANS");
        program::WaitFrame(pc);
        program::WaitFrame(pc);
        for (const char* name : {"folder", "missing"}) PushDrop(dir_ / "art" / name);
        SDL_Event complete = begin;
        complete.type = SDL_DROPCOMPLETE;
        Push(complete);
        for (int i = 0; i < 100; ++i) program::WaitFrame(pc);
        pc.Exit(1);
      },
      options);
  EXPECT_EQ(code, 9);
  EXPECT_EQ(opened, "files");
  EXPECT_EQ(listed, (std::vector<std::string>{"A.ANS", "folder", "IN.ANS"}));
}

}  // namespace
}  // namespace tarn::host

namespace tarn::host {
namespace {

// The options' start (full screen, a scaling mode) and, at the close, the state the user left:
// what the next run keeps.
TEST_F(WindowHostTest, StartsAsToldAndSaysHowItClosed) {
  Settings at_close;
  WindowOptions options;
  options.fullscreen = true;
  options.scale = ScaleMode::kInteger;
  options.at_close = &at_close;
  bool started_full = false;
  const auto code = RunWindow(
      [&](platform::Machine& pc) {
        started_full = (SDL_GetWindowFlags(TheWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                       SDL_WINDOW_FULLSCREEN_DESKTOP;
        PushKey(SDL_SCANCODE_F6, KMOD_LCTRL);  // integer to stretch
        program::WaitFrame(pc);
        program::WaitFrame(pc);
      },
      options);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(started_full);
  EXPECT_TRUE(at_close.fullscreen);
  EXPECT_EQ(at_close.scale, ScaleMode::kStretch);
}

TEST_F(WindowHostTest, NoAudioOutputIsSaidOnce) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  const auto code = RunWindow([](platform::Machine&) {});
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(err, "tarn: no audio output: running silent\n");
}

}  // namespace
}  // namespace tarn::host
