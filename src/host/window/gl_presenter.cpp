#include "host/window/gl_presenter.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <utility>

#include "host/window/renderer_choice.h"
#include "host/window/scaler.h"

namespace tarn::host {
namespace {

constexpr int kTextureWidth = platform::Picture::kMaxWidth;
constexpr int kTextureHeight = platform::Picture::kHeight;

// Every GL entry point the presenter calls, looked up in the context's library.
#define TARN_GL_FUNCTIONS(X)                                   \
  X(decltype(&::glGetString), GetString)                       \
  X(decltype(&::glGetError), GetError)                         \
  X(decltype(&::glGetIntegerv), GetIntegerv)                   \
  X(decltype(&::glDisable), Disable)                           \
  X(decltype(&::glViewport), Viewport)                         \
  X(decltype(&::glClearColor), ClearColor)                     \
  X(decltype(&::glClear), Clear)                               \
  X(decltype(&::glGenTextures), GenTextures)                   \
  X(decltype(&::glDeleteTextures), DeleteTextures)             \
  X(decltype(&::glBindTexture), BindTexture)                   \
  X(decltype(&::glTexParameteri), TexParameteri)               \
  X(decltype(&::glTexImage2D), TexImage2D)                     \
  X(decltype(&::glTexSubImage2D), TexSubImage2D)               \
  X(decltype(&::glPixelStorei), PixelStorei)                   \
  X(decltype(&::glDrawArrays), DrawArrays)                     \
  X(decltype(&::glReadPixels), ReadPixels)                     \
  X(decltype(&::glFinish), Finish)                             \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                     \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                           \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                     \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                           \
  X(PFNGLBUFFERDATAPROC, BufferData)                           \
  X(PFNGLCREATESHADERPROC, CreateShader)                       \
  X(PFNGLDELETESHADERPROC, DeleteShader)                       \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                     \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                         \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                     \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                     \
  X(PFNGLATTACHSHADERPROC, AttachShader)                       \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation)           \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                         \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                       \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                           \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)           \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                             \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                             \
  X(PFNGLUNIFORM3FPROC, Uniform3f)                             \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)

struct GlFunctions {
#define TARN_GL_MEMBER(type, name) type name = nullptr;
  TARN_GL_FUNCTIONS(TARN_GL_MEMBER)
#undef TARN_GL_MEMBER

  bool Load() {
    bool all = true;
#define TARN_GL_LOAD(type, name)                                    \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name)); \
  all = all && name != nullptr;
    TARN_GL_FUNCTIONS(TARN_GL_LOAD)
#undef TARN_GL_LOAD
    return all;
  }
};

constexpr const char* kVertexShader = R"(#version 120
attribute vec2 corner;
void main() { gl_Position = vec4(corner, 0.0, 1.0); }
)";

// The scaler's arithmetic in floats that hold it exactly: channels and weights are whole numbers
// below 256, and a product of two below 2^16 scaled by 1/256, a power of two. The frame's texels
// are the picture's words as bytes B G R 0. Taps: row 0 of the table holds each output column's
// first source pixel (low byte, high byte), how far on the second is, and the second's weight;
// row 1 the same for output rows.
constexpr const char* kFragmentShader = R"(#version 120
uniform sampler2D frame;
uniform sampler2D taps;
uniform vec2 tapsSize;
uniform vec3 place;  // the picture's left and top in the window, the window's height
vec4 Bytes(sampler2D texture, vec2 texel, vec2 size) {
  return floor(texture2D(texture, (texel + 0.5) / size) * 255.0 + 0.5);
}
vec3 Pixel(float x, float y) {
  return Bytes(frame, vec2(x, y), vec2(720.0, 400.0)).bgr;
}
vec3 Blend(vec3 a, vec3 b, float weight) {
  return a + floor((b - a) * weight * 0.00390625);
}
void main() {
  float x = floor(gl_FragCoord.x) - place.x;
  float y = place.z - 1.0 - floor(gl_FragCoord.y) - place.y;
  vec4 across = Bytes(taps, vec2(x, 0.0), tapsSize);
  vec4 down = Bytes(taps, vec2(y, 1.0), tapsSize);
  float xa = across.r + across.g * 256.0, xb = xa + across.b;
  float ya = down.r + down.g * 256.0, yb = ya + down.b;
  vec3 top = Blend(Pixel(xa, ya), Pixel(xb, ya), across.a);
  vec3 bottom = Blend(Pixel(xa, yb), Pixel(xb, yb), across.a);
  gl_FragColor = vec4(Blend(top, bottom, down.a) * (1.0 / 255.0), 1.0);
}
)";

class OpenGlPresenter final : public GlPresenter {
 public:
  OpenGlPresenter(SDL_Window* window, std::function<std::unique_ptr<Presenter>()> fallback)
      : window_(window), make_fallback_(std::move(fallback)) {}
  ~OpenGlPresenter() override { Release(); }

  // Makes the context and everything drawn with; false when any of it fails.
  bool Start(bool any_rasteriser) {
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr || SDL_GL_MakeCurrent(window_, context_) != 0 || !gl_.Load()) {
      return false;
    }
    const auto* renderer = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    if (renderer == nullptr || (!any_rasteriser && IsSoftwareRasteriser(renderer))) return false;
    // The host paces the frames itself.
    SDL_GL_SetSwapInterval(0);
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_);
    if (!BuildProgram()) return false;
    gl_.Disable(GL_DITHER);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    frame_ = NewTexture(0);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureWidth, kTextureHeight, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    taps_ = NewTexture(1);
    gl_.ActiveTexture(GL_TEXTURE0);
    static constexpr float kCorners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    gl_.GenBuffers(1, &corners_);
    gl_.BindBuffer(GL_ARRAY_BUFFER, corners_);
    gl_.BufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    gl_.EnableVertexAttribArray(0);
    gl_.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    return gl_.GetError() == GL_NO_ERROR;
  }

  Size OutputSize() override {
    if (fallback_) return fallback_->OutputSize();
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
  }

  bool Upload(const platform::Picture& shown, RowSpan rows) override {
    picture_ = &shown;
    if (fallback_) return fallback_->Upload(shown, rows);
    if (rows.count <= 0) return true;
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.TexSubImage2D(GL_TEXTURE_2D, 0, 0, rows.first, shown.width, rows.count, GL_RGBA,
                      GL_UNSIGNED_BYTE, shown.row(rows.first));
    return true;
  }

  // The back buffer holds nothing worth keeping after a swap, so every frame is drawn whole:
  // one pass of a shader, nothing for the CPU.
  void Present(ScaleMode mode, bool whole) override {
    if (!fallback_) {
      mode_ = mode;
      if (Draw()) {
        SDL_GL_SwapWindow(window_);
        return;
      }
      GiveUp();
      whole = true;
    }
    if (fallback_) fallback_->Present(mode, whole);
  }

  std::vector<std::uint32_t> ReadBack() override {
    if (fallback_ || !Draw()) return {};
    const Size area = OutputSize();
    std::vector<std::uint32_t> bottom_up(static_cast<std::size_t>(area.w) * area.h);
    gl_.ReadPixels(0, 0, area.w, area.h, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    std::vector<std::uint32_t> rows(bottom_up.size());
    for (int y = 0; y < area.h; ++y) {
      const std::uint32_t* from = &bottom_up[static_cast<std::size_t>(area.h - 1 - y) * area.w];
      std::uint32_t* to = &rows[static_cast<std::size_t>(y) * area.w];
      for (int x = 0; x < area.w; ++x) {
        // Bytes R G B A in memory: the word's low byte is red.
        const std::uint32_t v = from[x];
        to[x] = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
      }
    }
    return rows;
  }

  const char* name() const override { return fallback_ ? fallback_->name() : "opengl shader"; }

 private:
  GLuint NewTexture(int unit) {
    GLuint texture = 0;
    gl_.ActiveTexture(GL_TEXTURE0 + unit);
    gl_.GenTextures(1, &texture);
    gl_.BindTexture(GL_TEXTURE_2D, texture);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return texture;
  }

  GLuint Compile(GLenum type, const char* text) {
    const GLuint shader = gl_.CreateShader(type);
    gl_.ShaderSource(shader, 1, &text, nullptr);
    gl_.CompileShader(shader);
    GLint ok = GL_FALSE;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
      gl_.DeleteShader(shader);
      return 0;
    }
    return shader;
  }

  bool BuildProgram() {
    const GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    program_ = gl_.CreateProgram();
    if (vertex != 0) gl_.AttachShader(program_, vertex);
    if (fragment != 0) gl_.AttachShader(program_, fragment);
    gl_.BindAttribLocation(program_, 0, "corner");
    GLint linked = GL_FALSE;
    if (vertex != 0 && fragment != 0) {
      gl_.LinkProgram(program_);
      gl_.GetProgramiv(program_, GL_LINK_STATUS, &linked);
    }
    // The program keeps what it needs.
    if (vertex != 0) gl_.DeleteShader(vertex);
    if (fragment != 0) gl_.DeleteShader(fragment);
    if (linked != GL_TRUE) return false;
    gl_.UseProgram(program_);
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "frame"), 0);
    gl_.Uniform1i(gl_.GetUniformLocation(program_, "taps"), 1);
    taps_size_ = gl_.GetUniformLocation(program_, "tapsSize");
    place_ = gl_.GetUniformLocation(program_, "place");
    return true;
  }

  // The scaler's tables for the picture's rectangle, made again only when it changes.
  bool UploadTaps(const Rect& r) {
    const TapsKey key{{r.w, r.h}, mode_, picture_->width};
    if (key == taps_for_) return true;
    const int length = std::max(r.w, r.h);
    if (length > max_texture_) return false;
    const Scaler::TapTables tables = Scaler::TapsFor(key.size, key.mode, key.width);
    std::vector<std::uint8_t> texels(static_cast<std::size_t>(length) * 2 * 4);
    const auto put = [&](const std::vector<Scaler::Tap>& taps, int row) {
      std::uint8_t* texel = &texels[static_cast<std::size_t>(row) * length * 4];
      for (const Scaler::Tap& t : taps) {
        // The second pixel is the first or the one after it; a pixel taken alone reads itself
        // twice.
        texel[0] = static_cast<std::uint8_t>(t.a & 0xFF);
        texel[1] = static_cast<std::uint8_t>(t.a >> 8);
        texel[2] = t.weight == 0 ? 0 : static_cast<std::uint8_t>(t.b - t.a);
        texel[3] = static_cast<std::uint8_t>(t.weight);
        texel += 4;
      }
    };
    put(tables.columns, 0);
    put(tables.rows, 1);
    gl_.ActiveTexture(GL_TEXTURE1);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, length, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   texels.data());
    gl_.ActiveTexture(GL_TEXTURE0);
    gl_.Uniform2f(taps_size_, static_cast<float>(length), 2.0f);
    taps_for_ = key;
    return true;
  }

  // The window drawn into the back buffer; false when the GL failed.
  bool Draw() {
    if (picture_ == nullptr) return true;
    const Size area = OutputSize();
    if (area.w <= 0 || area.h <= 0) return true;
    gl_.Viewport(0, 0, area.w, area.h);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    const Rect r = PictureRect(area, mode_, picture_->width);
    if (r.w > 0 && r.h > 0) {
      if (!UploadTaps(r)) return false;
      gl_.Viewport(r.x, area.h - r.y - r.h, r.w, r.h);
      gl_.Uniform3f(place_, static_cast<float>(r.x), static_cast<float>(r.y),
                    static_cast<float>(area.h));
      gl_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    const GLenum error = gl_.GetError();
    return error == GL_NO_ERROR;
  }

  // The GPU failed a frame: the software path draws from here on, quietly, with the picture
  // that was last uploaded.
  void GiveUp() {
    Release();
    if (make_fallback_) fallback_ = make_fallback_();
    if (fallback_ && picture_ != nullptr) {
      fallback_->Upload(*picture_, {0, platform::Picture::kHeight});
    }
  }

  void Release() {
    if (context_ == nullptr) return;
    if (SDL_GL_MakeCurrent(window_, context_) == 0 && gl_.DeleteTextures != nullptr) {
      const GLuint textures[] = {frame_, taps_};
      gl_.DeleteTextures(2, textures);
      if (corners_ != 0) gl_.DeleteBuffers(1, &corners_);
      if (program_ != 0) gl_.DeleteProgram(program_);
    }
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
  }

  struct TapsKey {
    Size size{-1, -1};
    ScaleMode mode = ScaleMode::kSharp;
    int width = 0;
    friend bool operator==(const TapsKey&, const TapsKey&) = default;
  };

  SDL_Window* window_;
  std::function<std::unique_ptr<Presenter>()> make_fallback_;
  std::unique_ptr<Presenter> fallback_;
  SDL_GLContext context_ = nullptr;
  GlFunctions gl_;
  GLint max_texture_ = 0;
  GLuint program_ = 0, frame_ = 0, taps_ = 0, corners_ = 0;
  GLint taps_size_ = -1, place_ = -1;
  TapsKey taps_for_;
  ScaleMode mode_ = ScaleMode::kSharp;
  const platform::Picture* picture_ = nullptr;
};

}  // namespace

Uint32 PrepareOpenGlWindow() {
  if (OpenGlWanted() == GlUse::kNo) return 0;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Drawn flat: no depth or stencil buffer to clear or keep.
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  return SDL_WINDOW_OPENGL;
}

std::unique_ptr<GlPresenter> MakeGlPresenter(SDL_Window* window, bool any_rasteriser,
                                             std::function<std::unique_ptr<Presenter>()> fallback) {
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) == 0) return nullptr;
  auto presenter = std::make_unique<OpenGlPresenter>(window, std::move(fallback));
  if (!presenter->Start(any_rasteriser)) return nullptr;
  return presenter;
}

}  // namespace tarn::host
