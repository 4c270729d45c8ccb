// Every file of the shared corpus, read by tarn and written back as binary text (or XBin where it
// has its own palette, font or true colours), must give ansilove the same picture, pixel for
// pixel, as the original file gives it. The files where the two differ are listed with the reason;
// a new difference, or a listed one that went away, fails.
#include <gtest/gtest.h>
#include <unistd.h>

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

#include "formats/readers.h"
#include "formats/render.h"
#include "support/ansilove.h"

namespace tarn::formats {
namespace {

namespace fs = std::filesystem;
using testing::Ansilove;
using testing::Pixels;

// TARN_SOURCE_DIR has to be defined by the build as a string literal. The manifest's paths and the
// keys of kKnownDifferences are both relative to this folder, so moving it leaves the list valid.
const fs::path kCorpus = fs::path(TARN_SOURCE_DIR) / "../shared/corpus";

// The files whose pictures differ, and why; "tarn" or "ansilove" first says which side is right
// ("neither" where the file uses what neither reads).
constexpr const char* kTnd = "tarn: ansilove's TundraDraw picture ends a row early";
// With no Avatar reader on the other side, the command bytes and their parameters take up cells
// there. Text after them shifts, so one command is enough to make the pictures differ.
constexpr const char* kAvatar =
    "tarn: ansilove has no Avatar reader and draws ^V, ^Y, ^L as glyphs";
// Only a well-formed code such as @X1F is taken out of the text by tarn. Something like "@X7 " has
// one hex digit too few and stays as characters, just as @USER@ does.
constexpr const char* kPcbAt =
    "tarn: ansilove drops the @ of text like @USER@ that is no colour code";
constexpr const char* kSkyPix =
    "neither: SkyPix graphics commands (ending in !); tarn skips them, ansilove draws their "
    "parameters as text";
// These files fail in Compare at the second ansilove call, the one on tarn's own peer file, and
// not at the pixel count.
constexpr const char* kSkyPixEmpty =
    "neither: only SkyPix graphics, no characters; tarn's picture is empty, which ansilove will "
    "not "
    "draw from a .bin";
// For "abcd", two columns back and ESC [ K, tarn leaves "ab", while a reader that skips K leaves
// "abcd".
constexpr const char* kEraseLine = "tarn: ansilove skips K (erase in line)";
constexpr const char* kEraseScreen = "tarn: ansilove erases only for J 2, not J 0 or J 1";
// After one character the cursor is in column 1: tarn's TAB goes to column 8, ansilove's to column
// 9. The two agree only when the TAB comes at a multiple of 8.
constexpr const char* kTab = "tarn: TAB goes to the next multiple of 8 (ansilove: 8 columns on)";
constexpr const char* kTerminal =
    "neither: a terminal's test of scroll regions (r) and line or character insert and delete "
    "(L, M, P), which no art viewer reads; it also erases with K, which ansilove skips";
// On a picture 10 columns wide, "abcdefghijkl" with wrapping off stays one row, "abcdefghil",
// because the last column is overwritten. With wrapping on it takes two rows, so even the sizes
// can differ.
constexpr const char* kNoWrap = "tarn: ?7l turns wrapping off; ansilove ignores it";
constexpr const char* kControlString =
    "tarn: a control string (sixel picture, palette setting) is skipped; ansilove draws it as text";

// Keys must match the manifest's first column exactly. The test looks only at whether a file is
// listed: the reason is for people to read and is never compared, so a listed file may start to
// differ in another way without failing. Files that one side refuses to read belong here too,
// since Compare reports them as not identical.
const std::map<std::string, std::string> kKnownDifferences = {
    {"ansilove__ansilove/tests/bs-alove.bin",
     "tarn: with no record ansilove guesses 160 columns and then drops the half row at the end"},
    {"bricas__image-textmode/corpus/input/HU-ERMAG.BIN",
     "tarn: the width is FileType x 2 = 202; ansilove takes TInfo1, 0 here, as 80"},
    {"ansilove__ansilove/tests/bs-alove.tnd", kTnd},
    {"bricas__image-textmode/corpus/input/zv_steve.tnd", kTnd},
    {"bricas__image-textmode/t/tundra/data/test1.tnd",
     "tarn: one row, which ansilove's early end leaves empty, so it refuses the file"},
    {"bricas__image-textmode/t/bin/data/test1.bin",
     "tarn: four cells; ansilove refuses a file shorter than its guessed row"},
    {"bricas__image-textmode/corpus/input/MD-XMAS.IDF",
     "tarn: a run of 7923 blanks (count 1EF3h); ansilove reads only the count's low byte"},
    {"bricas__image-textmode/corpus/input/GRMAIN.AVT", kAvatar},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/avatar/files/parrot2.avt", kAvatar},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/avatar/files/wild1.avt", kAvatar},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/Members01.avt", kAvatar},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/data/Members01.avt", kAvatar},
    {"bricas__image-textmode/corpus/input/SCREEN4.PCB", kPcbAt},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/data/Members01.pcb", kPcbAt},
    {"bricas__image-textmode/corpus/specs/ansi.txt", kTab},
    {"bricas__image-textmode/t/ansi/data/tab.ans", kTab},
    {"blocktronics__moebius/build/ans/changelog.ans", kTab},
    {"blocktronics__moebius/build/ans/controlcharacters.ans",
     "neither: made to show TAB, CR and 1Ah as glyphs; tarn moves to the next tab stop and back "
     "to column 0 as a console does, ansilove moves 8 columns and ignores CR; both stop at 1Ah"},
    {"blocktronics__moebius/build/ans/6.5.ans",
     "neither: an audio file (M4A) named .ans; its CR, TAB and BS bytes move the two differently"},
    {"blocktronics__moebius/build/alpha-king-moebius-masked.ans",
     "tarn: the comment block follows the art without an 1Ah; ansilove draws it as two more rows"},
    {"cmang__durdraw/file_id.utf8.ans",
     "tarn: 38;5;N colours; ansilove gives up on sequences over 14 bytes and draws them as text"},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/ExtendedColors.ans",
     "tarn: 38;5;N colours, which ansilove reads as blink (the 5)"},
    {"bricas__image-textmode/t/ansi/data/blink.ans",
     "tarn: ?33h turns iCE on; ansilove ignores it"},
    {"bricas__image-textmode/t/ansi/data/clearline-1.ans", kEraseLine},
    {"bricas__image-textmode/t/ansi/data/clearline-2.ans", kEraseLine},
    {"bricas__image-textmode/t/ansi/data/clearscreen-0.ans", kEraseScreen},
    {"bricas__image-textmode/t/ansi/data/clearscreen-1.ans", kEraseScreen},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/MacroFail.ans",
     "tarn: a macro definition (ESC P ... ESC \\) is skipped and K erases; ansilove draws the one "
     "as text and skips the other"},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/blademaster_issue136.ans",
     kEraseLine},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/issue_158.ans", kEraseLine},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/bug1.ans", kTerminal},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/cp_1.ans", kTerminal},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/cpbug2.ans", kTerminal},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/cpbug3.ans", kTerminal},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/scroll-window-test.ans",
     kTerminal},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/cp_2.ans", kNoWrap},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/cpbug1.ans", kNoWrap},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/font_art1.ans",
     "tarn: font choices (CSI n ; m SP D) and control strings draw nothing; ansilove moves the "
     "cursor back for the one and draws the other as text"},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/palette.ans", kControlString},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/sixel.ans", kControlString},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/ansi/files/sixel2.ans", kControlString},
    {"mkrueger__icy_tools/color_test.ans", kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/art/camera.ans",
     kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/box_test.ans",
     kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/color_test16.ans",
     kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/color_test8.ans",
     kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/line_test.ans",
     kSkyPixEmpty},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/art/x_caller.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/font_test.ans",
     kSkyPix},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/basic/inverse_test.ans",
     kSkyPix},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/rof/rof_intro.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_engine/tests/output/skypix/files/rof/rof_main.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/rof_alt.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/row_banner.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/sbbc_intro.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix1.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix2.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix3.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix4.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix5.ans", kSkyPix},
    {"mkrueger__icy_tools/crates/icy_parser_core/benches/skypix_data/skypix_colors.ans", kSkyPix},
};

// A file that cannot be opened gives an empty vector, not an error. The stream iterators copy raw
// bytes, and binary mode keeps line ends and 1Ah as they are.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Whether ansilove reads a file of this name as ANSI (where it takes iCE, letter spacing and
// aspect from the record; for binary formats it ignores them, so tarn's files get them as options).
bool AnsiloveReadsAsAnsi(const std::string& name) {
  // The name alone decides here, not the content, so an audio file called .ans counts as ANSI.
  // Compare relies on this answer twice: to choose the peer's format and to choose the options.
  const Format f = FormatForName(name);
  return f == Format::kAnsi || f == Format::kAvatar || f == Format::kPcBoard;
}

// What one worker hands back to the test for one file. No expectation is checked in the threads;
// the test judges the outcomes after they have ended.
struct Outcome {
  std::string file;
  // Starts false so that each early return in Compare counts as a difference, with detail saying
  // which step failed.
  bool identical = false;
  std::string detail;
};

// Draws the original with ansilove, reads it with tarn, writes tarn's picture to a peer file and
// draws that with ansilove too, then compares the two images. Both images come from the same
// renderer, so a difference points to the reading or writing of the art and not to the drawing.
// The work folder must belong to one caller at a time, because the peer names are fixed.
Outcome Compare(const std::string& rel, const fs::path& work) {
  Outcome o{rel, false, {}};
  const fs::path original = kCorpus / rel;
  std::string why;
  // The original gets no options, so ansilove works from the file and its record alone, and this
  // picture is the yardstick for the second one.
  const Pixels theirs = Ansilove(original, {}, work, why);
  if (!theirs.ok()) {
    o.detail = "ansilove cannot read the original: " + why;
    return o;
  }
  const std::vector<std::uint8_t> bytes = ReadBytes(original);
  // The file name goes along with the bytes because it affects the reading: a .ICE name turns iCE
  // on, and FILE_ID.DIZ gets the width of its widest line.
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
  // True colours are tested first and win over a palette, a font or iCE, since the choice below
  // allows one format only.
  const bool tundra = !p.true_colours.empty();
  // Two examples for iCE: an ANSI original with iCE and no palette or font becomes peer.bin and
  // gets -i below, while a .bin original with iCE gets no options and so needs XBin to carry the
  // flag.
  const bool xbin = !tundra && (p.palette || p.font || (p.ice && !as_ansi));
  const std::vector<std::uint8_t> ours = tundra ? TundraFile(p)
                                         : xbin ? XBinFile(p)
                                                : BinaryText(p);
  // The extension has to agree with the writer chosen above, as ansilove picks its loader by it.
  const fs::path peer = work / (tundra ? "peer.tnd" : xbin ? "peer.xb" : "peer.bin");
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before ansilove opens it. A named stream would have to be closed by hand first.
  std::ofstream(peer, std::ios::binary)
      .write(reinterpret_cast<const char*>(ours.data()), static_cast<std::streamsize>(ours.size()));
  std::vector<std::string> options;
  if (as_ansi) {
    if (p.ice) options.push_back("-i");
    if (p.letter_width == 9) options.push_back("-b9");
    if (p.legacy_aspect) options.push_back("-d");
  }
  const Pixels mine = Ansilove(peer, options, work, why);
  // Removed before the result is checked, so that a failed run leaves no peer behind for the next
  // file.
  fs::remove(peer);
  if (!mine.ok()) {
    o.detail = "ansilove cannot read tarn's " + peer.filename().string() + ": " + why;
    return o;
  }
  // This must come before the pixel loop, which indexes both images by the length of one. Pictures
  // of unequal size are reported by their sizes and not counted.
  if (mine.width != theirs.width || mine.height != theirs.height) {
    o.detail = "size " + std::to_string(theirs.width) + "x" + std::to_string(theirs.height) +
               ", tarn's " + std::to_string(mine.width) + "x" + std::to_string(mine.height);
    return o;
  }
  std::size_t differing = 0;
  // Each comparison adds 0 or 1. One differing value is enough to make the outcome not identical;
  // there is no tolerance.
  for (std::size_t i = 0; i < mine.rgb.size(); ++i) differing += mine.rgb[i] != theirs.rgb[i];
  o.identical = differing == 0;
  o.detail = std::to_string(differing) + " pixels differ";
  return o;
}

struct Row {
  std::string path, format, cls;
};

// Splits each line of the manifest at its tabs and keeps cells 0, 3 and 5 as path, format and
// class.
std::vector<Row> Manifest() {
  std::ifstream in(kCorpus / "MANIFEST.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream s(line);
    for (std::string cell; std::getline(s, cell, '\t');) f.push_back(cell);
    // Cell 5 is read, so a line needs at least six cells. Shorter ones, blank lines included, are
    // left out and their files are not compared.
    if (f.size() > 5) rows.push_back({f[0], f[3], f[5]});
  }
  return rows;
}

TEST(PeerTest, EveryCorpusFileLooksAsAnsiloveDrawsItOrItsDifferenceIsKnown) {
  // Without the corpus or the ansilove program there is nothing to compare, so the test is skipped
  // and does not fail on such machines.
  if (!fs::exists(kCorpus / "MANIFEST.tsv") || !fs::exists("/usr/bin/ansilove")) {
    GTEST_SKIP() << "needs the shared corpus and ansilove";
  }
  const std::vector<Row> rows = Manifest();
  // Guards against a manifest that is cut short or no longer splits as expected, which would
  // otherwise shrink the test unnoticed. It stands before the threads start because ASSERT returns
  // from the function.
  ASSERT_GT(rows.size(), 200u);
  // Sized in advance so that each worker writes to its own element. The vector never grows while
  // they run, and no lock is needed.
  std::vector<Outcome> outcomes(rows.size());
  std::atomic<std::size_t> next{0};
  // The process id keeps two test runs at the same time out of each other's folders.
  const fs::path work_root = fs::temp_directory_path() / ("tarn-peer-" + std::to_string(getpid()));
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    // w is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and must outlive the threads, which the join below ensures.
    workers.emplace_back([&, w] {
      const fs::path work = work_root / std::to_string(w);
      fs::create_directories(work);
      // next++ gives each index to one worker only, so a slow file holds up just its own thread.
      // Each worker stops at the first index past the end; with 200 rows the four would draw 200
      // to 203 and leave next at 204.
      for (std::size_t i; (i = next++) < rows.size();) outcomes[i] = Compare(rows[i].path, work);
    });
  }
  // The outcomes may be read and the work folders deleted only once all the workers have ended.
  for (std::thread& t : workers) t.join();
  fs::remove_all(work_root);

  int identical = 0, ansi_art = 0, ansi_art_identical = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Outcome& o = outcomes[i];
    identical += o.identical;
    // These two counts feed only the summary line at the end; no expectation depends on them.
    if (rows[i].cls == "art" && FormatForName(o.file) == Format::kAnsi) {
      ++ansi_art;
      ansi_art_identical += o.identical;
    }
    // Two of the four combinations pass: identical and not listed, or different and listed. The
    // other two fail with a message naming the file.
    const auto known = kKnownDifferences.find(o.file);
    if (o.identical) {
      EXPECT_EQ(known, kKnownDifferences.end())
          << o.file << " is identical now: take it off the list";
    } else {
      EXPECT_NE(known, kKnownDifferences.end()) << o.file << ": " << o.detail;
    }
  }
  // Every listed file is one of the corpus.
  for (const auto& [file, why] : kKnownDifferences) {
    // The loop above looks up only files in the manifest, so an entry with a misspelt or removed
    // path would otherwise stay in the list unnoticed.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.path == file; }))
        << file << " is not in the corpus: take it off the list";
  }
  // Printed on success as well, so the totals can be followed from run to run.
  std::printf("peer: %zu files compared, %d identical; ANSI art %d of %d identical\n", rows.size(),
              identical, ansi_art_identical, ansi_art);
}

}  // namespace
}  // namespace tarn::formats
