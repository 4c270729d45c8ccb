#include "host/window/renderer_choice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/window/changed_rows.h"

namespace tarn::host {
namespace {

TEST(RendererChoice, CpuRasterisersAreToldFromGpus) {
  struct Case {
    const char* gl_renderer;
    bool cpu;
  };
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"Gallium 0.4 on softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa X11 swrast", true},
      {"Google SwiftShader", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.7, DRM 3.49)", false},
      {"", false},  // not an OpenGL renderer: SDL's own word stands
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSoftwareRasteriser(c.gl_renderer), c.cpu) << c.gl_renderer;
}

TEST(RendererChoice, AGpuIsADrmNodeOrNvidiasControlDevice) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(TARN_BINARY_DIR) / "tests_host_window_run" / "dev";
  fs::remove_all(root);
  fs::create_directories(root);
  EXPECT_FALSE(HasGpuDevice(root));  // no dri folder at all
  fs::create_directories(root / "dri" / "by-path");
  EXPECT_FALSE(HasGpuDevice(root));
  std::ofstream(root / "dri" / "renderD128").put('x');
  EXPECT_TRUE(HasGpuDevice(root));
  fs::remove(root / "dri" / "renderD128");
  std::ofstream(root / "dri" / "card0").put('x');
  EXPECT_TRUE(HasGpuDevice(root));
  fs::remove_all(root / "dri");
  std::ofstream(root / "nvidiactl").put('x');
  EXPECT_TRUE(HasGpuDevice(root));
}

TEST(RendererChoice, TheOwnOpenGlIsAskedForRuledOutOrLeftToTheGpu) {
  struct Case {
    const char* tarn_gl;
    const char* render_driver;
    GlUse with_gpu, without_gpu;
  };
  const Case cases[] = {
      {nullptr, nullptr, GlUse::kWithGpu, GlUse::kNo},
      {"", "", GlUse::kWithGpu, GlUse::kNo},
      {"1", nullptr, GlUse::kForced, GlUse::kForced},
      // Asked for by name: an SDL renderer named too does not count.
      {"yes", "software", GlUse::kForced, GlUse::kForced},
      {"0", nullptr, GlUse::kNo, GlUse::kNo},
      // One of SDL's renderers asked for by name.
      {nullptr, "opengl", GlUse::kNo, GlUse::kNo},
      {nullptr, "software", GlUse::kNo, GlUse::kNo},
  };
  const auto set = [](const char* name, const char* value) {
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set("TARN_GL", c.tarn_gl);
    set("SDL_RENDER_DRIVER", c.render_driver);
    const std::string label =
        std::string(c.tarn_gl ? c.tarn_gl : "-") + " " + (c.render_driver ? c.render_driver : "-");
    EXPECT_EQ(OpenGlWanted(true), c.with_gpu) << label;
    EXPECT_EQ(OpenGlWanted(false), c.without_gpu) << label;
  }
  unsetenv("TARN_GL");
  unsetenv("SDL_RENDER_DRIVER");
}

TEST(ChangedRows, TheBandFromTheFirstToTheLastDifferingRow) {
  constexpr int kW = platform::Picture::kNarrowWidth;
  constexpr int kH = platform::Picture::kHeight;
  struct Case {
    std::vector<int> pixels;  // indices changed in the second frame
    RowSpan rows;
  };
  const Case cases[] = {
      {{}, {0, 0}},
      {{0}, {0, 1}},
      {{kW - 1}, {0, 1}},  // the last pixel of a row still belongs to it
      {{kW}, {1, 1}},
      {{5 * kW + 3, 9 * kW + kW - 1}, {5, 5}},
      {{kW * kH - 1}, {kH - 1, 1}},
      {{0, kW * kH - 1}, {0, kH}},
  };
  auto a = std::make_unique<platform::Picture>();
  for (const Case& c : cases) {
    auto b = std::make_unique<platform::Picture>(*a);
    for (int i : c.pixels) b->pixels[static_cast<std::size_t>(i)] = 0x00FFFFFF;
    EXPECT_EQ(ChangedRows(*a, *b), c.rows) << c.pixels.size();
  }
}

}  // namespace
}  // namespace tarn::host
