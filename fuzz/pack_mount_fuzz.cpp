// libFuzzer target: any bytes as a pack, mounted as the program's drive and walked the way the
// pack browser walks it: every folder listed, every file opened and read to its end. An input
// whose first byte is even is an archive held in memory; an odd one is a small folder tree
// written to a scratch folder (files, folders and links, any file of which may be an archive).
// What must hold: no crash or hang, no entry read past kMaxPackEntryBytes, archives nested no
// deeper than kMaxArchiveNesting, names that are plain names, and nothing from outside the pack
// (no read may ever return the file beside the pack's root).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz_check.h"
#include "host/common/pack_drive.h"

namespace {

namespace fs = std::filesystem;
using tarn::host::HasArchiveExtension;
using tarn::host::kMaxArchiveNesting;
using tarn::host::kMaxPackEntryBytes;

constexpr std::string_view kOutsideMarker = "outside the pack: never read through it";

// A scratch folder of this process: the pack's root inside it, the marker beside the root.
const fs::path& Scratch() {
  static const fs::path scratch = [] {
    fs::path dir = fs::temp_directory_path() / ("tarn-pack-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "outside.ans", std::ios::binary) << kOutsideMarker;
    return dir;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(scratch, ec);
    }
  } cleanup;
  return scratch;
}

std::uint64_t Hash(const void* data, std::size_t size) {
  std::uint64_t hash = 14695981039346656037ull;
  for (std::size_t i = 0; i < size; ++i) {
    hash = (hash ^ static_cast<const std::uint8_t*>(data)[i]) * 1099511628211ull;
  }
  return hash;
}

std::uint64_t OutsideHash() {
  static const std::uint64_t hash = Hash(kOutsideMarker.data(), kOutsideMarker.size());
  return hash;
}

// Reads an input's bytes in order; past the end, zeros.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool done() const { return at >= size; }
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
  std::string Take(std::size_t n) {
    n = std::min(n, size - std::min(at, size));
    std::string s(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    return s;
  }
};

// Records of the tree, each: a name's length and the name ('/' separates folders; a name ending
// in '/' is a folder), a kind (0 file, 1 link), the body's length (two bytes) and the body (a
// file's bytes, or a link's target, which may point anywhere). Parts the disk cannot hold as
// names are dropped, so every path made stays inside the root.
void WriteTree(Bytes in, const fs::path& root) {
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  for (int records = 0; !in.done() && records < 32; ++records) {
    const std::string name = in.Take(in.Next() % 32);
    const std::uint8_t kind = in.Next() % 2;
    std::size_t length = in.Next();
    length |= static_cast<std::size_t>(in.Next()) << 8;
    const std::string body = in.Take(length);
    fs::path path = root;
    std::size_t start = 0;
    while (start <= name.size()) {
      std::size_t end = name.find('/', start);
      if (end == std::string::npos) end = name.size();
      const std::string part = name.substr(start, end - start);
      if (!part.empty() && part != "." && part != ".." && part.find('\0') == std::string::npos) {
        path /= part;
      }
      start = end + 1;
    }
    if (path == root) continue;
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(path, ec);
      continue;
    }
    fs::create_directories(path.parent_path(), ec);
    if (ec) continue;
    if (kind == 1) {
      if (body.find('\0') == std::string::npos) fs::create_symlink(body, path, ec);
    } else {
      std::ofstream(path, std::ios::binary) << body;
    }
  }
}

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}

struct Walk {
  const tarn::platform::Drive& drive;
  std::size_t visited = 0;

  void Folder(const std::string& path, int archives) {
    FUZZ_CHECK(archives <= kMaxArchiveNesting, "%s: %d archives deep", path.c_str(), archives);
    std::string error;
    const auto entries = drive.List(path, &error);
    if (!entries) return;
    for (const auto& entry : *entries) {
      // A hostile pack may hold more than a walk can visit in a run; the mount's own limits
      // are what is tested, not the patience of the walk.
      if (++visited > 20'000) return;
      FUZZ_CHECK(PlainName(entry.name), "a name that is no plain name in %s: '%s'", path.c_str(),
                 entry.name.c_str());
      const std::string child = path.empty() ? entry.name : path + "\\" + entry.name;
      if (entry.is_folder) {
        // An archive that lists as a folder still opens as the file it is; a folder named
        // like an archive does not.
        const bool archive = HasArchiveExtension(entry.name) && drive.Open(child, &error);
        Folder(child, archives + (archive ? 1 : 0));
      } else {
        File(child);
      }
    }
  }

  void File(const std::string& path) {
    std::string error;
    auto file = drive.Open(path, &error);
    if (!file) return;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[16384];
    for (;;) {
      const std::size_t n = file->Read(block, sizeof block, &error);
      if (n == 0) break;
      bytes.insert(bytes.end(), block, block + n);
      FUZZ_CHECK(bytes.size() <= kMaxPackEntryBytes, "%s: read past the limit", path.c_str());
    }
    // Compared by hash: a comparison of the bytes would teach the fuzzer the marker, which it
    // would then write into a file of the pack.
    FUZZ_CHECK(Hash(bytes.data(), bytes.size()) != OutsideHash(),
               "%s: a file outside the pack read through it", path.c_str());
    // A second read from a seek gives the same bytes.
    if (bytes.size() > 1) {
      file->Seek(bytes.size() / 2);
      std::uint8_t again = 0;
      FUZZ_CHECK(file->Read(&again, 1, &error) == 1 && again == bytes[bytes.size() / 2],
                 "%s: a read after a seek differs", path.c_str());
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  tarn::host::MountedPack pack;
  std::string error;
  if (data[0] % 2 == 0) {
    pack = tarn::host::MountArchiveBytes(std::vector<std::uint8_t>(data + 1, data + size), &error);
  } else {
    const fs::path root = Scratch() / "pack";
    WriteTree(Bytes{data + 1, size - 1}, root);
    pack = tarn::host::MountPack(root, &error);
  }
  if (!pack.drive) {
    FUZZ_CHECK(!error.empty(), "a mount failed without saying why");
    return 0;
  }
  Walk walk{*pack.drive};
  walk.Folder("", data[0] % 2 == 0 ? 1 : 0);
  return 0;
}
