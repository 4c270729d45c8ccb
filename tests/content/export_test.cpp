// tarn --export: the written files hold exactly the stored items, in forms tools open.
#include "host/common/export.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "content/content_store.h"

namespace tarn::host {
namespace {

std::vector<std::uint8_t> Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), {});
}

bool Same(const std::vector<std::uint8_t>& file, content::ByteView bytes) {
  return file.size() == bytes.size() && std::equal(file.begin(), file.end(), bytes.begin());
}

std::uint32_t Le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The SAUCE record at the end of `file`: the data, EOF, then 128 bytes.
struct Sauce {
  explicit Sauce(const std::vector<std::uint8_t>& file)
      : data_size(file.size() >= 129 ? file.size() - 129 : 0),
        at(file.size() >= 129 ? file.data() + data_size + 1 : nullptr) {}
  std::string Text(int offset, int length) const {
    std::string text(at + offset, at + offset + length);
    return text.substr(0, text.find('\0'));
  }
  std::size_t data_size;
  const std::uint8_t* at;
};

// One export without the pictures, done once: every test reads its own part of it. The tunes
// come from the build folder, standing in for the data folder, since the current folder holds
// none.
class ExportTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ =
        std::filesystem::temp_directory_path() / ("tarn_export_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "empty");
    ExportOptions options{
        .current_dir = root_ / "empty", .data_dirs = {TARN_BINARY_DIR}, .pictures = false};
    ok_ = ExportContent(root_ / "out", &error_, options, &summary_);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(root_); }
  void SetUp() override { ASSERT_TRUE(ok_) << error_; }

  static inline std::filesystem::path root_;
  static inline bool ok_ = false;
  static inline std::string error_;
  static inline ExportSummary summary_;
  const std::filesystem::path dir_ = root_ / "out";
  content::ContentStore store_;
};

TEST_F(ExportTest, WritesEveryItemInItsOwnForm) {
  for (int i = 0; i < content::kItemCount; ++i) {
    auto item = static_cast<content::Item>(i);
    std::string name(content::ContentStore::Name(item));
    EXPECT_TRUE(Same(Read(dir_ / "items" / (name + ".bin")), store_.Get(item))) << name;
  }
  EXPECT_TRUE(Same(Read(dir_ / "fonts/TEXT.F16"), store_.TextFont()));
  EXPECT_TRUE(Same(Read(dir_ / "fonts/ART.F16"), store_.ArtFont()));

  // Screens: the cells, an EOF byte, then a SAUCE record that says binary text, 80 columns.
  const std::pair<const char*, content::ByteView> screens[] = {
      {"TITLE", store_.TitleScreen()}, {"MENU", store_.MenuScreen()}, {"END", store_.EndScreen()}};
  for (const auto& [stem, cells] : screens) {
    SCOPED_TRACE(stem);
    std::vector<std::uint8_t> file = Read(dir_ / "screens" / (std::string(stem) + ".BIN"));
    ASSERT_EQ(file.size(), 4000u + 1 + 128);
    EXPECT_TRUE(std::equal(cells.begin(), cells.end(), file.begin()));
    EXPECT_EQ(file[4000], 0x1A);
    const Sauce sauce(file);
    EXPECT_EQ(sauce.Text(0, 7), "SAUCE00");
    EXPECT_EQ(sauce.Text(82, 8), "19960501");  // the pack's release
    EXPECT_EQ(Le(sauce.at + 90, 4), 4000u);
    EXPECT_EQ(sauce.at[94], 5);             // BinaryText
    EXPECT_EQ(sauce.at[95], 40);            // width / 2, as the format says
    EXPECT_EQ(Le(sauce.at + 96, 2), 80u);   // TInfo1: the width, for readers that look there
    EXPECT_EQ(sauce.at[105], 0x02 | 0x08);  // 8-pixel letters, stretched to 4:3
    EXPECT_EQ(sauce.Text(106, 22), "IBM VGA");
  }

  // Documents: the stored rows as they are, and UTF-8 text that gives back the sources.
  const std::pair<int, const char*> pages[] = {{0, "0-editorial.pl"},
                                               {1, "1-introduction.en"},
                                               {3, "3-support.pl"},
                                               {4, "4-support.en"},
                                               {5, "5-group.en"}};
  for (const auto& [item, stem] : pages) {
    SCOPED_TRACE(stem);
    const content::PageEntry* page = store_.FindPage(item);
    EXPECT_TRUE(Same(Read(dir_ / "pages" / ("PAGE" + std::to_string(item) + ".TXT")),
                     store_.PageRows(*page)));
    std::vector<std::uint8_t> text = Read(dir_ / "pages" / (std::string(stem) + ".txt"));
    std::vector<std::uint8_t> source =
        Read(std::filesystem::path(TARN_SOURCE_DIR) / "src/content/data/pages" /
             (std::string(stem) + ".txt"));
    EXPECT_EQ(text, source);
  }

  // Logos: exactly their stored 2000 bytes, under their save names.
  int written = 0;
  for (int i = 0; i < store_.LogoCount(); ++i) {
    std::string name = LogoFileName(store_.SaveNameTable(), i);
    std::vector<std::uint8_t> file = Read(dir_ / "logos" / name);
    if (Same(file, store_.Logo(i))) ++written;
  }
  EXPECT_EQ(written, 110);
}

// The Polish pages in CP852 for art tools; iconv and the tools know no Mazovia.
TEST_F(ExportTest, WritesEachPageForArtToolsInACodePageTheyKnow) {
  struct Case {
    int item;
    const char* font;
    std::string expected;  // a stretch of the page as it must stand in the file
  };
  const Case cases[] = {
      {0, "IBM VGA 852",
       "wi\xA9kszo\x98"
       "ci robota Sowy"},  // więkości: ę A9h, ś 98h
      {0, "IBM VGA 852",
       "p\x88ynnie, a ka\xBE"
       "de logo"},                 // ł 88h, ż BEh
      {3, "IBM VGA 852", "\xA8"},  // Ę
      {4, "IBM VGA", "TARN! lives because of you"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const std::vector<std::uint8_t> file =
        Read(dir_ / "pages" / ("PAGE" + std::to_string(c.item) + ".ASC"));
    const content::PageEntry* page = store_.FindPage(c.item);
    const Sauce sauce(file);
    ASSERT_EQ(sauce.data_size, page->rows * 80u);
    EXPECT_EQ(sauce.at[94], 1);  // Character
    EXPECT_EQ(sauce.at[95], 0);  // ASCII
    EXPECT_EQ(Le(sauce.at + 96, 2), 80u);
    EXPECT_EQ(Le(sauce.at + 98, 2), page->rows);
    EXPECT_EQ(sauce.Text(106, 22), c.font);
    const std::string text(file.begin(), file.begin() + static_cast<long>(sauce.data_size));
    EXPECT_NE(text.find(c.expected), std::string::npos);
    EXPECT_EQ(text.find('\0'), std::string::npos);
    for (std::size_t row = 0; row < page->rows; ++row) {
      EXPECT_EQ(text.substr(row * 80 + 78, 2), "\r\n") << row;
    }
  }
  // The stored Mazovia rows stay as they were.
  EXPECT_TRUE(Same(Read(dir_ / "pages/PAGE0.TXT"), store_.PageRows(*store_.FindPage(0))));
}

TEST_F(ExportTest, CopiesTheTunesUnderTheirTitlesAndExplainsItAll) {
  EXPECT_EQ(Read(dir_ / "tunes/1-Still_Water.MOD"),
            Read(std::filesystem::path(TARN_BINARY_DIR) / "tarn!_1.dat"));
  EXPECT_EQ(Read(dir_ / "tunes/2-Ice_Runner.MOD"),
            Read(std::filesystem::path(TARN_BINARY_DIR) / "tarn!_2.dat"));
  EXPECT_EQ(summary_.tunes, 2);
  EXPECT_TRUE(summary_.tunes_missing.empty());

  const std::vector<std::uint8_t> readme = Read(dir_ / "README.txt");
  const std::string text(readme.begin(), readme.end());
  for (const char* word : {"screens/", "pages/", "logos/", "fonts/", "tunes/", "items/", "CP852",
                           "Mazovia", "code page 437", "IBM VGA 852"}) {
    EXPECT_NE(text.find(word), std::string::npos) << word;
  }
}

TEST(Export, DrawsEachScreenPageAndLogoAndCountsWhatItWrote) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("tarn_export_pictures_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  ExportSummary summary;
  std::string error;
  ASSERT_TRUE(ExportContent(root, &error, {.current_dir = root, .data_dirs = {}}, &summary))
      << error;
  int files = 0, pictures = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    files += e.is_regular_file() ? 1 : 0;
    pictures += e.path().extension() == ".png" && e.file_size() > 0 ? 1 : 0;
  }
  EXPECT_EQ(pictures, 3 + 5 + 110);
  EXPECT_EQ(summary.files, files);
  std::filesystem::remove_all(root);
}

// ansilove's -S takes a binary text's width from TInfo1 and a page's font from TInfoS.
TEST_F(ExportTest, AnsiloveRendersTheScreensAtTheirSize) {
  if (std::system("command -v ansilove >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ansilove is not installed (scripts/setup.sh --test installs it)";
  }
  struct Case {
    const char* file;
    std::uint32_t width, height;
  };
  // The page is 32 rows; -S stretches it to 4:3 as its SAUCE record asks.
  const Case cases[] = {{"screens/TITLE.BIN", 640, 400},
                        {"screens/END.BIN", 640, 400},
                        {"pages/PAGE0.ASC", 640, 691}};
  for (const Case& c : cases) {
    const std::filesystem::path png = root_ / "ansilove.png";
    const std::string command = "ansilove -q -S -o '" + png.string() + "' '" +
                                (dir_ / c.file).string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::vector<std::uint8_t> bytes = Read(png);
    ASSERT_GE(bytes.size(), 24u) << c.file;
    auto be = [&](std::size_t at) {
      return std::uint32_t(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
             bytes[at + 3];
    };
    EXPECT_EQ(be(16), c.width) << c.file;
    EXPECT_EQ(be(20), c.height) << c.file;
  }
}

TEST(Export, NamesTheTunesItCannotFindAndGoesOn) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("tarn_export_tuneless_" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "empty");
  ExportSummary summary;
  std::string error;
  std::filesystem::copy_file(std::filesystem::path(TARN_BINARY_DIR) / "tarn!_2.dat",
                             root / "empty/tarn!_2.dat");
  ASSERT_TRUE(
      ExportTunes(root / "out", &error, {.current_dir = root / "empty", .data_dirs = {}}, &summary))
      << error;
  EXPECT_EQ(summary.tunes, 1);
  EXPECT_EQ(summary.tunes_missing, std::vector<std::string>{"tarn!_1.dat"});
  EXPECT_FALSE(std::filesystem::exists(root / "out/tunes/1-Still_Water.MOD"));
  EXPECT_TRUE(std::filesystem::exists(root / "out/tunes/2-Ice_Runner.MOD"));
  std::filesystem::remove_all(root);
}

TEST(Export, ReportsAPlaceItCannotWrite) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tarn_export_blocked_" + std::to_string(::getpid()));
  { std::ofstream blocker(dir); }  // a file where the folder should go
  std::string error;
  EXPECT_FALSE(ExportContent(dir, &error));
  EXPECT_NE(error.find(dir.string()), std::string::npos) << error;
  // Deeper down, the message names the first folder that could not be made.
  EXPECT_FALSE(ExportContent(dir / "a" / "b", &error));
  EXPECT_EQ(error.rfind("cannot make the folder " + (dir / "a").string() + ": ", 0), 0u) << error;
  std::filesystem::remove(dir);
}

TEST(LogoFileName, UsesOnlyPlainDosNamesFromTheTable) {
  struct Case {
    const char* slot;
    const char* want;
  };
  const Case cases[] = {
      {"BIES.ASC", "BIES.ASC"},    {"HELLO!.ASC", "HELLO!.ASC"}, {"ICE_AGE1.ASC", "ICE_AGE1.ASC"},
      {"", "LOGO003.ASC"},         {"../X.ASC", "LOGO003.ASC"},  {"A/B.ASC", "LOGO003.ASC"},
      {"bies.asc", "LOGO003.ASC"}, {"BIES.TXT", "LOGO003.ASC"},  {".ASC", "LOGO003.ASC"},
      {"A.B.ASC", "LOGO003.ASC"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> table(16 * 110, 0);
    std::memcpy(table.data() + 48, c.slot, std::strlen(c.slot));
    EXPECT_EQ(LogoFileName(table, 3), c.want) << c.slot;
  }
  std::vector<std::uint8_t> full(16 * 110, 'A');  // no NUL in the slot
  EXPECT_EQ(LogoFileName(full, 0), "LOGO000.ASC");
}

TEST(PageToUtf8, DropsRowPaddingAndReadsTheCodePage) {
  std::vector<std::uint8_t> rows(160, 0);
  rows[78] = rows[158] = 0x0D;
  rows[79] = rows[159] = 0x0A;
  rows[80] = 0x92;  // ł in Mazovia, Æ in CP437
  rows[81] = ' ';
  EXPECT_EQ(PageToUtf8(rows, true), "\nł \n");
  EXPECT_EQ(PageToUtf8(rows, false), "\nÆ \n");
}

// Export replaces the files it writes in its folder and nothing else: a link in their place is
// replaced, never written through, and a FIFO, or a subfolder that is a link, is refused with a
// message rather than waited on or followed. Each export runs in a child that a hang cannot
// keep.
TEST(Export, ReplacesOnlyItsOwnFilesNeverThroughALinkAndRefusesOtherKinds) {
  namespace fs = std::filesystem;
  const auto root =
      fs::temp_directory_path() / ("tarn_export_targets_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "outside");
  auto export_in_child = [&](const fs::path& dir, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      alarm(20);
      std::string why;
      const bool ok =
          ExportContent(dir, &why, {.current_dir = ".", .data_dirs = {}, .pictures = false});
      (void)!write(fds[1], why.data(), why.size());
      _exit(ok ? 0 : 1);
    }
    close(fds[1]);
    char chunk[512];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) error.append(chunk, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };

  // A link where a logo goes: the logo replaces the link; the file it named stays as it was.
  std::ofstream(root / "outside/kept.txt") << "kept";
  fs::create_directories(root / "linked/logos");
  fs::create_symlink(root / "outside/kept.txt", root / "linked/logos/TARN!.ASC");
  std::string error;
  EXPECT_EQ(export_in_child(root / "linked", error), 0) << error;
  EXPECT_FALSE(fs::is_symlink(root / "linked/logos/TARN!.ASC"));
  EXPECT_EQ(fs::file_size(root / "linked/logos/TARN!.ASC"), 2000u);
  EXPECT_EQ(fs::file_size(root / "outside/kept.txt"), 4u);

  const struct {
    const char* what;
    const char* file;
    bool fifo;
  } refused[] = {{"a FIFO as the index", "README.txt", true},
                 {"a FIFO as a logo", "logos/ACID.ASC", true},
                 {"a subfolder that is a link", "logos", false}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const fs::path dir = root / "refused";
    fs::remove_all(dir);
    fs::create_directories(dir / "logos");
    const fs::path target = dir / c.file;
    if (c.fifo) {
      ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
    } else {
      fs::remove(target);
      fs::create_directory_symlink(root / "outside", target);
    }
    error.clear();
    EXPECT_EQ(export_in_child(dir, error), 1);
    EXPECT_NE(error.find(target.string() + ": "), std::string::npos) << error;
    EXPECT_EQ(fs::symlink_status(target).type(),
              c.fifo ? fs::file_type::fifo : fs::file_type::symlink);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "outside"), fs::directory_iterator()), 1);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tarn::host
