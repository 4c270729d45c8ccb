// The logo builder: the save-name convention, the committed logos and name tables, and broken
// copies of them that must each be refused with the rule they break.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "items.h"
#include "logo_names.h"
#include "support/temp_dir.h"

namespace tarn::contentc {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kData = fs::path(TARN_SOURCE_DIR) / "src" / "content" / "data";

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& p, const std::string& s) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << s;
}

std::string Describe(const Problems& problems) {
  std::string s;
  for (const Problem& p : problems.list()) s += p.item + " | " + p.place + " | " + p.rule + "\n";
  return s;
}

TEST(LogoNames, SaveStemFollowsTheConvention) {
  struct Case {
    const char* name;
    int part;
    const char* stem;
  };
  const Case cases[] = {
      {"KRUK", 0, "KRUK"},
      {"UNDERDOG", 0, "UNDERDOG"},    // eight stay whole
      {"DEMOSCENA", 0, "DEMOSCE"},    // nine are cut to seven
      {"ZIMNA TAFLA", 0, "ZIMNA_T"},  // eleven too, the blank made "_"
      {"NO WAY?", 0, "NO_WAY"},       // "?" dropped
      {"WHY?", 0, "WHY"},
      {"OK.", 0, "OK_"},  // a full stop made "_"
      {"HELLO!", 0, "HELLO!"},
      {"KRUK", 3, "KRUK_3"},  // up to six: "_" and the digit
      {"GALAXY", 1, "GALAXY_1"},
      {"DR.BYTE", 2, "DR_BYTE2"},  // seven: only the digit
      {"ICE AGE", 4, "ICE_AGE4"},
      {"kot", 0, "KOT"},  // upper case
      {"OK", 0, ""},      // stems have at least three characters
      {"?!", 0, ""},
      {"UNDERDOG", 1, ""},  // a part's stem cannot carry eight letters and a digit
      {"KRUK", 5, ""},      // parts are 1 to 4
      {"KRUK", -1, ""},
      {"K2", 0, ""},  // digits come only from part numbers
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaveStemFor(c.name, c.part), c.stem) << c.name << " part " << c.part;
  }
  EXPECT_EQ(SaveNameFor("DR.BYTE", 1), "DR_BYTE1.ASC");
  EXPECT_EQ(SaveNameFor("OK", 0), "");
  EXPECT_EQ(SortKeyFor("DR.BYTE"), SortKeyFor("DRBYTE"));
  EXPECT_LT(SortKeyFor("NOVA!"), SortKeyFor("NO WAY?"));  // blank and punctuation ignored
}

TEST(Logos, CommittedLogosKeepEveryRule) {
  Problems problems;
  LogoItems items = BuildLogos(kData, problems);
  EXPECT_TRUE(problems.empty()) << Describe(problems);
  ASSERT_EQ(items.logoStore.size(), 220080u);
  ASSERT_EQ(items.saveNameTable.size(), 1760u);
  ASSERT_EQ(items.nameList.size(), 1430u);

  // The store ends with one blank row after logo 109.
  std::string tail(items.logoStore.end() - 80, items.logoStore.end());
  EXPECT_EQ(tail, std::string(78, ' ') + "\r\n");

  // Every name entry ends in CR but the last, which ends in NUL; slots are NUL-filled.
  for (int i = 0; i < 110; ++i) {
    EXPECT_EQ(items.nameList[static_cast<size_t>(i * 13 + 12)], i == 109 ? 0 : 0x0D) << i;
    std::string slot(items.saveNameTable.begin() + i * 16,
                     items.saveNameTable.begin() + i * 16 + 16);
    std::string save = slot.substr(0, slot.find('\0'));
    EXPECT_GE(save.size(), 7u);
    EXPECT_EQ(slot.find_first_not_of('\0', save.size()), std::string::npos) << i;
    // Logo i in the store is the file named by slot i, byte for byte.
    std::string stored(items.logoStore.begin() + i * 2000,
                       items.logoStore.begin() + i * 2000 + 2000);
    EXPECT_EQ(stored, ReadText(kData / "logos" / save)) << save;
  }

  // A part shows its name in 8 characters, then "[n]" and a blank.
  std::string list(items.nameList.begin(), items.nameList.end());
  EXPECT_NE(list.find("ICE AGE [1] \r"), std::string::npos);
  EXPECT_NE(list.find("KRUK    [3] \r"), std::string::npos);
  EXPECT_NE(list.find("ZIMNA TAFLA \r"), std::string::npos);
  std::string table(items.saveNameTable.begin(), items.saveNameTable.end());
  EXPECT_NE(table.find(std::string("ICE_AGE1.ASC\0\0\0\0", 16)), std::string::npos);
  EXPECT_NE(table.find(std::string("KRUK_3.ASC\0", 11)), std::string::npos);
}

// A copy of the committed logos that a case breaks.
class BrokenLogos : public ::testing::Test {
 public:
  // Called again for each case of a table: the logos come fresh each time.
  void SetUp() override {
    fs::remove_all(root_ / "logos");
    fs::create_directories(root_ / "logos");
    for (const auto& e : fs::directory_iterator(kData / "logos"))
      fs::copy_file(e.path(), root_ / "logos" / e.path().filename());
  }

  fs::path Logo(const std::string& save) const { return root_ / "logos" / save; }
  void EditNames(const std::string& from, const std::string& to) {
    std::string names = ReadText(root_ / "logos" / "names.txt");
    auto at = names.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    names.replace(at, from.size(), to);
    WriteText(root_ / "logos" / "names.txt", names);
  }
  void Poke(const std::string& save, int row, int column, char c) {
    std::string logo = ReadText(Logo(save));
    logo[static_cast<size_t>(row * 80 + column)] = c;
    WriteText(Logo(save), logo);
  }
  void BlankRow(const std::string& save, int row) {
    std::string logo = ReadText(Logo(save));
    logo.replace(static_cast<size_t>(row * 80), 78, 78, ' ');
    WriteText(Logo(save), logo);
  }
  // Moves the right part of row 2, from the label at column 55 on, one column left (or back).
  void ShiftRow2(const std::string& save, bool left) {
    std::string logo = ReadText(Logo(save));
    std::string row = logo.substr(160, 78);
    row = left ? row.substr(0, 54) + row.substr(55) + " "
               : row.substr(0, 54) + " " + row.substr(54, 23);
    logo.replace(160, 78, row);
    WriteText(Logo(save), logo);
  }
  void ReplaceEverywhere(char from, char to) {
    for (const auto& e : fs::directory_iterator(root_ / "logos")) {
      if (e.path().extension() != ".ASC") continue;
      std::string logo = ReadText(e.path());
      for (char& c : logo)
        if (c == from) c = to;
      WriteText(e.path(), logo);
    }
  }

  TempDir root_{"logos"};
};

TEST_F(BrokenLogos, EachBrokenRuleIsReportedWithItsPlace) {
  struct Case {
    const char* what;
    std::function<void(BrokenLogos&)> breakIt;
    const char* item;              // none: the copy keeps every rule
    const char* place;             // part of the place
    const char* rule;              // part of the rule
    const char* absent = nullptr;  // part of a rule that must not be reported
  };
  const Case cases[] = {
      {"NUL in the art", [](BrokenLogos& t) { t.Poke("KOT.ASC", 12, 40, '\0'); }, "LogoStore",
       "KOT.ASC) row 12 column 40", "not printable ASCII"},
      {"a graphic the logos do not use", [](BrokenLogos& t) { t.Poke("KOT.ASC", 20, 3, '\xB4'); },
       "LogoStore", "row 20 column 3", "B4h"},
      {"CR inside a row", [](BrokenLogos& t) { t.Poke("KOT.ASC", 9, 10, '\r'); }, "LogoStore",
       "row 9 column 10", "CR and LF occur only at the end"},
      {"row not ended by CR LF", [](BrokenLogos& t) { t.Poke("KOT.ASC", 7, 79, ' '); }, "LogoStore",
       "row 7 column 78", "78 characters, CR and LF"},
      {"short file",
       [](BrokenLogos& t) {
         std::string s = ReadText(t.Logo("KOT.ASC"));
         s.pop_back();
         WriteText(t.Logo("KOT.ASC"), s);
       },
       "LogoStore", "KOT.ASC", "2000 bytes, found 1999"},
      {"missing file", [](BrokenLogos& t) { fs::remove(t.Logo("LIS.ASC")); }, "LogoStore",
       "LIS.ASC", "cannot be read"},
      {"header row differs", [](BrokenLogos& t) { t.Poke("KOT.ASC", 1, 30, '='); }, "LogoStore",
       "row 1 column 30", "rows 0, 1 and 3"},
      {"header names another logo", [](BrokenLogos& t) { t.Poke("KOT.ASC", 2, 62, 'c'); },
       "LogoStore", "row 2 column 62", "\"kot\""},
      {"header frame not punctuation", [](BrokenLogos& t) { t.Poke("TARN!.ASC", 3, 5, '#'); },
       "LogoStore", "row 3 column 5", "ASCII punctuation"},
      {"art on row 4 of a second logo", [](BrokenLogos& t) { t.Poke("KOT.ASC", 4, 70, '*'); },
       "LogoStore", "2 logos: logo 8 (logos/BURZA_1.ASC), logo",
       "exactly one logo has art on row 4"},
      {"art on row 4 of no logo", [](BrokenLogos& t) { t.BlankRow("BURZA_1.ASC", 4); }, "LogoStore",
       "no logo", "exactly one logo has art on row 4"},
      {"row 2 shifted in a second logo", [](BrokenLogos& t) { t.ShiftRow2("KOT.ASC", true); },
       "LogoStore", "KOT.ASC", "exactly one logo has the right part of row 2"},
      {"row 2 shifted in no logo", [](BrokenLogos& t) { t.ShiftRow2("CHAOS.ASC", false); },
       "LogoStore", "no logo", "exactly one logo has the right part of row 2"},
      {"shifted row 2 differs in its label",
       [](BrokenLogos& t) { t.Poke("CHAOS.ASC", 2, 56, 'E'); }, "LogoStore",
       "CHAOS.ASC) row 2 column 56", "row 2 of the header is the same"},
      {"shifted row 2 differs at its label's first letter",
       [](BrokenLogos& t) { t.Poke("CHAOS.ASC", 2, 54, 'R'); }, "LogoStore",
       "CHAOS.ASC) row 2 column 54", "row 2 of the header is the same"},
      {"shifted row 2 names another logo", [](BrokenLogos& t) { t.Poke("CHAOS.ASC", 2, 61, 'k'); },
       "LogoStore", "CHAOS.ASC) row 2 column 61", "\"chaos\""},
      {"shifted by more than a column",
       [](BrokenLogos& t) {
         t.ShiftRow2("KOT.ASC", true);
         t.ShiftRow2("KOT.ASC", true);
       },
       "LogoStore", "KOT.ASC) row 2 column 77", "frame's edges",
       "exactly one logo has the right part of row 2"},
      {"no logo uses 98h", [](BrokenLogos& t) { t.ReplaceEverywhere('\x98', '.'); }, "LogoStore",
       "no logo", "uses 98h"},
      {"no logo uses 9Ch", [](BrokenLogos& t) { t.ReplaceEverywhere('\x9C', '.'); }, "LogoStore",
       "no logo", "uses 9Ch"},
      {"98h only in a header",
       [](BrokenLogos& t) {
         t.ReplaceEverywhere('\x98', '.');
         t.Poke("KOT.ASC", 1, 30, '\x98');
       },
       "LogoStore", "no logo", "uses 98h"},
      {"9Ch only in a header",
       [](BrokenLogos& t) {
         t.ReplaceEverywhere('\x9C', '.');
         t.Poke("KOT.ASC", 1, 30, '\x9C');
       },
       "LogoStore", "no logo", "uses 9Ch"},
      {"98h only on row 4, the art's first row",
       [](BrokenLogos& t) {
         t.ReplaceEverywhere('\x98', '.');
         t.Poke("BURZA_1.ASC", 4, 24, '\x98');
       },
       nullptr, "", ""},
      {"9Ch only on row 4, the art's first row",
       [](BrokenLogos& t) {
         t.ReplaceEverywhere('\x9C', '.');
         t.Poke("BURZA_1.ASC", 4, 24, '\x9C');
       },
       nullptr, "", ""},
      {"save name not derived",
       [](BrokenLogos& t) {
         t.EditNames("KRUK [1] = KRUK_1.ASC", "KRUK [1] = KRUK1.ASC");
         fs::rename(t.Logo("KRUK_1.ASC"), t.Logo("KRUK1.ASC"));
       },
       "SaveNameTable", "slot", "expected \"KRUK_1.ASC\""},
      {"save name not 8.3", [](BrokenLogos& t) { t.EditNames("KOT = KOT.ASC", "KOT = KOT.TXT"); },
       "SaveNameTable", "slot", "DOS 8.3"},
      {"two logos, one save name",
       [](BrokenLogos& t) { t.EditNames("LIS = LIS.ASC", "LIS = KOT.ASC"); }, "SaveNameTable",
       "slot", "own save name"},
      {"lower-case display name",
       [](BrokenLogos& t) { t.EditNames("KOT = KOT.ASC", "Kot = KOT.ASC"); }, "NameList", "entry",
       "only A-Z"},
      {"one-part name too long",
       [](BrokenLogos& t) { t.EditNames("ZIMNA TAFLA = ", "ZIMNA TAFLAX = "); }, "NameList",
       "entry", "at most 11"},
      {"parts out of order",
       [](BrokenLogos& t) {
         t.EditNames("KRUK [1] = KRUK_1.ASC\nKRUK [2] = KRUK_2.ASC",
                     "KRUK [2] = KRUK_2.ASC\nKRUK [1] = KRUK_1.ASC");
       },
       "NameList", "entry", "from part 1 in order"},
      {"part count wrong", [](BrokenLogos& t) { t.EditNames("KRUK [3] = KRUK_3.ASC\n", ""); },
       "NameList", "names.txt", "three of four"},
      {"two entries out of order",
       [](BrokenLogos& t) {
         t.EditNames("ACID = ACID.ASC\n", "");
         t.EditNames("ZORZA = ZORZA.ASC\n", "ZORZA = ZORZA.ASC\nACID = ACID.ASC\n");
       },
       "NameList", "entry", "alphabetical order"},
      {"a third long name",
       [](BrokenLogos& t) {
         t.EditNames("JASKINIA = JASKINIA.ASC", "JASKINIAS = JASKINI.ASC");
         fs::rename(t.Logo("JASKINIA.ASC"), t.Logo("JASKINI.ASC"));
       },
       "NameList", "names.txt", "one of nine"},
      {"line without save name", [](BrokenLogos& t) { t.EditNames("KOT = KOT.ASC", "KOT"); },
       "NameList", "names.txt line", "\" = \""},
      {"no name list", [](BrokenLogos& t) { fs::remove(t.root_ / "logos" / "names.txt"); },
       "NameList", "names.txt", "cannot be read", "exactly one logo has art on row 4"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.breakIt(*this);
    Problems problems;
    LogoItems items = BuildLogos(root_, problems);
    EXPECT_EQ(items.logoStore.size(), 220080u) << c.what;
    EXPECT_EQ(items.saveNameTable.size(), 1760u) << c.what;
    EXPECT_EQ(items.nameList.size(), 1430u) << c.what;
    if (c.item == nullptr) {
      EXPECT_TRUE(problems.empty()) << c.what << ": got\n" << Describe(problems);
      continue;
    }
    bool found = false;
    bool foundAbsent = false;
    for (const Problem& p : problems.list()) {
      found = found || (p.item == c.item && p.place.find(c.place) != std::string::npos &&
                        p.rule.find(c.rule) != std::string::npos);
      foundAbsent =
          foundAbsent || (c.absent != nullptr && p.rule.find(c.absent) != std::string::npos);
    }
    EXPECT_TRUE(found) << c.what << ": got\n" << Describe(problems);
    EXPECT_FALSE(foundAbsent) << c.what << ": got\n" << Describe(problems);
  }
}

TEST_F(BrokenLogos, OneEntryOutOfOrderIsAllowedAndNoneIsToo) {
  // The pack's own logo leads the list out of order; put it in its place and the list is
  // fully ordered, which is allowed as well.
  EditNames("TARN! = TARN!.ASC\n", "");
  EditNames("TECHNO = TECHNO.ASC\n", "TARN! = TARN!.ASC\nTECHNO = TECHNO.ASC\n");
  Problems problems;
  BuildLogos(root_, problems);
  EXPECT_TRUE(problems.empty()) << Describe(problems);
}

}  // namespace
}  // namespace tarn::contentc
