// The terminal in the viewer's state and back: raw input, the alternate screen, no cursor, no
// line wrap, mouse reporting, stderr held aside so stray messages do not tear the picture. Every
// way out puts the terminal back as it was: the destructor, any signal that would end the
// process, a suspend.
#pragma once

#include <string>
#include <string_view>

namespace tarn::host {

// What is sent to enter the viewer's screen and to leave it again.
inline constexpr std::string_view kEnterScreen =
    "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h\x1b[0m\x1b[2J";
inline constexpr std::string_view kLeaveScreen =
    "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?7h\x1b[?1049l";

struct TerminalSize {
  int columns = 0;
  int rows = 0;
};

class TerminalSession {
 public:
  // Takes over the terminal on `in_fd` (keys) and `out_fd` (screen). With `hold_stderr`, what
  // the process writes to stderr meanwhile is kept and written out after the terminal is back.
  // One session at a time: a second one fails (ok() is false) and touches nothing.
  TerminalSession(int in_fd, int out_fd, bool hold_stderr);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  bool ok() const { return ok_; }

  // The terminal back as it was and the signal handlers gone; later calls do nothing.
  void Restore();

  // Writes all of `bytes` to the screen; false once the terminal is gone (hung up), or when a
  // stop signal (host/common/stop_signals.h) cuts a blocked write short.
  bool Write(std::string_view bytes);

  // The bytes typed since the last call; never waits.
  std::string ReadAvailable();

  // The screen's size now; 0 x 0 when the terminal cannot tell.
  TerminalSize Size() const;

  // The terminal has ended: a read found its end or an error, or a write failed for good.
  bool gone() const { return gone_; }

  // Raised by a resize or a return from suspension, cleared as it is taken: a redraw is due.
  static bool TakeRedrawRequest();

 private:
  bool ok_ = false;
  bool restored_ = false;
  bool gone_ = false;
};

}  // namespace tarn::host
