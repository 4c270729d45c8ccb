#include "host/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "host/common/png.h"

namespace tarn::host {

std::string ScreenshotName(const std::tm& t, int attempt) {
  char text[64];
  std::snprintf(text, sizeof text, "tarn-%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = text;
  if (attempt > 1) {
    name += '-';
    name += std::to_string(attempt);
  }
  return name + ".png";
}

std::optional<std::filesystem::path> SaveScreenshot(const std::filesystem::path& dir,
                                                    const platform::Picture& picture,
                                                    const std::tm& local_time, std::string* error) {
  // Claim the name with an exclusive create first: the writer then replaces only our own empty
  // file, so a file that appears meanwhile is never overwritten.
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::filesystem::path path = dir / ScreenshotName(local_time, attempt);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      if (error) *error = "cannot create " + path.string() + ": " + std::strerror(errno);
      return std::nullopt;
    }
    ::close(fd);
    if (!WritePng(path, std::span<const std::uint32_t>(picture.pixels.data(), picture.size()),
                  picture.width, platform::Picture::kHeight, error)) {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
      return std::nullopt;
    }
    return path;
  }
  if (error) *error = "no free screenshot name in " + dir.string();
  return std::nullopt;
}

}  // namespace tarn::host
