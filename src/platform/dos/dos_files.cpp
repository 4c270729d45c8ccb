#include "platform/dos/dos_files.h"

#include <algorithm>
#include <limits>

namespace tarn::platform {
namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string JoinPath(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) path += '\\';
    path += parts[i];
  }
  return path;
}

}  // namespace

void DosFiles::Mount(std::shared_ptr<const Drive> drive) {
  for (auto& file : open_) file.reset();
  drive_ = std::move(drive);
}

DosFiles::Error DosFiles::Fail(Error error, std::string why) {
  last_error_ = std::move(why);
  return error;
}

bool DosFiles::Matches(std::string_view pattern, std::string_view name) {
  // "*.*" is every name, a dot or none, as the long-name calls have it.
  if (pattern == "*.*") return true;
  // Backtracking over the last '*' seen: linear enough for names of a few hundred bytes.
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || Upper(pattern[p]) == Upper(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DosFiles::NextMatch(FindData& search) {
  const std::vector<DriveEntry>& entries = *search.listing;
  while (search.next < entries.size()) {
    const DriveEntry& entry = entries[search.next++];
    if (entry.is_folder && (search.search_attributes & kDirectory) == 0) continue;
    if (!Matches(search.pattern, entry.name)) continue;
    search.attributes = entry.is_folder ? kDirectory : kArchive;
    search.dos_time = entry.dos_time;
    search.dos_date = entry.dos_date;
    search.size_bytes = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(entry.size_bytes, std::numeric_limits<std::uint32_t>::max()));
    search.name = entry.name;
    return true;
  }
  return false;
}

DosFiles::Error DosFiles::FindFirst(std::string_view spec, std::uint8_t attributes,
                                    FindData& found) {
  clock_.Spend(cost::kServiceCall_ns);
  if (!drive_) return Fail(Error::kPathNotFound, "no drive is mounted");
  const auto parts = SplitDrivePath(spec);
  if (!parts || parts->empty()) return Fail(Error::kPathNotFound, "no such folder");
  std::string why;
  auto listing = drive_->List(JoinPath(*parts, parts->size() - 1), &why);
  if (!listing) return Fail(Error::kPathNotFound, why);
  FindData search;
  search.listing = std::make_shared<const std::vector<DriveEntry>>(std::move(*listing));
  search.pattern = parts->back();
  search.search_attributes = attributes;
  if (!NextMatch(search)) return Fail(Error::kNoMoreFiles, "no files match " + std::string(spec));
  found = std::move(search);
  return Error::kNone;
}

DosFiles::Error DosFiles::FindNext(FindData& search) {
  clock_.Spend(cost::kServiceCall_ns);
  if (!search.listing) return Fail(Error::kNoMoreFiles, "no search under way");
  if (!NextMatch(search)) return Fail(Error::kNoMoreFiles, "no more files");
  return Error::kNone;
}

DosFiles::Error DosFiles::Open(std::string_view path, std::uint16_t& handle) {
  clock_.Spend(cost::kServiceCall_ns);
  if (!drive_) return Fail(Error::kPathNotFound, "no drive is mounted");
  const auto parts = SplitDrivePath(path);
  if (!parts || parts->empty()) return Fail(Error::kPathNotFound, "no such file");
  const auto slot = std::find(open_.begin(), open_.end(), nullptr);
  if (slot == open_.end()) return Fail(Error::kTooManyOpenFiles, "too many files open");
  std::string why;
  std::unique_ptr<DriveFile> file = drive_->Open(JoinPath(*parts, parts->size()), &why);
  if (!file) return Fail(Error::kFileNotFound, why.empty() ? "no such file" : why);
  *slot = std::move(file);
  handle = static_cast<std::uint16_t>(kFirstHandle + (slot - open_.begin()));
  return Error::kNone;
}

DriveFile* DosFiles::FileOf(std::uint16_t handle) {
  if (handle < kFirstHandle || std::size_t{handle} - kFirstHandle >= kMaxOpenFiles) return nullptr;
  return open_[handle - kFirstHandle].get();
}

DosFiles::Error DosFiles::Read(std::uint16_t handle, std::uint8_t* out, std::uint32_t count,
                               std::uint32_t& read) {
  clock_.Spend(cost::kServiceCall_ns);
  read = 0;
  DriveFile* file = FileOf(handle);
  if (file == nullptr) return Fail(Error::kInvalidHandle, "the file is not open");
  // DOS's positions are 32-bit: nothing is read past 4 GB.
  const std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  if (file->position() >= limit) return Error::kNone;
  count = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, limit - file->position()));
  std::string why;
  std::uint32_t total = 0;
  while (total < count) {
    const std::size_t n = file->Read(out + total, count - total, &why);
    if (n == 0) break;
    total += static_cast<std::uint32_t>(n);
  }
  clock_.Spend(cost::FileReadNs(total));
  read = total;
  if (!why.empty()) return Fail(Error::kAccessDenied, why);
  return Error::kNone;
}

DosFiles::Error DosFiles::Seek(std::uint16_t handle, std::int64_t offset, std::uint8_t whence,
                               std::uint32_t& position) {
  clock_.Spend(cost::kServiceCall_ns);
  DriveFile* file = FileOf(handle);
  if (file == nullptr) return Fail(Error::kInvalidHandle, "the file is not open");
  std::int64_t base = 0;
  switch (whence) {
    case 0:
      break;
    case 1:
      base = static_cast<std::int64_t>(file->position());
      break;
    case 2:
      base = static_cast<std::int64_t>(file->size_bytes());
      break;
    default:
      return Fail(Error::kInvalidFunction, "no such seek origin");
  }
  const std::int64_t target = base + offset;
  if (target < 0 || target > std::numeric_limits<std::uint32_t>::max()) {
    return Fail(Error::kInvalidFunction, "seek outside the file");
  }
  file->Seek(static_cast<std::uint64_t>(target));
  position = static_cast<std::uint32_t>(target);
  return Error::kNone;
}

DosFiles::Error DosFiles::Close(std::uint16_t handle) {
  clock_.Spend(cost::kServiceCall_ns);
  if (FileOf(handle) == nullptr) return Fail(Error::kInvalidHandle, "the file is not open");
  open_[handle - kFirstHandle].reset();
  return Error::kNone;
}

}  // namespace tarn::platform
