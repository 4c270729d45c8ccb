// DOS's find, open, read, seek and close over a mounted drive: the calls a pack browser lists
// and reads a pack with, their DOS error codes, and their cost on the clock.
#include "platform/dos/dos_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace tarn::platform {
namespace {

// Folders by path, each with its entries; a file's bytes by path.
class TableDrive final : public Drive {
 public:
  std::map<std::string, std::vector<DriveEntry>> folders;
  std::map<std::string, std::string> files;

  // Keys are matched exactly, case included, with no leading separator; the root's key is the
  // empty string. The error text is written only on failure, and the caller gets a copy of the
  // entries.
  std::optional<std::vector<DriveEntry>> List(std::string_view folder,
                                              std::string* error) const override {
    const auto it = folders.find(std::string(folder));
    if (it == folders.end()) {
      *error = "no such folder";
      return std::nullopt;
    }
    return it->second;
  }
  // The key is the whole path from the root, joined with backslashes. Each open builds a
  // MemoryFile over its own copy of the bytes.
  std::unique_ptr<DriveFile> Open(std::string_view path, std::string* error) const override {
    const auto it = files.find(std::string(path));
    if (it == files.end()) {
      *error = "no such file";
      return nullptr;
    }
    return std::make_unique<MemoryFile>(
        std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
  }
};

DriveEntry File(std::string name, std::uint64_t size) {
  DriveEntry e;
  e.name = std::move(name);
  e.size_bytes = size;
  return e;
}
DriveEntry Folder(std::string name) {
  DriveEntry e;
  e.name = std::move(name);
  e.is_folder = true;
  return e;
}

class DosFilesTest : public ::testing::Test {
 protected:
  // Listings and contents are separate tables: FILE_ID.DIZ is listed as 40 bytes but holds 10, so
  // seek and read results follow the 10. TUNE.MOD is listed without contents, which is enough for
  // finding it. The members declared further down are already constructed when this body runs.
  DosFilesTest() {
    drive_->folders[""] = {File("FILE_ID.DIZ", 40), Folder("art"), File("Long Name.ans", 5000),
                           File("TUNE.MOD", 1000)};
    drive_->folders["art"] = {File("A.ANS", 3), File("B.BIN", 4)};
    drive_->files["art\\A.ANS"] = "abc";
    drive_->files["FILE_ID.DIZ"] = "0123456789";
    files_.Mount(drive_);
  }

  // Stops at the first result other than kNone, so an error from FindFirst gives the same empty
  // list as no match. Tests that care about the code call FindFirst themselves.
  std::vector<std::string> Find(const std::string& spec, std::uint8_t attributes) {
    std::vector<std::string> names;
    DosFiles::FindData found;
    for (DosFiles::Error e = files_.FindFirst(spec, attributes, found); e == DosFiles::Error::kNone;
         e = files_.FindNext(found)) {
      names.push_back(found.name);
    }
    return names;
  }

  // Must stay declared before files_, whose initializer uses it.
  Clock clock_;
  std::shared_ptr<TableDrive> drive_ = std::make_shared<TableDrive>();
  DosFiles files_{clock_};
};

TEST_F(DosFilesTest, FindsByPatternInEitherCaseAndFoldersOnlyWhenAsked) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Find("*.*", 0), (V{"FILE_ID.DIZ", "Long Name.ans", "TUNE.MOD"}));
  EXPECT_EQ(Find("*.*", DosFiles::kDirectory),
            (V{"FILE_ID.DIZ", "art", "Long Name.ans", "TUNE.MOD"}));
  // An upper-case pattern finds a lower-case extension, and the name comes back as the drive
  // spells it.
  EXPECT_EQ(Find("*.ANS", 0), (V{"Long Name.ans"}));
  EXPECT_EQ(Find("\\art\\?.*", 0), (V{"A.ANS", "B.BIN"})) << "from the root";
  EXPECT_EQ(Find("art/*.b*", 0), (V{"B.BIN"}));
  // The drive prefix is dropped, and a lone * also takes names with dots: the root's three files,
  // without the folder.
  EXPECT_EQ(Find("C:*", 0).size(), 3u);
}

TEST_F(DosFilesTest, FindReportsDosErrors) {
  DosFiles::FindData found;
  // A folder that exists but holds no match ends the search; a missing folder is a path error
  // instead.
  EXPECT_EQ(files_.FindFirst("*.XB", 0, found), DosFiles::Error::kNoMoreFiles);
  EXPECT_EQ(files_.FindFirst("nope\\*.*", 0, found), DosFiles::Error::kPathNotFound);
  EXPECT_EQ(files_.FindFirst("..\\*.*", 0, found), DosFiles::Error::kPathNotFound)
      << "nothing above the drive's root";
  ASSERT_EQ(files_.FindFirst("TUNE.MOD", 0, found), DosFiles::Error::kNone);
  EXPECT_EQ(found.size_bytes, 1000u);
  // File() sets no attribute, so the archive bit comes from DosFiles.
  EXPECT_EQ(found.attributes, DosFiles::kArchive);
  EXPECT_EQ(files_.FindNext(found), DosFiles::Error::kNoMoreFiles);
  EXPECT_EQ(files_.FindNext(found), DosFiles::Error::kNoMoreFiles) << "and stays at the end";
}

TEST_F(DosFilesTest, ReadsSeeksAndClosesAnOpenFile) {
  std::uint16_t handle = 0;
  ASSERT_EQ(files_.Open("FILE_ID.DIZ", handle), DosFiles::Error::kNone);
  EXPECT_EQ(handle, DosFiles::kFirstHandle);
  std::uint8_t buffer[16] = {};
  std::uint32_t read = 0, position = 0;
  ASSERT_EQ(files_.Read(handle, buffer, 4, read), DosFiles::Error::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "0123");
  // Origin 2 counts from the end: 10 bytes - 2 = 8, leaving "89" for the next read.
  ASSERT_EQ(files_.Seek(handle, -2, 2, position), DosFiles::Error::kNone);
  EXPECT_EQ(position, 8u);
  ASSERT_EQ(files_.Read(handle, buffer, 16, read), DosFiles::Error::kNone);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), read), "89") << "short at the end";
  // Reading at the end succeeds with a count of zero; it is not an error.
  ASSERT_EQ(files_.Read(handle, buffer, 16, read), DosFiles::Error::kNone);
  EXPECT_EQ(read, 0u);
  // Origin 0 counts from the start, so -1 would land before the first byte and is refused.
  EXPECT_EQ(files_.Seek(handle, -1, 0, position), DosFiles::Error::kInvalidFunction);
  EXPECT_EQ(files_.Close(handle), DosFiles::Error::kNone);
  EXPECT_EQ(files_.Read(handle, buffer, 1, read), DosFiles::Error::kInvalidHandle);
  EXPECT_EQ(files_.Close(handle), DosFiles::Error::kInvalidHandle);
  EXPECT_EQ(files_.Open("NOPE.ANS", handle), DosFiles::Error::kFileNotFound);
  // The text is the one TableDrive::Open wrote, passed through beside the DOS code.
  EXPECT_EQ(files_.last_error(), "no such file");
}

TEST_F(DosFilesTest, OpensTwentyFilesAtOnceAndNoMore) {
  // Opening one path repeatedly takes a new handle each time, so a single file is enough to fill
  // the table.
  std::vector<std::uint16_t> handles(DosFiles::kMaxOpenFiles);
  for (std::uint16_t& h : handles) ASSERT_EQ(files_.Open("art\\A.ANS", h), DosFiles::Error::kNone);
  std::uint16_t one_more = 0;
  EXPECT_EQ(files_.Open("art\\A.ANS", one_more), DosFiles::Error::kTooManyOpenFiles);
  // With the table full, this is the only free handle, so the next open has to return it.
  ASSERT_EQ(files_.Close(handles[7]), DosFiles::Error::kNone);
  EXPECT_EQ(files_.Open("art\\A.ANS", one_more), DosFiles::Error::kNone);
  EXPECT_EQ(one_more, handles[7]) << "the freed handle is used again";
}

TEST_F(DosFilesTest, EveryCallCostsAServiceCallAndReadsTheirTransfer) {
  std::uint16_t handle = 0;
  const std::uint64_t start = clock_.now_ns();
  ASSERT_EQ(files_.Open("FILE_ID.DIZ", handle), DosFiles::Error::kNone);
  EXPECT_EQ(clock_.now_ns() - start, cost::kServiceCall_ns);
  std::uint8_t buffer[10];
  std::uint32_t read = 0;
  const std::uint64_t before_read = clock_.now_ns();
  ASSERT_EQ(files_.Read(handle, buffer, 10, read), DosFiles::Error::kNone);
  // The request equals the file's 10 bytes, so the transfer cost is the same whether counted by
  // bytes asked for or bytes delivered.
  EXPECT_EQ(clock_.now_ns() - before_read, cost::kServiceCall_ns + cost::FileReadNs(10));
}

TEST(DosFilesMatch, LongNamePatterns) {
  // A pattern must cover the whole name: "A*B*C" fails on "AxxBxxCx" because of the last x. In
  // "?.ANS" the ? takes the A of "AB.ANS", then the dot meets B and fails. "*.*" matches even a
  // name without a dot.
  struct Case {
    const char *pattern, *name;
    bool match;
  } const cases[] = {
      {"*.*", "NODOT", true},       {"*", "A.B.C", true},       {"*.ans", "X.ANS", true},
      {"*.ans", "X.ANSI", false},   {"?.ANS", "AB.ANS", false}, {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxBxxCx", false}, {"*BIN", "LOGO.BIN", true}, {"", "", true},
      {"a?c", "ABC", true},         {"**x", "aax", true},       {"F*.DIZ", "FILE_ID.DIZ", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosFiles::Matches(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(DrivePath, SplitsAndKeepsInsideTheRoot) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitDrivePath("A\\B/C.ANS"), (V{"A", "B", "C.ANS"}));
  // The "." part is dropped and ".." removes B, leaving A and C.
  EXPECT_EQ(SplitDrivePath("\\A\\.\\B\\..\\C"), (V{"A", "C"}));
  EXPECT_EQ(SplitDrivePath("C:\\ART\\"), (V{"ART"}));
  // An empty path is the root: a list with no parts, distinct from the missing value that marks a
  // refused path.
  EXPECT_EQ(SplitDrivePath(""), V{});
  EXPECT_FALSE(SplitDrivePath("..\\X"));
  // The first ".." takes back A; the second would climb above the root.
  EXPECT_FALSE(SplitDrivePath("A\\..\\..\\X"));
  // An empty part between separators is refused, though a leading or trailing separator is
  // accepted.
  EXPECT_FALSE(SplitDrivePath("A\\\\B"));
}

TEST(DriveTime, DosDateAndTimeOfAUnixTime) {
  std::uint16_t date = 0, time = 0;
  // The date packs years since 1980 (1996 gives 16), month and day. The time counts seconds in
  // twos, so 16 is stored as 8.
  ToDosDateTime(820'454'400 + 13 * 3600 + 14 * 60 + 16, date, time);  // 1996-01-01 13:14:16
  EXPECT_EQ(date, (16 << 9) | (1 << 5) | 1);
  EXPECT_EQ(time, (13 << 11) | (14 << 5) | 8);
  ToDosDateTime(0, date, time);
  EXPECT_EQ(date, (0 << 9) | (1 << 5) | 1) << "1970 reads as 1980";
}

}  // namespace
}  // namespace tarn::platform
