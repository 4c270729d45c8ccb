#include "host/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "host/common/stop_signals.h"

namespace tarn::host {
namespace {

// The state the signal handlers need, set up before they are installed. Everything they call is
// async-signal-safe: write, read, lseek, tcsetattr, dup2, kill, raise, sigaction.
struct Shared {
  int in_fd = -1;
  int out_fd = -1;
  termios saved{};
  termios raw{};
  int saved_stderr = -1;  // the real stderr while it is held aside
  int held_stderr = -1;   // the file that takes stderr meanwhile
};
Shared g_shared;
std::atomic<bool> g_session_active{false};
std::atomic<bool> g_modes_set{false};  // the terminal is in the viewer's modes
std::atomic<bool> g_redraw_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// Every signal whose default action ends the process (the real-time ones too, added when the
// handlers go in), but SIGPIPE, which is ignored: a vanished terminal shows as a failed write.
// The stop signals are here for a session on its own; a host's stop handlers come first.
constexpr int kDeadlySignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr std::array<int, 4> kOtherSignals = {SIGWINCH, SIGTSTP, SIGCONT, SIGPIPE};
// Indexed by signal number: whether the session put its handler there, and what was there.
bool g_deadly_installed[NSIG];
struct sigaction g_old_deadly[NSIG];
struct sigaction g_old_other[kOtherSignals.size()];

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
    } else {
      return;
    }
  }
}

// Marked first, so that a crash half way in still puts the terminal back.
void EnterModes() {
  g_modes_set.store(true);
  ::tcsetattr(g_shared.in_fd, TCSADRAIN, &g_shared.raw);
  WriteAll(g_shared.out_fd, kEnterScreen.data(), kEnterScreen.size());
}

// Mouse reporting goes off first; input still queued (reports among it) is thrown away, so none
// of it reaches the shell.
void LeaveModes() {
  if (!g_modes_set.exchange(false)) return;
  WriteAll(g_shared.out_fd, kLeaveScreen.data(), kLeaveScreen.size());
  ::tcsetattr(g_shared.in_fd, TCSAFLUSH, &g_shared.saved);
}

// stderr back in its place, and what was written to it meanwhile passed on.
void ReleaseStderr() {
  if (g_shared.saved_stderr < 0) return;
  ::dup2(g_shared.saved_stderr, STDERR_FILENO);
  ::close(g_shared.saved_stderr);
  g_shared.saved_stderr = -1;
  const int held = g_shared.held_stderr;
  g_shared.held_stderr = -1;
  if (held < 0) return;
  if (::lseek(held, 0, SEEK_SET) == 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(held, buffer, sizeof buffer)) > 0) {
      WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(held);
}

void OnResize(int) {
  g_redraw_requested.store(true);
}

// Ctrl+Z makes no signal in raw mode, but another process may send one: the shell gets its
// terminal back while we are stopped, and the screen is redrawn on return.
void OnSuspend(int) {
  const int saved_errno = errno;
  LeaveModes();
  ::kill(::getpid(), SIGSTOP);
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  if (g_session_active.load()) {
    EnterModes();
    g_redraw_requested.store(true);
  }
  errno = saved_errno;
}

// A crash or a deadly signal still leaves a usable terminal, then the signal goes again to what
// took it before (the default, which ends the process, or a sanitizer's report).
void OnFatal(int sig) {
  LeaveModes();
  ReleaseStderr();
  ::sigaction(sig, &g_old_deadly[sig], nullptr);
  ::raise(sig);
}

void AddJobControl(sigset_t* set) {
  sigaddset(set, SIGTSTP);
  sigaddset(set, SIGCONT);
}

// A suspend or a return that lands while the modes change, whether in the main line or in the
// other handler, would see them half changed; it waits until the change is whole.
class JobControlHeld {
 public:
  JobControlHeld() {
    sigset_t held;
    sigemptyset(&held);
    AddJobControl(&held);
    ::pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~JobControlHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  JobControlHeld(const JobControlHeld&) = delete;
  JobControlHeld& operator=(const JobControlHeld&) = delete;

 private:
  sigset_t old_{};
};

void Install(int sig, void (*handler)(int), int flags, struct sigaction* old,
             bool hold_job_control = false) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  if (hold_job_control) AddJobControl(&action.sa_mask);
  action.sa_flags = flags;
  ::sigaction(sig, &action, old);
}

// The crashes end the process whoever takes them (a sanitizer only reports first).
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};

// Only where the signal ends the process: one ignored, or another signal handled by someone else
// (the host's stop handlers), is left as it is.
void InstallDeadly(int sig) {
  struct sigaction now {};
  if (sig <= 0 || sig >= NSIG || ::sigaction(sig, nullptr, &now) != 0) return;
  const bool crash =
      std::find(std::begin(kCrashSignals), std::end(kCrashSignals), sig) != std::end(kCrashSignals);
  const bool by_default = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_DFL;
  const bool ignored = (now.sa_flags & SA_SIGINFO) == 0 && now.sa_handler == SIG_IGN;
  if (ignored || (!crash && !by_default)) return;
  Install(sig, OnFatal, SA_RESETHAND | SA_NODEFER, &g_old_deadly[sig]);
  g_deadly_installed[sig] = true;
}

void InstallHandlers() {
  for (int sig : kDeadlySignals) InstallDeadly(sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallDeadly(sig);
  Install(SIGWINCH, OnResize, SA_RESTART, &g_old_other[0]);
  Install(SIGTSTP, OnSuspend, SA_RESTART, &g_old_other[1], true);
  Install(SIGCONT, OnContinue, SA_RESTART, &g_old_other[2], true);
  // A vanished terminal shows as a failed write, not as a death.
  Install(SIGPIPE, SIG_IGN, 0, &g_old_other[3]);
}

void RemoveHandlers() {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (!g_deadly_installed[sig]) continue;
    ::sigaction(sig, &g_old_deadly[sig], nullptr);
    g_deadly_installed[sig] = false;
  }
  for (std::size_t i = 0; i < kOtherSignals.size(); ++i) {
    ::sigaction(kOtherSignals[i], &g_old_other[i], nullptr);
  }
}

void HoldStderr() {
  std::fflush(stderr);
  char name[] = "/tmp/tarn-stderr-XXXXXX";
  const int held = ::mkstemp(name);
  if (held < 0) return;
  ::unlink(name);
  const int saved = ::dup(STDERR_FILENO);
  if (saved < 0 || ::dup2(held, STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(held);
    return;
  }
  g_shared.saved_stderr = saved;
  g_shared.held_stderr = held;
}

}  // namespace

TerminalSession::TerminalSession(int in_fd, int out_fd, bool hold_stderr) {
  if (g_session_active.exchange(true)) return;
  termios saved{};
  if (::tcgetattr(in_fd, &saved) != 0) {
    g_session_active.store(false);
    return;
  }
  g_shared = Shared{};
  g_shared.in_fd = in_fd;
  g_shared.out_fd = out_fd;
  g_shared.saved = saved;
  termios raw = saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  // Reads return at once with whatever has arrived, so polling needs no O_NONBLOCK (which the
  // shell sharing this terminal would inherit).
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  g_shared.raw = raw;
  g_redraw_requested.store(false);
  if (hold_stderr) HoldStderr();
  JobControlHeld held;
  InstallHandlers();
  EnterModes();
  ok_ = true;
}

TerminalSession::~TerminalSession() {
  Restore();
}

void TerminalSession::Restore() {
  if (!ok_ || restored_) return;
  restored_ = true;
  JobControlHeld held;
  LeaveModes();
  RemoveHandlers();
  ReleaseStderr();
  g_session_active.store(false);
}

bool TerminalSession::Write(std::string_view bytes) {
  if (!ok_ || restored_) return false;
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = ::write(g_shared.out_fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      // A stop signal while the terminal is blocked must not keep us here.
      if (StopSignals::received() != 0) return false;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{g_shared.out_fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
    } else {
      gone_ = true;
      return false;
    }
  }
  return true;
}

std::string TerminalSession::ReadAvailable() {
  std::string bytes;
  if (!ok_ || restored_) return bytes;
  // A read finding nothing cannot tell an idle terminal from one at its end: poll can. A hung
  // up terminal reports the hang-up; a read that returns nothing where poll saw input is the
  // end of the file.
  pollfd p{g_shared.in_fd, POLLIN, 0};
  const bool polled = ::poll(&p, 1, 0) > 0;
  if (polled && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) gone_ = true;
  const bool readable = polled && (p.revents & POLLIN) != 0;
  char buffer[1024];
  for (;;) {
    const ssize_t n = ::read(g_shared.in_fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > 64 * 1024) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if ((n == 0 && readable && bytes.empty()) || (n < 0 && errno != EAGAIN)) gone_ = true;
    break;
  }
  return bytes;
}

TerminalSize TerminalSession::Size() const {
  winsize size{};
  if (::ioctl(g_shared.out_fd, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_col, size.ws_row};
}

bool TerminalSession::TakeRedrawRequest() {
  return g_redraw_requested.exchange(false);
}

}  // namespace tarn::host
