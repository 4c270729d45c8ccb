#include "platform/extender/file_service.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/clock.h"
#include "support/temp_dir.h"

namespace tarn::platform {
namespace {

namespace fs = std::filesystem;

// Runs `body` in a forked child, so that limits, signals and credentials it changes stay there,
// and a child that blocks or is killed cannot take the test with it. `body` returns what went
// wrong, or "" when all went well; a child that dies says by which signal.
std::string InChild(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    alarm(5);  // a read or write that blocks ends the child instead of the test run
    const std::string error = body();
    (void)!write(pipe_fds[1], error.data(), error.size());
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string error;
  char chunk[256];
  for (ssize_t n; (n = read(pipe_fds[0], chunk, sizeof chunk)) > 0;) error.append(chunk, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return error;
}

// In a child: run as the unprivileged user "nobody", as the permission checks of the kernel
// only bite on a user without root's capabilities.
constexpr const char* kCannotDrop = "cannot drop privileges";
std::string AsNobody(const std::function<std::string()>& body) {
  return InChild([&]() -> std::string {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) return kCannotDrop;
    return body();
  });
}

class FileServiceTest : public ::testing::Test {
 protected:
  // A test may take its own rights on the folder away; they come back before it goes.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

  std::string Contents(const fs::path& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Put(const char* name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // Everything in the directory: a failed save must leave no temporary file behind.
  std::vector<std::string> Entries(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_ / folder)) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  tarn::testing::TempDir dir_{"files"};
};

const std::vector<std::uint8_t> kLogo(2000, 'x');

TEST_F(FileServiceTest, CreatesAFileWithTheBytes) {
  FileService files(dir_);
  const std::uint8_t data[] = {'A', 'B', '\r', '\n'};
  ASSERT_TRUE(files.WriteWholeFile("LOGO01.TXT", data, 4));
  EXPECT_EQ(Contents("LOGO01.TXT"), "AB\r\n");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
}

TEST_F(FileServiceTest, ReplacesAnExistingFileWholeAndKeepsItsPermissions) {
  Put("LOGO01.TXT", std::string(5000, 'o'));  // longer than the new contents
  fs::permissions(dir_ / "LOGO01.TXT",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const mode_t old_umask = umask(022);  // a fresh file would be rw-r--r--
  FileService files(dir_);
  const bool ok = files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000);
  umask(old_umask);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Contents("LOGO01.TXT"), std::string(2000, 'x'));
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
  EXPECT_EQ(fs::status(dir_ / "LOGO01.TXT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileServiceTest, AFailedWriteKeepsTheOldFileAndLeavesNoPartialFile) {
  // A file size limit makes the write itself fail (EFBIG), as a full disk would; it works
  // for root too, unlike permissions. Left to its default, SIGXFSZ would end the process.
  Put("LOGO01.TXT", "old contents");
  FileService files(dir_);
  EXPECT_EQ(InChild([&]() -> std::string {
              std::signal(SIGXFSZ, SIG_IGN);  // as every host has it
              rlimit small{};
              getrlimit(RLIMIT_FSIZE, &small);
              small.rlim_cur = 1000;
              if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "no file size limit";
              if (files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000)) return "reported success";
              return "";
            }),
            "");
  EXPECT_EQ(Contents("LOGO01.TXT"), "old contents");
  EXPECT_EQ(Entries(), std::vector<std::string>{"LOGO01.TXT"});
}

// The process's signals are the host's: a file service leaves SIGXFSZ as it found it.
TEST(FileSizeSignal, IsLeftAloneByTheFileService) {
  const auto old = std::signal(SIGXFSZ, SIG_DFL);
  const tarn::testing::TempDir dir("xfsz");
  {
    FileService files(dir);
    const std::uint8_t byte = 0;
    EXPECT_TRUE(ReplaceFile(dir / "LOGO.TXT", &byte, 1, false));
  }
  EXPECT_EQ(std::signal(SIGXFSZ, old), SIG_DFL);
}

// Where the folder refuses a new file or the rename, an existing file the user may write is
// written in place, as DOS would; nothing else changes and no temporary file is left.
TEST_F(FileServiceTest, WritesInPlaceWhereOnlyTheExistingFileIsWritable) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up other users' folders and files";
  struct Case {
    const char* what;
    fs::perms folder;
    std::optional<fs::perms> file;  // root's file LOGO01.TXT, or none
    bool saved;
    bool link = false;  // LOGO01.TXT is a symbolic link to that file, kept outside the folder
  };
  const auto rw_all = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  const auto r_all = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  const auto locked = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
  const auto sticky = fs::perms::all | fs::perms::sticky_bit;
  const Case cases[] = {
      {"no new files, writable file", locked, rw_all, true},
      {"sticky folder, another user's writable file", sticky, rw_all, true},
      {"no new files, no file", locked, std::nullopt, false},
      {"no new files, a file the user may not write", locked, fs::perms::owner_all | r_all, false},
      {"no new files, a link to a writable file", locked, rw_all, false, true},
  };
  const std::uint8_t kNew[] = {'A', 'B', '\r', '\n'};
  fs::permissions(dir_, locked);  // let the user through to the folders below
  int serial = 0;
  for (const Case& c : cases) {
    const fs::path folder = std::to_string(serial++);
    const fs::path file = folder / "LOGO01.TXT";
    fs::create_directory(dir_ / folder);
    fs::permissions(dir_ / folder, c.folder);
    const std::string old = "the old logo, longer than the new";
    if (c.file) {
      const fs::path real = c.link ? dir_ / (folder.string() + ".real") : dir_ / file;
      std::ofstream(real, std::ios::binary) << old;
      fs::permissions(real, *c.file);
      if (c.link) fs::create_symlink(real, dir_ / file);
    }
    FileService files(dir_ / folder);
    const std::string error = AsNobody([&]() -> std::string {
      if (files.WriteWholeFile("LOGO01.TXT", kNew, sizeof kNew) != c.saved) {
        return c.saved ? "not saved" : "saved";
      }
      return "";
    });
    if (error == kCannotDrop) GTEST_SKIP() << "cannot run as the user nobody here";
    EXPECT_EQ(error, "") << c.what;
    EXPECT_EQ(Entries(folder),
              c.file ? std::vector<std::string>{"LOGO01.TXT"} : std::vector<std::string>{})
        << c.what;
    if (c.file) {
      EXPECT_EQ(Contents(file), c.saved ? "AB\r\n" : old) << c.what;
      EXPECT_EQ(fs::status(dir_ / file).permissions(), *c.file) << c.what;
    }
  }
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

// A save the current directory refuses goes to the host's fallback folder, made on the way;
// one it takes never asks for that folder.
TEST_F(FileServiceTest, ASaveTheCurrentFolderRefusesGoesToTheFallbackFolder) {
  int asked = 0;
  const auto fallback = [&] {
    ++asked;
    return dir_ / "Pictures" / "tarn";
  };
  FileService refused(dir_ / "no-such-dir", {}, fallback);
  EXPECT_EQ(refused.WriteWholeFileTo("LOGO01.TXT", kLogo.data(), 2000),
            dir_ / "Pictures" / "tarn" / "LOGO01.TXT");
  EXPECT_EQ(Contents("Pictures/tarn/LOGO01.TXT"), std::string(2000, 'x'));
  EXPECT_EQ(asked, 1);

  FileService taken(dir_, {}, fallback);
  EXPECT_EQ(taken.WriteWholeFileTo("LOGO02.TXT", kLogo.data(), 2000), dir_ / "LOGO02.TXT");
  EXPECT_EQ(asked, 1);

  // Both refusing, or no fallback at all: a failure, as before.
  Put("blocker", "a file");
  FileService nowhere(dir_ / "no-such-dir", {}, [&] { return dir_ / "blocker" / "tarn"; });
  EXPECT_EQ(nowhere.WriteWholeFileTo("LOGO03.TXT", kLogo.data(), 2000), std::nullopt);
  FileService none(dir_ / "no-such-dir", {}, [] { return fs::path(); });
  EXPECT_EQ(none.WriteWholeFileTo("LOGO04.TXT", kLogo.data(), 2000), std::nullopt);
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

TEST_F(FileServiceTest, ReadsWholeFilesUpToALimitAndChargesTheirTransfer) {
  Put("tarn!_1.dat", std::string(3000, 'm'));
  FileService files(dir_);
  Clock clock;
  files.ChargeReadsTo(&clock);
  auto bytes = files.ReadWholeFile("tarn!_1.dat", 3000);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 3000u);
  EXPECT_EQ(clock.now_ns(), cost::FileReadNs(3000));
  EXPECT_EQ(cost::FileReadNs(3000), 10'000'000u);  // 300 KB a second

  // Refused before a byte is read, so they cost nothing here.
  const std::uint64_t before = clock.now_ns();
  EXPECT_FALSE(files.ReadWholeFile("tarn!_1.dat", 2999).has_value());
  EXPECT_FALSE(files.ReadWholeFile("tarn!_2.dat", 3000).has_value());
  EXPECT_EQ(clock.now_ns(), before);
}

TEST_F(FileServiceTest, AReadThatFailsPartWayStillChargesWhatCameIn) {
  // A kernel file reports size 0 yet has bytes: the limit is passed only while reading.
  const fs::path source = "/proc/self/smaps";
  std::ifstream in(source, std::ios::binary);
  const std::string all{std::istreambuf_iterator<char>(in), {}};
  if (all.size() < 40'000) GTEST_SKIP() << "no large kernel file to read here";
  fs::create_symlink(source, dir_ / "tarn!_1.dat");
  FileService files(dir_);
  Clock clock;
  files.ChargeReadsTo(&clock);
  EXPECT_FALSE(files.ReadWholeFile("tarn!_1.dat", 20'000).has_value());
  EXPECT_GE(clock.now_ns(), cost::FileReadNs(1));
  EXPECT_LE(clock.now_ns(), cost::FileReadNs(20'000));
}

TEST_F(FileServiceTest, RefusesATuneThatIsNotARegularFileAtOnce) {
  // Opening a FIFO for reading waits for a writer, for ever at start-up.
  ASSERT_EQ(mkfifo((dir_ / "tarn!_1.dat").c_str(), 0644), 0);
  fs::create_directory(dir_ / "tarn!_2.dat");
  FileService files(dir_);
  Clock clock;
  files.ChargeReadsTo(&clock);
  EXPECT_EQ(InChild([&]() -> std::string {
              for (const char* name : {"tarn!_1.dat", "tarn!_2.dat"}) {
                if (files.ReadWholeFile(name, 1 << 20)) return std::string(name) + " was read";
              }
              return clock.now_ns() == 0 ? "" : "the refusals cost time";
            }),
            "");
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

// Where only the existing file may be written, a save that cannot be written whole (here past a
// file size limit, as on a full disk) leaves the old file as it was, shorter or longer than the
// new one.
TEST_F(FileServiceTest, AFailedWriteInPlaceKeepsTheOldFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set up another user's folder";
  const auto rw_all = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write;
  const auto locked = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec;
  const struct {
    const char* what;
    std::string old;
    rlim_t limit;  // 0: none
    bool saved;
  } cases[] = {
      {"grows past the limit", "old contents", 1024, false},
      {"the same length, written past the limit", std::string(2000, 'o'), 1024, false},
      {"shrinks, written past the limit", std::string(3000, 'o'), 1024, false},
      {"shrinks within the limit", std::string(3000, 'o'), 0, true},
  };
  fs::permissions(dir_, locked);
  int serial = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = dir_ / std::to_string(serial++);
    fs::create_directory(folder);
    std::ofstream(folder / "LOGO01.TXT", std::ios::binary) << c.old;
    fs::permissions(folder / "LOGO01.TXT", rw_all);
    fs::permissions(folder, locked);
    FileService files(folder);
    const std::string error = AsNobody([&]() -> std::string {
      std::signal(SIGXFSZ, SIG_IGN);  // as every host has it
      if (c.limit != 0) {
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = c.limit;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) return "no file size limit";
      }
      if (files.WriteWholeFile("LOGO01.TXT", kLogo.data(), 2000) != c.saved) {
        return c.saved ? "not saved" : "reported success";
      }
      return "";
    });
    if (error == kCannotDrop) GTEST_SKIP() << "cannot run as the user nobody here";
    EXPECT_EQ(error, "");
    std::ifstream in(folder / "LOGO01.TXT", std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(now, c.saved ? std::string(2000, 'x') : c.old);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"LOGO01.TXT"});
  }
}

}  // namespace
}  // namespace tarn::platform
