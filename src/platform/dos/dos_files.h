// DOS's file functions over the mounted drive, read-only: find first and next (functions 4Eh and
// 4Fh, with the names the pack spells, as the long-name calls give them), open (3Dh), read
// (3Fh), seek (42h) and close (3Eh). Each call costs one service call; a read also its transfer
// time, as the kit's whole-file reads do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/dos/drive.h"

namespace tarn::platform {

class DosFiles {
 public:
  // The attribute bits of a directory entry and of a search.
  static constexpr std::uint8_t kReadOnly = 0x01, kHidden = 0x02, kSystem = 0x04, kDirectory = 0x10,
                                kArchive = 0x20;
  // The files open at once, as a FILES=20 line gives them; handles 0-4 are the standard ones.
  static constexpr std::size_t kMaxOpenFiles = 20;
  static constexpr std::uint16_t kFirstHandle = 5;

  // DOS's error codes (carry set, AX).
  enum class Error : std::uint16_t {
    kNone = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kInvalidHandle = 6,
    kInvalidFunction = 1,
    kNoMoreFiles = 18,
  };

  // What the disk transfer area holds after a find: the entry found, and the search's own
  // state (DOS keeps it in the area's reserved bytes), which the next call goes on from.
  struct FindData {
    std::uint8_t attributes = 0;
    std::uint16_t dos_time = 0;
    std::uint16_t dos_date = 0;
    std::uint32_t size_bytes = 0;  // 4 GB and more read as FFFFFFFFh
    std::string name;

    std::shared_ptr<const std::vector<DriveEntry>> listing;
    std::string pattern;
    std::uint8_t search_attributes = 0;
    std::size_t next = 0;
  };

  explicit DosFiles(Clock& clock) : clock_(clock) {}

  // The drive every call reads from now on; the files open on the one before are closed.
  void Mount(std::shared_ptr<const Drive> drive);
  bool mounted() const { return drive_ != nullptr; }

  // `spec` is a folder and a pattern ("ART\*.ANS", "*.*"); '*' and '?' match as in long names,
  // letters in either case. Folders match only when `attributes` asks for kDirectory.
  Error FindFirst(std::string_view spec, std::uint8_t attributes, FindData& found);
  Error FindNext(FindData& search);

  Error Open(std::string_view path, std::uint16_t& handle);
  // Reads up to `count` bytes; `read` is less at the end of the file.
  Error Read(std::uint16_t handle, std::uint8_t* out, std::uint32_t count, std::uint32_t& read);
  // `whence`: 0 from the start, 1 from the position, 2 from the end; a position before the
  // start is refused.
  Error Seek(std::uint16_t handle, std::int64_t offset, std::uint8_t whence,
             std::uint32_t& position);
  Error Close(std::uint16_t handle);

  // What went wrong in the last call that failed, in words, for an error box.
  const std::string& last_error() const { return last_error_; }

  // Whether `name` matches a find's `pattern`.
  static bool Matches(std::string_view pattern, std::string_view name);

 private:
  Error Fail(Error error, std::string why);
  DriveFile* FileOf(std::uint16_t handle);
  bool NextMatch(FindData& search);

  Clock& clock_;
  std::shared_ptr<const Drive> drive_;
  std::array<std::unique_ptr<DriveFile>, kMaxOpenFiles> open_;
  std::string last_error_;
};

}  // namespace tarn::platform
