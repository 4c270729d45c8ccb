#include "platform/extender/file_service.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tarn-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }

  std::string Contents(const char* name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Put(const char* name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Everything in the directory: a failed save must leave no temporary file behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

const std::vector<std::uint8_t> kLogo(2000, 'x');

TEST_F(FileServiceTest, CreatesAFileWithTheBytes) {
  FileService files(dir_);
  const std::uint8_t data[] = {'A', 'B', '\r', '\n'};
  ASSERT_TRUE(files.WriteWholeFile("LOGO01.TXT", data, 4));
  EXPECT_EQ(Contents("LOGO01.TXT"), "AB\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
}

TEST_F(FileServiceTest, ReplacesAnExistingFileWhole) {
  Put("LOGO01.TXT", std::string(5000, 'o'));  // longer than the new contents
  FileService files(dir_);
  ASSERT_TRUE(files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000));
  EXPECT_EQ(Contents("LOGO01.TXT"), std::string(2000, 'x'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
}

TEST_F(FileServiceTest, AFailedWriteKeepsTheOldFileAndLeavesNoPartialFile) {
  // A file size limit makes the write itself fail (EFBIG), as a full disk would; it works
  // for root too, unlike permissions.
  Put("LOGO01.TXT", "old contents");
  FileService files(dir_);
  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Contents("LOGO01.TXT"), "old contents");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
}

TEST_F(FileServiceTest, FailsWhereNothingCanBeCreated) {
  FileService missing_dir(dir_ / "no-such-dir");
  EXPECT_FALSE(missing_dir.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000));

  fs::create_directory(dir_ / "LOGO02.TXT");  // the name is taken by a directory
  FileService files(dir_);
  EXPECT_FALSE(files.WriteWholeFile("LOGO02.TXT", kLogo.data(), 2000));
  EXPECT_TRUE(fs::is_directory(dir_ / "LOGO02.TXT"));

  if (geteuid() != 0) {  // root writes into read-only directories anyway
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(files.WriteWholeFile("LOGO03.TXT", kLogo.data(), 2000));
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::add);
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO02.TXT"});
}

TEST_F(FileServiceTest, KeepsAReadOnlyFileAsDosDoes) {
  Put("LOGO01.TXT", "keep me");
  fs::permissions(dir_ / "LOGO01.TXT", fs::perms::owner_read);
  FileService files(dir_);
  EXPECT_FALSE(files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000));
  EXPECT_EQ(Contents("LOGO01.TXT"), "keep me");
}

TEST_F(FileServiceTest, RefusesNamesThatLeaveTheCurrentDirectory) {
  fs::create_directory(dir_ / "sub");
  FileService files(fs::path(dir_) / "sub");
  for (const char* name :
       {"../LOGO.TXT", "..", ".", "", "a/b", "a\\b", "C:LOGO.TXT", "/tmp/LOGO.TXT"}) {
    EXPECT_FALSE(files.WriteWholeFile(name, kLogo.data(), 2000)) << name;
    EXPECT_FALSE(files.ReadWholeFile(name, 1 << 20).has_value()) << name;
  }
  EXPECT_EQ(Entries(), std::vector<std::string>{"sub"});
  EXPECT_TRUE(fs::is_empty(dir_ / "sub"));
}

TEST_F(FileServiceTest, ReadsWholeFilesUpToALimit) {
  Put("tarn!_1.dat", std::string(3000, 'm'));
  FileService files(dir_);
  auto bytes = files.ReadWholeFile("tarn!_1.dat", 3000);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 3000u);
  EXPECT_FALSE(files.ReadWholeFile("tarn!_1.dat", 2999).has_value());
  EXPECT_FALSE(files.ReadWholeFile("tarn!_2.dat", 3000).has_value());
  fs::create_directory(dir_ / "DIR");
  EXPECT_FALSE(files.ReadWholeFile("DIR", 3000).has_value());
}

// An installed program finds its tunes in the data folder, yet a tune in the current folder
// wins, and saves never go anywhere but the current folder.
TEST_F(FileServiceTest, ReadsFallBackToTheDataFoldersInOrder) {
  for (const char* sub : {"cwd", "data1", "data2"}) fs::create_directory(dir_ / sub);
  std::ofstream(dir_ / "data1" / "tarn!_1.dat") << "installed 1";
  std::ofstream(dir_ / "data2" / "tarn!_1.dat") << "second folder";
  std::ofstream(dir_ / "data2" / "tarn!_2.dat") << "installed 2";
  FileService files(dir_ / "cwd", {dir_ / "data1", dir_ / "data2"});
  auto text = [&](const char* name) -> std::string {
    auto bytes = files.ReadWholeFile(name, 100);
    return bytes ? std::string(bytes->begin(), bytes->end()) : "<none>";
  };
  EXPECT_EQ(text("tarn!_1.dat"), "installed 1");
  EXPECT_EQ(text("tarn!_2.dat"), "installed 2");
  EXPECT_EQ(text("tarn!_3.dat"), "<none>");
  EXPECT_EQ(text("../data1/tarn!_1.dat"), "<none>");

  std::ofstream(dir_ / "cwd" / "tarn!_1.dat") << "local";
  EXPECT_EQ(text("tarn!_1.dat"), "local");

  ASSERT_TRUE(files.WriteWholeFile("tarn!_2.dat", kLogo.data(), 10));
  EXPECT_EQ(fs::file_size(dir_ / "cwd" / "tarn!_2.dat"), 10u);
  EXPECT_EQ(fs::file_size(dir_ / "data2" / "tarn!_2.dat"), 11u);
}

}  // namespace
}  // namespace tarn::platform
