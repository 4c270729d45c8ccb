// tarn in the browser: the viewer on the page's host.
#include <emscripten/emscripten.h>

#include "app/driver.h"
#include "app/program.h"
#include "host/web/web_host.h"
#include "host/web/web_pack.h"
#include "packs/pack_browser.h"

namespace {

tarn::host::HostOptions PageOptions() {
  tarn::host::HostOptions options;
  // The page's files lie at the root of its file system, and the page has no environment of its
  // own: the card is found as the window finds it with none set.
  options.current_dir = "/";
  options.variables = [](const char*) -> const char* { return nullptr; };
  return options;
}

// The pack browser on the pack the page was given, and again on each pack given while it runs.
int RunPacks() {
  tarn::host::HostOptions options = PageOptions();
  int code = 0;
  std::string title;
  while ((options.drive = tarn::host::TakeWebPack(&title)) != nullptr) {
    code = tarn::host::RunWeb(
        [title](tarn::platform::Machine& pc) {
          tarn::packs::BindPackBrowser(pc, title);
          tarn::packs::PackBrowser();
        },
        options);
  }
  return code;
}

}  // namespace

// The page calls this when it was given a pack after the program ended.
extern "C" EMSCRIPTEN_KEEPALIVE int tarn_web_run_packs() {
  return RunPacks();
}

int main() {
  // A pack given to the page ends the running program; the pack browser then runs on it.
  const int code = tarn::host::RunWeb(
      [](tarn::platform::Machine& pc) {
        tarn::program::BindProgram(pc);
        tarn::program::ProgramDriver();
      },
      PageOptions());
  return tarn::host::WebPackWaiting() ? RunPacks() : code;
}
