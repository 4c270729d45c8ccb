#include "host/web/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "content/codepages.h"
#include "host/common/ansi_screen.h"
#include "host/common/input.h"
#include "host/common/layout.h"
#include "host/common/notices.h"
#include "host/common/pacer.h"
#include "host/web/web_keys.h"
#include "host/web/web_pack.h"
#include "host/web/web_touch.h"
#include "platform/dos/dos.h"
#include "platform/extender/module_player.h"
#include "platform/machine.h"
#include "platform/vga/timing.h"

// The page's side, in web_library.js.
extern "C" {
std::uint32_t tarn_web_audio_rate();
void tarn_web_present(const std::uint32_t* pixels, int frame_w, int frame_h, int x, int y, int w,
                      int h, int stage_w, int stage_h, int mode, int fresh);
void tarn_web_resize(int* css_w, int* css_h, int* device_w, int* device_h);
void tarn_web_download_file(const char* path, const char* name);
void tarn_web_screenshot();
void tarn_web_pointer_hidden(int hidden);
void tarn_web_end_screen(const char* html, int code);
void tarn_web_notice(const char* text);
void tarn_web_wake();
}

// Sleeps `ms` milliseconds, or less when input comes (tarn_web_wake).
EM_ASYNC_JS(void, tarn_web_sleep, (int ms), { await window.tarn.sleep(ms); });

// A picture the program saves, as a PNG made by the page (web_library.js, with the browser's
// own deflate, which the page has where it lacks zlib); the program waits here as it would in
// a write to disk. Returns the file in memory of malloc's, its size in *size; null when the
// browser cannot make it.
EM_ASYNC_JS(std::uint8_t*, tarn_web_encode_png,
            (const std::uint32_t* pixels, int width, int height, int* size),
            { return window.tarn.pngAt(pixels, width, height, size); });

namespace tarn::host {
namespace {

constexpr const char* kCanvas = "#screen";

std::int64_t WallNsNow() {
  return static_cast<std::int64_t>(emscripten_get_now() * 1e6);
}

bool EncodePagePng(std::span<const std::uint32_t> pixels, int width, int height,
                   std::vector<std::uint8_t>& file) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height) {
    return false;
  }
  int size = 0;
  std::uint8_t* made = tarn_web_encode_png(pixels.data(), width, height, &size);
  if (made == nullptr) return false;
  file.assign(made, made + size);
  std::free(made);
  return true;
}

// The longest the program may run without giving the page its event loop, when it is behind.
constexpr std::int64_t kMaxBusyNs = 50'000'000;

// After this many frames without a change the page wakes only every kFramesPerWake frames, and
// the machine runs the frames it slept through at once: an idle screen costs the page a
// quarter of the wake-ups. Input wakes it at once and paces every frame again.
constexpr int kQuietFrames = 8;
constexpr int kFramesPerWake = 4;

// How far the clock must run ahead of the frames for the decoder's warm-up to hide in the wait.
constexpr std::int64_t kWarmUpWorth_ns = 100'000'000;

// The page numbers the middle button 1 and the right 2; the driver the other way round.
constexpr int kDriverButton[3] = {0, 2, 1};

class WebLink final : public platform::HostLink {
 public:
  void Attach(platform::Machine& pc) {
    pc_ = &pc;
    pacer_.Start(pc, WallNsNow());
    last_yield_ns_ = WallNsNow();
    Relayout();
  }

  void Detach() { pc_ = nullptr; }

  void OnFrame(const platform::Picture& picture, bool changed) override {
    // A pack given to the page: the program ends here, and the page opens the pack.
    if (WebPackWaiting()) throw platform::ProcessExit{0};
    const std::uint64_t retrace_ns = Pacer::FrameRetraceNs(*pc_);
    if (!decoder_warm_ && pc_->clock.now_ns() > retrace_ns + kWarmUpWorth_ns) {
      // The machine is far ahead of its frames: it is reading a tune from its disk. The
      // decoder's first module costs the page tens of milliseconds of tables; build them now,
      // while the read's frames still have to be shown, rather than after it.
      WarmUpModuleDecoder();
      decoder_warm_ = true;
    }
    const std::int64_t now = WallNsNow();
    const std::int64_t due = pacer_.FrameDue(*pc_, now);
    quiet_frames_ = changed ? 0 : quiet_frames_ + 1;
    std::int64_t until = due;
    if (due > now && quiet_frames_ >= kQuietFrames) {
      constexpr auto kFrameNs = static_cast<std::int64_t>(platform::vga_timing::RetraceStartNs(1) -
                                                          platform::vga_timing::RetraceStartNs(0));
      until += (kFramesPerWake - 1) * kFrameNs;
    }
    if (until > now) {
      for (std::int64_t at = now; at < until; at = WallNsNow()) {
        tarn_web_sleep(static_cast<int>((until - at + 999'999) / 1'000'000));
        // Input ends the frames slept through; the frame itself still waits for its retrace.
        if (quiet_frames_ == 0) until = due;
      }
      last_yield_ns_ = WallNsNow();
    } else if (now - last_yield_ns_ > kMaxBusyNs) {
      tarn_web_sleep(0);
      last_yield_ns_ = WallNsNow();
    }
    if (changed || !drawn_ || relayout_) {
      // 9-dot characters came or went: the picture's place on the canvas moves.
      if (picture.width != width_) relayout_ = true;
      width_ = picture.width;
      if (relayout_) Relayout();
      shown_ = &picture;
      Present(changed || !presented_);
    }
    const bool hide = pc_->mouse.pointer_shown();
    if (hide != pointer_hidden_) {
      tarn_web_pointer_hidden(hide ? 1 : 0);
      pointer_hidden_ = hide;
    }
  }

  void OnInputWait() override {}

  // Input came: the sleep ends, and the frames after it are paced one by one.
  void Wake() {
    quiet_frames_ = 0;
    tarn_web_wake();
  }

  // A player of the host's own, never heard: loading a one-pattern module once makes the
  // decoder build the tables every later module shares.
  static void WarmUpModuleDecoder() {
    std::vector<std::uint8_t> module(1084 + 1024, 0);
    module[950] = 1;  // one order, pattern 0
    std::memcpy(module.data() + 1080, "M.K.", 4);
    platform::ModulePlayer warm;
    warm.LoadModule(std::move(module), 44000);
  }

  void OnFileWritten(std::string_view name, bool ok) override {
    const std::string file(name);
    if (ok) tarn_web_download_file(("/" + file).c_str(), file.c_str());
    tarn_web_notice(FileWrittenNotice(name, ok).c_str());
  }

  // --- from the page's events ---

  bool Key(const EmscriptenKeyboardEvent& e) {
    if (pc_ == nullptr || BrowserKeepsKey(e)) return false;
    const bool ctrl = e.ctrlKey != 0, alt = e.altKey != 0;
    const std::string_view code = e.code;
    if (ctrl && !alt && code == "F5") {
      if (!e.repeat) tarn_web_screenshot();
      return true;
    }
    if (ctrl && !alt && code == "F6") {
      if (!e.repeat) {
        scale_ = NextScaleMode(scale_);
        relayout_ = true;
        tarn_web_notice(("scaling " + std::string(ScaleModeName(scale_))).c_str());
      }
      return true;
    }
    const platform::Key key = KeyForCode(code);
    if (key == platform::Key::kNone) return false;
    PressHostKey(key, ModifiersForEvent(e), *pc_);
    return true;
  }

  void KeyUp(const EmscriptenKeyboardEvent& e) {
    if (pc_ == nullptr) return;
    const std::string_view code = e.code;
    if (code == "AltLeft" || code == "AltRight") pc_->keyboard.ReleaseAlt();
  }

  void Blur() {
    if (pc_ != nullptr) pc_->keyboard.ReleaseAlt();
  }

  void Mouse(int css_x, int css_y, int pressed_button) {
    if (pc_ == nullptr) return;
    const GridPoint p = WindowToGrid(css_x, css_y, css_picture_, pc_->mouse.grid_height());
    pc_->mouse.HostMoveTo(p.x, p.y);
    if (pressed_button >= 0 && pressed_button <= 2 &&
        ButtonReaches(true, OnPicture(css_x, css_y, css_picture_))) {
      PressHostButton(kDriverButton[pressed_button], true, *pc_);
    }
  }

  void MouseUp(int button) {
    if (pc_ == nullptr || button < 0 || button > 2) return;
    PressHostButton(kDriverButton[button], false, *pc_);
  }

  // One notch is one Up or Down keystroke, as in the window.
  void Wheel(double delta_y, int mode) {
    if (pc_ == nullptr) return;
    static constexpr double kPerNotch[3] = {100.0, 3.0, 1.0};  // pixels, lines, pages
    wheel_.Turn(-delta_y / kPerNotch[mode >= 0 && mode <= 2 ? mode : 0], pc_->keyboard);
  }

  void Resized() { relayout_ = true; }

  // A key of the page's own key bar, by its KeyboardEvent.code.
  void PressCode(std::string_view code) {
    const platform::Key key = KeyForCode(code);
    if (pc_ != nullptr && key != platform::Key::kNone) pc_->keyboard.PressKey(key, {});
  }

  void Touch(int type, const EmscriptenTouchEvent& e) {
    if (pc_ == nullptr) return;
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        touch_.Start(e, css_picture_);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        touch_.Move(e, css_picture_, *pc_);
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
        touch_.End(e, css_picture_, *pc_);
        break;
      default:
        touch_.Cancel();
        break;
    }
  }

 private:
  // The picture's place on the canvas in its device pixels (for drawing) and in CSS pixels
  // (for the mouse).
  void Relayout() {
    int css_w = 0, css_h = 0, dev_w = 0, dev_h = 0;
    tarn_web_resize(&css_w, &css_h, &dev_w, &dev_h);
    device_picture_ = PictureRect({dev_w, dev_h}, scale_, width_);
    const Rect css = PictureRect({css_w, css_h}, scale_, width_);
    css_picture_ = css;
    relayout_ = false;
    drawn_ = false;
  }

  // `fresh`: the picture changed since the last call; a new layout alone draws the same.
  void Present(bool fresh) {
    const Rect& r = device_picture_;
    const Size stage = SharpStage({r.w, r.h}, width_);
    tarn_web_present(shown_->pixels.data(), width_, platform::Picture::kHeight, r.x, r.y, r.w, r.h,
                     stage.w, stage.h, static_cast<int>(scale_), fresh ? 1 : 0);
    drawn_ = true;
    presented_ = true;
  }

  platform::Machine* pc_ = nullptr;
  const platform::Picture* shown_ = nullptr;
  Pacer pacer_;
  ScaleMode scale_ = ScaleMode::kSharp;
  Rect device_picture_, css_picture_;
  int width_ = platform::Picture::kNarrowWidth;
  std::int64_t last_yield_ns_ = 0;
  bool drawn_ = false;
  bool presented_ = false;
  bool relayout_ = false;
  bool pointer_hidden_ = false;
  bool decoder_warm_ = false;
  int quiet_frames_ = 0;  // frames in a row without a change
  WheelKeys wheel_;
  TouchGestures touch_;
};

platform::ModulePlayer* g_player = nullptr;

// The events arrive while the program sleeps in a frame; they only feed the PC's input.
WebLink g_link;

EM_BOOL OnKeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
  g_link.Wake();
  // A key the page takes does nothing in the browser; the browser's own keys are left to it.
  return g_link.Key(*e) ? EM_TRUE : EM_FALSE;
}
EM_BOOL OnKeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
  g_link.KeyUp(*e);
  g_link.Wake();
  return EM_FALSE;
}
EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void*) {
  g_link.Blur();
  return EM_FALSE;
}
EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  g_link.Mouse(e->targetX, e->targetY, down ? e->button : -1);
  g_link.Wake();
  return down ? EM_TRUE : EM_FALSE;
}
// Let go anywhere on the page, so a drag off the canvas does not leave the button held.
EM_BOOL OnMouseUp(int, const EmscriptenMouseEvent* e, void*) {
  g_link.MouseUp(e->button);
  g_link.Wake();
  return EM_FALSE;
}
EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
  g_link.Wheel(e->deltaY, static_cast<int>(e->deltaMode));
  g_link.Wake();
  return EM_TRUE;
}
// Taking the touches keeps the browser from scrolling or zooming the page under the finger and
// from making mouse events of them as well.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  g_link.Touch(type, *e);
  g_link.Wake();
  return EM_TRUE;
}
EM_BOOL OnResize(int, const EmscriptenUiEvent*, void*) {
  g_link.Resized();
  g_link.Wake();
  return EM_FALSE;
}

void HtmlEscape(char32_t c, std::string& out) {
  switch (c) {
    case U'<':
      out += "&lt;";
      return;
    case U'>':
      out += "&gt;";
      return;
    case U'&':
      out += "&amp;";
      return;
    default:
      break;
  }
  content::AppendUtf8(out, c);
}

// The display as DOS left it, as rows of coloured, selectable text: one span per run of cells
// of the same colours.
std::string EndScreenHtml(const platform::Machine& pc) {
  CellGrid cells;
  ScreenCells(pc, BlinkMode::kVisiblePhase, cells);
  std::string html;
  char colours[64];
  for (int row = 0; row < kScreenRows; ++row) {
    int col = 0;
    while (col < kScreenColumns) {
      const TermCell& first = cells[row * kScreenColumns + col];
      std::snprintf(colours, sizeof colours, "<span style=\"color:#%06x;background:#%06x\">",
                    first.fg & 0xFFFFFFu, first.bg & 0xFFFFFFu);
      html += colours;
      for (; col < kScreenColumns; ++col) {
        const TermCell& c = cells[row * kScreenColumns + col];
        if (c.fg != first.fg || c.bg != first.bg) break;
        HtmlEscape(c.glyph, html);
      }
      html += "</span>";
    }
    html += '\n';
  }
  return html;
}

}  // namespace
}  // namespace tarn::host

// The page's key bar.
extern "C" EMSCRIPTEN_KEEPALIVE void tarn_web_press(const char* code) {
  if (code != nullptr) tarn::host::g_link.PressCode(code);
  tarn::host::g_link.Wake();
}

// The page has offered the picture of Ctrl+F5 as a download (or could not make it).
extern "C" EMSCRIPTEN_KEEPALIVE void tarn_web_file_saved(const char* name, int ok) {
  if (name != nullptr) tarn_web_notice(tarn::host::FileWrittenNotice(name, ok != 0).c_str());
}

// Called by the page's audio node: `frames` stereo frames at the context's rate.
extern "C" EMSCRIPTEN_KEEPALIVE void tarn_web_mix(std::int16_t* out, int frames) {
  if (tarn::host::g_player != nullptr && frames > 0) {
    tarn::host::g_player->Mix(out, static_cast<std::size_t>(frames));
  } else if (frames > 0) {
    std::memset(out, 0, static_cast<std::size_t>(frames) * 4);
  }
}

// Called by the page when it must draw the picture again (its WebGL context came back).
extern "C" EMSCRIPTEN_KEEPALIVE void tarn_web_redraw() {
  tarn::host::g_link.Resized();
  tarn::host::g_link.Wake();
}

namespace tarn::host {

int RunWeb(const ProgramEntry& program, const HostOptions& host_options) {
  const std::uint32_t rate_hz = tarn_web_audio_rate();
  WebLink& link = g_link;
  platform::MachineOptions options = HostMachineOptions(host_options, rate_hz);
  options.encode_picture = EncodePagePng;
  platform::Machine pc(link, options);
  g_player = &pc.player;
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, OnKeyDown);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, OnKeyUp);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, OnBlur);
  emscripten_set_mousemove_callback(kCanvas, nullptr, false, OnMouse);
  emscripten_set_mousedown_callback(kCanvas, nullptr, false, OnMouse);
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, OnMouseUp);
  emscripten_set_wheel_callback(kCanvas, nullptr, false, OnWheel);
  // The right button is Esc on the picture, not the browser's menu.
  EM_ASM(
      {
        document.querySelector(UTF8ToString($0))
            .addEventListener(
                'contextmenu', function(e) { e.preventDefault(); });
      },
      kCanvas);
  emscripten_set_touchstart_callback(kCanvas, nullptr, false, OnTouch);
  emscripten_set_touchmove_callback(kCanvas, nullptr, false, OnTouch);
  emscripten_set_touchend_callback(kCanvas, nullptr, false, OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, nullptr, false, OnTouch);
  emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, OnResize);
  link.Attach(pc);
  const int code = RunToExit(pc, program);
  emscripten_html5_remove_all_event_listeners();
  g_player = nullptr;
  link.Detach();
  if (WebPackWaiting()) {
    // The page goes on with the pack: the next run makes its own sound.
    EM_ASM({
      if (window.tarn.stopAudio) window.tarn.stopAudio();
    });
  } else {
    tarn_web_end_screen(EndScreenHtml(pc).c_str(), code);
  }
  return code;
}

}  // namespace tarn::host
