/*
 * Keeps a pack's names as a tree of nodes in one vector and serves files from memory through it.
 * MemoryDrive adds each file to the tree under its index in files_; Open finds the name, gets that
 * index back and uses it to reach the bytes. Child does every name lookup, both while adding and
 * while finding, so one rule for upper and lower case holds throughout.
 */
#include "host/common/memory_drive.h"

#include <algorithm>
#include <utility>

namespace tarn::host {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

void SetError(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
}

// Stands for "no node"; it must be tested before nodes_ is indexed.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string DosKey(std::string_view name) {
  std::string key(name);
  // Must fold letters just as SameDosName does, or the two would disagree on which names are the
  // same.
  std::transform(key.begin(), key.end(), key.begin(), Upper);
  return key;
}

}  // namespace

bool SameDosName(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters of b as a has. Only a to
  // z are folded; other bytes must match exactly.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

EntryTree::EntryTree() {
  // The root is node 0, where each path walk starts.
  Node root;
  root.entry.is_folder = true;
  nodes_.push_back(std::move(root));
}

void EntryTree::Add(std::string_view name, bool folder, std::uint64_t size, std::int64_t mtime,
                    std::size_t file) {
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  // Tested after the separators are unified, so a leading '\' is refused as well.
  if (!path.empty() && path.front() == '/') return;
  const auto parts = platform::SplitDrivePath(path);
  if (!parts || parts->empty()) return;
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts->size(); ++i) {
    const bool last = i + 1 == parts->size();
    const std::size_t child = Child(at, (*parts)[i]);
    if (child != kNone) {
      // The first copy keeps its entry and file number: README.TXT after Readme.txt changes
      // nothing.
      if (last && !folder && !nodes_[child].entry.is_folder) return;  // a second copy
      at = child;
      continue;
    }
    Node node;
    node.entry.name = (*parts)[i];
    node.entry.is_folder = !last || folder;
    // A part before the last is a folder even if the pack never lists it. Such a folder takes the
    // date of the entry that brought it in, and a later entry for the folder itself does not
    // update it.
    node.entry.size_bytes = node.entry.is_folder ? 0 : size;
    platform::ToDosDateTime(mtime, node.entry.dos_date, node.entry.dos_time);
    if (last) node.file = file;
    nodes_.push_back(std::move(node));
    // Nodes refer to each other by index, since push_back may move the whole vector. For the same
    // reason a pointer from Find does not outlive a later Add.
    const std::size_t added = nodes_.size() - 1;
    nodes_[at].children.push_back(added);
    nodes_[at].by_name.emplace(DosKey((*parts)[i]), added);
    at = added;
  }
}

std::size_t EntryTree::Child(std::size_t parent, std::string_view name) const {
  const auto& by_name = nodes_[parent].by_name;
  const auto found = by_name.find(DosKey(name));
  return found == by_name.end() ? kNone : found->second;
}

const platform::DriveEntry* EntryTree::Find(std::string_view path, std::size_t* file) const {
  const auto parts = platform::SplitDrivePath(path);
  if (!parts) return nullptr;
  std::size_t at = 0;
  for (const std::string& part : *parts) {
    at = Child(at, part);
    if (at == kNone) return nullptr;
  }
  // A folder made only from a path has number 0, which is also a real file's number, so callers
  // check is_folder before using it.
  if (file != nullptr) *file = nodes_[at].file;
  return &nodes_[at].entry;
}

std::optional<std::vector<platform::DriveEntry>> EntryTree::List(std::string_view folder,
                                                                 std::string* error) const {
  const auto parts = platform::SplitDrivePath(folder);
  // A path that cannot be split starts at kNone, skips the walk and ends in the same error as an
  // unknown folder.
  std::size_t at = parts ? 0 : kNone;
  for (std::size_t i = 0; parts && i < parts->size() && at != kNone; ++i) {
    at = Child(at, (*parts)[i]);
  }
  if (at == kNone || !nodes_[at].entry.is_folder) {
    SetError(error, "no such folder: " + std::string(folder));
    return std::nullopt;
  }
  std::vector<platform::DriveEntry> entries;
  for (const std::size_t child : nodes_[at].children) entries.push_back(nodes_[child].entry);
  return entries;
}

MemoryDrive::MemoryDrive(std::vector<MemoryPackFile> files) : files_(std::move(files)) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    // Read from files_, as the parameter has been moved from. The order of files_ must not change
    // afterwards, because the tree holds its indices.
    const MemoryPackFile& file = files_[i];
    // A trailing separator is the only mark of a folder entry here, so an empty folder can be
    // listed too.
    const bool folder = !file.path.empty() && (file.path.back() == '/' || file.path.back() == '\\');
    tree_.Add(file.path, folder, file.bytes.size(), file.mtime, i);
  }
}

std::optional<std::vector<platform::DriveEntry>> MemoryDrive::List(std::string_view folder,
                                                                   std::string* error) const {
  return tree_.List(folder, error);
}

std::unique_ptr<platform::DriveFile> MemoryDrive::Open(std::string_view path,
                                                       std::string* error) const {
  std::size_t file = 0;
  const platform::DriveEntry* entry = tree_.Find(path, &file);
  if (entry == nullptr || entry->is_folder) {
    SetError(error, "no such file: " + std::string(path));
    return nullptr;
  }
  return std::make_unique<platform::MemoryFile>(files_[file].bytes);
}

}  // namespace tarn::host
