// Whether one of SDL's accelerated renderers presents the picture: the machine's own when it has
// a GPU; not when the only OpenGL at hand is a CPU rasteriser (scaling a frame through one costs
// ten times what the software path does).
#pragma once

#include <SDL.h>

#include <filesystem>
#include <string_view>

namespace tarn::host {

// Whether an OpenGL renderer string names a rasteriser that runs on the CPU.
bool IsSoftwareRasteriser(std::string_view gl_renderer);

// Whether `dev` holds a GPU's device node (a DRM card or render node, or NVIDIA's control
// device). Without one no accelerated OpenGL can exist, and probing for it costs a whole
// OpenGL start (~100 ms) for nothing.
bool HasGpuDevice(const std::filesystem::path& dev = "/dev");

// Whether the window is drawn through the own OpenGL shader: TARN_GL=1 asks for it on any
// OpenGL, even a CPU rasteriser (as a test does); TARN_GL=0, or SDL_RENDER_DRIVER naming an SDL
// renderer, rules it out; otherwise only where there is a GPU, and only if its OpenGL is not
// a CPU rasteriser after all.
enum class GlUse { kNo, kWithGpu, kForced };
GlUse OpenGlWanted(bool has_gpu = HasGpuDevice());

// An accelerated renderer for `window`: SDL_RENDER_DRIVER's when it is set (none when it says
// "software"); otherwise SDL's accelerated default, unless there is no GPU or it turns out to be
// a CPU rasteriser. Null means the software path.
SDL_Renderer* CreateAcceleratedRenderer(SDL_Window* window);

}  // namespace tarn::host
