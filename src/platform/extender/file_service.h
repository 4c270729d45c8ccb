// The extender's file service: whole-file reads and writes in the emulated current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace tarn::platform {

// Makes `path` hold exactly `count` bytes. The bytes go to a fresh temporary file beside it,
// which takes an existing file's permissions and is renamed over it once everything is written
// (and with `flush_to_disk` on the disk), so a failed write (full disk, I/O error, file size
// limit) leaves an existing file as it was and nothing partial behind. Where the folder refuses
// the temporary file or the rename for lack of permission (a folder the user may not create in,
// a sticky folder holding another user's file), an existing writable file is emptied and written
// in place instead. Never writes through a symbolic link (a link in the file's place is replaced)
// and refuses a target that is neither a regular file nor a link (a folder, a FIFO, a device).
// False on failure, a file size limit included, where the host has SIGXFSZ ignored (every host
// does).
bool ReplaceFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t count,
                 bool flush_to_disk);

class FileService {
 public:
  explicit FileService(std::filesystem::path base_dir,
                       std::vector<std::filesystem::path> read_fallback_dirs = {},
                       std::function<std::filesystem::path()> write_fallback_dir = {});

  const std::filesystem::path& base_dir() const { return base_dir_; }
  // Read-only folders a read looks in, in order, for a name the current directory lacks: the
  // installed data folder, so an installed program finds its tunes from anywhere. Writes
  // never go there.
  const std::vector<std::filesystem::path>& read_fallback_dirs() const {
    return read_fallback_dirs_;
  }

  // Reads from now on spend their transfer time (cost::FileReadNs) on `clock`; null: none.
  void ChargeReadsTo(Clock* clock) { clock_ = clock; }

  // Creates `name`, or empties an existing one, with `count` bytes (ReplaceFile). Like DOS, a
  // read-only existing file is not replaced. False on failure.
  bool WriteWholeFile(const char* name, const std::uint8_t* data, std::uint32_t count) const;

  // The same, and where the file went: the current directory, or when that refuses it, the
  // host's write fallback folder (made if missing). Nothing on failure in both.
  std::optional<std::filesystem::path> WriteWholeFileTo(const char* name, const std::uint8_t* data,
                                                        std::uint32_t count) const;

  // The whole of `name` (from the current directory, or else the first fallback folder that
  // holds it), or nothing when it cannot be read, is not a regular file (a FIFO or a device is
  // refused without waiting on it) or is larger than `max_bytes`.
  std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char* name,
                                                         std::size_t max_bytes) const;

  // The program passes plain file names only; anything that could leave the current
  // directory (a separator, a drive, "..") is refused.
  static bool IsPlainName(std::string_view name);

 private:
  // Where a read of `name` goes: the current directory when the name is there (whatever it
  // is), else the first fallback folder holding it, else the current directory.
  std::filesystem::path ReadPath(const char* name) const;

  std::filesystem::path base_dir_;
  std::vector<std::filesystem::path> read_fallback_dirs_;
  std::function<std::filesystem::path()> write_fallback_dir_;
  Clock* clock_ = nullptr;
};

}  // namespace tarn::platform
