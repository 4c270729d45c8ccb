// tarn: reads the command line, picks a host, builds the PC and runs the program on it.
#include <getopt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/driver.h"
#include "app/program.h"
#include "content/content_store.h"
#include "host/common/art_export.h"
#include "host/common/export.h"
#include "host/common/notices.h"
#include "host/common/pack_drive.h"
#include "host/common/runtime.h"
#include "host/common/save_folder.h"
#include "host/common/settings.h"
#include "host/headless/headless_host.h"
#include "packs/pack_browser.h"
#include "platform/machine.h"
#ifdef TARN_HOSTS_MODULE
#include "host/hosts_module.h"
#else
#ifdef TARN_HAVE_TERMINAL
#include "host/terminal/terminal_host.h"
#endif
#ifdef TARN_HAVE_WINDOW
#include "host/window/window_host.h"
#endif
#endif

namespace {

constexpr const char* kSynopsis =
    "usage: tarn [--terminal] [--scale MODE] [--fullscreen] [--mute] [--volume 0-100] [PATH]\n"
    "       tarn --headless --script FILE --out DIR [--audio FILE.wav] [--time-limit SECONDS] "
    "[PATH]\n"
    "       tarn --export DIR [PATH]\n"
    "       tarn -h | --help | -V | --version\n";
constexpr const char* kDetails =
    "\n"
    "With no options the viewer opens in a window, or else in this terminal. With a PATH (a\n"
    "folder, an archive, one art file or one tune) it browses that pack instead of its own.\n"
    "\n"
    "  --terminal             run in this terminal even when a display is there\n"
    "  --scale MODE           window scaling: sharp (default), integer or stretch\n"
    "  --fullscreen           start the window in full screen\n"
    "  --mute                 play no sound this time\n"
    "  --volume PERCENT       the loudness, 0 to 100 (100 at first)\n"
    "  --headless             run on a free-running clock with scripted input\n"
    "  --script FILE          the input script of a headless run\n"
    "  --out DIR              where a headless run writes its shots\n"
    "  --audio FILE.wav       write the music a headless run plays\n"
    "  --time-limit SECONDS   end a headless run after this much machine time (600)\n"
    "  --export DIR           write every content item in forms people and art tools open\n"
    "  --export DIR PATH      write each art file of PATH (a file or a folder) as NAME.png and\n"
    "                         NAME.bin (binary text with SAUCE) under DIR, in PATH's layout\n"
    "  --help                 show this and exit (-h)\n"
    "  --version              show the version and licence and exit (-V)\n"
    "\n"
    "The scaling, full screen and the volume are kept for the next run in\n"
    "$XDG_CONFIG_HOME/tarn/settings (~/.config/tarn/settings); options win over it.\n"
    "\n"
    "exit codes:\n"
    "  0  the program ended normally\n"
    "  1  an error: no display or terminal, a file that could not be written\n"
    "  2  a mistake in the command line or the script\n"
    "  3  a headless script ran out while the program still ran\n"
    "  4  a headless run passed its time limit\n"
    "  5  a headless script can go no further (keys left unread while the program waits for\n"
    "     the mouse)\n"
    "  6  a headless run could not write a shot or its audio file in full\n"
    "  7  PATH cannot be opened: it does not exist, cannot be read, holds nothing, or is a\n"
    "     broken archive\n"
    "  128 + N  a headless run stopped by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM)\n";

constexpr const char* kVersion =
    "tarn " TARN_VERSION
    "\n"
    "Code: MIT License. The pack (art, texts, music): Creative Commons Attribution 4.0\n"
    "International License. Fonts, derived from Terminus Font: SIL Open Font License 1.1.\n"
    "Which files each covers, and their texts: share/doc/tarn/copyright.\n";

// A pack that cannot be browsed.
constexpr int kExitPack = 7;

// The pack browser on a mounted pack, named `title` on its menu.
tarn::host::ProgramEntry PackBrowserFor(const tarn::host::MountedPack& pack,
                                        const std::string& title) {
  const bool single_file = !pack.single_file.empty();
  return [title, single_file](tarn::platform::Machine& pc) {
    tarn::packs::BindPackBrowser(pc, title, single_file);
    tarn::packs::PackBrowser();
  };
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "tarn: %s\n%s", why.c_str(), kSynopsis);
  return tarn::host::kExitUsage;
}

// Where the tunes lie when the current folder has none: the data folder of the prefix the
// program is installed in, or the build folder when it runs from there.
std::vector<std::filesystem::path> DataDirs() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const fs::path bin = exe.parent_path();
  std::vector<fs::path> dirs;
  if (fs::equivalent(bin, TARN_BUILD_EXE_DIR, ec)) dirs.emplace_back(TARN_BUILD_DATA_DIR);
  const fs::path installed = (bin / TARN_DATA_DIR_FROM_BIN).lexically_normal();
  if (fs::is_directory(installed, ec)) dirs.push_back(installed);
  return dirs;
}

#ifdef TARN_HOSTS_MODULE
// The window and the terminal host come in a module of their own (host/hosts_module.h): beside
// the program in the build folder, in lib/tarn of the prefix once installed.
std::string HostsModulePath() {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (ec || fs::equivalent(bin, TARN_BUILD_EXE_DIR, ec)) {
    return (fs::path(TARN_BUILD_EXE_DIR) / tarn::host::kHostsModuleFile).string();
  }
  return (bin / TARN_MODULE_DIR_FROM_BIN / tarn::host::kHostsModuleFile)
      .lexically_normal()
      .string();
}

// Loaded when first needed; nothing, once it has said why, when it cannot be.
const tarn::host::HostsModule* SdlHosts() {
  static const tarn::host::HostsModule* const module = [] {
    std::string why;
    const auto* loaded = tarn::host::LoadHostsModule(HostsModulePath(), why);
    if (loaded == nullptr) {
      std::fprintf(stderr, "tarn: the window and the terminal cannot be used: %s\n", why.c_str());
    }
    return loaded;
  }();
  return module;
}

std::optional<tarn::host::ScaleMode> ScaleModeNamed(std::string_view name) {
  return SdlHosts()->parse_scale(name);
}
std::optional<int> InWindow(const tarn::host::ProgramEntry& program,
                            const tarn::host::WindowOptions& options) {
  return SdlHosts() != nullptr ? SdlHosts()->run_window(program, options) : std::nullopt;
}
std::optional<int> InTerminal(const tarn::host::ProgramEntry& program,
                              const tarn::host::HostOptions& options) {
  return SdlHosts() != nullptr ? SdlHosts()->run_terminal(program, options) : std::nullopt;
}
#else
#ifdef TARN_HAVE_WINDOW
std::optional<tarn::host::ScaleMode> ScaleModeNamed(std::string_view name) {
  return tarn::host::ParseScaleMode(name);
}
std::optional<int> InWindow(const tarn::host::ProgramEntry& program,
                            const tarn::host::WindowOptions& options) {
  return tarn::host::RunWindow(program, options);
}
#endif
#ifdef TARN_HAVE_TERMINAL
std::optional<int> InTerminal(const tarn::host::ProgramEntry& program,
                              const tarn::host::HostOptions& options) {
  return tarn::host::RunTerminal(program, options);
}
#endif
#endif

// Seconds of machine time as nanoseconds; nothing for what is not a positive number that the
// nanosecond clock can hold.
std::optional<std::uint64_t> TimeLimitNs(const char* text) {
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(seconds) || !(seconds > 0)) {
    return std::nullopt;
  }
  const double ns = seconds * 1e9;
  if (ns < 1 || ns >= 0x1p64) return std::nullopt;
  return static_cast<std::uint64_t>(ns);
}

// The viewer itself, run on whichever machine the host built.
void RunViewer(tarn::platform::Machine& pc) {
  tarn::program::BindProgram(pc);
  tarn::program::ProgramDriver();
}

int ExportArtFiles(const std::filesystem::path& out_dir, const std::filesystem::path& source) {
  tarn::host::ArtExportSummary summary;
  std::string error;
  const bool ok = tarn::host::ExportArt(out_dir, source, summary, error);
  for (const std::string& why : summary.errors) std::fprintf(stderr, "tarn: %s\n", why.c_str());
  if (!ok) {
    std::fprintf(stderr, "tarn: %s\n", error.c_str());
    return 1;
  }
  std::printf("tarn: wrote %d files to %s: %d art file%s as .png and .bin, %zu unreadable\n",
              summary.files, out_dir.c_str(), summary.pieces, summary.pieces == 1 ? "" : "s",
              summary.errors.size());
  return summary.errors.empty() ? 0 : 1;
}

enum Option {
  kHelp = 'h',
  kVersionOption = 'V',
  kTerminal = 256,
  kScale,
  kHeadless,
  kScript,
  kOut,
  kAudio,
  kTimeLimit,
  kExport,
  kFullscreen,
  kMute,
  kVolume,
};

constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersionOption},
    {"terminal", no_argument, nullptr, kTerminal},
    {"scale", required_argument, nullptr, kScale},
    {"headless", no_argument, nullptr, kHeadless},
    {"script", required_argument, nullptr, kScript},
    {"out", required_argument, nullptr, kOut},
    {"audio", required_argument, nullptr, kAudio},
    {"time-limit", required_argument, nullptr, kTimeLimit},
    {"export", required_argument, nullptr, kExport},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"mute", no_argument, nullptr, kMute},
    {"volume", required_argument, nullptr, kVolume},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

int main(int argc, char** argv) {
  tarn::host::IgnoreWriteSignals();
  bool help = false, version = false, terminal = false, headless = false;
  bool headless_only = false;  // a headless option was given
  std::optional<std::filesystem::path> export_dir;
  std::optional<std::string> scale;
  bool fullscreen = false, mute = false;
  std::optional<int> volume;
  tarn::host::HeadlessOptions headless_options;

  // Every argument is read, and every mistake refused, before anything is done.
  opterr = 0;
  for (;;) {
    const int previous = optind;
    const int c = getopt_long(argc, argv, ":hV", kOptions, nullptr);
    if (c == -1) break;
    // The argument getopt stopped at, for the messages.
    const std::string arg = argv[previous < argc ? previous : argc - 1];
    switch (c) {
      case kHelp:
        help = true;
        break;
      case kVersionOption:
        version = true;
        break;
      case kTerminal:
        terminal = true;
        break;
      case kScale:
        scale = optarg;
        break;
      case kHeadless:
        headless = true;
        break;
      case kScript:
        headless_options.script = optarg;
        headless_only = true;
        break;
      case kOut:
        headless_options.out_dir = optarg;
        headless_only = true;
        break;
      case kAudio:
        headless_options.audio_wav = optarg;
        headless_only = true;
        break;
      case kTimeLimit: {
        const auto ns = TimeLimitNs(optarg);
        if (!ns) {
          return Usage(
              "--time-limit needs a positive number of seconds, at most 18446744073, "
              "not \"" +
              std::string(optarg) + "\"");
        }
        headless_options.time_limit_ns = *ns;
        headless_only = true;
        break;
      }
      case kExport:
        if (*optarg == '\0') return Usage("--export needs a folder");
        export_dir = optarg;
        break;
      case kFullscreen:
        fullscreen = true;
        break;
      case kMute:
        mute = true;
        break;
      case kVolume: {
        char* end = nullptr;
        errno = 0;
        const long percent = std::strtol(optarg, &end, 10);
        if (end == optarg || *end != '\0' || errno != 0 || percent < 0 || percent > 100) {
          return Usage("--volume is a whole number from 0 to 100, not \"" + std::string(optarg) +
                       "\"");
        }
        volume = static_cast<int>(percent);
        break;
      }
      case ':':
        return Usage(arg + " needs a value");
      default:
        return Usage("unknown option \"" + arg + "\"");
    }
  }
  // One path: the art to write out, or the pack to browse.
  const bool art_export = export_dir && optind + 1 == argc;
  const bool browse = !export_dir && optind + 1 == argc;
  const int first_extra = optind + (art_export || browse ? 1 : 0);
  if (first_extra < argc) {
    return Usage("unexpected argument \"" + std::string(argv[first_extra]) + "\"");
  }
  if (help || version) {
    if (help) {
      std::fputs(kSynopsis, stdout);
      std::fputs(kDetails, stdout);
    } else {
      std::fputs(kVersion, stdout);
    }
    // Output nobody received (a full disk, a closed pipe) is an error, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "tarn: cannot write to standard output: %s\n", std::strerror(errno));
      return 1;
    }
    return 0;
  }
  const int modes = int(headless) + int(export_dir.has_value()) + int(terminal);
  if (modes > 1) return Usage("--headless, --export and --terminal exclude one another");
  if (headless_only && !headless) {
    return Usage("--script, --out, --audio and --time-limit belong to --headless");
  }
  if (headless && (headless_options.script.empty() || headless_options.out_dir.empty())) {
    return Usage("--headless needs --script FILE and --out DIR");
  }
  if ((scale || fullscreen) && (headless || export_dir || terminal)) {
    return Usage("--scale and --fullscreen are for the window");
  }
  if ((mute || volume) && (headless || export_dir)) {
    return Usage("--mute and --volume are for the window and the terminal");
  }
#ifdef TARN_HAVE_WINDOW
  tarn::host::WindowOptions window_options;
  if (scale) {
#ifdef TARN_HOSTS_MODULE
    if (SdlHosts() == nullptr) return 1;
#endif
    const auto mode = ScaleModeNamed(*scale);
    if (!mode) return Usage("--scale is sharp, integer or stretch, not \"" + *scale + "\"");
    window_options.scale = *mode;
  }
#else
  if (scale) return Usage("this tarn was built without the window");
#endif

  // Every way on from here but the export plays a tune soon.
  const tarn::platform::JoiningThread decoder =
      export_dir ? tarn::platform::JoiningThread() : tarn::platform::PrepareModuleDecoder();
  tarn::host::HostOptions host_options;
  host_options.read_fallback_dirs = DataDirs();
  if (art_export) return ExportArtFiles(*export_dir, argv[optind]);
  if (export_dir) {
    std::string error;
    tarn::host::ExportSummary summary;
    tarn::host::ExportOptions export_options;
    export_options.data_dirs = host_options.read_fallback_dirs;
    if (!tarn::host::ExportContent(*export_dir, &error, export_options, &summary)) {
      std::fprintf(stderr, "tarn: %s\n", error.c_str());
      return 1;
    }
    for (const std::string& tune : summary.tunes_missing) {
      std::fprintf(stderr, "tarn: %s is neither here nor in the data folder; left out\n",
                   tune.c_str());
    }
    std::printf(
        "tarn: wrote %d files to %s: 3 screens, 5 pages, 110 logos, 2 fonts, %d tunes and "
        "the stored items; README.txt says what each is\n",
        summary.files, export_dir->c_str(), summary.tunes);
    return 0;
  }
  tarn::host::ProgramEntry program = RunViewer;
  if (browse) {
    const std::filesystem::path path = argv[optind];
    std::string error;
    tarn::host::MountedPack pack = tarn::host::MountPack(path, &error);
    if (pack.drive == nullptr) {
      std::fprintf(stderr, "tarn: %s\n", error.c_str());
      return kExitPack;
    }
    const auto top = pack.drive->List("", &error);
    if (!top || top->empty()) {
      std::fprintf(stderr, "tarn: %s holds nothing to show\n", path.c_str());
      return kExitPack;
    }
    host_options.drive = pack.drive;
    program = PackBrowserFor(pack, tarn::host::PackTitle(path));
  }
  if (headless) {
    const tarn::content::ContentStore content;
    headless_options.mazovia_font = content.TextFont();
    headless_options.program_state = tarn::program::RecordsJson;
    headless_options.host = host_options;
    if (browse) headless_options.program_state = tarn::packs::PackRecordsJson;
    return tarn::host::RunHeadless(headless_options, program);
  }
  // Only a user's run saves outside the current folder, never a scripted one.
  host_options.save_fallback_dir = tarn::host::SaveFallbackDir;
  // What the last run kept, under what this one's command line says.
  const std::filesystem::path settings_path = tarn::host::SettingsPath();
  std::string settings_problem;
  const tarn::host::Settings kept = tarn::host::ReadSettings(settings_path, &settings_problem);
  if (!settings_problem.empty()) {
    std::fprintf(stderr, "tarn: %s; the settings there are ignored\n", settings_problem.c_str());
  }
  tarn::host::Settings settings = kept;
  if (volume) settings.volume_percent = *volume;
  host_options.volume_percent = mute ? 0 : settings.volume_percent;
  const auto keep = [&](const tarn::host::Settings& now) {
    if (now != kept && !settings_path.empty() && !tarn::host::WriteSettings(settings_path, now)) {
      std::fprintf(stderr, "tarn: could not keep the settings in %s\n", settings_path.c_str());
    }
  };
#ifdef TARN_HAVE_WINDOW
  if (!terminal) {
    window_options.host = host_options;
    if (!scale) window_options.scale = settings.scale;
    window_options.fullscreen = fullscreen || settings.fullscreen;
    window_options.at_close = &settings;
    window_options.pack_program = PackBrowserFor;
    if (auto code = InWindow(program, window_options)) {
      keep(settings);
      return *code;
    }
  }
#endif
#ifdef TARN_HAVE_TERMINAL
  if (auto code = InTerminal(program, host_options)) {
    keep(settings);
    return *code;
  }
#endif
  // A terminal turned down for its type, whatever its size, is named as the reason.
  const char* term = std::getenv("TERM");
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term != nullptr &&
      std::string_view(term) == "dumb") {
    std::fprintf(stderr, "tarn: %sthis terminal cannot draw the screen (TERM=dumb)\n",
                 terminal ? "" : "no display was found, and ");
  } else if (winsize size{}; isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) &&
                             ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                             (size.ws_col < 80 || size.ws_row < 25)) {
    std::fprintf(stderr, "tarn: %s%s\n", terminal ? "" : "no display was found; ",
                 tarn::host::TooSmallNotice(size.ws_col, size.ws_row).c_str());
  } else if (terminal) {
    std::fputs("tarn: this is no terminal of 80 x 25 or more in the foreground\n", stderr);
  } else {
    std::fputs("tarn: no display was found, and this is no terminal of 80 x 25 or more\n", stderr);
  }
  return 1;
}
