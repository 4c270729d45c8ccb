// Pseudo-terminals for the tests: a pair of ends, and a child process that runs with the slave
// as its controlling terminal on stdin and stdout.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>

namespace tarn::testing {

struct Pty {
  int master = -1;
  int slave = -1;

  Pty(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) master = slave = -1;
  }
  ~Pty() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master >= 0; }

  // What the slave side wrote, waiting up to `ms` for the first bytes.
  std::string Read(int ms) const {
    std::string out;
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, out.empty() ? ms : 0) > 0 && (p.revents & POLLIN)) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }

  // What the slave side wrote, once at least `size` bytes have come or `seconds` have passed.
  std::string ReadAtLeast(std::size_t size, double seconds = 10) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string out;
    while (out.size() < size && std::chrono::steady_clock::now() < deadline) out += Read(10);
    return out;
  }

  void Type(std::string_view bytes) const {
    if (write(master, bytes.data(), bytes.size()) < 0) return;
  }
};

// The exit code of a child whose body threw.
inline constexpr int kBodyThrew = 125;

// Starts `body` in a child whose controlling terminal is the slave, on stdin and stdout; stderr
// goes to /dev/null. The child ends with what `body` returns. It starts with no signal blocked
// and the job-control signals at their defaults, whatever the test runner left behind.
inline pid_t SpawnOnPty(const Pty& pty, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU, SIGWINCH}) {
    signal(sig, SIG_DFL);
  }
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  setsid();
  ioctl(pty.slave, TIOCSCTTY, 0);
  dup2(pty.slave, STDIN_FILENO);
  dup2(pty.slave, STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  close(pty.master);
  // An exception must not carry the child on into the rest of the test program.
  try {
    _exit(body());
  } catch (...) {
    _exit(kBodyThrew);
  }
}

// Waits for the child to end (or, with WUNTRACED in `options`, to stop) up to `seconds`, keeping
// its output flowing into `out`; kills it when it takes longer. The wait status, or -1 after a
// kill.
inline int WaitDraining(pid_t pid, const Pty& pty, std::string& out, double seconds,
                        int options = 0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG | options) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      out += pty.Read(0);
      return -1;
    }
    out += pty.Read(10);
  }
  out += pty.Read(0);
  return status;
}

}  // namespace tarn::testing
