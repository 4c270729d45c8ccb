// Packs mounted as the program's drive: a folder, a zip with a zip inside, one file; what each
// lists and reads, and what a hostile or broken pack gets (nothing from outside it, an error
// naming the broken piece).
#include "host/common/pack_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/archive_writer.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;
using tarn::testing::MakeArchive;
using tarn::testing::MakeLha;

// Gives each test an empty folder under the system's temporary one, with pack/ART already made;
// tests put packs inside or beside pack/ and mount them. Names and Read turn a drive's answers
// into plain values that a test can compare in one line.
class PackDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at once out of each other's folder. The folder
    // is cleared here as well as in TearDown, in case an earlier process with the same id left
    // files behind.
    root_ = fs::temp_directory_path() / ("tarn-pack-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "pack" / "ART");
  }
  void TearDown() override { fs::remove_all(root_); }

  void Write(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, closed at the end of the statement, so the bytes are written out
    // before a test mounts the path. The parent folder must exist already: nothing here makes it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::vector<std::string> Names(const platform::Drive& drive, const std::string& folder) {
    std::vector<std::string> names;
    std::string error;
    const auto entries = drive.List(folder, &error);
    EXPECT_TRUE(entries) << folder << ": " << error;
    if (!entries) return names;
    for (const auto& e : *entries) names.push_back(e.name + (e.is_folder ? "/" : ""));
    return names;
  }
  // Returns the whole file, or the error between angle brackets when Open fails, which is why
  // tests look for a leading '<'. A failure after Open shows as a short string instead, since the
  // loop stops at the first read of 0 bytes and only what was read is returned.
  static std::string Read(const platform::Drive& drive, const std::string& path) {
    std::string error;
    auto file = drive.Open(path, &error);
    if (!file) return "<" + error + ">";
    std::string bytes(file->size_bytes(), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t n = file->Read(reinterpret_cast<std::uint8_t*>(bytes.data()) + got,
                                       bytes.size() - got, &error);
      if (n == 0) break;
      got += n;
    }
    return bytes.substr(0, got);
  }

  fs::path root_;
};

TEST_F(PackDrive, AFolderWithItsSubfoldersAndArchivesAsFolders) {
  Write(root_ / "pack" / "FILE_ID.DIZ", "a pack");
  Write(root_ / "pack" / "ART" / "Logo.ans", "\x1b[1mhi");
  Write(root_ / "pack" / "more.zip",
        MakeArchive(
            {{"IN/", ""}, {"IN/DEEP.ASC", "deep"}, {"inner.zip", MakeArchive({{"X.BIN", "xx"}})}}));
  const MountedPack pack = MountPack(root_ / "pack", nullptr);
  ASSERT_TRUE(pack.drive);
  EXPECT_TRUE(pack.single_file.empty());
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(*pack.drive, ""), (V{"ART/", "FILE_ID.DIZ", "more.zip/"}));
  EXPECT_EQ(Names(*pack.drive, "art"), (V{"Logo.ans"})) << "folders in either case";
  EXPECT_EQ(Read(*pack.drive, "ART\\LOGO.ANS"), "\x1b[1mhi");
  EXPECT_EQ(Names(*pack.drive, "more.zip"), (V{"IN/", "inner.zip/"}));
  EXPECT_EQ(Read(*pack.drive, "MORE.ZIP\\in\\deep.asc"), "deep");
  EXPECT_EQ(Names(*pack.drive, "more.zip\\inner.zip"), (V{"X.BIN"}));
  EXPECT_EQ(Read(*pack.drive, "more.zip/inner.zip/X.BIN"), "xx");
}

TEST_F(PackDrive, ArchivesOfOtherFormatsAndTheirDates) {
  Write(root_ / "pack.7z", MakeArchive({{"A/B.ANS", "seven"}}, "7zip"));
  Write(root_ / "pack.tar", MakeArchive({{"T.ASC", "tape"}}, "ustar"));
  Write(root_ / "pack.lzh", MakeLha({{"L/H.ANS", "stored"}, {"T.ASC", "tape"}}));
  for (const auto& [file, path, bytes] :
       {std::tuple{"pack.7z", "A\\B.ANS", "seven"}, std::tuple{"pack.tar", "T.ASC", "tape"},
        std::tuple{"pack.lzh", "l\\h.ans", "stored"}}) {
    const MountedPack pack = MountPack(root_ / file, nullptr);
    ASSERT_TRUE(pack.drive) << file;
    EXPECT_EQ(Read(*pack.drive, path), bytes) << file;
  }
  for (const char* file : {"pack.tar", "pack.lzh"}) {
    const MountedPack pack = MountPack(root_ / file, nullptr);
    const auto entries = pack.drive->List("", nullptr);
    ASSERT_TRUE(entries && !entries->empty()) << file;
    const platform::DriveEntry& tape = entries->back();
    EXPECT_EQ(tape.name, "T.ASC") << file;
    EXPECT_EQ(tape.dos_date, (16 << 9) | (1 << 5) | 1) << file << ": 1996-01-01";
    EXPECT_EQ(tape.size_bytes, 4u) << file;
  }
}

TEST_F(PackDrive, AnArchiveHeldInMemory) {
  const std::string zip = MakeArchive({{"A.ANS", "a"}, {"in.zip", MakeArchive({{"B.ANS", "b"}})}});
  std::string error;
  const MountedPack pack =
      MountArchiveBytes(std::vector<std::uint8_t>(zip.begin(), zip.end()), &error);
  ASSERT_TRUE(pack.drive) << error;
  EXPECT_EQ(Names(*pack.drive, ""), (std::vector<std::string>{"A.ANS", "in.zip/"}));
  EXPECT_EQ(Read(*pack.drive, "in.zip\\b.ans"), "b");
  for (const std::string bytes : {"", "PK\x03\x04 broken"}) {
    EXPECT_FALSE(
        MountArchiveBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), &error).drive);
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(PackDrive, EntriesReadInAnyOrderAndPastABrokenOne) {
  std::string b;
  // Multiples of 7919 as text, "0 7919 15838 ...", vary enough to leave a long compressed stream
  // to damage. The text starts with '0', which is B's letter in the "cadd0a" expected below.
  for (int i = 0; b.size() < 20'000; ++i) b += std::to_string(i * 7919) + ' ';
  std::string zip = MakeArchive({{"A.ANS", "a"}, {"B.ANS", b}, {"C.ANS", "c"}, {"D.ANS", "d"}});
  // Each entry in the zip starts with this signature. The first is at 0, so a search from 1 finds
  // B's header and the next search finds C's.
  const auto second = zip.find("PK\x03\x04", 1), third = zip.find("PK\x03\x04", second + 1);
  ASSERT_NE(third, std::string::npos);
  const std::string good = zip;
  // The middle of the span between the two headers lies well inside B's data. Sixteen bytes
  // replace sixteen, so the offsets of the later entries stay right and only B is damaged.
  zip.replace((second + third) / 2, 16, 16, '\xff');  // B's deflated bytes
  Write(root_ / "good.zip", good);
  Write(root_ / "broken.zip", zip);
  const MountedPack pack = MountPack(root_ / "good.zip", nullptr);
  ASSERT_TRUE(pack.drive);
  std::string read;
  // The order jumps back, reads D twice running and returns to A, so a drive that could only move
  // forward through the archive would fail.
  for (const char* name : {"C.ANS", "A.ANS", "D.ANS", "D.ANS", "B.ANS", "A.ANS"}) {
    read += Read(*pack.drive, name).substr(0, 1);
  }
  EXPECT_EQ(read, "cadd0a");
  const MountedPack broken = MountPack(root_ / "broken.zip", nullptr);
  ASSERT_TRUE(broken.drive);
  // Read gives a leading '<' only when Open fails, so the damage must be reported at opening and
  // not as a short file.
  EXPECT_EQ(Read(*broken.drive, "B.ANS").front(), '<') << "B is broken";
  EXPECT_EQ(Read(*broken.drive, "C.ANS"), "c") << "the entries after it still read";
  EXPECT_EQ(Read(*broken.drive, "A.ANS"), "a");
}

TEST_F(PackDrive, OneFileIsADriveOfThatFileAlone) {
  Write(root_ / "pack" / "ONE.ANS", "one");
  Write(root_ / "pack" / "OTHER.ANS", "other");
  const MountedPack pack = MountPack(root_ / "pack" / "ONE.ANS", nullptr);
  ASSERT_TRUE(pack.drive);
  EXPECT_EQ(pack.single_file, "ONE.ANS");
  EXPECT_EQ(Names(*pack.drive, ""), std::vector<std::string>{"ONE.ANS"});
  EXPECT_EQ(Read(*pack.drive, "one.ans"), "one");
  EXPECT_EQ(Read(*pack.drive, "OTHER.ANS").front(), '<') << "the rest of its folder is not there";
}

// A drop of several files and folders: each an entry of the drive's top, a folder with its
// subfolders, an archive as a folder; what cannot be opened, or takes a name already taken, is
// left out with a line saying so.
TEST_F(PackDrive, SeveralPathsTogetherAreOneDrive) {
  Write(root_ / "pack" / "ART" / "Logo.ans", "logo");
  Write(root_ / "pack" / "one.asc", "one");
  Write(root_ / "pack" / "more.zip", MakeArchive({{"IN.ANS", "in"}}));
  // other/art differs from pack/ART only in case, and the drive finds names in either case, so the
  // two cannot both be entries.
  fs::create_directories(root_ / "other" / "art");
  std::vector<std::string> left_out;
  std::string error;
  const MountedPack pack =
      MountPaths({root_ / "pack" / "one.asc", root_ / "pack" / "ART", root_ / "pack" / "more.zip",
                  root_ / "missing.ans", root_ / "other" / "art"},
                 &error, &left_out);
  ASSERT_TRUE(pack.drive) << error;
  EXPECT_TRUE(pack.single_file.empty());
  using V = std::vector<std::string>;
  // The top keeps the order the paths were given in: sorted by name, ART/ would come before
  // one.asc.
  EXPECT_EQ(Names(*pack.drive, ""), (V{"one.asc", "ART/", "more.zip/"}));
  EXPECT_EQ(Read(*pack.drive, "ONE.ASC"), "one");
  EXPECT_EQ(Read(*pack.drive, "art\\logo.ans"), "logo");
  EXPECT_EQ(Read(*pack.drive, "more.zip\\IN.ANS"), "in");
  EXPECT_EQ(Read(*pack.drive, "ART"), "<no such file: ART>");
  EXPECT_EQ(Read(*pack.drive, "one.asc\\x"), "<no such file: one.asc\\x>");
  const auto entries = pack.drive->List("", nullptr);
  EXPECT_EQ((*entries)[0].size_bytes, 3u);
  ASSERT_EQ(left_out.size(), 2u);
  EXPECT_NE(left_out[0].find("missing.ans: no such file or folder"), std::string::npos);
  EXPECT_NE(left_out[1].find("art: a second entry named art"), std::string::npos) << left_out[1];

  // Nothing that opens: the first reason.
  EXPECT_FALSE(MountPaths({root_ / "gone", root_ / "also-gone"}, &error, &left_out).drive);
  EXPECT_NE(error.find("gone: no such file or folder"), std::string::npos) << error;
  // One path is one pack as ever: one file goes straight to the viewer.
  EXPECT_EQ(MountPaths({root_ / "pack" / "one.asc"}, &error).single_file, "one.asc");
}

TEST_F(PackDrive, NothingOutsideThePackIsReached) {
  Write(root_ / "secret.txt", "secret");
  fs::create_symlink(root_ / "secret.txt", root_ / "pack" / "LINK.ANS");
  // UP leads to the folder that holds the pack, so following it would expose secret.txt and also
  // lead back into the pack without end.
  fs::create_directory_symlink(root_, root_ / "pack" / "UP");
  Write(root_ / "pack" / "inside.ans", "inside");
  fs::create_symlink("inside.ans", root_ / "pack" / "ALIAS.ANS");
  // Opening a FIFO for reading normally waits until something opens it for writing, and nothing
  // here does, so a drive that tried would hang the test.
  ASSERT_EQ(::mkfifo((root_ / "pack" / "FIFO.ANS").c_str(), 0600), 0);
  // On a POSIX system a backslash is an ordinary character in a file name, so this makes one file
  // directly in pack/. Split as a drive path, the same name would climb out to secret.txt.
  Write(root_ / "pack" / "ART\\..\\..\\secret.txt", "a name holding the drive's separator");
  // Three ways out of an archive: climbing at once, starting at the root, and climbing after a
  // folder. In the last, ok/ cancels one ".." and the second goes above the top; no ok/ folder may
  // be listed either.
  Write(root_ / "pack" / "evil.zip", MakeArchive({{"../../ESCAPE.ANS", "x"},
                                                  {"/abs.ans", "y"},
                                                  {"ok/../../up.ans", "z"},
                                                  {"FINE.ANS", "f"}}));
  const MountedPack pack = MountPack(root_ / "pack", nullptr);
  ASSERT_TRUE(pack.drive);
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(*pack.drive, ""), (V{"ALIAS.ANS", "ART/", "evil.zip/", "inside.ans"}))
      << "links out, a FIFO, a name with a '\\': left out; a link inside the pack: kept";
  EXPECT_EQ(Read(*pack.drive, "ALIAS.ANS"), "inside");
  EXPECT_EQ(Read(*pack.drive, "LINK.ANS").front(), '<');
  EXPECT_EQ(Read(*pack.drive, "UP\\secret.txt").front(), '<');
  EXPECT_EQ(Read(*pack.drive, "..\\secret.txt").front(), '<');
  EXPECT_EQ(Read(*pack.drive, "FIFO.ANS").front(), '<') << "refused, not waited on";
  EXPECT_EQ(Names(*pack.drive, "evil.zip"), (V{"FINE.ANS"}));
}

TEST_F(PackDrive, BrokenPacksAndEntriesSayWhatIsWrong) {
  std::string error;
  EXPECT_FALSE(MountPack(root_ / "nowhere", &error).drive);
  EXPECT_NE(error.find("no such file or folder"), std::string::npos) << error;
  Write(root_ / "broken.zip", "PK\x03\x04 not really");
  EXPECT_FALSE(MountPack(root_ / "broken.zip", &error).drive);
  EXPECT_NE(error.find("broken.zip"), std::string::npos) << error;
  Write(root_ / "empty.zip", "");
  EXPECT_FALSE(MountPack(root_ / "empty.zip", &error).drive) << "an empty file is no archive";

  // The broken archive is one entry of a folder, so mounting the folder still succeeds and the
  // error comes when bad.zip is listed.
  Write(root_ / "pack" / "bad.zip", "not a zip at all");
  Write(root_ / "pack" / "good.ans", "good");
  const MountedPack pack = MountPack(root_ / "pack", nullptr);
  ASSERT_TRUE(pack.drive);
  EXPECT_FALSE(pack.drive->List("bad.zip", &error));
  EXPECT_EQ(error.rfind("bad.zip: ", 0), 0u) << "the error names the broken archive: " << error;
  EXPECT_EQ(Read(*pack.drive, "good.ans"), "good") << "and the pack goes on";
}

// Archives inside archives open as folders only so deep; deeper, an archive is a file again.
TEST_F(PackDrive, ArchivesNestOnlySoDeep) {
  std::string inner = MakeArchive({{"DEEP.ANS", "deep"}});
  // Wraps from the inside out. With a limit of 3, L3.zip holds DEEP.ANS, L2.zip holds L3.zip,
  // L1.zip holds L2.zip, and the file written as L0.zip holds L1.zip.
  for (int level = kMaxArchiveNesting; level >= 1; --level) {
    inner = MakeArchive({{"L" + std::to_string(level) + ".zip", inner}});
  }
  Write(root_ / "pack" / "L0.zip", inner);
  const MountedPack pack = MountPack(root_ / "pack", nullptr);
  ASSERT_TRUE(pack.drive);
  std::string path = "L0.zip";
  // With a limit of 3 the path grows to L0.zip, L1.zip, L2.zip: three archives open as folders,
  // and the last one lists L3.zip without a trailing slash.
  for (int level = 1; level < kMaxArchiveNesting; ++level) {
    path += "\\L" + std::to_string(level) + ".zip";
    EXPECT_EQ(Names(*pack.drive, path).size(), 1u) << path;
  }
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(*pack.drive, path), (V{"L" + std::to_string(kMaxArchiveNesting) + ".zip"}))
      << "the archive at the limit lists as a file, not a folder";
}

// An archive of more entries than a pack may hold is refused whole, with a word on why.
TEST_F(PackDrive, AnArchiveOfTooManyEntriesIsRefused) {
  std::vector<std::pair<std::string, std::string>> entries;
  // The <= makes one entry more than the limit; the names are numbers, so none repeats.
  for (std::size_t i = 0; i <= kMaxArchiveEntries; ++i) entries.push_back({std::to_string(i), ""});
  Write(root_ / "many.zip", MakeArchive(entries));
  std::string error;
  EXPECT_FALSE(MountPack(root_ / "many.zip", &error).drive);
  EXPECT_NE(error.find("more than 100000 entries"), std::string::npos) << error;
}

TEST_F(PackDrive, AnEntryLargerThanTheLimitIsRefused) {
  // One byte over the limit. Zeros deflate to very little, so the archive stays small while its
  // entry unpacks to more than may be read.
  const std::string big(kMaxPackEntryBytes + 1, '\0');
  Write(root_ / "bomb.zip", MakeArchive({{"BOMB.ANS", big}}));
  const MountedPack pack = MountPack(root_ / "bomb.zip", nullptr);
  // The size of an entry does not stop the mount; the refusal comes when that entry is opened.
  ASSERT_TRUE(pack.drive);
  std::string error;
  EXPECT_FALSE(pack.drive->Open("BOMB.ANS", &error));
  EXPECT_NE(error.find("larger than 64 MB"), std::string::npos) << error;
}

}  // namespace
}  // namespace tarn::host
