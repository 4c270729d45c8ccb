// The viewer end to end in a pseudo-terminal: a child process runs it with the slave as its
// terminal, the test reads the screen back through a small terminal model and types keys.
#include "host/terminal/terminal_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/program.h"
#include "host/terminal/terminal_session.h"
#include "pty_helper.h"
#include "support/mini_term.h"
#include "support/temp_dir.h"
#include "view/wrappers.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;
using testing::MiniTerm;
using testing::Pty;
using testing::TempDir;

constexpr int kDeclined = 99;

int RunViewerHere() {
  std::optional<int> code = RunTerminal([](platform::Machine& pc) {
    program::BindProgram(pc);
    program::ProgramDriver();
  });
  return code ? *code : kDeclined;
}

class TerminalHostTest : public ::testing::Test {
 protected:
  pid_t Start(const Pty& pty, const char* term = "xterm-256color") {
    const fs::path dir = dir_;
    return testing::SpawnOnPty(pty, [dir, term] {
      setenv("TERM", term, 1);
      unsetenv("COLORTERM");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("BLASTER");
      unsetenv("ULTRASND");
      fs::current_path(dir);
      return RunViewerHere();
    });
  }

  // Reads the child's output into the screen model until `text` shows, for up to `seconds`.
  bool WaitForText(const Pty& pty, std::string_view text, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string bytes = pty.Read(20);
      output_ += bytes;
      screen_.Feed(bytes);
      if (screen_.Text().find(text) != std::string::npos) return true;
    }
    return false;
  }

  // The title, then a key to the main menu.
  bool ReachMainMenu(const Pty& pty) {
    if (!WaitForText(pty, "an art pack by Vorlanks")) return false;
    pty.Type(" ");
    return WaitForText(pty, "Introduction");
  }

  // After the run: the run's output ends with the terminal given back, then the end screen.
  void ExpectEndScreenAfterRestore() {
    const auto leave = output_.rfind(kLeaveScreen);
    ASSERT_NE(leave, std::string::npos);
    const std::string after = output_.substr(leave + kLeaveScreen.size());
    MiniTerm end(80, 26);
    end.Feed(after);
    EXPECT_NE(end.Text().find("Kruk, Rdest"), std::string::npos) << end.Text();
    std::size_t newlines = 0;
    for (char c : after) newlines += c == '\n';
    EXPECT_EQ(newlines, 25u);
    EXPECT_EQ(after.substr(after.size() - 6), "\x1b[0m\r\n");
  }

  TempDir dir_{"terminal"};
  std::string output_;
  MiniTerm screen_{80, 25};
};

TEST_F(TerminalHostTest, KeysTakeTheViewerFromTheTitleToTheEndScreen) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  termios before{};
  tcgetattr(pty.slave, &before);
  const pid_t pid = Start(pty);
  ASSERT_TRUE(ReachMainMenu(pty)) << screen_.Text();
  // The menu's labels in the TextFont come through Mazovia.
  EXPECT_NE(screen_.Text().find("Wstępniak"), std::string::npos) << screen_.Text();
  // In a document, where any other key would only lead back to the menu, Ctrl+C (a byte in raw
  // mode, not SIGINT) leaves the program the way EXIT! does.
  pty.Type("\r");
  ASSERT_TRUE(WaitForText(pty, "dzie")) << screen_.Text();
  pty.Type("\x03");
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);

  for (const char* mode : {"?1049h", "?25l", "?7l", "?1000h", "?1003h", "?1006h"}) {
    EXPECT_NE(output_.find(std::string("\x1b[") + mode), std::string::npos) << mode;
  }
  ExpectEndScreenAfterRestore();
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

// The wheel's notches are Up and Down keystrokes, as in the window: two notches down and Enter on
// the main menu open its third entry, the logo chooser.
TEST_F(TerminalHostTest, TheWheelTurnsAsUpAndDown) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Start(pty);
  ASSERT_TRUE(ReachMainMenu(pty)) << screen_.Text();
  pty.Type("\x1b[<65;40;3M");
  pty.Type("\x1b[<65;40;3M");
  pty.Type("\r");
  EXPECT_TRUE(WaitForText(pty, "ACID")) << screen_.Text();
  kill(pid, SIGTERM);
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
}

// Below 80 x 25 the cells would be drawn over the last row and column: one line asks for room
// until the terminal grows, then the whole screen comes back.
TEST_F(TerminalHostTest, ATerminalTooSmallIsAskedToGrowThenRedrawn) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Start(pty);
  ASSERT_TRUE(WaitForText(pty, "an art pack by Vorlanks")) << screen_.Text();
  auto resize = [&](unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    ioctl(pty.master, TIOCSWINSZ, &size);
  };
  auto read_until = [&](const std::string& text) {
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      got += pty.Read(20);
    }
    return got;
  };
  resize(70, 20);
  const std::string small = read_until("(now 70 x 20)");
  const auto at = small.find("make the terminal at least 80 x 25 (now 70 x 20)");
  ASSERT_NE(at, std::string::npos) << small;
  EXPECT_EQ(small.substr(at - 7, 7), "\x1b[2J\x1b[H");
  // Nothing is drawn while it stays small.
  EXPECT_EQ(pty.Read(300), "");
  resize(80, 25);
  MiniTerm again(80, 25);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (again.Text().find("an art pack by Vorlanks") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    again.Feed(pty.Read(20));
  }
  EXPECT_NE(again.Text().find("an art pack by Vorlanks"), std::string::npos) << again.Text();
  EXPECT_EQ(again.Text().find("make the terminal"), std::string::npos) << again.Text();
  kill(pid, SIGTERM);
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(TerminalHostTest, MouseClickOnExitEndsTheProgram) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Start(pty);
  ASSERT_TRUE(ReachMainMenu(pty)) << screen_.Text();
  pty.Type("\x1b[<35;75;23M");  // the pointer onto EXIT!, then a click there
  pty.Type("\x1b[<0;75;23M");
  pty.Type("\x1b[<0;75;23m");
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectEndScreenAfterRestore();
}

// In a terminal larger than 80 x 25 a press past the picture's cells is dropped rather than held
// to the nearest cell, where it would press EXIT!.
TEST_F(TerminalHostTest, ClicksPastThePictureAreDropped) {
  Pty pty(100, 30);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Start(pty);
  ASSERT_TRUE(ReachMainMenu(pty)) << screen_.Text();
  // One at a time: the driver keeps the last press's place.
  for (const char* cell : {"74;30", "72;27", "100;30"}) {
    pty.Type(std::string("\x1b[<35;") + cell + "M");
    pty.Type(std::string("\x1b[<0;") + cell + "M");
    pty.Type(std::string("\x1b[<0;") + cell + "m");
    output_ += pty.ReadAtLeast(std::string::npos, 0.5);
  }
  std::string out;
  EXPECT_EQ(testing::WaitDraining(pid, pty, out, 0.5), -1) << "ended by a click off the picture";
}

// A terminal that goes away (its window closed, the pane killed) with the hang-up ignored, as
// under nohup: the end of its input ends the program as EXIT! does.
TEST_F(TerminalHostTest, TheTerminalsEndEndsTheProgram) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const fs::path dir = dir_;
  const pid_t pid = testing::SpawnOnPty(pty, [dir] {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    signal(SIGHUP, SIG_IGN);
    fs::current_path(dir);
    return RunViewerHere();
  });
  ASSERT_TRUE(WaitForText(pty, "an art pack by Vorlanks")) << screen_.Text();
  close(pty.master);
  pty.master = -1;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      FAIL() << "still running on a terminal that is gone";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Saves are said on stderr as in the window, once the terminal is back.
TEST_F(TerminalHostTest, SavesAreSaidOnceTheTerminalIsBack) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const fs::path dir = dir_;
  const pid_t pid = testing::SpawnOnPty(pty, [dir] {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    dup2(STDOUT_FILENO, STDERR_FILENO);
    fs::current_path(dir);
    const auto code = RunTerminal([](platform::Machine& pc) {
      const std::vector<std::uint8_t> logo(2000, 'x');
      pc.WriteWholeFile("DR_BYTE2.ASC", logo.data(), 2000);
      pc.WriteWholeFile("../OUT.ASC", logo.data(), 2000);
      program::WaitFrame(pc);
      pc.Exit(0);
    });
    return code ? *code : kDeclined;
  });
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto leave = output_.rfind(kLeaveScreen);
  ASSERT_NE(leave, std::string::npos);
  const std::string after = output_.substr(leave);
  EXPECT_NE(after.find("tarn: saved DR_BYTE2.ASC\r\n"), std::string::npos) << after;
  EXPECT_NE(after.find("tarn: could not save ../OUT.ASC\r\n"), std::string::npos) << after;
  // Meanwhile, the last of them on the bottom line of the viewer's screen.
  const std::string during = output_.substr(0, leave);
  EXPECT_NE(during.find("\x1b[25;1H\x1b[0;30;47m tarn: could not save ../OUT.ASC   "),
            std::string::npos)
      << during;
}

TEST_F(TerminalHostTest, StopSignalEndsTheWayExitDoes) {
  Pty pty(100, 30);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = Start(pty);
  ASSERT_TRUE(WaitForText(pty, "an art pack by Vorlanks")) << screen_.Text();
  kill(pid, SIGTERM);
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ExpectEndScreenAfterRestore();
}

// An 80 x 50 screen (the ROM's 8 x 8 font) with a mark on its first and last rows, on bright
// backgrounds, shown for a second.
int RunFiftyRowsHere() {
  std::optional<int> code = RunTerminal([](platform::Machine& pc) {
    pc.video.LoadRomFont(platform::VideoBios::RomFont::k8x8, 0);
    pc.video.SetBlink(0);
    auto memory = pc.vga.memory();
    const std::string top = "first of fifty", bottom = "last of fifty";
    for (std::size_t i = 0; i < top.size(); ++i) {
      memory[i * 2] = static_cast<std::uint8_t>(top[i]);
      memory[i * 2 + 1] = 0xF1;  // blue on bright white, steady
    }
    for (std::size_t i = 0; i < bottom.size(); ++i) {
      memory[(49 * 80 + i) * 2] = static_cast<std::uint8_t>(bottom[i]);
    }
    for (int f = 0; f < 70; ++f) program::WaitFrame(pc);
  });
  return code ? *code : kDeclined;
}

TEST_F(TerminalHostTest, FiftyRowsNeedFiftyLinesElseOneLineSaysSo) {
  {
    Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    const pid_t pid = testing::SpawnOnPty(pty, [] {
      setenv("TERM", "xterm", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      return RunFiftyRowsHere();
    });
    ASSERT_TRUE(WaitForText(pty, "make the terminal 50 lines tall")) << screen_.Text();
    EXPECT_EQ(screen_.Text().find("first of fifty"), std::string::npos);
    const int status = testing::WaitDraining(pid, pty, output_, 20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
  }
  {
    Pty pty(80, 50);
    ASSERT_TRUE(pty.ok());
    output_.clear();
    screen_ = MiniTerm(80, 50);
    const pid_t pid = testing::SpawnOnPty(pty, [] {
      setenv("TERM", "xterm", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      return RunFiftyRowsHere();
    });
    ASSERT_TRUE(WaitForText(pty, "last of fifty")) << screen_.Text();
    EXPECT_EQ(screen_.Row(0).substr(0, 14), "first of fifty");
    EXPECT_EQ(screen_.Row(49).substr(0, 13), "last of fifty");
    // The bright white background as SGR 107, never the blink attribute.
    EXPECT_NE(output_.find(";107m"), std::string::npos);
    EXPECT_EQ(output_.find("\x1b[5m"), std::string::npos);
    EXPECT_EQ(output_.find(";5m"), std::string::npos);
    const int status = testing::WaitDraining(pid, pty, output_, 20);
    ASSERT_TRUE(WIFEXITED(status)) << status;
  }
}

TEST_F(TerminalHostTest, DeclinesWithoutAUsableTerminalAndPrintsNothing) {
  struct Case {
    unsigned short columns, rows;
    const char* term;
  };
  for (const Case& c : {Case{79, 25, "xterm"}, Case{80, 24, "xterm"}, Case{80, 25, "dumb"}}) {
    Pty pty(c.columns, c.rows);
    ASSERT_TRUE(pty.ok());
    const pid_t pid = Start(pty, c.term);
    std::string out;
    const int status = testing::WaitDraining(pid, pty, out, 10);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kDeclined)
        << c.columns << "x" << c.rows << " " << c.term;
    EXPECT_EQ(out, "");
  }
  // Not a terminal at all: stdin and stdout are a file and a pipe.
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    _exit(RunViewerHere());
  }
  close(pipe_fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  char byte;
  EXPECT_EQ(read(pipe_fds[0], &byte, 1), 0);
  close(pipe_fds[0]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kDeclined);
}

// The program saves a logo without a word; in the terminal, stderr says when that failed (a
// folder stands where the logo should go).
TEST_F(TerminalHostTest, ASaveThatFailsSaysSo) {
  fs::create_directory(dir_ / "TARN!.ASC");
  const fs::path err = dir_ / "stderr.txt";
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const fs::path dir = dir_;
  const pid_t pid = testing::SpawnOnPty(pty, [dir, err] {
    setenv("TERM", "xterm-256color", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    fs::current_path(dir);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDERR_FILENO);
    return RunViewerHere();
  });
  ASSERT_TRUE(ReachMainMenu(pty)) << screen_.Text();
  pty.Type("\x1b[B\x1b[B\r");
  ASSERT_TRUE(WaitForText(pty, "KOT")) << screen_.Text();
  pty.Type("\r");
  std::string said;
  for (int i = 0; i < 200 && said.find('\n') == std::string::npos; ++i) {
    pty.Type(i % 50 == 0 ? "S" : "");
    output_ += pty.Read(20);
    std::ifstream in(err);
    said.assign(std::istreambuf_iterator<char>(in), {});
  }
  kill(pid, SIGTERM);
  const int status = testing::WaitDraining(pid, pty, output_, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(said.substr(0, said.find('\n') + 1), "tarn: could not save TARN!.ASC\n") << said;
  EXPECT_TRUE(fs::is_directory(dir_ / "TARN!.ASC"));
}

// Turned down for its type, the terminal is named as the reason, not its size.
TEST_F(TerminalHostTest, ADumbTerminalIsNamedAsTheReason) {
  for (const char* option : {"--terminal", ""}) {
    SCOPED_TRACE(option);
    Pty pty(100, 40);
    ASSERT_TRUE(pty.ok());
    const pid_t pid = testing::SpawnOnPty(pty, [option] {
      setenv("TERM", "dumb", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      dup2(STDOUT_FILENO, STDERR_FILENO);
      if (*option != '\0') {
        execl(TARN_EXE, "tarn", option, static_cast<char*>(nullptr));
      } else {
        execl(TARN_EXE, "tarn", static_cast<char*>(nullptr));
      }
      return 127;
    });
    std::string out;
    const int status = testing::WaitDraining(pid, pty, out, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(out.find("this terminal cannot draw the screen (TERM=dumb)"), std::string::npos)
        << out;
  }
}

}  // namespace
}  // namespace tarn::host
