// The pack a host mounts as the program's drive: a folder with its subfolders, an archive
// (whatever libarchive reads: zip, lha/lzh, rar, 7z, tar and its compressions), or one file.
// Archives are indexed when mounted and an entry is decompressed only when it is opened; an
// archive inside the pack lists as a folder. Nothing is ever written, and nothing outside the
// pack is read: links that lead out of a folder, and archive names that climb out, are left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/drive.h"

namespace tarn::host {

// Limits that keep a hostile pack from exhausting memory: an entry (or an archive inside the
// pack) decompresses to at most this much, an archive lists at most so many entries, and
// archives nest at most so deep.
inline constexpr std::uint64_t kMaxPackEntryBytes = 64ull << 20;
inline constexpr std::size_t kMaxArchiveEntries = 100'000;
inline constexpr int kMaxArchiveNesting = 4;

struct MountedPack {
  std::shared_ptr<const platform::Drive> drive;
  // When the path was one file that is no archive: its name, the drive's only entry.
  std::string single_file;
};

// The drive for `path`; no drive, with `error` saying why, when it does not exist, cannot be
// read, or is a broken archive.
MountedPack MountPack(const std::filesystem::path& path, std::string* error);

// The drive of several files and folders together (a drop of them on the window), each an entry
// of its top: a folder with its subfolders, an archive as a folder, any other file as itself.
// Those that cannot be opened, or that share a name with one before, are left out, each with a
// line in `left_out`; no drive, with `error` saying why, when nothing is left. One path is
// MountPack's.
MountedPack MountPaths(const std::vector<std::filesystem::path>& paths, std::string* error,
                       std::vector<std::string>* left_out = nullptr);

// The drive of an archive held in memory (a pack that arrived as bytes, not as a file); no
// drive, with `error` saying why, when the bytes are no archive tarn can read.
MountedPack MountArchiveBytes(std::vector<std::uint8_t> bytes, std::string* error);

// The name a pack goes by on its menu: its folder's or file's ("art/" is "art").
std::string PackTitle(const std::filesystem::path& path);

// Whether `name`'s extension is one an archive inside a pack is recognised by.
bool HasArchiveExtension(std::string_view name);

}  // namespace tarn::host
