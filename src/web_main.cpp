// tarn in the browser: the viewer on the page's host.
#include "app/driver.h"
#include "app/program.h"
#include "host/web/web_host.h"

int main() {
  tarn::host::HostOptions options;
  // The page's files lie at the root of its file system, and the page has no environment of its
  // own: the card is found as the window finds it with none set.
  options.current_dir = "/";
  options.variables = [](const char*) -> const char* { return nullptr; };
  return tarn::host::RunWeb(
      [](tarn::platform::Machine& pc) {
        tarn::program::BindProgram(pc);
        tarn::program::ProgramDriver();
      },
      options);
}
