// A drive the DOS file service reads: the pack a host mounts (a folder, an archive, one file).
// Paths are relative to the drive's root, their parts joined by '\'; names are the bytes the
// pack spells them with. A drive is read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn::platform {

struct DriveEntry {
  std::string name;
  bool is_folder = false;
  std::uint64_t size_bytes = 0;
  // The modification time in DOS's packed form (the date's year counted from 1980).
  std::uint16_t dos_date = 0;
  std::uint16_t dos_time = 0;
};

// An open file of a drive, read from its current position.
class DriveFile {
 public:
  virtual ~DriveFile() = default;
  // Up to `count` bytes into `out`; 0 at the end. Nothing on a read error, with `error` set.
  virtual std::size_t Read(std::uint8_t* out, std::size_t count, std::string* error) = 0;
  // Moves the position; past the end is allowed (reads there give nothing).
  virtual void Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t position() const = 0;
  virtual std::uint64_t size_bytes() const = 0;
};

class Drive {
 public:
  virtual ~Drive() = default;
  // The entries of a folder ("" is the root), in the order the pack holds them; nothing when
  // there is no such folder, with `error` saying why.
  virtual std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                                      std::string* error) const = 0;
  // A file for reading; null when there is none or it cannot be read, with `error` saying why.
  virtual std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const = 0;
};

// A file held whole in memory: what an archive's entry becomes once it is read.
class MemoryFile final : public DriveFile {
 public:
  explicit MemoryFile(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(std::uint8_t* out, std::size_t count, std::string* error) override;
  void Seek(std::uint64_t offset) override { position_ = offset; }
  std::uint64_t position() const override { return position_; }
  std::uint64_t size_bytes() const override { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// The DOS date and time words of a Unix time, in UTC; 1 January 1980 for anything earlier.
void ToDosDateTime(std::int64_t unix_seconds, std::uint16_t& date, std::uint16_t& time);

// A path of a drive split into its parts: '\' and '/' both separate, "." parts drop out, ".."
// takes one part back; nothing when ".." would climb above the root or a part is empty in the
// middle (the drive letter "C:" at the start is accepted and dropped).
std::optional<std::vector<std::string>> SplitDrivePath(std::string_view path);

}  // namespace tarn::platform
