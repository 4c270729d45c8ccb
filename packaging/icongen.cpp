// tarn_icongen OUT SIZE...: the desktop icon at each SIZE as OUT/SIZExSIZE/apps/tarn.png, and
// as OUT/scalable/apps/tarn.svg.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/app_icon.h"
#include "host/common/atomic_file.h"
#include "host/common/png.h"

// Returns 2 for bad arguments and 1 when a file cannot be written. Sizes are checked one by one as
// they are drawn, so with 48 5000 the 48 icon is already on disk when 5000 is refused. The SVG is
// written only once every PNG has succeeded.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tarn_icongen OUT SIZE...\n", stderr);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (int i = 2; i < argc; ++i) {
    // atoi gives 0 for text that is no number, which the lower bound refuses.
    const int size = std::atoi(argv[i]);
    if (size < 16 || size > 1024) {
      std::fprintf(stderr, "tarn_icongen: bad size %s\n", argv[i]);
      return 2;
    }
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = out / dim / "apps";
    std::filesystem::create_directories(dir);
    std::string error;
    if (!tarn::host::WriteRgbaPng(dir / "tarn.png", tarn::host::DrawAppIcon(size), size, size,
                                  &error)) {
      std::fprintf(stderr, "tarn_icongen: %s\n", error.c_str());
      return 1;
    }
  }
  const std::filesystem::path scalable = out / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  if (!tarn::host::WriteFileAtomically(scalable / "tarn.svg", tarn::host::AppIconSvg())) {
    std::fprintf(stderr, "tarn_icongen: cannot write %s\n", (scalable / "tarn.svg").c_str());
    return 1;
  }
  return 0;
}
