#include "platform/extender/file_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Writes everything, flushes it to the disk if asked and closes `fd`; delayed-allocation file
// systems may report a full disk only at the flush or the close.
bool WriteFlushClose(int fd, const std::uint8_t* data, std::size_t count, bool flush_to_disk) {
  bool ok = WriteAll(fd, data, count);
  if (flush_to_disk) ok = (::fsync(fd) == 0) && ok;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

// Opens `path` only if it is a regular file. O_NONBLOCK keeps the open of a FIFO from waiting
// for its other end; it is cleared again once the file is known to be regular.
int OpenRegular(const std::string& path, int flags, struct stat& info) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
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

// Writes `count` bytes at `offset`; the bytes that went in are counted in `done`.
bool WriteAllAt(int fd, const std::uint8_t* data, std::size_t count, off_t offset,
                std::size_t& done) {
  done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(fd, data + done, count - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// What plain DOS does, writing over the existing file, but never leaving it half written: the
// room for the new bytes is taken first (a full disk or a file size limit refuses it up front),
// the old bytes they cover are kept, and should a write still fail they are put back and the
// file has its old length again.
bool WriteInPlace(const std::string& target, const std::uint8_t* data, std::size_t count,
                  bool flush_to_disk) {
  struct stat info {};
  int fd = OpenRegular(target, O_RDWR | O_NOFOLLOW, info);
  if (fd < 0) return false;
  const auto old_size = static_cast<std::size_t>(info.st_size);
  auto fail = [&](std::size_t overwritten, const std::vector<std::uint8_t>& old) {
    std::size_t ignored = 0;
    WriteAllAt(fd, old.data(), overwritten, 0, ignored);
    (void)!::ftruncate(fd, static_cast<off_t>(old_size));
    ::close(fd);
    return false;
  };
  std::vector<std::uint8_t> old(std::min(old_size, count));
  std::size_t got = 0;
  while (got < old.size()) {
    const ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(0, old);
    got += static_cast<std::size_t>(n);
  }
  if (count > old_size && ::posix_fallocate(fd, 0, static_cast<off_t>(count)) != 0) {
    return fail(0, old);
  }
  std::size_t written = 0;
  if (!WriteAllAt(fd, data, count, 0, written)) return fail(std::min(written, old.size()), old);
  // The old tail goes only once the new bytes are known to be in.
  if ((flush_to_disk && ::fsync(fd) != 0) ||
      (count < old_size && ::ftruncate(fd, static_cast<off_t>(count)) != 0)) {
    return fail(old.size(), old);
  }
  if (flush_to_disk && count < old_size) (void)!::fsync(fd);
  return ::close(fd) == 0;
}

bool IsPermissionRefusal(int error) {
  return error == EACCES || error == EPERM;
}

}  // namespace

FileService::FileService(std::filesystem::path base_dir,
                         std::vector<std::filesystem::path> read_fallback_dirs,
                         std::function<std::filesystem::path()> write_fallback_dir)
    : base_dir_(std::move(base_dir)),
      read_fallback_dirs_(std::move(read_fallback_dirs)),
      write_fallback_dir_(std::move(write_fallback_dir)) {}

bool ReplaceFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t count,
                 bool flush_to_disk) {
  const std::string target = path.string();
  struct stat existing {};
  const bool exists = ::lstat(target.c_str(), &existing) == 0;
  // A folder, a FIFO or a device in the file's place is no file to replace; a link is replaced
  // by the file itself.
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) return false;

  std::filesystem::path dir = path.parent_path();
  if (dir.empty()) dir = ".";
  std::string temp;
  int fd = CreateTemporary(dir, temp);
  if (fd < 0) return IsPermissionRefusal(errno) && WriteInPlace(target, data, count, flush_to_disk);
  if (exists && S_ISREG(existing.st_mode)) ::fchmod(fd, existing.st_mode & 0777);
  if (!WriteFlushClose(fd, data, count, flush_to_disk)) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) == 0) return true;
  const int error = errno;
  ::unlink(temp.c_str());
  return IsPermissionRefusal(error) && WriteInPlace(target, data, count, flush_to_disk);
}

bool FileService::IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

namespace {

bool WriteIn(const std::filesystem::path& dir, const char* name, const std::uint8_t* data,
             std::uint32_t count) {
  const std::filesystem::path target = dir / name;
  struct stat existing {};
  if (::lstat(target.c_str(), &existing) == 0 && (existing.st_mode & S_IWUSR) == 0) {
    return false;  // DOS refuses to create over a read-only file
  }
  return ReplaceFile(target, data, count, /*flush_to_disk=*/true);
}

}  // namespace

bool FileService::WriteWholeFile(const char* name, const std::uint8_t* data,
                                 std::uint32_t count) const {
  return WriteWholeFileTo(name, data, count).has_value();
}

std::optional<std::filesystem::path> FileService::WriteWholeFileTo(const char* name,
                                                                   const std::uint8_t* data,
                                                                   std::uint32_t count) const {
  if (name == nullptr || !IsPlainName(name) || (data == nullptr && count > 0)) return std::nullopt;
  if (WriteIn(base_dir_, name, data, count)) return base_dir_ / name;
  // Nothing the user saved is lost to a folder that refuses it (one the program was started in
  // from a menu, a read-only one).
  if (!write_fallback_dir_) return std::nullopt;
  const std::filesystem::path fallback = write_fallback_dir_();
  if (fallback.empty()) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(fallback, ec);
  if (ec || !WriteIn(fallback, name, data, count)) return std::nullopt;
  return fallback / name;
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
  struct stat info {};
  int fd = OpenRegular(ReadPath(name).string(), O_RDONLY, info);
  if (fd < 0) return std::nullopt;
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  bool ok = true;
  std::uint8_t chunk[16384];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  ::close(fd);
  // The disk's transfer time passes as the bytes come in, also when the read fails part way.
  if (clock_ != nullptr) clock_->Spend(cost::FileReadNs(bytes.size()));
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace tarn::platform
