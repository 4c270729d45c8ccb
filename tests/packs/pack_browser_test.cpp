// The pack browser walked headless over packs made here from the shared corpus: a folder, the
// same as a zip, one file; the menu's rows, pieces in their modes, a broken entry, bad paths.
#include "packs/pack_browser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_process.h"
#include "host/common/pack_drive.h"
#include "host/headless/headless_host.h"
#include "host_common/png_reader.h"
#include "platform/extender/module_player.h"
#include "platform_extender/test_modules.h"
#include "support/archive_writer.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;
using platform::testing::BuildModule;

const fs::path kCorpus = fs::path(TARN_SOURCE_DIR) / "../shared/corpus";

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// bs-ansilove.ans with its SAUCE font named `font`.
std::string WithSauceFont(std::string file, const std::string& font) {
  constexpr std::size_t kFontField = 106, kFontBytes = 22;
  std::string field = font;
  field.resize(kFontBytes, '\0');
  file.replace(file.size() - 128 + kFontField, kFontBytes, field);
  return file;
}

// The pack's files: name and bytes; a name ending in '/' is a folder.
std::vector<std::pair<std::string, std::string>> PackFiles() {
  const fs::path examples = kCorpus / "ansilove__ansilove/examples";
  std::string long_text;
  for (int line = 1; line <= 6000; ++line) long_text += "line " + std::to_string(line) + "\r\n";
  return {
      {"FILE_ID.DIZ", Bytes(kCorpus / "ansilove__ansilove/FILE_ID.DIZ")},
      {"bs-ansilove.ans", Bytes(examples / "burps/bs-ansilove.ans")},
      {"fifty.ans", WithSauceFont(Bytes(examples / "burps/bs-ansilove.ans"), "IBM VGA50")},
      {"fil-girauds.ans",
       Bytes(kCorpus / "mkrueger__icy_tools/crates/icy_draw/doc/fil-girauds.ans")},
      {"long.txt", long_text},
      {"broken.xb", "XBIN\x1a\xff\xff\xff\xff\x00\x00garbage"},
      {"setup.exe", "MZ"},
      {"wide/", ""},
      {"wide/HU-ERMAG.BIN", Bytes(kCorpus / "bricas__image-textmode/corpus/input/HU-ERMAG.BIN")},
  };
}

std::string AsText(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

void WriteFolder(const fs::path& root) {
  fs::create_directories(root);
  for (const auto& [name, bytes] : PackFiles()) {
    if (name.back() == '/') {
      fs::create_directories(root / name);
    } else {
      std::ofstream(root / name, std::ios::binary) << bytes;
    }
  }
}

void WriteZip(const fs::path& path,
              const std::vector<std::pair<std::string, std::string>>& files = PackFiles()) {
  std::ofstream(path, std::ios::binary) << MakeArchive(files);
}

class PackBrowserTest : public ::testing::Test {
 protected:
  PackBrowserTest() : dir_("packs") { fs::create_directories(dir_ / "out"); }
  // The packs are made of the shared corpus's art, which lies beside the project's folder.
  void SetUp() override {
    if (!fs::exists(kCorpus / "MANIFEST.tsv")) GTEST_SKIP() << "needs the shared corpus";
  }

  // Runs the browser over `pack` with `script`; the exit code.
  int Run(const fs::path& pack, const std::string& script) {
    std::string error;
    const host::MountedPack mounted = host::MountPack(pack, &error);
    EXPECT_NE(mounted.drive, nullptr) << error;
    std::ofstream(dir_ / "script.txt") << script;
    host::HeadlessOptions options;
    options.script = dir_ / "script.txt";
    options.out_dir = dir_ / "out";
    options.time_limit_ns = 120ull * 1'000'000'000;
    options.program_state = packs::PackRecordsJson;
    options.host.drive = mounted.drive;
    options.host.current_dir = dir_.path();
    const std::string title = pack.filename().string();
    const bool single = !mounted.single_file.empty();
    return host::RunHeadless(options, [&](platform::Machine& pc) {
      packs::BindPackBrowser(pc, title, single);
      packs::PackBrowser();
    });
  }

  std::string Text(const std::string& shot) { return Bytes(dir_ / "out" / (shot + ".txt")); }
  std::string Json(const std::string& shot) { return Bytes(dir_ / "out" / (shot + ".json")); }
  // Row `row` of a shot's text up to `columns`, its trailing blanks cut.
  std::string Row(const std::string& shot, int row, std::size_t columns = 80) {
    std::istringstream lines(Text(shot));
    std::string line;
    for (int k = 0; k <= row; ++k) std::getline(lines, line);
    line = line.substr(0, columns);
    return line.substr(0, line.find_last_not_of(' ') + 1);
  }

  TempDir dir_;
};

// The cover first, then the menu: folders, art with its SAUCE columns, the rest dimmed with
// their kind; up to the date, which for files without a record is the file's own and is left out.
constexpr const char* kMenuRows[] = {
    " wide             folder",
    " broken.xb",
    " bs-ansilove.ans  ansilove             burps       fuel",
    " fifty.ans        ansilove             burps       fuel",
    " fil-girauds.ans  moebius progress     fILTH       bL0CKtRONiC",
    " FILE_ID.DIZ",
    " long.txt",
    " setup.exe        program",
};

TEST_F(PackBrowserTest, AFolderAndTheSameZipAndLhaListTheSameMenu) {
  const char* script = "idle\nshot cover\nkey Esc\nidle\nshot menu\nkey Esc\nidle\n";
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack", script), 0);
  EXPECT_EQ(Row("cover", 19), "  |           Ansilove/C 4.2.1          |") << Text("cover");
  const std::string folder_menu = Text("menu");
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Row("menu", 2 + k, 62), kMenuRows[k]) << folder_menu;
  EXPECT_EQ(Row("menu", 4).substr(74), "  4729");

  // The archives' dates are their own; every other column is the folder's.
  auto without_dates = [](std::string text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out += line.substr(0, 62) + "\n";
    return out;
  };
  WriteZip(dir_ / "pack.zip");
  std::ofstream(dir_ / "pack.lzh", std::ios::binary) << MakeLha(PackFiles());
  for (const char* archive : {"pack.zip", "pack.lzh"}) {
    ASSERT_EQ(Run(dir_ / archive, script), 0) << archive;
    EXPECT_EQ(without_dates(Text("menu")).substr(81), without_dates(folder_menu).substr(81))
        << archive;
  }
}

// An LHA pack, as most of the scene's DOS packs were, walked as a zip is: a piece in its mode,
// the pack's tune playing from the start.
TEST_F(PackBrowserTest, AnLhaPacksPiecesOpenAndItsTunePlays) {
  auto files = PackFiles();
  files.emplace_back("MUSIC/TUNE.MOD", AsText(BuildModule({})));
  std::ofstream(dir_ / "pack.lha", std::ios::binary) << MakeLha(files);
  ASSERT_EQ(Run(dir_ / "pack.lha",
                "key Esc\nidle\nshot menu\nkey Down Down Down Down Down Enter\nidle\n"
                "shot piece\nkey Esc\nidle\nkey Tab\nidle\nshot box\nkey Esc\nidle\n"
                "key Esc\nidle\n"),
            0);
  EXPECT_EQ(Row("menu", 2, 30), " MUSIC            folder") << Text("menu");
  EXPECT_NE(Json("menu").find(R"("state": "playing")"), std::string::npos) << Json("menu");
  EXPECT_NE(Json("piece").find(R"("width": 80, "height": 206,)"), std::string::npos)
      << Json("piece");
  EXPECT_NE(Json("piece").find(R"("dots": 9, "ice": true)"), std::string::npos) << Json("piece");
  EXPECT_NE(Text("box").find("> TUNE.MOD  (playing)"), std::string::npos) << Text("box");
}

TEST_F(PackBrowserTest, PiecesShowInTheirOwnModes) {
  WriteFolder(dir_ / "pack");
  // Menu order as kMenuRows; the bar stays where a piece was opened.
  const char* script =
      "key Esc\nidle\n"
      "key Down Down Enter\nidle\nshot plain\nkey Esc\nidle\n"
      "key Down Enter\nidle\nshot fifty\nkey Esc\nidle\n"
      "key Down Enter\nidle\nshot nine\nkey L\nidle\nshot eight\nkey Esc\nidle\n"
      "key Down Down Enter\nidle\nkey End\nidle\nshot long-end\nkey Up\nidle\nshot long-up\n"
      "key Esc\nidle\n"
      "key Home Enter\nidle\nkey Enter\nidle\nkey Right\nidle\nshot wide\nkey Esc\nidle\n"
      "key Backspace\nidle\nkey Esc\nidle\n";
  ASSERT_EQ(Run(dir_ / "pack", script), 0);
  struct Case {
    const char* shot;
    const char* expect;
  } const cases[] = {
      {"plain", R"("rows": 25, "row_lines": 16, "dots": 8, "ice": true)"},
      {"fifty", R"("rows": 50, "row_lines": 8, "dots": 8, "ice": true)"},
      {"nine", R"("rows": 25, "row_lines": 16, "dots": 9, "ice": true)"},
      {"eight", R"("dots": 8)"},
      {"wide", R"("width": 202, "height": 50, "columns": 202, "pitch": 202)"},
      {"wide", R"("x": 64})"},
      {"long-end", R"("y": 95600, "x": 0})"},
      {"long-up", R"("y": 95584, "x": 0})"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Json(c.shot).find(c.expect), std::string::npos) << c.shot << "\n" << Json(c.shot);
  }
  // The last rows of a piece of 6,000 were drawn in as it scrolled there.
  EXPECT_EQ(Row("long-end", 24), "line 6000") << Text("long-end");
  EXPECT_EQ(Row("long-up", 24), "line 5999") << Text("long-up");
}

TEST_F(PackBrowserTest, TheMenuDissolvesInAfterTheCover) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(
      Run(dir_ / "pack", "key Esc\nframes 6\nshot dissolving\nidle\nshot menu\nkey Esc\nidle\n"),
      0);
  // Part of the menu's cells, no more: the column heads have some of their letters.
  const std::string head = Row("dissolving", 1), whole = Row("menu", 1);
  EXPECT_NE(head, whole);
  EXPECT_NE(head.find_first_not_of(' '), std::string::npos) << Text("dissolving");
}

TEST_F(PackBrowserTest, APieceInTheMenusModeWipesInOverTheMenu) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack",
                "key Esc\nidle\nkey Down Down Enter\nframes 25\nshot wiping\nidle\n"
                "shot wiped\nkey Esc\nidle\nkey Esc\nidle\n"),
            0);
  // The piece after the menu's screen in display memory; the split, moving down, shows the menu
  // below it.
  EXPECT_NE(Json("wiping").find(R"("display_start": 2000,)"), std::string::npos) << Json("wiping");
  const std::string at = Json("wiping").substr(Json("wiping").find("\"line_compare\": ") + 16);
  const int line = std::stoi(at);
  EXPECT_GT(line, 0);
  EXPECT_LT(line, 399);
  EXPECT_NE(Json("wiped").find(R"("line_compare": 1023,)"), std::string::npos) << Json("wiped");
}

TEST_F(PackBrowserTest, AnAnsimationPlaysAtTheModemsPaceAndSpaceEndsIt) {
  fs::create_directories(dir_ / "pack");
  // The screen filled with A, then from the top again with B: 4,000 characters, 2.8 seconds.
  std::ofstream(dir_ / "pack" / "anim.ans")
      << "\x1b[2J" << std::string(80 * 25 - 1, 'A') << "\x1b[1;1H" << std::string(80 * 25 - 1, 'B');
  ASSERT_EQ(Run(dir_ / "pack" / "anim.ans",
                "frames 35\nshot half-second\nkey Space\nidle\nshot ended\nkey Esc\nidle\n"),
            0);
  // About 720 characters in half a second: nine rows of A.
  EXPECT_EQ(Row("half-second", 0), std::string(80, 'A')) << Text("half-second");
  EXPECT_EQ(Row("half-second", 12), "") << Text("half-second");
  EXPECT_EQ(Row("ended", 0), std::string(80, 'B')) << Text("ended");
  // A click leaves it as Esc does: here, with the one file given, tarn.
  ASSERT_EQ(Run(dir_ / "pack" / "anim.ans", "frames 35\nclick 1 1\nidle\nshot left\n"), 0);
  EXPECT_EQ(Row("left", 0), "") << Text("left");
}

TEST_F(PackBrowserTest, TheSauceBoxAndTheSavedPictureOfTheWholePiece) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(
      Run(dir_ / "pack",
          "key Esc\nidle\nkey Down Down Down Down Enter\nidle\nkey Down\nidle\nkey I\nidle\n"
          "shot sauce\nkey Space\nidle\nshot back\nkey S\nidle\nkey Esc\nidle\nkey Esc\nidle\n"),
      0);
  for (const char* line : {"Title:  moebius progress", "Author: fILTH", "Group:  bL0CKtRONiCS",
                           "Date:   2019-06-25", "Size:   19212 bytes, 80 x 206", "Font:   IBM VGA",
                           "Flags:  iCE colours, 9 dots, legacy aspect"}) {
    EXPECT_NE(Text("sauce").find(line), std::string::npos) << line << "\n" << Text("sauce");
  }
  // The piece comes back where it was scrolled to.
  EXPECT_NE(Json("back").find(R"("dots": 9, "ice": true, "baseRow": 0, "y": 16, "x": 0})"),
            std::string::npos)
      << Json("back");
  // Every row, at the letter width shown, in the current folder.
  const host::DecodedPng png = host::DecodePng(Bytes(dir_ / "fil-girauds.png"));
  EXPECT_EQ(png.width, 720);
  EXPECT_EQ(png.height, 206 * 16);
}

TEST_F(PackBrowserTest, ThePacksTunesPlayOneAfterAnotherAndTheMusicBoxPicksOne) {
  fs::create_directories(dir_ / "pack" / "music");
  std::ofstream(dir_ / "pack" / "a.ans") << "hello";
  // 64 rows at speed 6: 7.68 seconds each.
  std::ofstream(dir_ / "pack" / "first.mod", std::ios::binary) << AsText(BuildModule({}));
  std::ofstream(dir_ / "pack" / "music" / "second.mod", std::ios::binary)
      << AsText(BuildModule({}));
  std::ofstream(dir_ / "pack" / "music" / "broken.xm") << "Extended Module: no";
  ASSERT_EQ(Run(dir_ / "pack",
                "idle\nshot start\nkey Tab\nidle\nshot box\nkey Esc\nidle\nframes 600\n"
                "key Tab\nidle\nshot next\nkey Down Down Enter\nidle\nshot silent\n"
                "key End Enter\nidle\nkey Tab\nidle\nshot picked\nkey Esc\nidle\nkey Esc\nidle\n"),
            0);
  EXPECT_NE(Json("start").find(R"("state": "playing")"), std::string::npos) << Json("start");
  for (const char* line : {"> first.mod  (playing)", "  second.mod", "  broken.xm", "  no music"}) {
    EXPECT_NE(Text("box").find(line), std::string::npos) << line << "\n" << Text("box");
  }
  EXPECT_NE(Text("next").find("> second.mod  (playing)"), std::string::npos) << Text("next");
  // Enter on a tune in the menu plays it.
  EXPECT_NE(Text("picked").find("> first.mod  (playing)"), std::string::npos) << Text("picked");
  EXPECT_NE(Json("silent").find(R"("state": "none")"), std::string::npos) << Json("silent");
}

// The length of one pass through the tune in `path`, as the player reads it.
double TuneSeconds(const fs::path& path) {
  const std::string bytes = Bytes(path);
  platform::ModulePlayer player;
  EXPECT_TRUE(player.LoadModule({bytes.begin(), bytes.end()}, 44000)) << path;
  return player.duration_seconds();
}

// What a shot's music record says the player holds: the length of its tune.
double LoadedSeconds(const std::string& json) {
  const std::string key = "\"seconds\": ";
  const auto at = json.find(key);
  return at == std::string::npos ? -1 : std::stod(json.substr(at + key.size()));
}

TEST_F(PackBrowserTest, APackWithoutTunesIsSilentAndOffersOursAndEachPlaysAsPicked) {
  fs::create_directories(dir_ / "pack");
  std::ofstream(dir_ / "pack" / "a.ans") << "hello";
  for (const char* tune : {"tarn!_1.dat", "tarn!_2.dat"}) {
    fs::copy_file(fs::path(TARN_BINARY_DIR) / tune, dir_ / tune);
  }
  const double first = TuneSeconds(dir_ / "tarn!_1.dat"),
               second = TuneSeconds(dir_ / "tarn!_2.dat");
  ASSERT_GT(std::abs(first - second), 1.0) << "the tunes are told apart by their lengths";
  ASSERT_EQ(Run(dir_ / "pack",
                "idle\nshot start\nkey Tab\nidle\nkey Down Enter\nidle\nshot second\n"
                "key Tab\nidle\nshot ours\nkey Up Enter\nidle\nshot first\nkey Esc\nidle\n"),
            0);
  EXPECT_NE(Json("start").find(R"("state": "none")"), std::string::npos) << Json("start");
  EXPECT_NE(Text("ours").find("> our second tune  (playing)"), std::string::npos) << Text("ours");
  EXPECT_NEAR(LoadedSeconds(Json("second")), second, 0.01) << Json("second");
  EXPECT_NEAR(LoadedSeconds(Json("first")), first, 0.01) << Json("first");
}

TEST_F(PackBrowserTest, AClickPicksARowAndASecondOpensIt) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack",
                "key Esc\nidle\nclick 10 4\nidle\nshot picked\nclick 10 4\nidle\n"
                "shot opened\nkey Esc\nidle\nkey Esc\nidle\n"),
            0);
  EXPECT_NE(Json("picked").find(R"("item": 2,)"), std::string::npos) << Json("picked");
  EXPECT_NE(Json("opened").find(R"("viewer": {"width": 80, "height": 23,)"), std::string::npos)
      << Json("opened");
}

// A click leaves a piece as Esc (and the right button) does, and is not left over to open a row
// of the menu; on a box over the piece it closes the box only.
TEST_F(PackBrowserTest, AClickLeavesAPiece) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack",
                "key Esc\nidle\nkey Down Down Enter\nidle\nclick 10 4\nidle\nshot clicked\n"
                "key Enter\nidle\nkey I\nidle\nclick 10 4\nidle\nshot back\n"
                "rightclick\nidle\nshot right\nkey Esc\nidle\n"),
            0);
  for (const char* shot : {"clicked", "right"}) {
    EXPECT_EQ(Row(shot, 1, 20), " Name             Ti") << shot << "\n" << Text(shot);
    EXPECT_NE(Json(shot).find(R"("item": 2,)"), std::string::npos) << shot << "\n" << Json(shot);
  }
  EXPECT_NE(Row("back", 1, 20), " Name             Ti") << Text("back");
  EXPECT_EQ(Text("back").find("Title:"), std::string::npos) << Text("back");
}

TEST_F(PackBrowserTest, ASavedPicturesNameIsAPlainNameInTheCurrentFolder) {
  WriteZip(dir_ / "names.zip", {{"-a:b*.ans", "hello"}, {"..ans", "x"}});
  ASSERT_EQ(Run(dir_ / "names.zip",
                "key Enter\nidle\nkey S\nidle\nkey Esc\nidle\n"
                "key Down Enter\nidle\nkey S\nidle\nkey Esc\nidle\nkey Esc\nidle\n"),
            0);
  EXPECT_TRUE(fs::exists(dir_ / "_-a_b_.png"));
  EXPECT_TRUE(fs::exists(dir_ / "piece.png"));
}

// Names show as the user sees them, a character a cell (the shots' text reads the cells back as
// CP437), and open by their own spelling: a folder's UTF-8 names, a zip's CP437 ones.
TEST_F(PackBrowserTest, NamesShowAsTheirCharactersAndOpenAsSpelt) {
  const fs::path folder = dir_ / "p\u00e0ck";
  fs::create_directories(folder);
  std::ofstream(folder / "caf\u00e9.ans") << "hello";
  std::ofstream(folder / "\u65e5\u672c.ans") << "x";
  const char* script =
      "idle\nshot menu\nkey Enter\nidle\nshot piece\nkey S\nidle\nkey Esc\nidle\nkey Esc\nidle\n";
  ASSERT_EQ(Run(folder, script), 0);
  EXPECT_TRUE(fs::exists(dir_ / "caf\u00e9.png"));
  EXPECT_EQ(Row("menu", 0), " p\u00e0ck") << Text("menu");
  EXPECT_EQ(Row("menu", 2, 30), " caf\u00e9.ans") << Text("menu");
  EXPECT_EQ(Row("menu", 3, 30), " ??.ans") << Text("menu");
  EXPECT_EQ(Row("piece", 0), "hello") << Text("piece");

  fs::remove(dir_ / "caf\u00e9.png");
  WriteZip(dir_ / "cp437.zip", {{"caf\x82.ans", "hi"}});
  ASSERT_EQ(Run(dir_ / "cp437.zip", script), 0);
  EXPECT_EQ(Row("menu", 2, 30), " caf\u00e9.ans") << Text("menu");
  EXPECT_EQ(Row("piece", 0), "hi") << Text("piece");
  // Saved under the name the menu shows, not its CP437 bytes.
  EXPECT_TRUE(fs::exists(dir_ / "caf\u00e9.png"));
}

TEST_F(PackBrowserTest, ABrokenEntryGetsABoxAndThePackGoesOn) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack",
                "key Esc\nidle\nkey Down Enter\nidle\nshot box\nkey Space\nidle\n"
                "shot after\nkey End Enter\nidle\nshot program\nkey Space\nkey Esc\nidle\n"),
            0);
  EXPECT_NE(Text("program").find("setup.exe is a program, not art:"), std::string::npos)
      << Text("program");
  EXPECT_NE(Text("box").find("broken.xb cannot be shown:"), std::string::npos) << Text("box");
  EXPECT_EQ(Row("after", 3, 62), kMenuRows[1]) << Text("after");
}

TEST_F(PackBrowserTest, APieceWiderThanTheRowOffsetCanStepShowsWhatItCan) {
  // An XBin of 600 x 30, no palette, font or compression.
  std::string xbin = std::string("XBIN\x1a") + '\x58' + '\x02' + '\x1e' + '\0' + '\x10' + '\0';
  // Each row of its own letter, to see the rows land where they belong.
  for (int k = 0; k < 600 * 30; ++k) xbin += std::string{static_cast<char>('A' + k / 600), '\x1f'};
  fs::create_directories(dir_ / "pack");
  std::ofstream(dir_ / "pack" / "huge.xb", std::ios::binary) << xbin;
  ASSERT_EQ(Run(dir_ / "pack" / "huge.xb", "idle\nshot piece\nkey Esc\nidle\n"), 0);
  EXPECT_NE(Json("piece").find(R"("width": 600, "height": 30, "columns": 510, "pitch": 510)"),
            std::string::npos)
      << Json("piece");
  EXPECT_EQ(Row("piece", 24), std::string(80, 'Y')) << Text("piece");
}

// A piece whose picture would pass 64 Mi pixels is not saved: S is refused, not a picture of
// hundreds of megabytes made.
TEST_F(PackBrowserTest, APictureTooLargeToSaveIsRefused) {
  // An XBin of 600 x 1000: 600 x 8 x 1000 x 16 = 76.8 M pixels.
  std::string xbin = std::string("XBIN\x1a") + '\x58' + '\x02' + '\xe8' + '\x03' + '\x10' + '\0';
  for (int k = 0; k < 600 * 1000; ++k) xbin += std::string{'A', '\x1f'};
  fs::create_directories(dir_ / "pack");
  std::ofstream(dir_ / "pack" / "tall.xb", std::ios::binary) << xbin;
  ASSERT_EQ(Run(dir_ / "pack" / "tall.xb", "idle\nkey S\nidle\nkey Esc\nidle\n"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "tall.png"));
}

TEST_F(PackBrowserTest, OneFileGoesStraightToTheViewer) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack" / "fil-girauds.ans", "idle\nshot piece\nkey Esc\nidle\n"), 0);
  EXPECT_NE(Json("piece").find(R"("dots": 9)"), std::string::npos) << Json("piece");
}

// One tune given plays, named on the menu and in the music box, whatever its format; one that
// will not play is said, and the browser ends.
TEST_F(PackBrowserTest, OneTuneGivenPlaysAndTheMusicBoxNamesIt) {
  fs::create_directories(dir_ / "pack");
  const std::string mod = AsText(BuildModule({}));
  struct Case {
    const char* name;
    std::string bytes;
    bool plays;
  } const cases[] = {
      {"song.mod", mod, true},
      {"song.it", mod, true},  // the decoder reads a tune by its bytes, whatever its name says
      {"broken.xm", "Extended Module: no", false},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "pack" / c.name, std::ios::binary) << c.bytes;
    ASSERT_EQ(
        Run(dir_ / "pack" / c.name, "idle\nshot box\nkey Esc\nidle\nshot menu\nkey Esc\nidle\n"), 0)
        << c.name;
    if (c.plays) {
      EXPECT_NE(Text("box").find(std::string("> ") + c.name + "  (playing)"), std::string::npos)
          << Text("box");
      EXPECT_NE(Json("box").find(R"("state": "playing")"), std::string::npos) << Json("box");
      EXPECT_EQ(Row("menu", 2, 30),
                std::string(" ") + c.name + std::string(16 - std::strlen(c.name), ' ') + " tune")
          << Text("menu");
    } else {
      EXPECT_NE(Text("box").find("broken.xm cannot be played:"), std::string::npos) << Text("box");
    }
  }
}

TEST(PackCommandLine, PathsThatCannotBeBrowsedSayWhyInOneLine) {
  const TempDir dir("packs-cli");
  fs::create_directories(dir / "empty");
  std::ofstream(dir / "broken.zip") << "PK\x03\x04 this is no zip";
  for (const char* path : {"missing", "empty", "broken.zip"}) {
    const ProcessResult run =
        RunProcess({TARN_EXE, "--headless", "--script", "none", "--out", ".", path}, dir);
    EXPECT_EQ(run.code, 7) << path << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("tarn: "), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tarn::testing
