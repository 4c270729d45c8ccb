// Drives of files held in memory: a pack that arrived as bytes (files or a zip the page was
// given), and the tree of names an archive's drive keeps. Built without libarchive, so the page
// has it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/drive.h"

namespace tarn::host {

// Whether two names are one to DOS, which finds names in either case.
bool SameDosName(std::string_view a, std::string_view b);

// A pack's folders and files by name, each file with a number its drive finds its bytes by.
// Names are found in either case, as DOS finds them.
class EntryTree {
 public:
  EntryTree();
  // Places an entry, making the folders of its path as needed. Names that climb out of the pack
  // (an absolute path, ".." above its root) are left out, and so is a second file of one name.
  void Add(std::string_view name, bool folder, std::uint64_t size, std::int64_t mtime,
           std::size_t file);
  // The entry at `path` ("" is the root) and its file's number; null when there is none.
  const platform::DriveEntry* Find(std::string_view path, std::size_t* file = nullptr) const;
  std::optional<std::vector<platform::DriveEntry>> List(std::string_view folder,
                                                        std::string* error) const;

 private:
  struct Node {
    platform::DriveEntry entry;
    std::size_t file = 0;
    std::vector<std::size_t> children;  // in the pack's order, for listing
    // The children by their names in capitals, as DOS finds them: an archive's folder may hold
    // thousands, and every name added is looked up first.
    std::unordered_map<std::string, std::size_t> by_name;
  };
  std::size_t Child(std::size_t parent, std::string_view name) const;
  std::vector<Node> nodes_;
};

struct MemoryPackFile {
  std::string path;  // inside the pack, parts joined by '/' or '\'
  std::vector<std::uint8_t> bytes;
  std::int64_t mtime = 0;  // Unix seconds
};

// A drive of the given files, with folders as their paths make them; their archives stay files.
class MemoryDrive final : public platform::Drive {
 public:
  explicit MemoryDrive(std::vector<MemoryPackFile> files);
  std::optional<std::vector<platform::DriveEntry>> List(std::string_view folder,
                                                        std::string* error) const override;
  std::unique_ptr<platform::DriveFile> Open(std::string_view path,
                                            std::string* error) const override;

 private:
  std::vector<MemoryPackFile> files_;
  EntryTree tree_;
};

}  // namespace tarn::host
