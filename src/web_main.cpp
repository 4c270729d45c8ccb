// tarn in the browser: the viewer on the page's host.
#include "app/driver.h"
#include "app/program.h"
#include "host/web/web_host.h"
#include "host/web/web_pack.h"
#include "packs/pack_browser.h"

int main() {
  tarn::host::HostOptions options;
  // The page's files lie at the root of its file system, and the page has no environment of its
  // own: the card is found as the window finds it with none set.
  options.current_dir = "/";
  options.variables = [](const char*) -> const char* { return nullptr; };
  tarn::host::ProgramEntry program = [](tarn::platform::Machine& pc) {
    tarn::program::BindProgram(pc);
    tarn::program::ProgramDriver();
  };
  // A pack given to the page ends the running program; the pack browser then runs on it.
  for (;;) {
    const int code = tarn::host::RunWeb(program, options);
    std::string title;
    options.drive = tarn::host::TakeWebPack(&title);
    if (options.drive == nullptr) return code;
    program = [title](tarn::platform::Machine& pc) {
      tarn::packs::BindPackBrowser(pc, title);
      tarn::packs::PackBrowser();
    };
  }
}
