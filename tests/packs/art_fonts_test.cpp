// The fonts opened art gets: the adapter's own letters, and shades, box drawing, blocks and the
// small square as the VGA ROM draws them, held against ansilove's pictures (which draw with that
// font) on the screen of the viewer and in the picture it saves; a font of one line shows only
// the rows display memory holds.
#include "platform/bios/art_fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/run_process.h"
#include "formats/picture.h"
#include "formats/readers.h"
#include "formats/render.h"
#include "platform/bios/builtin_font.h"
#include "support/ansilove.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(TARN_SOURCE_DIR) / "../shared/corpus";

bool IsLineCharacter(int c) {
  return (c >= 0xB0 && c <= 0xDF) || c == 0xFE;
}

std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

TEST(ArtFonts, OnlyTheLineCharactersDifferFromTheAdaptersFonts) {
  struct Case {
    std::span<const std::uint8_t> art, own;
    int height;
  } const cases[] = {
      {platform::ArtFont8x16(), platform::BuiltinFont(), 16},
      {platform::ArtFont8x14(), platform::RomFont8x14(), 14},
      {platform::ArtFont8x8(), platform::RomFont8x8(), 8},
  };
  for (const Case& f : cases) {
    int changed = 0;
    for (int c = 0; c < 256; ++c) {
      const auto art = f.art.subspan(static_cast<std::size_t>(c * f.height), f.height);
      const auto own = f.own.subspan(static_cast<std::size_t>(c * f.height), f.height);
      const bool same = std::equal(art.begin(), art.end(), own.begin());
      if (!IsLineCharacter(c)) {
        EXPECT_TRUE(same) << f.height << " lines, glyph " << c;
      }
      changed += !same;
    }
    EXPECT_GT(changed, 40) << f.height << " lines";
  }
}

// Line j (0-13) of a cell of the 8 x 14 is line Line16(c, j) of the same cell of the 8 x 16:
// strokes keep their distance from the middle, the shades their pattern.
int Line16(int c, int j) {
  return c >= 0xB0 && c <= 0xB2 ? j : j + 1;
}

// A picture of every line character in a block of 4 x 3 cells, each in its own colours, so that
// their joins across cells show; a row of letters under them.
formats::Picture LineCharacterSampler() {
  formats::Picture p;
  p.width = 80;
  p.height = 12;
  p.cells.resize(80 * 12);
  int k = 0;
  for (int c = 0xB0; c <= 0xFE; ++c) {
    if (!IsLineCharacter(c)) continue;
    const auto attribute = static_cast<std::uint8_t>((k / 15 % 8) << 4 | (1 + k % 15));
    for (int r = 0; r < 3; ++r) {
      for (int x = 0; x < 4; ++x)
        p.at(k / 20 * 3 + r, k % 20 * 4 + x) = {static_cast<std::uint8_t>(c), attribute};
    }
    ++k;
  }
  const std::string letters = "The quick brown fox jumps over the lazy dog 0123456789";
  for (std::size_t x = 0; x < letters.size(); ++x) {
    p.at(10, static_cast<int>(x)) = {static_cast<std::uint8_t>(letters[x]), 0x0E};
  }
  return p;
}

struct Shown {
  Pixels screen, saved;
  std::string json;
};

// `file` opened by the viewer of `tarn PATH`, headless: the screen and the picture S saves.
Shown ShowPiece(const fs::path& dir, const fs::path& file) {
  std::ofstream(dir / "script.txt") << "idle\nshot piece\nkey S\nidle\nkey Esc\nidle\n";
  const ProcessResult run = RunProcess(
      {TARN_EXE, "--headless", "--script", "script.txt", "--out", "out", file.string()}, dir);
  EXPECT_EQ(run.code, 0) << run.err;
  const fs::path saved = dir / (file.stem().string() + ".png");
  return {DecodePng(Bytes(dir / "out" / "piece.png")), DecodePng(Bytes(saved)),
          ReadText(dir / "out" / "piece.json")};
}

// In every cell of `picture` with a line character, in its first `rows` rows, `ours` (cells
// `dots` x `lines`) shows what ansilove's `theirs` (cells `dots` x `their_lines`) shows;
// the cells compared.
int ExpectLineCellsAsAnsilove(const formats::Picture& picture, int rows, const Pixels& ours,
                              const Pixels& theirs, int dots, int lines, int their_lines,
                              const std::string& what) {
  int compared = 0, wrong = 0;
  for (int r = 0; r < std::min(rows, picture.height); ++r) {
    for (int c = 0; c < std::min(80, picture.width); ++c) {
      const int ch = picture.at(r, c).character;
      if (!IsLineCharacter(ch)) continue;
      ++compared;
      bool same = true;
      for (int j = 0; j < lines; ++j) {
        const int their_j = lines == their_lines ? j : Line16(ch, j);
        for (int x = 0; x < dots; ++x) {
          const int px = c * dots + x;
          same = same && ours.rgb[static_cast<std::size_t>((r * lines + j) * ours.width + px)] ==
                             theirs.rgb[static_cast<std::size_t>(
                                 (r * their_lines + their_j) * theirs.width + px)];
        }
      }
      if (!same && ++wrong <= 5)
        ADD_FAILURE() << what << ": glyph " << ch << " at " << r << ", " << c;
    }
  }
  EXPECT_EQ(wrong, 0) << what;
  return compared;
}

class ArtFontsTest : public ::testing::Test {
 protected:
  ArtFontsTest() : dir_("art-fonts") {}
  void SetUp() override {
    if (!fs::exists("/usr/bin/ansilove")) GTEST_SKIP() << "needs ansilove";
  }
  TempDir dir_;
};

TEST_F(ArtFontsTest, LineCharactersAreDrawnAsAnsiloveDrawsThem) {
  if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "needs the shared corpus";
  const fs::path corpus_piece = kCorpus / "ansilove__ansilove/examples/burps/bs-ansilove.ans";
  struct Case {
    const char* name;
    const char* font;  // the SAUCE font name the viewer goes by
    int dots, lines;   // of our cells
    std::vector<std::string> ansilove;
    int their_lines;
    bool corpus;  // the corpus piece, else the sampler
  } const cases[] = {
      {"vga", "IBM VGA", 8, 16, {"-f", "80x25"}, 16, false},
      {"vga9", "IBM VGA", 9, 16, {"-f", "80x25", "-b", "9"}, 16, false},
      {"vga50", "IBM VGA50", 8, 8, {"-f", "80x50"}, 8, false},
      {"vga50-9", "IBM VGA50", 9, 8, {"-f", "80x50", "-b", "9"}, 8, false},
      // ansilove has no 8 x 14: its 8 x 16 taken down by the rule.
      {"ega", "IBM EGA", 8, 14, {"-f", "80x25"}, 16, false},
      {"corpus", "IBM VGA", 8, 16, {"-f", "80x25"}, 16, true},
      {"corpus50", "IBM VGA50", 8, 8, {"-f", "80x50"}, 8, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    formats::Picture picture;
    if (t.corpus) {
      formats::ReadResult read = formats::ReadArt("piece.ans", Bytes(corpus_piece));
      ASSERT_TRUE(read) << read.error;
      picture = std::move(*read.picture);
      picture.sauce.reset();
    } else {
      picture = LineCharacterSampler();
    }
    picture.font_name = t.font;
    picture.letter_width = t.dots;
    const fs::path file = dir_ / (std::string(t.name) + ".bin");
    Write(file, formats::BinaryText(picture));
    std::string why;
    const Pixels theirs = Ansilove(file, t.ansilove, dir_.path(), why);
    ASSERT_TRUE(theirs.ok()) << why;
    const Shown shown = ShowPiece(dir_.path(), file);
    ASSERT_TRUE(shown.screen.ok() && shown.saved.ok());
    const int rows = 400 / t.lines;
    EXPECT_NE(shown.json.find("\"rows\": " + std::to_string(rows) + ", \"row_lines\": " +
                              std::to_string(t.lines) + ", \"dots\": " + std::to_string(t.dots)),
              std::string::npos)
        << shown.json;
    const int compared = ExpectLineCellsAsAnsilove(picture, rows, shown.screen, theirs, t.dots,
                                                   t.lines, t.their_lines, "screen");
    EXPECT_GE(compared, t.corpus ? 300 : 49 * 12);
    ExpectLineCellsAsAnsilove(picture, picture.height, shown.saved, theirs, t.dots, t.lines,
                              t.their_lines, "saved");
    // The export draws the piece as the viewer saves it.
    const ProcessResult exported =
        RunProcess({TARN_EXE, "--export", "export", file.string()}, dir_.path());
    ASSERT_EQ(exported.code, 0) << exported.err;
    const Pixels exported_png =
        DecodePng(Bytes(dir_ / "export" / (file.filename().string() + ".png")));
    EXPECT_TRUE(exported_png.width == shown.saved.width && exported_png.rgb == shown.saved.rgb)
        << "the exported picture is not the saved one";
    // Letters are ours: the screen's letter row is the adapter's own font's.
    if (!t.corpus) {
      const formats::Image own = formats::Render(
          picture, {platform::BuiltinFont(), platform::RomFont8x14(), platform::RomFont8x8()});
      const int row = 10;
      for (int y = row * t.lines; y < (row + 1) * t.lines; ++y) {
        for (int x = 0; x < 80 * t.dots; ++x) {
          ASSERT_EQ(shown.screen.rgb[static_cast<std::size_t>(y * shown.screen.width + x)],
                    own.pixels[static_cast<std::size_t>(y * own.width + x)])
              << "letters at " << x << ", " << y;
        }
      }
    }
  }
}

// A font of one line gives 400 rows, more than display memory holds at 80 columns: the screen
// shows the 203 it holds (and one to scroll in), each row whole, and the border below them.
TEST_F(ArtFontsTest, AFontOfOneLineShowsTheRowsDisplayMemoryHolds) {
  formats::Picture p;
  p.width = 80;
  p.height = 300;
  p.font = formats::Font{1, 256, {}};
  // Glyph c is the one line c, and row r is glyph r & FFh throughout: each scan line tells
  // which row it shows.
  for (int c = 0; c < 256; ++c) p.font->bitmaps.push_back(static_cast<std::uint8_t>(c));
  for (int r = 0; r < p.height; ++r) {
    for (int c = 0; c < p.width; ++c) p.cells.push_back({static_cast<std::uint8_t>(r), 0x0F});
  }
  const fs::path file = dir_ / "thin.xb";
  Write(file, formats::XBinFile(p));
  const Shown shown = ShowPiece(dir_.path(), file);
  ASSERT_TRUE(shown.screen.ok());
  EXPECT_NE(shown.json.find(R"("columns": 80, "pitch": 80, "rows": 203, "row_lines": 1)"),
            std::string::npos)
      << shown.json;
  int wrong_lines = 0;
  for (int y = 0; y < 400; ++y) {
    bool right = true;
    for (int x = 0; x < 640; ++x) {
      const bool lit = shown.screen.rgb[static_cast<std::size_t>(y * 640 + x)] != 0;
      right = right && lit == (y < 203 && (y >> (7 - x % 8) & 1) != 0);
    }
    if (!right && ++wrong_lines <= 5) ADD_FAILURE() << "scan line " << y;
  }
  EXPECT_EQ(wrong_lines, 0);
}

}  // namespace
}  // namespace tarn::testing
