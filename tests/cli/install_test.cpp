// The installed program: its tunes and licence live in share/tarn of the prefix, and it finds
// them from any folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "cli/run_process.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

// The root mean square of a 16-bit PCM WAV file's samples; 0 for a file that is not one.
double WavRms(const fs::path& path) {
  const std::string bytes = ReadText(path);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0) return 0;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t at = 44; at + 2 <= bytes.size(); at += 2, ++n) {
    std::int16_t s;
    std::memcpy(&s, bytes.data() + at, 2);
    sum += double(s) * s;
  }
  return n ? std::sqrt(sum / double(n)) : 0;
}

class InstalledTarn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>("install");
    root_ = dir_->path();
    const ProcessResult install = RunProcess(
        {TARN_CMAKE_COMMAND, "--install", TARN_BINARY_DIR, "--prefix", (root_ / "usr").string()},
        root_);
    ASSERT_EQ(install.code, 0) << install.out << install.err;
  }
  static void TearDownTestSuite() { dir_.reset(); }

  static inline std::unique_ptr<TempDir> dir_;
  static fs::path root_;
};
fs::path InstalledTarn::root_;

TEST_F(InstalledTarn, PutsTheDataInShareAndNothingBesideTheBinary) {
  const fs::path usr = root_ / "usr";
  for (const char* file : {"bin/tarn", "lib/tarn/tarn-hosts.so", "share/tarn/tarn!_1.dat",
                           "share/tarn/tarn!_2.dat", "share/doc/tarn/copyright"}) {
    EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  }
  for (const auto& entry : fs::directory_iterator(usr / "bin")) {
    EXPECT_EQ(entry.path().filename(), "tarn");
  }
}

// From an empty folder the first tune still plays: the WAV of a headless run is not silent,
// and nothing is written to the folder but what the run was asked for.
TEST_F(InstalledTarn, PlaysTheFirstTuneFromAnEmptyFolder) {
  const fs::path here = root_ / "empty";
  fs::create_directories(here);
  std::ofstream(root_ / "script.txt") << "frames 140\nkey Enter\nidle\nkey Esc\n";
  const ProcessResult run = RunProcess(
      {(root_ / "usr/bin/tarn").string(), "--headless", "--script", (root_ / "script.txt").string(),
       "--out", (root_ / "shots").string(), "--audio", (root_ / "run.wav").string()},
      here);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_GT(WavRms(root_ / "run.wav"), 300.0);
  EXPECT_TRUE(fs::is_empty(here));
}

// The window and the terminal come in a module beside the installed program's prefix: a moved
// prefix still finds it, which the scale names it parses show.
TEST_F(InstalledTarn, FindsItsWindowAndTerminalModule) {
  const fs::path moved = root_.string() + "-moved";
  fs::rename(root_, moved);
  const ProcessResult run =
      RunProcess({(moved / "usr/bin/tarn").string(), "--scale", "blurry"}, moved);
  fs::rename(moved, root_);
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_EQ(run.err.rfind("tarn: --scale is sharp, integer or stretch, not \"blurry\"\n", 0), 0u)
      << run.err;
}

}  // namespace
}  // namespace tarn::testing
