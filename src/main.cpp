// tarn: picks a host, builds the PC and runs the program on it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.h"
#include "app/program.h"
#include "content/content_store.h"
#include "host/common/export.h"
#include "host/headless/headless_host.h"
#ifdef TARN_HAVE_TERMINAL
#include "host/terminal/terminal_host.h"
#endif
#ifdef TARN_HAVE_WINDOW
#include "host/window/window_host.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: tarn                      open the viewer in a window, or else in this terminal\n"
    "       tarn --headless --script FILE --out DIR [--audio FILE.wav] [--time-limit SECONDS]\n"
    "                                 run with scripted input, writing shots to DIR\n"
    "       tarn --export DIR          write every content item in forms people can open\n"
    "       tarn --help\n";

int Usage(const std::string& why) {
  std::fprintf(stderr, "tarn: %s\n%s", why.c_str(), kUsage);
  return tarn::host::kExitUsage;
}

// The viewer itself, run on whichever machine the host built.
void RunViewer(tarn::platform::Machine& pc) {
  tarn::program::BindProgram(pc);
  tarn::program::ProgramDriver();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  bool headless = false;
  tarn::host::HeadlessOptions headless_options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // The argument after this one, taken as this option's value.
    auto value = [&]() -> const char* { return i + 1 < args.size() ? argv[1 + ++i] : nullptr; };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--export") {
      const char* v = value();
      if (v == nullptr) return Usage("--export needs a folder");
      std::string error;
      if (!tarn::host::ExportContent(v, &error)) {
        std::fprintf(stderr, "tarn: %s\n", error.c_str());
        return 1;
      }
      return 0;
    } else if (arg == "--headless") {
      headless = true;
    } else if (arg == "--script" || arg == "--out" || arg == "--audio" || arg == "--time-limit") {
      const char* v = value();
      if (v == nullptr) return Usage(std::string(arg) + " needs a value");
      if (arg == "--script") headless_options.script = v;
      if (arg == "--out") headless_options.out_dir = v;
      if (arg == "--audio") headless_options.audio_wav = v;
      if (arg == "--time-limit") {
        const auto limit = tarn::host::ParseTimeLimit(v);
        if (!limit) return Usage("--time-limit needs a number of seconds");
        headless_options.time_limit_ns = *limit;
      }
    } else {
      return Usage("unknown argument \"" + std::string(arg) + "\"");
    }
  }
  if (headless) {
    if (headless_options.script.empty() || headless_options.out_dir.empty()) {
      return Usage("--headless needs --script FILE and --out DIR");
    }
    const tarn::content::ContentStore content;
    headless_options.mazovia_font = content.TextFont();
    headless_options.program_state = tarn::program::RecordsJson;
    return tarn::host::RunHeadless(headless_options, RunViewer);
  }
#ifdef TARN_HAVE_WINDOW
  if (auto code = tarn::host::RunWindow(RunViewer)) return *code;
#endif
#ifdef TARN_HAVE_TERMINAL
  if (auto code = tarn::host::RunTerminal(RunViewer)) return *code;
#endif
  std::fputs("tarn: no display was found, and this is no terminal of 80 x 25 or more\n", stderr);
  return 1;
}
