// Every file of the shared corpus, read by tarn and written back as binary text (or XBin where it
// has its own palette, font or true colours), must give ansilove the same picture, pixel for
// pixel, as the original file gives it. The files where the two differ are listed with the reason;
// a new difference, or a listed one that went away, fails.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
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

struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  bool ok() const { return width > 0; }
};

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The PNG files ansilove writes (8-bit palette or RGB/RGBA, not interlaced) as pixels.
Pixels DecodePng(const std::vector<std::uint8_t>& f) {
  if (f.size() < 33 || std::memcmp(f.data(), "\x89PNG", 4) != 0) return {};
  int width = 0, height = 0, depth = 0, type = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint8_t> z;
  for (std::size_t at = 8; at + 12 <= f.size();) {
    const std::uint32_t n = Be32(&f[at]);
    if (at + 12 + n > f.size()) return {};
    const std::uint8_t* d = &f[at + 8];
    const std::string kind(reinterpret_cast<const char*>(&f[at + 4]), 4);
    if (kind == "IHDR") {
      width = static_cast<int>(Be32(d));
      height = static_cast<int>(Be32(d + 4));
      depth = d[8];
      type = d[9];
      if (d[12] != 0) return {};
    } else if (kind == "PLTE") {
      for (std::uint32_t k = 0; k + 2 < n; k += 3) palette.push_back(d[k] << 16 | d[k + 1] << 8 | d[k + 2]);
    } else if (kind == "IDAT") {
      z.insert(z.end(), d, d + n);
    }
    at += 12 + n;
  }
  const int channels = type == 3 ? 1 : type == 2 ? 3 : type == 6 ? 4 : 0;
  if (channels == 0 || (type != 3 && depth != 8) || width <= 0) return {};
  const std::size_t bits = static_cast<std::size_t>(width) * channels * depth;
  const std::size_t stride = (bits + 7) / 8, bpp = std::max<std::size_t>(1, channels * depth / 8);
  std::vector<std::uint8_t> raw((stride + 1) * height);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, z.data(), z.size()) != Z_OK || size != raw.size()) return {};
  Pixels p{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};
  std::vector<std::uint8_t> prev(stride, 0), line(stride);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t* in = &raw[y * (stride + 1) + 1];
    for (std::size_t x = 0; x < stride; ++x) {
      const int a = x >= bpp ? line[x - bpp] : 0, b = prev[x], c = x >= bpp ? prev[x - bpp] : 0;
      int pred = 0;
      if (filter == 1) pred = a;
      if (filter == 2) pred = b;
      if (filter == 3) pred = (a + b) / 2;
      if (filter == 4) {
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[x] = static_cast<std::uint8_t>(in[x] + pred);
    }
    for (int x = 0; x < width; ++x) {
      std::uint32_t v = 0;
      if (type == 3) {
        const std::size_t bit = static_cast<std::size_t>(x) * depth;
        const int index = (line[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
        v = static_cast<std::size_t>(index) < palette.size() ? palette[index] : 0;
      } else {
        const std::uint8_t* px = &line[static_cast<std::size_t>(x) * channels];
        v = px[0] << 16 | px[1] << 8 | px[2];
      }
      p.rgb[static_cast<std::size_t>(y) * width + x] = v;
    }
    std::swap(prev, line);
  }
  return p;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether ansilove reads a file of this name as ANSI (where it takes iCE, letter spacing and
// aspect from the record; for binary formats it ignores them, so tarn's files get them as options).
bool AnsiloveReadsAsAnsi(const std::string& name) {
  const Format f = FormatForName(name);
  return f == Format::kAnsi || f == Format::kAvatar || f == Format::kPcBoard;
}

// ansilove's picture of `file` as pixels, or why there is none.
Pixels Ansilove(const fs::path& file, const std::vector<std::string>& options,
                const fs::path& work, std::string& why) {
  const fs::path png = work / "out.png";
  std::vector<std::string> args = {"/usr/bin/ansilove", "-q", "-S"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"-o", png.string(), file.string()});
  const auto run = testing::RunProcess(args, work);
  if (run.code != 0 || !fs::exists(png)) {
    why = "ansilove: " + run.out + run.err;
    return {};
  }
  Pixels p = DecodePng(ReadBytes(png));
  fs::remove(png);
  if (!p.ok()) why = "its PNG file could not be decoded";
  return p;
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
  const Pixels theirs = Ansilove(original, {}, work, why);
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
  // A .bin holds cells alone: the file's own palette or font go by XBin, true colours by
  // TundraDraw.
  // (ansilove takes iCE from a .bin's record only where it reads the original as ANSI too.)
  const bool as_ansi = AnsiloveReadsAsAnsi(original.filename().string());
  const bool tundra = !p.true_colours.empty();
  const bool xbin = !tundra && (p.palette || p.font || (p.ice && !as_ansi));
  const std::vector<std::uint8_t> ours = tundra ? TundraFile(p) : xbin ? XBinFile(p) : BinaryText(p);
  const fs::path peer = work / (tundra ? "peer.tnd" : xbin ? "peer.xb" : "peer.bin");
  std::ofstream(peer, std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
  std::vector<std::string> options;
  if (as_ansi) {
    if (p.ice) options.push_back("-i");
    if (p.letter_width == 9) options.push_back("-b9");
    if (p.legacy_aspect) options.push_back("-d");
  }
  const Pixels mine = Ansilove(peer, options, work, why);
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
  for (std::size_t i = 0; i < mine.rgb.size(); ++i) differing += mine.rgb[i] != theirs.rgb[i];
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
