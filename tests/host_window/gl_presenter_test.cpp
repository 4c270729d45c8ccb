#include "host/window/gl_presenter.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "host/window/presenter.h"
#include "host/window/renderer_choice.h"
#include "host/window/scaler.h"

namespace tarn::host {
namespace {

using platform::Picture;

// An X server of the test's own (Xvfb, whose OpenGL is Mesa's CPU rasteriser), so the shader
// runs wherever the tests do; none when Xvfb is missing.
class OwnXServer {
 public:
  OwnXServer() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    const pid_t test = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      close(pipe_fds[0]);
      // The server ends with the test, and keeps none of its output open: a runner that reads
      // the test's output to its end would otherwise wait for a server left behind by a crash.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != test) _exit(1);
      if (const int null = open("/dev/null", O_WRONLY); null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) close(null);
      }
      const std::string fd = std::to_string(pipe_fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    char number[16] = {};
    std::size_t got = 0;
    while (got + 1 < sizeof(number)) {
      const ssize_t n = read(pipe_fds[0], number + got, 1);
      if (n <= 0 || number[got] == '\n') break;
      ++got;
    }
    close(pipe_fds[0]);
    if (got > 0) display_ = ":" + std::string(number, got);
  }
  ~OwnXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

void Paint(Picture& picture, int first_row, int rows, std::uint32_t seed) {
  for (int y = first_row; y < first_row + rows; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // Every byte value turns up, so blends of large and small channels are both compared.
      std::uint32_t v = (static_cast<std::uint32_t>(x) * 2654435761u) ^
                        (static_cast<std::uint32_t>(y) * 2246822519u) ^ seed;
      v ^= v >> 13;
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = (v * 40503u) & 0xFFFFFF;
    }
  }
}

// The shader on the OpenGL at hand against the own scaler: each mode, at sizes with and without
// bars, blended seams across and down, both picture widths, after whole and band uploads.
class GlPresenterTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr) {
      server_ = new OwnXServer;
      if (!server_->display().empty()) setenv("DISPLAY", server_->display().c_str(), 1);
    }
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    // Mesa keeps a buffer for the process that is lost when SDL unloads OpenGL; what the
    // presenter itself holds is freed by its own destructors.
    __lsan_disable();
    lsan_disabled_ = true;
#endif
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X server";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("TARN_GL", "1", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    started_ = true;
  }
  void TearDown() override {
    if (started_) SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("TARN_GL");
#if defined(__SANITIZE_ADDRESS__)
    if (lsan_disabled_) __lsan_enable();
#endif
  }

  struct Window {
    SDL_Window* window = nullptr;
    ~Window() {
      if (window != nullptr) SDL_DestroyWindow(window);
    }
  };

  static void ExpectShows(const std::vector<std::uint32_t>& shown, Size area,
                          const Picture& picture, ScaleMode mode) {
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(area.w) * area.h);
    const Rect r = PictureRect(area, mode, picture.width);
    Scaler scaler;
    scaler.Configure({r.w, r.h}, mode, picture.width);
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(r.w) * r.h);
    scaler.Scale(picture, {0, r.h}, scaled.data(), r.w);
    int wrong = 0;
    for (int y = 0; y < area.h; ++y) {
      for (int x = 0; x < area.w; ++x) {
        const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
        const std::uint32_t want =
            inside ? scaled[static_cast<std::size_t>(y - r.y) * r.w + (x - r.x)] : 0;
        const std::uint32_t got = shown[static_cast<std::size_t>(y) * area.w + x];
        if (got != want && ++wrong <= 3) {
          ADD_FAILURE() << ScaleModeName(mode) << " " << area.w << "x" << area.h << " width "
                        << picture.width << ": pixel " << x << "," << y << " is " << std::hex << got
                        << ", not " << want;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
  }

  static OwnXServer* server_;
  bool started_ = false;
  bool lsan_disabled_ = false;
};
OwnXServer* GlPresenterTest::server_ = nullptr;

TEST_F(GlPresenterTest, DrawsTheScalersPixelsInEveryModeAndSize) {
  static constexpr Size kAreas[] = {{1280, 960}, {1000, 600}, {1366, 768}, {800, 600}, {333, 250}};
  auto picture = std::make_unique<Picture>();
  for (const int width : {Picture::kNarrowWidth, Picture::kMaxWidth}) {
    picture->width = width;
    Paint(*picture, 0, Picture::kHeight, 0x1234);
    for (const Size area : kAreas) {
      Window w;
      w.window = SDL_CreateWindow("tarn", 0, 0, area.w, area.h, PrepareOpenGlWindow());
      ASSERT_NE(w.window, nullptr) << SDL_GetError();
      auto presenter = MakeGlPresenter(w.window, true, nullptr);
      if (!presenter) GTEST_SKIP() << "no OpenGL 2.1 here";
      ASSERT_EQ(presenter->OutputSize(), area);
      ASSERT_TRUE(presenter->Upload(*picture, {0, Picture::kHeight}));
      for (const ScaleMode mode : kScaleModes) {
        presenter->Present(mode, true);
        ExpectShows(presenter->ReadBack(), area, *picture, mode);
      }
      // Only the band that changed goes up; the rest of the texture stays as it was.
      Paint(*picture, 37, 19, 0xABCDEF);
      ASSERT_TRUE(presenter->Upload(*picture, {37, 19}));
      presenter->Present(ScaleMode::kSharp, false);
      ExpectShows(presenter->ReadBack(), area, *picture, ScaleMode::kSharp);
      Paint(*picture, 0, Picture::kHeight, 0x1234);
    }
  }
}

TEST_F(GlPresenterTest, AFrameTheGpuFailsGoesToTheSoftwarePathWithTheWholePicture) {
  constexpr Size kArea{800, 600};
  Window w;
  w.window = SDL_CreateWindow("tarn", 0, 0, kArea.w, kArea.h, PrepareOpenGlWindow());
  ASSERT_NE(w.window, nullptr) << SDL_GetError();
  auto presenter =
      MakeGlPresenter(w.window, true, [&w] { return MakeSoftwarePresenter(w.window); });
  if (!presenter) GTEST_SKIP() << "no OpenGL 2.1 here";
  auto picture = std::make_unique<Picture>();
  Paint(*picture, 0, Picture::kHeight, 0x55);
  ASSERT_TRUE(presenter->Upload(*picture, {0, Picture::kHeight}));
  presenter->Present(ScaleMode::kSharp, false);
  // The GL in an error state, as after a lost device.
  using Enable = void (*)(unsigned);
  reinterpret_cast<Enable>(SDL_GL_GetProcAddress("glEnable"))(0xFFFF);
  testing::internal::CaptureStderr();
  presenter->Present(ScaleMode::kSharp, false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_STREQ(presenter->name(), "own scaler");
  EXPECT_TRUE(presenter->ReadBack().empty());
  SDL_Surface* surface = SDL_GetWindowSurface(w.window);
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->pitch, kArea.w * 4);
  std::vector<std::uint32_t> shown(static_cast<std::size_t>(kArea.w) * kArea.h);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i] = static_cast<const std::uint32_t*>(surface->pixels)[i] & 0xFFFFFF;
  }
  ExpectShows(shown, kArea, *picture, ScaleMode::kSharp);
  // And goes on from there, band by band.
  Paint(*picture, 100, 8, 0x77);
  ASSERT_TRUE(presenter->Upload(*picture, {100, 8}));
  presenter->Present(ScaleMode::kSharp, false);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    shown[i] = static_cast<const std::uint32_t*>(surface->pixels)[i] & 0xFFFFFF;
  }
  ExpectShows(shown, kArea, *picture, ScaleMode::kSharp);
}

// What a presenter is given, for the hand-over's contract with any kind of fallback.
class RecordingPresenter final : public Presenter {
 public:
  Size OutputSize() override { return {640, 480}; }
  bool Upload(const Picture&, RowSpan rows) override {
    uploads.push_back(rows);
    return true;
  }
  void Present(ScaleMode, bool whole) override { wholes.push_back(whole); }
  const char* name() const override { return "recording"; }
  std::vector<RowSpan> uploads;
  std::vector<bool> wholes;
};

TEST_F(GlPresenterTest, TheFallbackGetsEveryRowAndAWholePresent) {
  Window w;
  w.window = SDL_CreateWindow("tarn", 0, 0, 640, 480, PrepareOpenGlWindow());
  ASSERT_NE(w.window, nullptr) << SDL_GetError();
  RecordingPresenter* fallback = nullptr;
  auto presenter = MakeGlPresenter(w.window, true, [&fallback] {
    auto made = std::make_unique<RecordingPresenter>();
    fallback = made.get();
    return made;
  });
  if (!presenter) GTEST_SKIP() << "no OpenGL 2.1 here";
  auto picture = std::make_unique<Picture>();
  ASSERT_TRUE(presenter->Upload(*picture, {0, Picture::kHeight}));
  ASSERT_TRUE(presenter->Upload(*picture, {10, 2}));
  using Enable = void (*)(unsigned);
  reinterpret_cast<Enable>(SDL_GL_GetProcAddress("glEnable"))(0xFFFF);
  presenter->Present(ScaleMode::kSharp, false);
  ASSERT_NE(fallback, nullptr);
  EXPECT_EQ(fallback->uploads, (std::vector<RowSpan>{{0, Picture::kHeight}}));
  EXPECT_EQ(fallback->wholes, std::vector<bool>{true});
}

TEST_F(GlPresenterTest, IsChosenWhenAskedForAndFallsBackQuietlyWithoutOpenGl) {
  Window gl;
  gl.window = SDL_CreateWindow("tarn", 0, 0, 640, 480, PrepareOpenGlWindow());
  ASSERT_NE(gl.window, nullptr) << SDL_GetError();
  std::unique_ptr<Presenter> presenter = MakePresenter(gl.window);
  ASSERT_NE(presenter, nullptr);
  if (std::string(presenter->name()) != "opengl shader") GTEST_SKIP() << "no OpenGL 2.1 here";
  using GetString = const unsigned char* (*)(unsigned);
  const auto* renderer = reinterpret_cast<const char*>(
      reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"))(GL_RENDERER));
  const bool on_cpu = renderer != nullptr && IsSoftwareRasteriser(renderer);
  presenter.reset();
  // Unless asked for, a CPU rasteriser is no GPU.
  if (on_cpu) {
    EXPECT_EQ(MakeGlPresenter(gl.window, false, nullptr), nullptr);
  }
  // A window that cannot take OpenGL gets the software path, and nothing is said.
  Window plain;
  plain.window = SDL_CreateWindow("tarn", 0, 0, 640, 480, 0);
  ASSERT_NE(plain.window, nullptr) << SDL_GetError();
  testing::internal::CaptureStderr();
  presenter = MakePresenter(plain.window);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(presenter, nullptr);
  EXPECT_STREQ(presenter->name(), "own scaler");
  presenter.reset();
  // Nor is it tried when ruled out, even on a window made for it.
  setenv("TARN_GL", "0", 1);
  EXPECT_EQ(PrepareOpenGlWindow(), 0u);
  Window other;
  other.window = SDL_CreateWindow("tarn", 0, 0, 640, 480, SDL_WINDOW_OPENGL);
  ASSERT_NE(other.window, nullptr) << SDL_GetError();
  presenter = MakePresenter(other.window);
  ASSERT_NE(presenter, nullptr);
  EXPECT_STREQ(presenter->name(), "own scaler");
  // Before the window goes: the presenter may still be blacking out its surface.
  presenter.reset();
}

}  // namespace
}  // namespace tarn::host
