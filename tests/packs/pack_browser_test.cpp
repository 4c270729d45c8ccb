// The pack browser walked headless over packs made here from the shared corpus: a folder, the
// same as a zip, one file; the menu's rows, pieces in their modes, a broken entry, bad paths.
#include "packs/pack_browser.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_process.h"
#include "host/common/pack_drive.h"
#include "host/headless/headless_host.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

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
      {"fil-girauds.ans", Bytes(kCorpus / "mkrueger__icy_tools/crates/icy_draw/doc/fil-girauds.ans")},
      {"long.txt", long_text},
      {"broken.xb", "XBIN\x1a\xff\xff\xff\xff\x00\x00garbage"},
      {"setup.exe", "MZ"},
      {"wide/", ""},
      {"wide/HU-ERMAG.BIN", Bytes(kCorpus / "bricas__image-textmode/corpus/input/HU-ERMAG.BIN")},
  };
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

void WriteZip(const fs::path& path) {
  std::vector<char> buffer(4 << 20);
  std::size_t used = 0;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const auto& [name, bytes] : PackFiles()) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    const bool folder = name.back() == '/';
    archive_entry_set_filetype(e, folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, folder ? 0 : static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(e, 820'454'400, 0);
    archive_write_header(a, e);
    if (!folder) archive_write_data(a, bytes.data(), bytes.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  std::ofstream(path, std::ios::binary) << std::string(buffer.data(), used);
}

class PackBrowserTest : public ::testing::Test {
 protected:
  PackBrowserTest() : dir_("packs") { fs::create_directories(dir_ / "out"); }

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

TEST_F(PackBrowserTest, AFolderAndTheSameZipListTheSameMenu) {
  const char* script = "idle\nshot cover\nkey Esc\nidle\nshot menu\nkey Esc\nidle\n";
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack", script), 0);
  EXPECT_EQ(Row("cover", 19), "  |           Ansilove/C 4.2.1          |") << Text("cover");
  const std::string folder_menu = Text("menu");
  for (int k = 0; k < 8; ++k) EXPECT_EQ(Row("menu", 2 + k, 62), kMenuRows[k]) << folder_menu;
  EXPECT_EQ(Row("menu", 4).substr(74), "  4729");

  WriteZip(dir_ / "pack.zip");
  ASSERT_EQ(Run(dir_ / "pack.zip", script), 0);
  // The zip's dates are its own; every other column is the folder's.
  auto without_dates = [](std::string text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) out += line.substr(0, 62) + "\n";
    return out;
  };
  EXPECT_EQ(without_dates(Text("menu")).substr(81), without_dates(folder_menu).substr(81));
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

TEST_F(PackBrowserTest, ABrokenEntryGetsABoxAndThePackGoesOn) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack",
                "key Esc\nidle\nkey Down Enter\nidle\nshot box\nkey Space\nidle\n"
                "shot after\nkey Esc\nidle\n"),
            0);
  EXPECT_NE(Text("box").find("broken.xb cannot be shown:"), std::string::npos) << Text("box");
  EXPECT_EQ(Row("after", 3, 62), kMenuRows[1]) << Text("after");
}

TEST_F(PackBrowserTest, OneFileGoesStraightToTheViewer) {
  WriteFolder(dir_ / "pack");
  ASSERT_EQ(Run(dir_ / "pack" / "fil-girauds.ans", "idle\nshot piece\nkey Esc\nidle\n"), 0);
  EXPECT_NE(Json("piece").find(R"("dots": 9)"), std::string::npos) << Json("piece");
}

TEST(PackCommandLine, PathsThatCannotBeBrowsedSayWhyInOneLine) {
  const TempDir dir("packs-cli");
  fs::create_directories(dir / "empty");
  std::ofstream(dir / "broken.zip") << "PK\x03\x04 this is no zip";
  for (const char* path : {"missing", "empty", "broken.zip"}) {
    const ProcessResult run = RunProcess({TARN_EXE, "--headless", "--script", "none", "--out",
                                          ".", path},
                                         dir);
    EXPECT_EQ(run.code, 7) << path << ": " << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_NE(run.err.find("tarn: "), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace tarn::testing
