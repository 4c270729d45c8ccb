#include "host/terminal/terminal_host.h"

#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/ansi_screen.h"
#include "host/common/input.h"
#include "host/common/notices.h"
#include "host/common/pacer.h"
#include "host/common/stop_signals.h"
#include "host/terminal/key_parser.h"
#include "host/terminal/terminal_session.h"

#ifdef TARN_HAVE_WINDOW
#include "host/common/sdl/audio_out.h"
#endif

namespace tarn::host {
namespace {

#ifdef TARN_HAVE_WINDOW
// Sound through SDL's audio subsystem alone, with no video.
using TerminalAudio = AudioOut;
#else
// Built without SDL: there is no audio output, so the program finds no sound card.
class TerminalAudio {
 public:
  void BeginOpen() {}
  std::uint32_t FinishOpen() {
    std::fputs("tarn: no audio output: running silent\n", stderr);
    return 0;
  }
  void SetVolume(int) {}
  void Start(platform::ModulePlayer*) {}
  void Close() {}
};
struct CloseAudioFirst {
  TerminalAudio& audio;
  ~CloseAudioFirst() { audio.Close(); }
};
#endif

std::string TooSmallMessage(int rows, int terminal_rows) {
  return "tarn: this screen is 80 x " + std::to_string(rows) + "; make the terminal " +
         std::to_string(rows) + " lines tall to see it (it has " + std::to_string(terminal_rows) +
         ")";
}

// How long a notice stays on the bottom line.
constexpr std::int64_t kNoticeNs = 3'000'000'000;

class TerminalLink final : public platform::HostLink {
 public:
  TerminalLink(TerminalSession& session, ColourMode mode) : session_(session), writer_(mode) {}

  void Attach(platform::Machine& pc) {
    pc_ = &pc;
    pacer_.Start(pc, WallNs());
  }

  void OnFrame(const platform::Picture&, bool) override {
    SleepUntil(pacer_.FrameDue(*pc_, WallNs()), [] { return StopSignals::received() != 0; });
    TakeInput();
    if (StopSignals::received() != 0 || session_.gone() || interrupted_) {
      // The program's own way out (end screen, music stopped), then exit code 0.
      pc_->RequestQuit();
    }
    Draw();
  }

  // The program polls between frames; input is read once a frame.
  void OnInputWait() override {}

  // Said on the bottom line for a while, over the picture but not in display memory, and again
  // once the terminal is back, with what else went to stderr meanwhile.
  void OnFileWritten(std::string_view name, bool ok) override {
    notice_ = ReportFileWritten(name, ok);
    notice_until_ns_ = WallNs() + kNoticeNs;
    notice_drawn_ = false;
  }

 private:
  void TakeInput() {
    const std::string bytes = session_.ReadAvailable();
    const std::int64_t now = WallNs();
    events_.clear();
    if (bytes.empty()) {
      parser_.Poll(now, events_);
    } else {
      parser_.Feed(bytes, now, events_);
    }
    for (const InputEvent& event : events_) {
      if (const auto* key = std::get_if<KeyEvent>(&event)) {
        // Raw mode makes Ctrl+C a byte, not SIGINT: it leaves the way the signal does.
        if (key->key == platform::Key::kC && key->mods.ctrl && !key->mods.alt) {
          interrupted_ = true;
          continue;
        }
        PressHostKey(key->key, key->mods, *pc_);
        // A terminal reports a chord, never the release of Alt on its own.
        if (key->mods.alt) pc_->keyboard.ReleaseAlt();
      } else if (const auto* mouse = std::get_if<MouseEvent>(&event)) {
        pc_->mouse.HostMoveTo(mouse->column * 8, mouse->row * 8);
        if (mouse->kind == MouseEvent::Kind::kMove) continue;
        if (mouse->kind == MouseEvent::Kind::kWheelUp ||
            mouse->kind == MouseEvent::Kind::kWheelDown) {
          wheel_.Turn(mouse->kind == MouseEvent::Kind::kWheelUp ? 1 : -1, pc_->keyboard);
          continue;
        }
        const bool pressed = mouse->kind == MouseEvent::Kind::kPress;
        if (!ButtonReaches(pressed, mouse->column < kScreenColumns && mouse->row < kScreenRows)) {
          continue;
        }
        if (mouse->button >= 0) {
          PressHostButton(mouse->button, pressed, *pc_);
        } else {
          for (int b = 0; b < platform::MouseDriver::kButtons; ++b) pc_->mouse.HostButton(b, false);
        }
      }
    }
  }

  void Draw() {
    bool full = !drawn_ || TerminalSession::TakeRedrawRequest();
    if (full) size_ = session_.Size();
    if (size_.columns < kScreenColumns || size_.rows < kScreenRows) {
      // Cells past the edge would be drawn over the last row and column: one line instead,
      // until the terminal grows again.
      if (!full) return;
      const std::string line = TooSmallNotice(size_.columns, size_.rows);
      out_ = "\x1b[0m\x1b[2J\x1b[H" + line.substr(0, static_cast<std::size_t>(size_.columns));
      drawn_ = session_.Write(out_);
      if (drawn_) too_small_shown_ = true;
      return;
    }
    if (too_small_shown_) {
      too_small_shown_ = false;
      full = true;
    }
    const bool notice_due = !notice_.empty();
    if (notice_due && WallNs() >= notice_until_ns_) {
      // The row under the notice comes back whole.
      notice_.clear();
      full = true;
    }
    // The phase of the frame just finished: characters blink every 16 frames.
    const std::uint64_t frame = pc_->frame_count() > 0 ? pc_->frame_count() - 1 : 0;
    const BlinkMode blink =
        (frame / 16) % 2 == 0 ? BlinkMode::kVisiblePhase : BlinkMode::kHiddenPhase;
    const int rows = ScreenCells(*pc_, blink, *next_);
    out_.clear();
    // A screen taller than the terminal (80 x 50 in 25 lines) would scroll into a garble: one
    // line says what it needs instead, until the terminal is tall enough.
    const int terminal_rows = rows > kScreenRows ? TerminalRows() : kMaxScreenRows;
    const bool fits = rows <= terminal_rows;
    if (!fits) {
      if (drawn_ && shown_rows_ == -rows) return;
      out_ = "\x1b[0m\x1b[2J\x1b[H";
      out_ += TooSmallMessage(rows, terminal_rows);
      writer_.ForgetState();
    } else if (full || rows != shown_rows_) {
      out_ = "\x1b[0m\x1b[2J";
      writer_.ForgetState();
      writer_.Diff(nullptr, *next_, out_, rows);
    } else {
      writer_.Diff(shown_.get(), *next_, out_, rows);
    }
    // Whatever was drawn may have gone over the notice: it goes on top again.
    if (!notice_.empty() && (!out_.empty() || !notice_drawn_)) {
      std::string line = " tarn: " + notice_;
      line.resize(kScreenColumns, ' ');
      out_ += "\x1b[" + std::to_string(kScreenRows) + ";1H\x1b[0;30;47m" + line + "\x1b[0m";
      writer_.ForgetState();
      notice_drawn_ = true;
    }
    if (!out_.empty() && !session_.Write(out_)) {
      // The terminal is gone: whatever was not shown must be sent whole once it is back.
      drawn_ = false;
      return;
    }
    std::swap(shown_, next_);
    shown_rows_ = fits ? rows : -rows;  // negative: the message is on the terminal
    drawn_ = true;
  }

  static int TerminalRows() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0) return kScreenRows;
    return size.ws_row;
  }

  TerminalSession& session_;
  AnsiWriter writer_;
  TerminalInputParser parser_;
  std::vector<InputEvent> events_;
  WheelKeys wheel_;
  std::unique_ptr<CellGrid> shown_ = std::make_unique<CellGrid>();
  std::unique_ptr<CellGrid> next_ = std::make_unique<CellGrid>();
  std::string out_;
  int shown_rows_ = 0;
  bool drawn_ = false;
  TerminalSize size_;
  bool too_small_shown_ = false;  // the terminal shows the line asking for more room
  bool interrupted_ = false;      // Ctrl+C was typed
  std::string notice_;            // on the bottom line until notice_until_ns_
  std::int64_t notice_until_ns_ = 0;
  bool notice_drawn_ = false;
  platform::Machine* pc_ = nullptr;
  Pacer pacer_;
};

bool UsableTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
  if (size.ws_col < kScreenColumns || size.ws_row < kScreenRows) return false;
  // A background job would be stopped the moment it touched the terminal's modes.
  return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

}  // namespace

std::optional<int> RunTerminal(const ProgramEntry& program, const HostOptions& options) {
  if (!UsableTerminal()) return std::nullopt;
  IgnoreWriteSignals();
  std::fflush(stdout);
  const ColourMode mode = ColourModeFromEnvironment();
  TerminalAudio audio;
  // A stop cuts the frame's sleep and a write to a blocked terminal short.
  StopSignals stop_signals(/*interrupt_calls=*/true);
  TerminalSession session(STDIN_FILENO, STDOUT_FILENO, isatty(STDERR_FILENO) != 0);
  if (!session.ok()) return std::nullopt;
#ifdef TARN_HAVE_WINDOW
  // Stop signals are the terminal session's, not SDL's.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
#endif
  audio.BeginOpen();
  std::string end_screen;
  int code = 0;
  try {
    const std::uint32_t rate_hz = audio.FinishOpen();
    TerminalLink link(session, mode);
    platform::Machine pc(link, HostMachineOptions(options, rate_hz));
    CloseAudioFirst close_audio{audio};
    audio.SetVolume(options.volume_percent);
    audio.Start(&pc.player);
    link.Attach(pc);
    code = RunToExit(pc, program);
    end_screen = AnsiScreen(pc, mode);
  } catch (const std::exception& e) {
    audio.Close();
    session.Restore();
    std::fprintf(stderr, "tarn: %s\n", e.what());
    return 1;
  }
  audio.Close();
  session.Restore();
  // What DOS left on the display stays on the terminal's own screen.
  std::fwrite(end_screen.data(), 1, end_screen.size(), stdout);
  std::fflush(stdout);
  return code;
}

}  // namespace tarn::host
