// Archives made in a test, with libarchive's writer or our own: the packs the drive and the
// browser read.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tarn::testing {

// An archive in `format` (a libarchive format name: "zip", "7zip", "ustar") of (name, bytes)
// pairs, as its bytes; a name ending in '/' is a folder. Every entry is dated 1996-01-01.
std::string MakeArchive(const std::vector<std::pair<std::string, std::string>>& entries,
                        const char* format = "zip");

// An LHA archive (level-0 headers, entries stored) of (name, bytes) pairs, which libarchive
// reads but cannot write. Folders come from the names' paths; a name ending in '/' is left out.
// Every entry is dated 1996-01-01.
std::string MakeLha(const std::vector<std::pair<std::string, std::string>>& entries);

}  // namespace tarn::testing
