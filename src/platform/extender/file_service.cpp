#include "platform/extender/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>

namespace tarn::platform {
namespace {

bool WriteAll(int fd, const std::uint8_t* data, std::size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, data, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Opens a fresh file beside the target; O_EXCL so we never write into someone else's file.
int CreateTemporary(const std::filesystem::path& dir, std::string& path_out) {
  std::random_device seed;
  std::mt19937 rng(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(rng()));
    path_out = (dir / (std::string(".tarn-save-") + suffix + ".tmp")).string();
    int fd = ::open(path_out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool FileService::IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool FileService::WriteWholeFile(const char* name, const std::uint8_t* data,
                                 std::uint32_t count) const {
  if (name == nullptr || !IsPlainName(name) || (data == nullptr && count > 0)) return false;
  const std::string target = (base_dir_ / name).string();

  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return false;
    if ((existing.st_mode & S_IWUSR) == 0) return false;  // DOS refuses to create over read-only
  }

  std::string temp;
  int fd = CreateTemporary(base_dir_, temp);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, data, count);
  ok = (::fsync(fd) == 0) && ok;  // delayed-allocation file systems report a full disk here
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

std::filesystem::path FileService::ReadPath(const char* name) const {
  std::filesystem::path here = base_dir_ / name;
  struct stat info {};
  if (read_fallback_dirs_.empty() || ::lstat(here.c_str(), &info) == 0) return here;
  for (const std::filesystem::path& dir : read_fallback_dirs_) {
    std::filesystem::path there = dir / name;
    if (::lstat(there.c_str(), &info) == 0) return there;
  }
  return here;
}

std::optional<std::vector<std::uint8_t>> FileService::ReadWholeFile(const char* name,
                                                                    std::size_t max_bytes) const {
  if (name == nullptr || !IsPlainName(name)) return std::nullopt;
  const std::string path = ReadPath(name).string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace tarn::platform
