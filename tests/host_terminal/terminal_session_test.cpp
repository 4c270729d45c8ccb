// The terminal's modes on a pseudo-terminal: taken over, and put back on every way out.
#include "host/terminal/terminal_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "pty_helper.h"

namespace tarn::host {
namespace {

using testing::Pty;

void ExpectSameModes(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(a.c_cc[VMIN], b.c_cc[VMIN]);
  EXPECT_EQ(a.c_cc[VTIME], b.c_cc[VTIME]);
}

termios Modes(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

bool EndsWith(const std::string& s, std::string_view tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(TerminalSession, TakesTheTerminalOverAndGivesItBack) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const termios before = Modes(pty.slave);
  {
    TerminalSession session(pty.slave, pty.slave, false);
    ASSERT_TRUE(session.ok());
    EXPECT_EQ(pty.Read(1000), kEnterScreen);
    const termios raw = Modes(pty.slave);
    EXPECT_FALSE(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
    EXPECT_FALSE(raw.c_oflag & OPOST);
    EXPECT_EQ(raw.c_cc[VMIN], 0);

    // One session at a time; the second leaves the terminal alone.
    TerminalSession second(pty.slave, pty.slave, false);
    EXPECT_FALSE(second.ok());
    EXPECT_EQ(pty.Read(50), "");

    // Reading never waits; Ctrl+C is a byte like any other.
    EXPECT_EQ(session.ReadAvailable(), "");
    pty.Type("a\x03\x1b[A");
    std::string typed;
    for (int i = 0; i < 100 && typed.size() < 5; ++i) {
      typed += session.ReadAvailable();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(typed, "a\x03\x1b[A");
    EXPECT_TRUE(session.Write("hello"));
    EXPECT_EQ(pty.Read(1000), "hello");
  }
  EXPECT_EQ(pty.Read(1000), kLeaveScreen);
  ExpectSameModes(Modes(pty.slave), before);
}

TEST(TerminalSession, AResizeAsksForARedrawAndTheOldHandlersComeBack) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  struct sigaction old_usr1 {};
  sigaction(SIGUSR1, nullptr, &old_usr1);
  {
    TerminalSession session(pty.slave, pty.slave, false);
    ASSERT_TRUE(session.ok());
    EXPECT_FALSE(TerminalSession::TakeRedrawRequest());
    raise(SIGWINCH);
    EXPECT_TRUE(TerminalSession::TakeRedrawRequest());
  }
  struct sigaction now {};
  sigaction(SIGUSR1, nullptr, &now);
  EXPECT_EQ(now.sa_handler, old_usr1.sa_handler);
}

// A crash, or any signal whose default ends the process, still leaves a usable terminal; the
// process then dies of that signal. (SIGSEGV is left out: a sanitizer build reports it and exits.)
TEST(TerminalSession, EveryDeadlySignalStillLeavesTheTerminalUsable) {
  for (const int sig : {SIGABRT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                        SIGSYS, SIGTRAP, SIGTERM, SIGRTMIN + 2}) {
    Pty pty(80, 25);
    ASSERT_TRUE(pty.ok());
    const termios before = Modes(pty.slave);
    const pid_t pid = testing::SpawnOnPty(pty, [sig] {
      TerminalSession session(STDIN_FILENO, STDOUT_FILENO, false);
      if (sig == SIGABRT) std::abort();
      raise(sig);
      return 0;
    });
    std::string out;
    const int status = testing::WaitDraining(pid, pty, out, 10);
    ASSERT_TRUE(WIFSIGNALED(status)) << sig << ": " << status;
    EXPECT_EQ(WTERMSIG(status), sig);
    EXPECT_EQ(out, std::string(kEnterScreen) + std::string(kLeaveScreen)) << sig;
    ExpectSameModes(Modes(pty.slave), before);
  }
}

TEST(TerminalSession, StderrIsHeldUntilTheTerminalIsBack) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const pid_t pid = testing::SpawnOnPty(pty, [] {
    dup2(STDOUT_FILENO, STDERR_FILENO);
    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, true);
    std::fputs("a message\n", stderr);
    std::fflush(stderr);
    session.Restore();
    return 0;
  });
  std::string out;
  ASSERT_EQ(testing::WaitDraining(pid, pty, out, 10), 0);
  const auto leave = out.find(kLeaveScreen);
  ASSERT_NE(leave, std::string::npos) << out;
  EXPECT_TRUE(EndsWith(out, "a message\r\n")) << out;
  EXPECT_EQ(out.find("a message"), leave + kLeaveScreen.size());
}

TEST(TerminalSession, ASuspendGivesTheTerminalBackUntilTheReturn) {
  Pty pty(80, 25);
  ASSERT_TRUE(pty.ok());
  const termios before = Modes(pty.slave);
  const pid_t pid = testing::SpawnOnPty(pty, [] {
    // The return's redraw request is waited for with SIGCONT let through only inside
    // sigsuspend, so it cannot slip in between the test and the wait.
    sigset_t cont, waiting;
    sigemptyset(&cont);
    sigaddset(&cont, SIGCONT);
    sigprocmask(SIG_BLOCK, &cont, &waiting);
    sigdelset(&waiting, SIGCONT);
    TerminalSession session(STDIN_FILENO, STDOUT_FILENO, false);
    while (!TerminalSession::TakeRedrawRequest()) sigsuspend(&waiting);
    return 0;
  });
  std::string out = pty.ReadAtLeast(kEnterScreen.size());
  ASSERT_EQ(out, kEnterScreen);
  // Sent the moment the screen shows: the session may still be inside its constructor.
  kill(pid, SIGTSTP);
  out.clear();
  const int stopped = testing::WaitDraining(pid, pty, out, 10, WUNTRACED);
  ASSERT_TRUE(WIFSTOPPED(stopped)) << stopped;
  if (out.size() < kLeaveScreen.size()) out += pty.ReadAtLeast(kLeaveScreen.size() - out.size());
  EXPECT_EQ(out, kLeaveScreen);
  ExpectSameModes(Modes(pty.slave), before);

  kill(pid, SIGCONT);
  out.clear();
  ASSERT_EQ(testing::WaitDraining(pid, pty, out, 10), 0);
  EXPECT_EQ(out, std::string(kEnterScreen) + std::string(kLeaveScreen));
  ExpectSameModes(Modes(pty.slave), before);
}

}  // namespace
}  // namespace tarn::host
