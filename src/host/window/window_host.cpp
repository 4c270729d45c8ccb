#include "host/window/window_host.h"

#include <SDL.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/common/ansi_screen.h"
#include "host/common/app_icon.h"
#include "host/common/input.h"
#include "host/common/layout.h"
#include "host/common/notices.h"
#include "host/common/pacer.h"
#include "host/common/sdl/audio_out.h"
#include "host/common/stop_signals.h"
#include "host/window/changed_rows.h"
#include "host/window/event_watch.h"
#include "host/window/gl_presenter.h"
#include "host/window/keymap.h"
#include "host/window/presenter.h"
#include "host/window/screenshot.h"
#include "platform/dos/dos.h"
#include "platform/extender/dos_environment.h"
#include "platform/vga/picture.h"
#include "platform/vga/timing.h"

namespace tarn::host {
namespace {

// Taken while the program is loaded, so the start-up trace counts SDL's own start too.
const std::int64_t kLoadedNs = WallNs();

double MsSinceLoad(std::int64_t wall_ns) {
  return static_cast<double>(wall_ns - kLoadedNs) / 1e6;
}

struct SdlQuit {
  ~SdlQuit() { SDL_Quit(); }
};
struct DestroyWindow {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
using WindowPtr = std::unique_ptr<SDL_Window, DestroyWindow>;

// How long a notice stays in the title bar.
constexpr std::int64_t kNoticeNs = 4'000'000'000;
constexpr int kWindowIconSize = 48;

struct StartupTrace {
  bool enabled = false;
  std::int64_t video_ns = 0, audio_ns = 0, window_ns = 0, machine_ns = 0;
};

class WindowLink final : public platform::HostLink {
 public:
  WindowLink(SDL_Window* window, Presenter& presenter, ScaleMode scale,
             std::function<std::filesystem::path()> save_fallback_dir, PackProgram pack_program)
      : window_(window),
        presenter_(presenter),
        scale_(scale),
        events_(window),
        save_fallback_dir_(std::move(save_fallback_dir)),
        pack_program_(std::move(pack_program)) {
    UpdateWindowRect();
    mouse_inside_ = SDL_GetMouseFocus() == window_;
    SDL_GetMouseState(&mouse_x_, &mouse_y_);
  }

  void Attach(platform::Machine& pc, const StartupTrace& trace) {
    pc_ = &pc;
    trace_ = trace;
    pacer_.Start(pc, WallNs());
  }

  void OnFrame(const platform::Picture& picture, bool changed) override {
    const std::uint64_t frame = pc_->frame_count() - 1;
    const std::uint64_t retrace_ns = Pacer::FrameRetraceNs(*pc_);
    const auto stop = [] { return StopSignals::received() != 0; };
    const std::int64_t now_ns = WallNs();
    const std::int64_t due_ns = pacer_.FrameDue(*pc_, now_ns);
    quiet_.Frame(changed || !uploaded_);
    const std::uint64_t last_ns =
        platform::vga_timing::RetraceStartNs(frame + QuietFrames::kFramesPerWake - 1);
    const std::int64_t sleep_ns =
        quiet_.SleepUntilNs(events_.watching(), now_ns, due_ns,
                            due_ns + static_cast<std::int64_t>(last_ns - retrace_ns));
    // Past this frame's time only while quiet: sleep through the next few frames too, unless
    // input comes.
    if (sleep_ns > due_ns && events_.SleepUntilInput(sleep_ns, stop)) quiet_.Input();
    SleepUntil(due_ns, stop);
    // The picture first: it is the machine's already, and events (the first frame's most of all,
    // with the window just mapped) take a while to handle.
    ShowFrame(picture, changed);
    if (events_.ShouldPump()) Pump(picture);
    if (notice_until_ns_ != 0 && WallNs() >= notice_until_ns_) {
      notice_until_ns_ = 0;
      SDL_SetWindowTitle(window_, "tarn");
      events_.Touched();
    }
    // A pack dropped on the window: this program ends here, and the window opens the pack.
    if (dropped_ && !quit_) throw platform::ProcessExit{0};
    if (quit_ || stop()) {
      quit_ = true;
      // The program's own way out (end screen, music stopped), then exit code 0.
      pc_->RequestQuit();
    }
    UpdateCursor();
    // The window itself may need drawing again (a new size, an exposure).
    if (need_present_) Present();
  }

  void ShowFrame(const platform::Picture& picture, bool changed) {
    // A frame marked changed may still look the same (a blink phase with nothing blinking);
    // comparing costs far less than uploading, scaling and presenting it.
    if (!uploaded_) {
      Upload(picture, {0, platform::Picture::kHeight});
    } else if (changed) {
      if (const RowSpan rows = ChangedRows(picture, *shown_); rows.count > 0) Upload(picture, rows);
    }
    if (need_present_) Present();
  }

  // Only the rows that differ go to the texture.
  void Upload(const platform::Picture& picture, RowSpan rows) {
    const std::size_t offset = static_cast<std::size_t>(rows.first) * picture.width;
    if (picture.width != shown_->width) {
      // 9-dot characters came or went: the picture's place in the window may move.
      shown_->width = picture.width;
      UpdateWindowRect();
    }
    std::memcpy(&shown_->pixels[offset], &picture.pixels[offset],
                static_cast<std::size_t>(rows.count) * picture.width * sizeof(picture.pixels[0]));
    uploaded_ = presenter_.Upload(*shown_, rows);
    need_present_ = true;
  }

  ScaleMode scale() const { return scale_; }

  // The program polls between frames; input arrives with the events pumped at each frame.
  void OnInputWait() override {}

  // The program saves without a word; the window says where the file went.
  void OnFileWritten(std::string_view name, bool ok) override {
    Notice(ReportFileWritten(name, ok));
  }

  // The pack a drop brought, taken by the run that opens it.
  std::optional<std::pair<MountedPack, std::string>> TakeDroppedPack() {
    return std::exchange(dropped_, std::nullopt);
  }

 private:
  void Pump(const platform::Picture& picture) {
    PumpEvents(picture);
    // A file that came without a drop's beginning and end is a drop of its own.
    if (!in_drop_ && !drop_paths_.empty()) OnDrop();
  }

  void PumpEvents(const platform::Picture& picture) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      // Handling an event may talk to the display (a title, the cursor, full screen).
      events_.Touched();
      quiet_.Input();
      switch (e.type) {
        case SDL_QUIT:
          quit_ = true;
          break;
        case SDL_WINDOWEVENT:
          OnWindowEvent(e.window);
          break;
        case SDL_RENDER_DEVICE_RESET:
          // The textures went with the device.
          presenter_.Reset();
          uploaded_ = false;
          Redraw();
          break;
        case SDL_RENDER_TARGETS_RESET:
          Redraw();
          break;
        case SDL_KEYDOWN:
          OnKeyDown(e.key, picture);
          break;
        case SDL_KEYUP:
          if (e.key.keysym.scancode == SDL_SCANCODE_LALT ||
              e.key.keysym.scancode == SDL_SCANCODE_RALT) {
            pc_->keyboard.ReleaseAlt();
          }
          break;
        case SDL_MOUSEMOTION:
          MovePointer(e.motion.x, e.motion.y);
          break;
        case SDL_MOUSEWHEEL:
          OnWheel(e.wheel);
          break;
        case SDL_DROPBEGIN:
          in_drop_ = true;
          drop_paths_.clear();
          break;
        case SDL_DROPFILE:
          if (e.drop.file != nullptr) drop_paths_.emplace_back(e.drop.file);
          SDL_free(e.drop.file);
          break;
        case SDL_DROPTEXT:
          SDL_free(e.drop.file);
          break;
        case SDL_DROPCOMPLETE:
          in_drop_ = false;
          OnDrop();
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
          MovePointer(e.button.x, e.button.y);
          if (int button = DriverButton(e.button.button);
              button >= 0 && ButtonReaches(e.type == SDL_MOUSEBUTTONDOWN,
                                           OnPicture(e.button.x, e.button.y, window_picture_))) {
            PressHostButton(button, e.type == SDL_MOUSEBUTTONDOWN, *pc_);
          }
          break;
        default:
          break;
      }
    }
  }

  // A drop's files and folders open as one pack (one of them as the pack it is); a pack that
  // cannot be opened is said in the title bar and on stderr, and the program goes on.
  void OnDrop() {
    const std::vector<std::filesystem::path> paths = std::exchange(drop_paths_, {});
    if (paths.empty() || dropped_) return;
    std::string error;
    std::vector<std::string> left_out;
    MountedPack pack;
    if (!pack_program_) {
      error = "this window opens no packs";
    } else {
      pack = MountPaths(paths, &error, &left_out);
      if (pack.drive) {
        const auto top = pack.drive->List("", &error);
        if (!top || top->empty()) {
          error = (paths.size() == 1 ? paths[0].string() + " holds"
                                     : std::string("the files dropped hold")) +
                  " nothing to show";
          pack.drive = nullptr;
        }
      }
    }
    for (const std::string& why : left_out)
      std::fprintf(stderr, "tarn: left out: %s\n", why.c_str());
    if (!pack.drive) {
      std::fprintf(stderr, "tarn: %s\n", error.c_str());
      Notice(error);
      return;
    }
    // Several are titled as the page titles several files picked.
    dropped_.emplace(std::move(pack), paths.size() == 1 ? PackTitle(paths[0]) : "files");
  }

  void OnWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED:
      case SDL_WINDOWEVENT_RESIZED:
        UpdateWindowRect();
        Redraw();
        break;
      case SDL_WINDOWEVENT_EXPOSED:
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED:
      case SDL_WINDOWEVENT_MAXIMIZED:
        Redraw();
        break;
      case SDL_WINDOWEVENT_ENTER:
        mouse_inside_ = true;
        break;
      case SDL_WINDOWEVENT_LEAVE:
        mouse_inside_ = false;
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        // The Alt release may go to another window (Alt+Tab); finish a pending Alt+keypad code.
        pc_->keyboard.ReleaseAlt();
        break;
      case SDL_WINDOWEVENT_CLOSE:
        quit_ = true;
        break;
      default:
        break;
    }
  }

  void OnKeyDown(const SDL_KeyboardEvent& e, const platform::Picture& picture) {
    const SDL_Scancode scancode = e.keysym.scancode;
    // The event's own modifier state: several events may wait in the queue, and the state now
    // may already be that of a later one.
    const Uint16 mod = e.keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    // The window's own keys; the program never sees them.
    if (alt && !ctrl && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER)) {
      if (e.repeat == 0) ToggleFullscreen();
      return;
    }
    if (ctrl && !alt && scancode == SDL_SCANCODE_F5) {
      if (e.repeat == 0) SaveShot(picture);
      return;
    }
    if (ctrl && !alt && scancode == SDL_SCANCODE_F6) {
      if (e.repeat == 0) {
        scale_ = NextScaleMode(scale_);
        UpdateWindowRect();
        Redraw();
        Notice("scaling " + std::string(ScaleModeName(scale_)));
      }
      return;
    }
    const platform::Key key = KeyForScancode(scancode);
    if (key == platform::Key::kNone) return;
    // A held F1 opens the box once, as a held mouse button would.
    if (e.repeat != 0 && SideButtonForKey(key, ModifiersFromSdl(mod))) return;
    PressHostKey(key, ModifiersFromSdl(mod), *pc_);
  }

  void OnWheel(const SDL_MouseWheelEvent& e) {
    float notches = e.preciseY;
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    wheel_.Turn(notches, pc_->keyboard);
  }

  void Notice(const std::string& text) {
    SDL_SetWindowTitle(window_, ("tarn: " + text).c_str());
    notice_until_ns_ = WallNs() + kNoticeNs;
    events_.Touched();
  }

  static int DriverButton(Uint8 sdl_button) {
    switch (sdl_button) {
      case SDL_BUTTON_LEFT:
        return 0;
      case SDL_BUTTON_RIGHT:
        return 1;
      case SDL_BUTTON_MIDDLE:
        return 2;
      default:
        return -1;
    }
  }

  void MovePointer(int x, int y) {
    mouse_x_ = x;
    mouse_y_ = y;
    mouse_inside_ = true;
    const GridPoint p = WindowToGrid(x, y, window_picture_, pc_->mouse.grid_height());
    pc_->mouse.HostMoveTo(p.x, p.y);
  }

  // The host cursor stands in for the driver's pointer only while the driver hides its own.
  void UpdateCursor() {
    const bool hide = mouse_inside_ && pc_->mouse.pointer_shown() &&
                      OnPicture(mouse_x_, mouse_y_, window_picture_);
    if (hide != cursor_hidden_) {
      SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
      cursor_hidden_ = hide;
      events_.Touched();
    }
  }

  // The picture's place in window coordinates, which differ from the renderer's pixels on a
  // scaled (high-density) display.
  void UpdateWindowRect() {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    auto [out_w, out_h] = presenter_.OutputSize();
    if (out_w <= 0 || out_h <= 0) {
      out_w = w;
      out_h = h;
    }
    const Rect r = PictureRect({out_w, out_h}, scale_, shown_->width);
    auto to_window = [](int v, int window, int out) {
      return static_cast<int>(static_cast<std::int64_t>(v) * window / out);
    };
    window_picture_ = {to_window(r.x, w, out_w), to_window(r.y, h, out_h), to_window(r.w, w, out_w),
                       to_window(r.h, h, out_h)};
  }

  void ToggleFullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
                      SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    UpdateWindowRect();
    Redraw();
  }

  void SaveShot(const platform::Picture& picture) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string error;
    auto path = SaveScreenshot(".", picture, local, &error);
    std::string shown = path ? path->filename().string() : "";
    // A folder that refuses the picture (the home folder a menu started us in may be fine, a
    // read-only one is not) sends it to the pictures folder.
    if (const std::filesystem::path fallback = save_fallback_dir_ ? save_fallback_dir_() : "";
        !path && !fallback.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(fallback, ec);
      path = SaveScreenshot(fallback, picture, local, &error);
      if (path) shown = path->string();
    }
    if (path) {
      std::fprintf(stderr, "tarn: saved the picture as %s\n", shown.c_str());
      Notice("saved the picture as " + shown);
    } else {
      std::fprintf(stderr, "tarn: could not save the picture: %s\n", error.c_str());
      Notice("could not save the picture");
    }
  }

  // Every pixel of the window again, not just the rows that changed.
  void Redraw() {
    need_present_ = true;
    whole_ = true;
  }

  void Present() {
    presenter_.Present(scale_, whole_);
    whole_ = false;
    events_.Touched();
    need_present_ = false;
    if (trace_.enabled && !presented_once_) {
      std::fprintf(stderr,
                   "tarn: start-up: video %.1f ms, audio %.1f ms, window %.1f ms, machine %.1f "
                   "ms, first frame presented at %.1f ms (%s)\n",
                   MsSinceLoad(trace_.video_ns), MsSinceLoad(trace_.audio_ns),
                   MsSinceLoad(trace_.window_ns), MsSinceLoad(trace_.machine_ns),
                   MsSinceLoad(WallNs()), presenter_.name());
    }
    presented_once_ = true;
  }

  SDL_Window* window_;
  Presenter& presenter_;
  ScaleMode scale_;
  EventWatch events_;
  QuietFrames quiet_;
  std::int64_t notice_until_ns_ = 0;  // when the title bar's notice goes; 0: none shown
  WheelKeys wheel_;
  std::function<std::filesystem::path()> save_fallback_dir_;
  std::unique_ptr<platform::Picture> shown_ = std::make_unique<platform::Picture>();
  StartupTrace trace_;
  platform::Machine* pc_ = nullptr;
  Pacer pacer_;
  Rect window_picture_;  // the picture's place in window coordinates, for the mouse
  int mouse_x_ = 0, mouse_y_ = 0;
  bool mouse_inside_ = false;
  bool cursor_hidden_ = false;
  bool uploaded_ = false;
  bool need_present_ = true;
  bool whole_ = true;  // the next present draws every pixel
  bool presented_once_ = false;
  bool quit_ = false;
  PackProgram pack_program_;
  std::optional<std::pair<MountedPack, std::string>> dropped_;
  // The files of a drop under way, between its beginning and its end.
  std::vector<std::filesystem::path> drop_paths_;
  bool in_drop_ = false;
};

// With no display SDL falls back to drivers that draw nowhere; a window there is nobody's, so
// those count only when asked for by name (SDL_VIDEODRIVER, as tests do).
bool ShowsOnADisplay(const char* driver) {
  if (driver == nullptr) return false;
  if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return asked != nullptr && SDL_strcasecmp(asked, driver) == 0;
}

bool Named(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// "x11", "wayland" or both, by DISPLAY and WAYLAND_DISPLAY; a relative Wayland socket needs
// XDG_RUNTIME_DIR to be found in.
std::string NamedVideoDrivers() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool has_wayland =
      Named("WAYLAND_DISPLAY") && (wayland[0] == '/' || Named("XDG_RUNTIME_DIR"));
  std::string drivers = Named("DISPLAY") ? "x11" : "";
  if (has_wayland) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

bool TraceStartupWanted() {
  const char* value = std::getenv("TARN_TRACE_STARTUP");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Takes the machine's player from the audio callback before the machine goes, as each run ends.
struct StopAudioFirst {
  AudioOut& audio;
  ~StopAudioFirst() { audio.Stop(); }
};

int RunInWindow(const ProgramEntry& program, const WindowOptions& window_options,
                SDL_Window* window, Presenter& presenter, AudioOut& audio, StartupTrace trace) {
  const std::uint32_t rate_hz = audio.FinishOpen();
  audio.CloseUnused();
  trace.audio_ns = WallNs();

  // A stop cuts the frame's sleep short.
  StopSignals signals(/*interrupt_calls=*/true);
  ProgramEntry running = program;
  HostOptions host = window_options.host;
  audio.SetVolume(host.volume_percent);
  // A pack dropped on the window restarts it on a new machine with the pack as its drive.
  for (;;) {
    WindowLink link(window, presenter, window_options.scale, host.save_fallback_dir,
                    window_options.pack_program);
    platform::Machine pc(link, HostMachineOptions(host, rate_hz));
    const StopAudioFirst stop_audio{audio};
    trace.machine_ns = WallNs();
    audio.Start(&pc.player);
    link.Attach(pc, trace);
    const int code = RunToExit(pc, running);
    if (auto dropped = link.TakeDroppedPack()) {
      host.drive = dropped->first.drive;
      running = window_options.pack_program(dropped->first, dropped->second);
      continue;
    }
    if (window_options.at_close != nullptr) {
      window_options.at_close->scale = link.scale();
      window_options.at_close->fullscreen =
          (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
          SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    // DOS left the end screen on the display; leave it in the terminal the window came from.
    if (::isatty(STDOUT_FILENO)) {
      std::fputs(AnsiScreen(pc, ColourModeFromEnvironment()).c_str(), stdout);
      std::fflush(stdout);
    }
    return code;
  }
}

}  // namespace

std::optional<int> RunWindow(const ProgramEntry& program, const WindowOptions& window_options) {
  IgnoreWriteSignals();
  StartupTrace trace;
  trace.enabled = TraceStartupWanted();
  // Stop signals are ours (they end the program through a frame); frames are paced by machine
  // time, never by the monitor.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
  // Each texture sets its own scale mode (scaling modes); new ones start nearest.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Should the software renderer be chosen, it blits straight to the window rather than
  // through an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the display servers the environment names are tried: SDL would try the others too,
  // and libwayland, with no runtime folder to find its socket in, prints its own complaint first.
  if (std::getenv("SDL_VIDEODRIVER") == nullptr) {
    const std::string drivers = NamedVideoDrivers();
    // Nothing to open a window on: say so without letting every video driver complain first.
    if (drivers.empty()) return std::nullopt;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  // The window reads scan codes, never composed text; an empty table spares Xlib reading its
  // whole compose file while the video starts (a third of the time to the first frame).
  setenv("XCOMPOSEFILE", "/dev/null", 0);
  SdlQuit quit;
  AudioOut audio;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::nullopt;
  if (!ShowsOnADisplay(SDL_GetCurrentVideoDriver())) return std::nullopt;
  trace.video_ns = WallNs();
  // Finding a sound device takes a while on some systems; it goes on while the window is made.
  audio.BeginOpen();

  SDL_Rect usable{};
  Size usable_size{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0) usable_size = {usable.w, usable.h};
  const Size size = DefaultWindowSize(usable_size);
  WindowPtr window(
      SDL_CreateWindow("tarn", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                       SDL_WINDOW_RESIZABLE | PrepareOpenGlWindow() |
                           (window_options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0)));
  if (!window) {
    std::fprintf(stderr, "tarn: cannot open a window: %s\n", SDL_GetError());
    return std::nullopt;
  }
  SDL_SetWindowMinimumSize(window.get(), 320, 240);
  // The task bar's icon, also where no icon theme has tarn's (a run from the build folder).
  std::vector<std::uint32_t> icon = DrawAppIcon(kWindowIconSize);
  if (SDL_Surface* surface =
          SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kWindowIconSize, kWindowIconSize, 32,
                                             kWindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window.get(), surface);
    SDL_FreeSurface(surface);
  }
  const std::unique_ptr<Presenter> presenter = MakePresenter(window.get());
  if (!presenter) {
    std::fprintf(stderr, "tarn: cannot draw in the window: %s\n", SDL_GetError());
    return std::nullopt;
  }
  // Text input would only wake an input method for characters nobody reads.
  SDL_StopTextInput();
  // No black picture first: the first frame follows within a few milliseconds, and presenting
  // twice would hold it back by a whole window's blit.
  trace.window_ns = WallNs();

  try {
    return RunInWindow(program, window_options, window.get(), *presenter, audio, trace);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarn: %s\n", e.what());
    return 1;
  }
}

}  // namespace tarn::host
