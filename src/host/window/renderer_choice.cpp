#include "host/window/renderer_choice.h"

#include <SDL_opengl.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <system_error>

namespace tarn::host {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The renderer string of the OpenGL context that `renderer` made current, if it is one.
std::string GlRendererString(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.name == nullptr) return {};
  const std::string_view name = info.name;
  if (name.substr(0, 6) != "opengl") return {};
  using GetString = const GLubyte*(APIENTRY*)(GLenum);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return {};
  const GLubyte* text = get_string(GL_RENDERER);
  return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

bool IsSoftwareRasteriser(std::string_view gl_renderer) {
  const std::string name = Lower(gl_renderer);
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader"}) {
    if (name.find(cpu) != std::string::npos) return true;
  }
  return false;
}

bool HasGpuDevice(const std::filesystem::path& dev) {
  std::error_code ec;
  if (std::filesystem::exists(dev / "nvidiactl", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator(dev / "dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

GlUse OpenGlWanted(bool has_gpu) {
  if (const char* asked = std::getenv("TARN_GL"); asked != nullptr && *asked != '\0') {
    return std::string_view(asked) == "0" ? GlUse::kNo : GlUse::kForced;
  }
  const char* renderer = std::getenv("SDL_RENDER_DRIVER");
  if (renderer != nullptr && *renderer != '\0') return GlUse::kNo;
  return has_gpu ? GlUse::kWithGpu : GlUse::kNo;
}

SDL_Renderer* CreateAcceleratedRenderer(SDL_Window* window) {
  const char* asked = std::getenv("SDL_RENDER_DRIVER");
  if (asked != nullptr && *asked != '\0') {
    if (SDL_strcasecmp(asked, "software") == 0) return nullptr;
    // SDL reads the variable itself.
    return SDL_CreateRenderer(window, -1, 0);
  }
  if (!HasGpuDevice()) return nullptr;
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer != nullptr && IsSoftwareRasteriser(GlRendererString(renderer))) {
    SDL_DestroyRenderer(renderer);
    return nullptr;
  }
  return renderer;
}

}  // namespace tarn::host
