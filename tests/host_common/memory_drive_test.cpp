// A pack held in memory, as the page hands over picked or dropped files: the folders its paths
// make, names found in either case, and names that climb out left out.
#include "host/common/memory_drive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarn::host {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(MemoryDrive, FilesMakeTheFoldersOfTheirPaths) {
  // The list mixes both separators, a folder entry without bytes, two names outside the pack, and
  // one path given twice in different case. The later ART/ path joins the folder first spelled
  // art/, so the top lists that folder once.
  const MemoryDrive drive({{"FILE_ID.DIZ", Bytes("cover"), 820'454'400},
                           {"art/Logo.ANS", Bytes("logo")},
                           {"art\\deep\\X.BIN", Bytes("xx")},
                           {"empty/", {}},
                           {"../OUT.ANS", Bytes("out")},
                           {"/abs.ans", Bytes("abs")},
                           {"ART/LOGO.ANS", Bytes("a second copy")}});
  auto names = [&](const char* folder) {
    std::vector<std::string> out;
    std::string error;
    const auto entries = drive.List(folder, &error);
    EXPECT_TRUE(entries) << folder << ": " << error;
    for (const auto& e : entries.value_or(std::vector<platform::DriveEntry>{})) {
      out.push_back(e.name + (e.is_folder ? "/" : ""));
    }
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(""), (V{"FILE_ID.DIZ", "art/", "empty/"}));
  EXPECT_EQ(names("ART"), (V{"Logo.ANS", "deep/"}));
  EXPECT_EQ(names("art/deep"), (V{"X.BIN"}));
  EXPECT_EQ(names("empty"), V{});
  const auto top = drive.List("", nullptr);
  EXPECT_EQ((*top)[0].size_bytes, 5u);
  // A DOS date holds the years since 1980 from bit 9, the month from bit 5 and the day below:
  // 820'454'400 seconds is 1996-01-01, so 8192 + 32 + 1 = 8225.
  EXPECT_EQ((*top)[0].dos_date, (16 << 9) | (1 << 5) | 1) << "1996-01-01";

  std::string error;
  auto file = drive.Open("ART\\LOGO.ANS", &error);
  ASSERT_TRUE(file) << error;
  std::uint8_t read[16] = {};
  // The buffer has room for 16 bytes, so a count of 4 shows which copy was kept: the second is 13
  // bytes long.
  EXPECT_EQ(file->Read(read, sizeof read, &error), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 4), "logo") << "the first copy kept";
  // ART is a folder, which does not open as a file, and the left-out names must not turn up under
  // a shortened form such as OUT.ANS.
  for (const char* missing : {"ART", "OUT.ANS", "..\\OUT.ANS", "abs.ans", "NONE"}) {
    EXPECT_FALSE(drive.Open(missing, &error)) << missing;
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(drive.List("FILE_ID.DIZ", &error)) << "a file is no folder";
}

}  // namespace
}  // namespace tarn::host
