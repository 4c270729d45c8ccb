#include "host/common/pack_drive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/common/memory_drive.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;
using platform::DriveEntry;
using platform::DriveFile;
using platform::MemoryFile;

void SetError(std::string* error, std::string why) {
  if (error != nullptr) *error = std::move(why);
}

std::string Join(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string path;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) path += '\\';
    path += parts[i];
  }
  return path;
}

// A file of a folder, read with pread so its position is ours.
class PosixFile final : public DriveFile {
 public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::size_t Read(std::uint8_t* out, std::size_t count, std::string* error) override {
    for (;;) {
      const ssize_t n = ::pread(fd_, out, count, static_cast<off_t>(position_));
      if (n >= 0) {
        position_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
      }
      if (errno == EINTR) continue;
      SetError(error, std::strerror(errno));
      return 0;
    }
  }
  void Seek(std::uint64_t offset) override { position_ = offset; }
  std::uint64_t position() const override { return position_; }
  std::uint64_t size_bytes() const override { return size_; }

 private:
  int fd_;
  std::uint64_t size_;
  std::uint64_t position_ = 0;
};

DriveEntry EntryOf(std::string name, bool folder, std::uint64_t size, std::int64_t mtime) {
  DriveEntry entry;
  entry.name = std::move(name);
  entry.is_folder = folder;
  entry.size_bytes = folder ? 0 : size;
  platform::ToDosDateTime(mtime, entry.dos_date, entry.dos_time);
  return entry;
}

// A folder on disk. Entries that are neither files nor folders (FIFOs, devices, sockets) are
// left out, and so are links that lead outside the folder and names the drive cannot spell.
class FolderDrive final : public platform::Drive {
 public:
  explicit FolderDrive(fs::path root) : root_(std::move(root)) {}

  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    const std::optional<fs::path> dir = Resolve(folder, true, error);
    if (!dir) return std::nullopt;
    std::error_code ec;
    fs::directory_iterator it(*dir, ec);
    if (ec) {
      SetError(error, dir->string() + ": " + ec.message());
      return std::nullopt;
    }
    std::vector<DriveEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      struct stat st {};
      if (::stat(it->path().c_str(), &st) != 0) continue;
      const bool folder_entry = S_ISDIR(st.st_mode);
      if (!folder_entry && !S_ISREG(st.st_mode)) continue;
      if (it->is_symlink(ec) && !Inside(it->path())) continue;
      // A '\' is a separator on the drive: such a name would reach some other file, or none.
      std::string name = it->path().filename().string();
      if (name.find('\\') != std::string::npos) continue;
      entries.push_back(EntryOf(std::move(name), folder_entry,
                                static_cast<std::uint64_t>(st.st_size), st.st_mtime));
    }
    // The order of a folder on disk means nothing; the names' order is the same on every run.
    std::sort(entries.begin(), entries.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.name < b.name; });
    return entries;
  }

  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    const std::optional<fs::path> file = Resolve(path, false, error);
    if (!file) return nullptr;
    // Non-blocking, so that a FIFO put in a file's place cannot hang the open.
    const int fd = ::open(file->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      SetError(error, file->filename().string() + ": " + std::strerror(errno));
      return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      SetError(error, file->filename().string() + ": not a file");
      return nullptr;
    }
    return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(st.st_size));
  }

 private:
  // The path on disk of a drive path, each part found in either case as DOS would.
  std::optional<fs::path> Resolve(std::string_view path, bool folder, std::string* error) const {
    const auto parts = platform::SplitDrivePath(path);
    if (!parts) {
      SetError(error, "no such path: " + std::string(path));
      return std::nullopt;
    }
    fs::path at = root_;
    for (const std::string& part : *parts) {
      std::error_code ec;
      fs::path found;
      if (fs::exists(at / part, ec)) {
        found = at / part;
      } else {
        for (fs::directory_iterator it(at, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
          if (SameDosName(it->path().filename().string(), part)) {
            found = it->path();
            break;
          }
        }
      }
      if (found.empty() || !Inside(found)) {
        SetError(error, "no such " + std::string(folder ? "folder: " : "file: ") + part);
        return std::nullopt;
      }
      at = found;
    }
    return at;
  }

  bool Inside(const fs::path& path) const {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    const fs::path root = fs::weakly_canonical(root_, ec);
    if (ec) return false;
    auto [r, p] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return r == root.end();
  }

  fs::path root_;
};

// Where an archive's bytes come from: its file, or the bytes of an entry of another archive.
struct ArchiveSource {
  fs::path file;
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
};

struct ArchiveReader {
  archive* a = archive_read_new();
  ~ArchiveReader() { archive_read_free(a); }
  ArchiveReader() {
    archive_read_support_filter_all(a);
    archive_read_support_format_all(a);
  }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  bool Open(const ArchiveSource& source) {
    if (source.bytes) {
      return archive_read_open_memory(a, source.bytes->data(), source.bytes->size()) == ARCHIVE_OK;
    }
    return archive_read_open_filename(a, source.file.c_str(), 64 * 1024) == ARCHIVE_OK;
  }
  std::string Error() const {
    const char* why = archive_error_string(a);
    return why != nullptr ? why : "not an archive tarn can read";
  }
};

// An archive. Its headers are read once, when it is mounted; an entry's data only when it is
// opened, by reading the archive again up to that entry.
class ArchiveDrive final : public platform::Drive {
 public:
  static std::shared_ptr<ArchiveDrive> Mount(ArchiveSource source, std::string* error) {
    auto drive = std::shared_ptr<ArchiveDrive>(new ArchiveDrive(std::move(source)));
    if (!drive->Index(error)) return nullptr;
    return drive;
  }

  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    return tree_.List(folder, error);
  }

  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    std::size_t header = 0;
    const DriveEntry* entry = tree_.Find(path, &header);
    if (entry == nullptr || entry->is_folder) {
      SetError(error, "no such file: " + std::string(path));
      return nullptr;
    }
    auto bytes = ReadEntry(*entry, header, error);
    if (!bytes) return nullptr;
    return std::make_unique<MemoryFile>(std::move(*bytes));
  }

 private:
  explicit ArchiveDrive(ArchiveSource source) : source_(std::move(source)) {}

  bool Index(std::string* error) {
    ArchiveReader reader;
    if (!reader.Open(source_)) {
      SetError(error, reader.Error());
      return false;
    }
    archive_entry* header = nullptr;
    std::size_t index = 0;
    int status;
    while ((status = archive_read_next_header(reader.a, &header)) == ARCHIVE_OK ||
           status == ARCHIVE_WARN) {
      if (index >= kMaxArchiveEntries) {
        SetError(error, "more than " + std::to_string(kMaxArchiveEntries) + " entries");
        return false;
      }
      const char* name = archive_entry_pathname(header);
      if (name == nullptr) name = archive_entry_pathname_utf8(header);
      const auto type = archive_entry_filetype(header);
      if (name != nullptr && (type == AE_IFREG || type == AE_IFDIR)) {
        const la_int64_t size = archive_entry_size_is_set(header) ? archive_entry_size(header) : 0;
        // Names that climb out are left out: nothing is written anyway, but a name must mean
        // a place inside the pack.
        tree_.Add(name, type == AE_IFDIR, size < 0 ? 0 : static_cast<std::uint64_t>(size),
                  archive_entry_mtime(header), index);
      }
      ++index;
      archive_read_data_skip(reader.a);
    }
    if (status != ARCHIVE_EOF) {
      SetError(error, reader.Error());
      return false;
    }
    // An empty file is "an archive" to libarchive's raw reader; a pack must hold something.
    if (index == 0) {
      SetError(error, "an empty archive");
      return false;
    }
    return true;
  }

  // The entry's bytes: the archive read up to its header (the `header`th). A pack's entries
  // are mostly opened in the order it holds them (the menu reads each one's SAUCE), so the read
  // goes on from the last entry opened when it lies before this one, rather than from the start.
  std::optional<std::vector<std::uint8_t>> ReadEntry(const DriveEntry& entry, std::size_t header,
                                                     std::string* error) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!cursor_ || next_header_ > header) {
      cursor_ = std::make_unique<ArchiveReader>();
      next_header_ = 0;
      if (!cursor_->Open(source_)) {
        SetError(error, cursor_->Error());
        cursor_.reset();
        return std::nullopt;
      }
    }
    ArchiveReader& reader = *cursor_;
    // A failed read leaves the reader where nobody knows: the next one starts afresh.
    auto fail = [&](std::string why) -> std::optional<std::vector<std::uint8_t>> {
      SetError(error, entry.name + ": " + why);
      cursor_.reset();
      return std::nullopt;
    };
    archive_entry* at = nullptr;
    for (;; ++next_header_) {
      const int status = archive_read_next_header(reader.a, &at);
      if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return fail(reader.Error());
      if (next_header_ == header) break;
      archive_read_data_skip(reader.a);
    }
    ++next_header_;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[64 * 1024];
    for (;;) {
      const la_ssize_t n = archive_read_data(reader.a, block, sizeof block);
      if (n == 0) break;
      if (n < 0) return fail(reader.Error());
      if (bytes.size() + static_cast<std::size_t>(n) > kMaxPackEntryBytes) {
        return fail("larger than " + std::to_string(kMaxPackEntryBytes >> 20) + " MB");
      }
      bytes.insert(bytes.end(), block, block + n);
    }
    return bytes;
  }

  ArchiveSource source_;
  EntryTree tree_;
  mutable std::mutex mutex_;
  mutable std::unique_ptr<ArchiveReader> cursor_;
  mutable std::size_t next_header_ = 0;  // the header the cursor reads next
};

// A pack of one file: its folder's only entry.
class SingleFileDrive final : public platform::Drive {
 public:
  explicit SingleFileDrive(fs::path file)
      : folder_(file.parent_path().empty() ? fs::path(".") : file.parent_path()),
        name_(file.filename().string()) {}

  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    const auto parts = platform::SplitDrivePath(folder);
    if (!parts || !parts->empty()) {
      SetError(error, "no such folder: " + std::string(folder));
      return std::nullopt;
    }
    auto all = folder_.List("", error);
    if (!all) return std::nullopt;
    std::vector<DriveEntry> entries;
    for (DriveEntry& entry : *all) {
      if (entry.name == name_) entries.push_back(std::move(entry));
    }
    return entries;
  }

  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    const auto parts = platform::SplitDrivePath(path);
    if (!parts || parts->size() != 1 || !SameDosName((*parts)[0], name_)) {
      SetError(error, "no such file: " + std::string(path));
      return nullptr;
    }
    return folder_.Open(name_, error);
  }

 private:
  FolderDrive folder_;
  std::string name_;
};

// A drive whose archives list as folders: the name of an archive file is a folder holding the
// archive's entries, to any depth up to kMaxArchiveNesting.
class NestingDrive final : public platform::Drive {
 public:
  NestingDrive(std::shared_ptr<const platform::Drive> base, int depth)
      : base_(std::move(base)), depth_(depth) {}

  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    const auto parts = platform::SplitDrivePath(folder);
    if (!parts) {
      SetError(error, "no such folder: " + std::string(folder));
      return std::nullopt;
    }
    std::string rest;
    if (const platform::Drive* inner = Inner(*parts, rest, error)) return inner->List(rest, error);
    auto entries = base_->List(folder, error);
    if (!entries) return std::nullopt;
    if (depth_ < kMaxArchiveNesting) {
      for (DriveEntry& entry : *entries) {
        if (!entry.is_folder && HasArchiveExtension(entry.name)) {
          entry.is_folder = true;
          entry.size_bytes = 0;
        }
      }
    }
    return entries;
  }

  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    const auto parts = platform::SplitDrivePath(path);
    if (!parts || parts->empty()) {
      SetError(error, "no such file: " + std::string(path));
      return nullptr;
    }
    std::vector<std::string> folder(parts->begin(), parts->end() - 1);
    std::string rest;
    if (const platform::Drive* inner = Inner(folder, rest, error)) {
      if (!rest.empty()) rest += '\\';
      return inner->Open(rest + parts->back(), error);
    }
    return base_->Open(path, error);
  }

 private:
  // The archive the path goes into, if it goes into one, and the path inside it in `rest`.
  const platform::Drive* Inner(const std::vector<std::string>& parts, std::string& rest,
                               std::string* error) const {
    if (depth_ >= kMaxArchiveNesting) return nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (!HasArchiveExtension(parts[i])) continue;
      const std::string archive = Join(parts, 0, i + 1);
      bool broken = false;
      const NestingDrive* inner = Mounted(archive, broken, error);
      if (broken) return &broken_;
      if (inner == nullptr) continue;  // a folder that happens to be named like an archive
      const std::vector<std::string> tail(parts.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                          parts.end());
      std::string deeper;
      if (const platform::Drive* nested = inner->Inner(tail, deeper, error)) {
        rest = deeper;
        return nested;
      }
      rest = Join(tail, 0, tail.size());
      return inner;
    }
    return nullptr;
  }

  // The archive at `path`, mounted on first use; null for a folder of that name, and null with
  // `broken` set and `error` saying why for a file that is no archive tarn can read.
  const NestingDrive* Mounted(const std::string& path, bool& broken, std::string* error) const {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (const auto known = failed_.find(path); known != failed_.end()) {
      broken = true;
      SetError(error, known->second);
      return nullptr;
    }
    const auto known = inner_.find(path);
    if (known != inner_.end()) return known->second.get();
    std::string why;
    std::unique_ptr<DriveFile> file = base_->Open(path, &why);
    if (!file) return nullptr;  // a folder, or not there
    auto fail = [&](std::string message) -> const NestingDrive* {
      broken = true;
      SetError(error, message);
      failed_.emplace(path, std::move(message));
      return nullptr;
    };
    if (file->size_bytes() > kMaxPackEntryBytes) {
      return fail(path + ": larger than " + std::to_string(kMaxPackEntryBytes >> 20) + " MB");
    }
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(file->size_bytes());
    std::size_t got = 0;
    while (got < bytes->size()) {
      const std::size_t n = file->Read(bytes->data() + got, bytes->size() - got, &why);
      if (n == 0) break;
      got += n;
    }
    if (!why.empty()) return fail(path + ": " + why);
    bytes->resize(got);
    ArchiveSource source;
    source.bytes = std::move(bytes);
    auto archive = ArchiveDrive::Mount(std::move(source), &why);
    if (!archive) return fail(path + ": " + why);
    auto nested = std::make_unique<NestingDrive>(std::move(archive), depth_ + 1);
    return inner_.emplace(path, std::move(nested)).first->second.get();
  }

  // What a path into a broken archive reaches: nothing, with the archive's error.
  class BrokenDrive final : public platform::Drive {
   public:
    std::optional<std::vector<DriveEntry>> List(std::string_view, std::string*) const override {
      return std::nullopt;
    }
    std::unique_ptr<DriveFile> Open(std::string_view, std::string*) const override {
      return nullptr;
    }
  };

  std::shared_ptr<const platform::Drive> base_;
  int depth_;
  BrokenDrive broken_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<NestingDrive>> inner_;
  mutable std::map<std::string, std::string> failed_;
};

// Several files and folders together as one drive (a drop of them): each is an entry of its top,
// a folder with everything below it.
class PathsDrive final : public platform::Drive {
 public:
  struct Item {
    DriveEntry entry;
    std::shared_ptr<const platform::Drive> drive;  // a folder's, or a file's own
  };
  explicit PathsDrive(std::vector<Item> items) : items_(std::move(items)) {}

  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    const auto parts = platform::SplitDrivePath(folder);
    if (parts && parts->empty()) {
      std::vector<DriveEntry> entries;
      for (const Item& item : items_) entries.push_back(item.entry);
      return entries;
    }
    const Item* item = parts ? Find((*parts)[0]) : nullptr;
    if (item == nullptr || !item->entry.is_folder) {
      SetError(error, "no such folder: " + std::string(folder));
      return std::nullopt;
    }
    return item->drive->List(Join(*parts, 1, parts->size()), error);
  }

  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    const auto parts = platform::SplitDrivePath(path);
    const Item* item = parts && !parts->empty() ? Find((*parts)[0]) : nullptr;
    if (item == nullptr || (item->entry.is_folder && parts->size() < 2) ||
        (!item->entry.is_folder && parts->size() != 1)) {
      SetError(error, "no such file: " + std::string(path));
      return nullptr;
    }
    return item->drive->Open(
        item->entry.is_folder ? Join(*parts, 1, parts->size()) : item->entry.name, error);
  }

 private:
  const Item* Find(std::string_view name) const {
    for (const Item& item : items_) {
      if (SameDosName(item.entry.name, name)) return &item;
    }
    return nullptr;
  }

  std::vector<Item> items_;
};

// Why `path` cannot be opened as a pack, or nothing when it can: it is there, a file or a folder
// (`folder` says which), and readable.
std::optional<std::string> CannotOpen(const fs::path& path, bool& folder) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec || !fs::exists(status)) return path.string() + ": no such file or folder";
  folder = fs::is_directory(status);
  if (!folder && !fs::is_regular_file(status)) return path.string() + ": not a file or a folder";
  if (::access(path.c_str(), folder ? R_OK | X_OK : R_OK) != 0) {
    return path.string() + ": " + std::strerror(errno);
  }
  return std::nullopt;
}

// An archive as the pack's drive: its archives inside list as folders, one level down already.
std::shared_ptr<const platform::Drive> MountArchive(ArchiveSource source, std::string* error) {
  auto archive = ArchiveDrive::Mount(std::move(source), error);
  if (!archive) return nullptr;
  return std::make_shared<NestingDrive>(std::move(archive), 1);
}

}  // namespace

bool HasArchiveExtension(std::string_view name) {
  static constexpr std::string_view kExtensions[] = {
      ".zip", ".lha",  ".lzh", ".rar",    ".7z",      ".arj",    ".tar",
      ".tgz", ".tbz2", ".txz", ".tar.gz", ".tar.bz2", ".tar.xz", ".tar.zst"};
  for (const std::string_view ext : kExtensions) {
    if (name.size() > ext.size() && SameDosName(name.substr(name.size() - ext.size()), ext)) {
      return true;
    }
  }
  return false;
}

std::string PackTitle(const fs::path& path) {
  return path.filename().empty() ? path.parent_path().filename().string()
                                 : path.filename().string();
}

MountedPack MountPack(const fs::path& path, std::string* error) {
  MountedPack pack;
  bool folder = false;
  if (auto why = CannotOpen(path, folder)) {
    SetError(error, std::move(*why));
    return pack;
  }
  if (folder) {
    pack.drive = std::make_shared<NestingDrive>(std::make_shared<FolderDrive>(path), 0);
    return pack;
  }
  if (HasArchiveExtension(path.filename().string())) {
    ArchiveSource source;
    source.file = path;
    std::string why;
    pack.drive = MountArchive(std::move(source), &why);
    if (!pack.drive) SetError(error, path.string() + ": " + why);
    return pack;
  }
  pack.drive = std::make_shared<SingleFileDrive>(path);
  pack.single_file = path.filename().string();
  return pack;
}

MountedPack MountPaths(const std::vector<fs::path>& paths, std::string* error,
                       std::vector<std::string>* left_out) {
  if (left_out != nullptr) left_out->clear();
  if (paths.size() == 1) return MountPack(paths[0], error);
  std::vector<PathsDrive::Item> items;
  std::vector<std::string> refused;
  for (const fs::path& path : paths) {
    bool folder = false;
    const std::string name = PackTitle(path);
    std::optional<std::string> why = CannotOpen(path, folder);
    // A '\' is a separator on the drive, and two entries of one name would be one.
    if (!why && name.find('\\') != std::string::npos) {
      why = path.string() + ": a name the drive cannot spell";
    }
    const bool taken = std::any_of(items.begin(), items.end(), [&](const PathsDrive::Item& item) {
      return SameDosName(item.entry.name, name);
    });
    if (!why && taken) why = path.string() + ": a second entry named " + name;
    if (why) {
      refused.push_back(std::move(*why));
      continue;
    }
    PathsDrive::Item item;
    if (folder) {
      std::error_code ec;
      const auto mtime = fs::last_write_time(path, ec);
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
          std::chrono::file_clock::to_sys(mtime).time_since_epoch());
      item.entry = EntryOf(name, true, 0, ec ? 0 : seconds.count());
      item.drive = std::make_shared<FolderDrive>(path);
    } else {
      auto file = std::make_shared<SingleFileDrive>(path);
      auto listed = file->List("", nullptr);
      if (!listed || listed->empty()) {
        refused.push_back(path.string() + ": cannot be listed");
        continue;
      }
      item.entry = std::move(listed->front());
      item.drive = std::move(file);
    }
    items.push_back(std::move(item));
  }
  MountedPack pack;
  if (items.empty()) {
    SetError(error, refused.empty() ? std::string("nothing to open") : refused.front());
  } else {
    pack.drive = std::make_shared<NestingDrive>(std::make_shared<PathsDrive>(std::move(items)), 0);
  }
  if (left_out != nullptr) *left_out = std::move(refused);
  return pack;
}

MountedPack MountArchiveBytes(std::vector<std::uint8_t> bytes, std::string* error) {
  ArchiveSource source;
  source.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  MountedPack pack;
  pack.drive = MountArchive(std::move(source), error);
  return pack;
}

}  // namespace tarn::host
