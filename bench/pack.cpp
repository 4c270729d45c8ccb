// What mounting a pack costs: a 10 MB pack of 200 files, as a folder and as a zip, mounted and
// listed (what the menu waits for), every entry read, and `tarn --headless PATH` run from exec
// to its menu's first shot; and a 50 MB zip read whole, with the process's peak RSS. The packs are
// made in a temporary folder from the shared art corpus, where it is beside the project, topped up
// with generated art-like bytes.
#include <archive.h>
#include <archive_entry.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/common/pack_drive.h"

namespace {

namespace fs = std::filesystem;
using tarn::host::MountPack;

// Bytes like a piece of ANSI art: colour changes and block characters, compressible as art is.
std::string ArtBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() < size) {
    seed = seed * 1664525u + 1013904223u;
    bytes += "\x1b[3";
    bytes += static_cast<char>('0' + (seed >> 28) % 8);
    bytes += 'm';
    bytes.append(1 + (seed >> 20) % 12, static_cast<char>(0xB0 + (seed >> 8) % 4));
    if ((seed & 0x1F) == 0) bytes += "\r\n";
  }
  bytes.resize(size);
  return bytes;
}

// The corpus's art files, in a fixed order; none where the corpus is not there.
std::vector<std::string> CorpusArt() {
  std::vector<fs::path> paths;
  std::error_code ec;
  const fs::path corpus = fs::path(TARN_BINARY_DIR) / ".." / ".." / "shared" / "corpus";
  for (fs::recursive_directory_iterator it(corpus, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (it->is_regular_file() && (ext == ".ans" || ext == ".xb" || ext == ".bin")) {
      paths.push_back(it->path());
    }
  }
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> art;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    art.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return art;
}

// A pack of `files` files of `file_bytes` each: real art first, generated art after it.
class BenchPack {
 public:
  BenchPack(const std::string& name, int files, std::size_t file_bytes, int zip_level)
      : root_(fs::temp_directory_path() /
              ("tarn-bench-" + name + "-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "folder");
    const std::vector<std::string> art = CorpusArt();
    archive* zip = archive_write_new();
    archive_write_set_format_zip(zip);
    archive_write_set_options(zip, ("zip:compression-level=" + std::to_string(zip_level)).c_str());
    archive_write_open_filename(zip, (root_ / "pack.zip").c_str());
    for (int i = 0; i < files; ++i) {
      std::string bytes = i < static_cast<int>(art.size()) ? art[i] : std::string();
      if (bytes.size() < file_bytes) bytes += ArtBytes(file_bytes - bytes.size(), i);
      bytes.resize(file_bytes);
      const std::string file = "PIECE" + std::to_string(i) + ".ANS";
      std::ofstream(root_ / "folder" / file, std::ios::binary) << bytes;
      archive_entry* e = archive_entry_new();
      archive_entry_set_pathname(e, file.c_str());
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_perm(e, 0644);
      archive_entry_set_size(e, static_cast<la_int64_t>(bytes.size()));
      archive_write_header(zip, e);
      archive_write_data(zip, bytes.data(), bytes.size());
      archive_entry_free(e);
    }
    archive_write_close(zip);
    archive_write_free(zip);
  }
  ~BenchPack() { fs::remove_all(root_); }
  BenchPack(const BenchPack&) = delete;
  BenchPack& operator=(const BenchPack&) = delete;

  fs::path Path(bool zip) const { return root_ / (zip ? "pack.zip" : "folder"); }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

// 200 files of 50 KB: 10 MB.
const BenchPack& TenMegabytes() {
  static const BenchPack pack("10mb", 200, 50 * 1024, 6);
  return pack;
}

std::size_t ReadAll(const tarn::platform::Drive& drive, std::vector<std::uint8_t>& block) {
  std::size_t total = 0;
  const auto entries = drive.List("", nullptr);
  for (const auto& entry : *entries) {
    auto file = drive.Open(entry.name, nullptr);
    if (!file) continue;
    while (const std::size_t n = file->Read(block.data(), block.size(), nullptr)) total += n;
  }
  return total;
}

// The zip (state.range(0) 1) or the folder (0), mounted and its root listed.
void BM_MountAndList(benchmark::State& state) {
  const fs::path path = TenMegabytes().Path(state.range(0) == 1);
  std::size_t entries = 0;
  for (auto _ : state) {
    const auto pack = MountPack(path, nullptr);
    entries = pack.drive->List("", nullptr)->size();
    benchmark::DoNotOptimize(entries);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_MountAndList)->Arg(0)->Arg(1)->ArgName("zip")->Unit(benchmark::kMillisecond);

void BM_ReadEveryEntry(benchmark::State& state) {
  const fs::path path = TenMegabytes().Path(state.range(0) == 1);
  std::vector<std::uint8_t> block(64 * 1024);
  std::size_t total = 0;
  for (auto _ : state) {
    const auto pack = MountPack(path, nullptr);
    total = ReadAll(*pack.drive, block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
}
BENCHMARK(BM_ReadEveryEntry)->Arg(0)->Arg(1)->ArgName("zip")->Unit(benchmark::kMillisecond);

// The program run headless on the pack, from exec until it has taken a shot of its menu (the
// first time it waits for a key) and left at the end of its script: an upper bound on the time
// to the menu, as it includes writing the shot and the process's end.
void BM_ExecToMenu(benchmark::State& state) {
  const BenchPack& pack = TenMegabytes();
  const fs::path tarn = fs::path(TARN_BINARY_DIR) / "src" / "tarn";
  const fs::path script = pack.root() / "menu.txt";
  std::ofstream(script) << "idle\nshot menu\n";
  const std::string out = (pack.root() / "shots").string();
  const std::string path = pack.Path(state.range(0) == 1).string();
  std::vector<std::string> args = {tarn.string(), "--headless", "--script", script.string(),
                                   "--out",       out,          path};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  // The run ends at its script's end, which it says on stderr.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    fs::remove_all(out);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot run tarn (build the tarn target in this build folder)");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!fs::exists(fs::path(out) / "menu.txt")) {
      state.SkipWithError("tarn took no shot of its menu");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&quiet);
}
BENCHMARK(BM_ExecToMenu)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("zip")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A 50 MB zip (50 entries of 1 MB, stored so the archive is that large) mounted, listed and read
// whole; the peak RSS is the whole process's, so it bounds what the mount held.
void BM_FiftyMegabyteZipRss(benchmark::State& state) {
  static const BenchPack pack("50mb", 50, 1 << 20, 0);
  std::vector<std::uint8_t> block(64 * 1024);
  std::size_t total = 0;
  for (auto _ : state) {
    const auto mounted = MountPack(pack.Path(true), nullptr);
    total = ReadAll(*mounted.drive, block);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * total));
  state.counters["archive_mb"] = static_cast<double>(fs::file_size(pack.Path(true))) / (1 << 20);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
}
BENCHMARK(BM_FiftyMegabyteZipRss)->Unit(benchmark::kMillisecond);

}  // namespace
