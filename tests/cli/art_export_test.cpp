// tarn --export OUTDIR PATH: each art file as NAME.png and NAME.bin in the layout of PATH, one
// summary line, and every file that cannot be read named without stopping the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_process.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

class ArtExport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tarn-art-export-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "pack" / "sub");
    Write("pack/sub/HELLO.ANS", "\x1b[1;31mhello\r\nworld");
    // An XBin of 2 x 1 cells with no palette or font.
    Write("pack/TINY.XB", std::string("XBIN\x1a\x02\x00\x01\x00\x10\x00"
                                      "AbBc",
                                      15));
    Write("pack/BROKEN.XB", "XBIN");
    Write("pack/notes.doc", "not art");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }

  ProcessResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), TARN_EXE);
    return RunProcess(args, dir_);
  }

  // A PNG file's width and height from its header.
  static std::pair<int, int> PngSize(const fs::path& path) {
    const std::string png = ReadText(path);
    if (png.size() < 24) return {0, 0};
    auto be32 = [&](std::size_t at) {
      int v = 0;
      for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(png[at + i]);
      return v;
    };
    return {be32(16), be32(20)};
  }

  fs::path dir_;
};

TEST_F(ArtExport, AFolderKeepsItsLayoutAndNamesWhatItCannotRead) {
  // OUT inside the pack: what it writes is never read back as art.
  for (int run = 0; run < 2; ++run) {
    const ProcessResult r = Run({"--export", "pack/OUT", "pack"});
    EXPECT_EQ(r.code, 1) << r.err;  // one file could not be read
    EXPECT_NE(r.err.find("BROKEN.XB: no XBin header"), std::string::npos) << r.err;
    EXPECT_EQ(r.out,
              "tarn: wrote 4 files to pack/OUT: 2 art files as .png and .bin, 1 unreadable\n");
  }
  const fs::path out = dir_ / "pack" / "OUT";
  EXPECT_EQ(PngSize(out / "sub" / "HELLO.ANS.png"), std::make_pair(640, 32));
  EXPECT_EQ(PngSize(out / "TINY.XB.png"), std::make_pair(16, 16));
  const std::string bin = ReadText(out / "sub" / "HELLO.ANS.bin");
  ASSERT_EQ(bin.size(), 80u * 2 * 2 + 1 + 128);
  EXPECT_EQ(bin.substr(0, 4),
            "h\x0c"
            "e\x0c");
  EXPECT_EQ(bin.substr(321, 7), "SAUCE00");
  EXPECT_FALSE(fs::exists(out / "notes.doc.png"));
  EXPECT_FALSE(fs::exists(out / "BROKEN.XB.png"));
}

TEST_F(ArtExport, OneFileAndAMissingOne) {
  const ProcessResult one = Run({"--export", "A", "pack/sub/HELLO.ANS"});
  EXPECT_EQ(one.code, 0) << one.err;
  EXPECT_TRUE(fs::exists(dir_ / "A" / "HELLO.ANS.png"));
  EXPECT_TRUE(fs::exists(dir_ / "A" / "HELLO.ANS.bin"));

  const ProcessResult missing = Run({"--export", "B", "pack/NOTHERE.ANS"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("NOTHERE.ANS: no such file or folder"), std::string::npos)
      << missing.err;
  EXPECT_FALSE(fs::exists(dir_ / "B"));
}

}  // namespace
}  // namespace tarn::testing
