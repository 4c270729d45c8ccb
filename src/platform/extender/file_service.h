// The extender's file service: whole-file reads and writes in the emulated current directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tarn::platform {

class FileService {
 public:
  explicit FileService(std::filesystem::path base_dir,
                       std::vector<std::filesystem::path> read_fallback_dirs = {})
      : base_dir_(std::move(base_dir)), read_fallback_dirs_(std::move(read_fallback_dirs)) {}

  const std::filesystem::path& base_dir() const { return base_dir_; }
  // Read-only folders a read looks in, in order, for a name the current directory lacks: the
  // installed data folder, so an installed program finds its tunes from anywhere. Writes
  // never go there.
  const std::vector<std::filesystem::path>& read_fallback_dirs() const {
    return read_fallback_dirs_;
  }

  // Creates or replaces `name` with `count` bytes. The bytes go to a temporary file beside the
  // target, which is renamed over it only once everything is written and flushed, so a failed
  // write (full disk, I/O error, read-only directory) leaves an existing file as it was and no
  // partial file behind. Like DOS, a read-only existing file is not replaced. False on failure.
  bool WriteWholeFile(const char* name, const std::uint8_t* data, std::uint32_t count) const;

  // The whole of `name` (from the current directory, or else the first fallback folder that
  // holds it), or nothing when it cannot be read or is larger than `max_bytes`.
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
};

}  // namespace tarn::platform
