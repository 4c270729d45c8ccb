// Every file of the shared corpus, read by tarn and written back as binary text (or XBin where it
// has its own palette, font or true colours), must give ansilove the same picture, pixel for
// pixel, as the original file gives it. The files where the two differ are listed with the reason;
// a new difference, or a listed one that went away, fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/run_process.h"
#include "formats/readers.h"
#include "formats/render.h"

namespace tarn::formats {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(TARN_SOURCE_DIR) / "../shared/corpus";

// The files whose pictures differ, and why. "tarn" or "ansilove" says which side is right.
const std::map<std::string, std::string> kKnownDifferences = {
    // ansilove without a record guesses 160 columns and drops the last half row; with one it
    // takes the width from TInfo1, which this file leaves at 0 (FileType says 202).
    {"ansilove__ansilove/tests/bs-alove.bin", "tarn: ansilove drops the half row at the end"},
    {"bricas__image-textmode/corpus/input/HU-ERMAG.BIN",
     "tarn: the width is FileType x 2 = 202; ansilove reads TInfo1"},
    // TundraDraw: ansilove's picture ends one row early.
    {"ansilove__ansilove/tests/bs-alove.tnd", "tarn: ansilove loses the last row"},
    {"bricas__image-textmode/corpus/input/zv_steve.tnd", "tarn: ansilove loses the last row"},
    // iCE Draw: a run of 7923 blanks (count 1EF3h); ansilove reads only the count's low byte.
    {"bricas__image-textmode/corpus/input/MD-XMAS.IDF",
     "tarn: ansilove reads an 8-bit run count"},
};

struct Ppm {
  int width = 0, height = 0;
  std::string pixels;
  bool ok() const { return width > 0; }
};

Ppm ReadPpm(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Ppm p;
  int max = 0;
  in >> magic >> p.width >> p.height >> max;
  in.get();
  if (magic != "P6" || max != 255) return {};
  p.pixels.assign(std::istreambuf_iterator<char>(in), {});
  return p;
}

// Whether ansilove reads a file of this name as ANSI (where it takes letter spacing and aspect
// from the record; for binary formats it ignores them).
bool AnsiloveReadsAsAnsi(const std::string& name) {
  const Format f = FormatForName(name);
  return f == Format::kAnsi || f == Format::kAvatar || f == Format::kPcBoard;
}

// ansilove's picture of `file` as pixels, or why there is none.
Ppm Ansilove(const fs::path& file, const std::vector<std::string>& options, const fs::path& work,
             std::string& why) {
  const fs::path png = work / "out.png", ppm = work / "out.ppm";
  std::vector<std::string> args = {"/usr/bin/ansilove", "-q", "-S"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", png.string(), file.string()});
  const auto run = testing::RunProcess(args, work);
  if (run.code != 0 || !fs::exists(png)) {
    why = "ansilove: " + run.out + run.err;
    return {};
  }
  testing::RunProcess({"/usr/bin/env", "convert", png.string(), "-depth", "8", "ppm:" + ppm.string()},
                      work);
  Ppm p = ReadPpm(ppm);
  fs::remove(png);
  fs::remove(ppm);
  if (!p.ok()) why = "convert gave no picture";
  return p;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct Outcome {
  std::string file;
  bool identical = false;
  std::string detail;
};

Outcome Compare(const std::string& rel, const fs::path& work) {
  Outcome o{rel, false, {}};
  const fs::path original = kCorpus / rel;
  std::string why;
  const Ppm theirs = Ansilove(original, {}, work, why);
  if (!theirs.ok()) {
    o.detail = "ansilove cannot read the original: " + why;
    return o;
  }
  const std::vector<std::uint8_t> bytes = ReadBytes(original);
  const ReadResult read = ReadArt(original.filename().string(), bytes);
  if (!read) {
    o.detail = "tarn cannot read it: " + read.error;
    return o;
  }
  const Picture& p = *read.picture;
  // A .bin holds cells alone; the file's own palette, font or true colours go by XBin.
  const bool xbin = p.palette || p.font || !p.true_colours.empty();
  const std::vector<std::uint8_t> ours = xbin ? XBinFile(p) : BinaryText(p);
  if (ours.empty()) {
    o.detail = "more than 16 true colours: no XBin holds them";
    return o;
  }
  const fs::path peer = work / (xbin ? "peer.xb" : "peer.bin");
  std::ofstream(peer, std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
  std::vector<std::string> options;
  if (AnsiloveReadsAsAnsi(original.filename().string())) {
    if (p.letter_width == 9) options.push_back("-b9");
    if (p.legacy_aspect) options.push_back("-d");
  }
  const Ppm mine = Ansilove(peer, options, work, why);
  fs::remove(peer);
  if (!mine.ok()) {
    o.detail = "ansilove cannot read tarn's " + peer.filename().string() + ": " + why;
    return o;
  }
  if (mine.width != theirs.width || mine.height != theirs.height) {
    o.detail = "size " + std::to_string(theirs.width) + "x" + std::to_string(theirs.height) +
               ", tarn's " + std::to_string(mine.width) + "x" + std::to_string(mine.height);
    return o;
  }
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 2 < mine.pixels.size(); i += 3) {
    differing += mine.pixels.compare(i, 3, theirs.pixels, i, 3) != 0;
  }
  o.identical = differing == 0;
  o.detail = std::to_string(differing) + " pixels differ";
  return o;
}

struct Row {
  std::string path, format, cls;
};

std::vector<Row> Manifest() {
  std::ifstream in(kCorpus / "MANIFEST.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, '\t');) f.push_back(cell);
    if (f.size() > 5) rows.push_back({f[0], f[3], f[5]});
  }
  return rows;
}

TEST(PeerTest, EveryCorpusFileLooksAsAnsiloveDrawsItOrItsDifferenceIsKnown) {
  if (!fs::exists(kCorpus / "MANIFEST.tsv") || !fs::exists("/usr/bin/ansilove")) {
    GTEST_SKIP() << "needs the shared corpus and ansilove";
  }
  const std::vector<Row> rows = Manifest();
  ASSERT_GT(rows.size(), 200u);
  std::vector<Outcome> outcomes(rows.size());
  std::atomic<std::size_t> next{0};
  const fs::path work_root = fs::temp_directory_path() / ("tarn-peer-" + std::to_string(getpid()));
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&, w] {
      const fs::path work = work_root / std::to_string(w);
      fs::create_directories(work);
      for (std::size_t i; (i = next++) < rows.size();) outcomes[i] = Compare(rows[i].path, work);
    });
  }
  for (std::thread& t : workers) t.join();
  fs::remove_all(work_root);

  int identical = 0, ansi_art = 0, ansi_art_identical = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Outcome& o = outcomes[i];
    identical += o.identical;
    if (rows[i].cls == "art" && FormatForName(o.file) == Format::kAnsi) {
      ++ansi_art;
      ansi_art_identical += o.identical;
    }
    const auto known = kKnownDifferences.find(o.file);
    if (o.identical) {
      EXPECT_EQ(known, kKnownDifferences.end()) << o.file << " is identical now: take it off the list";
    } else {
      EXPECT_NE(known, kKnownDifferences.end()) << o.file << ": " << o.detail;
    }
  }
  std::printf("peer: %zu files compared, %d identical; ANSI art %d of %d identical\n", rows.size(),
              identical, ansi_art_identical, ansi_art);
  EXPECT_GE(ansi_art_identical * 100, ansi_art * 95);
}

}  // namespace
}  // namespace tarn::formats
