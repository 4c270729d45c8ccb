// The content compiler's own items and cross checks: each broken source is refused with a
// message that names the place and the rule.
#include "compiler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/common/export.h"
#include "support/temp_dir.h"

namespace tarn::contentc {
namespace {

const std::filesystem::path kData = std::filesystem::path(TARN_SOURCE_DIR) / "src/content/data";

std::string Joined(const Problems& problems) {
  std::string text;
  for (const Problem& p : problems.list()) text += p.item + ": " + p.place + ": " + p.rule + "\n";
  return text;
}

// --- Pages ---

const PageSpec& Spec(int menuItem) {
  for (const PageSpec& spec : kPages) {
    if (spec.menuItem == menuItem) return spec;
  }
  std::abort();
}

// A page that keeps every rule: blank row 0, centred heading, text with margins, blank tail.
std::vector<std::string> GoodLines(const PageSpec& spec, const std::string& word) {
  std::vector<std::string> lines(spec.rows);
  lines[1] = std::string(35, ' ') + "HEADING";
  for (int r = 3; r <= spec.lastTextRow; ++r) lines[r] = "   Some text with " + word + " in it.";
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(PageConvert, StoresRowsInTheCodePageWithNulPaddingAndCrLf) {
  Problems problems;
  std::vector<std::string> lines = GoodLines(Spec(0), "gęś żółć");
  Bytes rows = ConvertPage(Join(lines), Spec(0), "pages/x.pl.txt", problems);
  ASSERT_TRUE(problems.empty()) << Joined(problems);
  ASSERT_EQ(rows.size(), 32u * 80);
  ByteView row3 = ByteView(rows).subspan(3 * 80, 80);
  const std::string ascii = "   Some text with g";
  EXPECT_TRUE(std::equal(ascii.begin(), ascii.end(), row3.begin()));
  // g ę ś space ż ó ł ć in Mazovia
  const std::uint8_t polish[] = {'g', 0x91, 0x9E, ' ', 0xA7, 0xA2, 0x92, 0x8D};
  EXPECT_TRUE(std::equal(std::begin(polish), std::end(polish), row3.begin() + 18));
  EXPECT_EQ(row3[77], 0x00);
  EXPECT_EQ(row3[78], 0x0D);
  EXPECT_EQ(row3[79], 0x0A);
  ByteView row0 = ByteView(rows).subspan(0, 78);
  EXPECT_TRUE(std::all_of(row0.begin(), row0.end(), [](std::uint8_t b) { return b == 0; }))
      << "an empty line is 78 NULs";
}

TEST(PageConvert, GroupPageMayUseItsBlockGraphics) {
  const PageSpec& spec = Spec(5);
  std::vector<std::string> lines(spec.rows);
  for (int r = 1; r <= 7; ++r) lines[r] = "  ░▒▓│─█▄▌▐▀ VORLANKS";
  for (int r = 8; r <= spec.lastTextRow; ++r) lines[r] = "text";
  Problems problems;
  Bytes rows = ConvertPage(Join(lines), spec, "pages/5-group.en.txt", problems);
  CheckPageLayout(rows, spec, "pages/5-group.en.txt", problems);
  ASSERT_TRUE(problems.empty()) << Joined(problems);
  const std::uint8_t graphics[] = {0xB0, 0xB1, 0xB2, 0xB3, 0xC4, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF};
  EXPECT_TRUE(std::equal(std::begin(graphics), std::end(graphics), rows.begin() + 80 + 2));
}

struct BrokenPage {
  const char* what;
  int menuItem;
  std::string (*make)(const PageSpec&);
  const char* place;  // expected in the message
  const char* rule;   // expected in the message
};

const BrokenPage kBrokenPages[] = {
    {"one line short", 1,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l.pop_back();
       return Join(l);
     },
     "pages/t.txt", "exactly 28 lines, not 27"},
    {"a line of 79 characters", 1,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[4] = std::string(79, 'a');
       return Join(l);
     },
     "line 5 column 79", "at most 78 characters"},
    {"CR LF line ends", 1,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[6] += "\r";
       return Join(l);
     },
     "line 7 column 27", "a CR in the source"},
    {"a tab", 4,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[5] = "\tindented";
       return Join(l);
     },
     "line 6 column 1", "a tab in the source"},
    {"a Polish letter in an English page", 1,
     [](const PageSpec& s) { return Join(GoodLines(s, "ą")); }, "line 4 column 19",
     "CP437 code page has no 'ą'"},
    {"a CP437 letter in a Polish position of an English page", 4,
     [](const PageSpec& s) { return Join(GoodLines(s, "å")); }, "line 4 column 19",
     "18 Polish positions"},
    {"a box character in an ASCII page", 1,
     [](const PageSpec& s) { return Join(GoodLines(s, "█")); }, "line 4 column 19",
     "this page uses ASCII only"},
    {"a character Mazovia lacks", 0, [](const PageSpec& s) { return Join(GoodLines(s, "€")); },
     "line 4 column 19", "Mazovia code page has no '€'"},
    {"a Polish letter the pages do not use", 3,
     [](const PageSpec& s) { return Join(GoodLines(s, "ń")); }, "line 4 column 19",
     "the letters ą ć Ę ę ł ś ó ź ż"},
    {"no LF after the last line", 1,
     [](const PageSpec& s) {
       auto t = Join(GoodLines(s, "x"));
       t.back() = 'z';
       return t;
     },
     "line 28", "not ended by LF"},
    {"broken UTF-8", 1, [](const PageSpec& s) { return Join(GoodLines(s, "\xC3(")); }, "line 4",
     "not valid UTF-8"},
    {"text on row 0", 1,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[0] = "   x";
       return Join(l);
     },
     "line 1", "row 0 of every page is blank"},
    {"a heading off centre", 3,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[1] = "  HEADING";
       return Join(l);
     },
     "line 2", "heading is centred"},
    {"text without its margin", 0,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[10] = "  two spaces";
       return Join(l);
     },
     "line 11", "left margin of three columns"},
    {"text in the blank tail", 0,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[30] = "   late";
       return Join(l);
     },
     "line 31", "the rows after row 28 are blank"},
    {"a page that stops early", 3,
     [](const PageSpec& s) {
       auto l = GoodLines(s, "x");
       l[42] = "";
       return Join(l);
     },
     "line 43", "ends on row 42"},
};

TEST(PageConvert, RefusesBrokenSources) {
  for (const BrokenPage& c : kBrokenPages) {
    SCOPED_TRACE(c.what);
    const PageSpec& spec = Spec(c.menuItem);
    Problems problems;
    Bytes rows = ConvertPage(c.make(spec), spec, "pages/t.txt", problems);
    if (problems.empty()) CheckPageLayout(rows, spec, "pages/t.txt", problems);
    const std::string text = Joined(problems);
    EXPECT_NE(text.find(c.place), std::string::npos) << text;
    EXPECT_NE(text.find(c.rule), std::string::npos) << text;
  }
}

TEST(PageBlock, TheCommittedPagesBuildIntoTheirPlaces) {
  Problems problems;
  Bytes block = BuildPages(kData, problems);
  ASSERT_TRUE(problems.empty()) << Joined(problems);
  ASSERT_EQ(block.size(), kPageBlockBytes);
  for (const PageSpec& spec : kPages) {
    EXPECT_EQ(block[spec.firstByte + spec.rows * 80u], 0x00) << spec.file;
    if (spec.firstByte > 0) {
      EXPECT_EQ(block[spec.firstByte - 1], 0x00) << spec.file;
    }
  }
}

TEST(PageBlock, RowsShownPastAPageMustBeBlank) {
  Problems problems;
  Bytes block = BuildPages(kData, problems);
  Bytes tail(78, 0);
  tail.insert(tail.end(), {0x0D, 0x0A});
  Bytes readable = block;
  readable.insert(readable.end(), tail.begin(), tail.end());
  CheckPageReads(readable, block.size(), problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);

  // Item 4 shows one row past its own: the NUL and row 0 of the group page.
  Bytes shown = readable;
  shown[Spec(5).firstByte + 10] = 'X';
  CheckPageReads(shown, block.size(), problems);
  EXPECT_NE(Joined(problems).find("pages/4-support.en.txt byte 3131: at the scroll limit the "
                                  "screen shows bytes past the page"),
            std::string::npos)
      << Joined(problems);

  // Without the tail, the last page's hidden 26th row runs off the store.
  Problems short_;
  CheckPageReads(block, block.size(), short_);
  EXPECT_NE(
      Joined(short_).find("pages/5-group.en.txt: at the scroll limit the viewer reads 8800 bytes"),
      std::string::npos)
      << Joined(short_);
}

// --- Screens ---

void Put(Bytes& cells, int row, int column, std::uint8_t ch, std::uint8_t attr) {
  cells[160 * row + 2 * column] = ch;
  cells[160 * row + 2 * column + 1] = attr;
}

void PutText(Bytes& cells, int row, int column, const std::string& text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(cells, row, column + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
}

Bytes Fill(std::uint8_t ch, std::uint8_t attr) {
  Bytes cells(4000);
  for (std::size_t i = 0; i < cells.size(); i += 2) {
    cells[i] = ch;
    cells[i + 1] = attr;
  }
  return cells;
}

Bytes GoodTitle() {
  Bytes cells = Fill(0x20, 0x07);
  for (int row = 1; row <= 22; ++row) Put(cells, row, 10, 0xB1, 0x19);
  PutText(cells, 23, 20, "TARN! #4 - Vorlanks 1996", 0x0F);
  return cells;
}

Bytes GoodMenu() {
  Bytes cells = Fill(0xDB, 0x01);  // frame, header and side column all blue blocks
  PutText(cells, 6, 10, " TARN! issue 4 by VORLANKS ", 0x0E);
  for (int row = 8; row <= 23; ++row) {
    for (int column = 1; column <= 66; ++column) Put(cells, row, column, 0x20, 0x0F);
  }
  Put(cells, 8, 1, 0x20, 0x08);  // a panel cell off the label places may differ
  for (int k = 0; k < 3; ++k) {
    Bytes button = UnpressedButton(k);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 7; ++c)
        Put(cells, 13 + 4 * k + r, 70 + c, button[14 * r + 2 * c], button[14 * r + 2 * c + 1]);
    }
  }
  return cells;
}

Bytes GoodEnd() {
  Bytes cells = Fill(0x20, 0x0F);
  for (int row = 1; row <= 8; ++row) PutText(cells, row, 5, "\xB0\xB0\xDA\xC4\xC4\xD9 TARN!", 0x09);
  for (int row = 9; row <= 12; ++row) PutText(cells, row, 5, "code ........ Kruk, Rdest", 0x0F);
  return cells;
}

struct BrokenScreen {
  const char* what;
  void (*check)(ByteView, std::string_view, Problems&);
  Bytes (*good)();
  void (*breakIt)(Bytes&);
  const char* place;
  const char* rule;
};

const BrokenScreen kBrokenScreens[] = {
    {"wrong size", CheckTitleScreen, GoodTitle, [](Bytes& b) { b.pop_back(); }, "screens/S.BIN",
     "4000 bytes (80 x 25 cells), not 3999"},
    {"colour 2 as background", CheckTitleScreen, GoodTitle,
     [](Bytes& b) { Put(b, 5, 5, 0x20, 0x2F); }, "screens/S.BIN row 5 column 5", "colour 2"},
    {"colour 2 as foreground", CheckEndScreen, GoodEnd, [](Bytes& b) { Put(b, 3, 6, 0xB0, 0x02); },
     "screens/S.BIN row 3 column 6", "colour 2"},
    {"blink", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 3, 3, 0xDB, 0x81); },
     "screens/S.BIN row 3 column 3", "bit 7 (blink)"},
    {"an attribute the screen does not use", CheckTitleScreen, GoodTitle,
     [](Bytes& b) { Put(b, 4, 4, 0x20, 0x0A); }, "screens/S.BIN row 4 column 4",
     "attribute 0Ah is not one of"},
    {"a Polish position", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 2, 2, 0x86, 0x01); },
     "screens/S.BIN row 2 column 2", "18 Polish positions"},
    {"a control code", CheckEndScreen, GoodEnd, [](Bytes& b) { Put(b, 2, 2, 0x01, 0x0F); },
     "screens/S.BIN row 2 column 2", "character 01h is not one of"},
    {"a title row 0", CheckTitleScreen, GoodTitle, [](Bytes& b) { Put(b, 0, 40, 'x', 0x07); },
     "screens/S.BIN row 0 column 40", "rows 0 and 24 are blank"},
    {"no title line", CheckTitleScreen, GoodTitle,
     [](Bytes& b) { PutText(b, 23, 20, "TARN! #4 - the pack      ", 0x0F); },
     "screens/S.BIN row 23", "names the pack (TARN!) and the group"},
    {"a gap in the frame", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 12, 79, 0x20, 0x01); },
     "screens/S.BIN row 12 column 79", "outer frame is block characters in blue"},
    {"text on the panel", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 20, 60, '.', 0x0F); },
     "screens/S.BIN row 20 column 60", "the panel (rows 8-23, columns 1-66) is blank"},
    {"a coloured panel", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 9, 2, 0x20, 0x1F); },
     "screens/S.BIN row 9 column 2", "the panel (rows 8-23, columns 1-66) is blank"},
    {"a label place not 0Fh", CheckMenuScreen, GoodMenu,
     [](Bytes& b) { Put(b, 15, 30, 0x20, 0x07); }, "screens/S.BIN row 15 column 30",
     "so the attribute is 0Fh"},
    {"a chooser name place not 0Fh", CheckMenuScreen, GoodMenu,
     [](Bytes& b) { Put(b, 23, 63, 0x20, 0x0E); }, "screens/S.BIN row 23 column 63",
     "so the attribute is 0Fh"},
    {"a broken panel edge", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 7, 30, 0xC4, 0x01); },
     "screens/S.BIN row 7 column 30", "panel's top edge"},
    {"a wrong caption", CheckMenuScreen, GoodMenu, [](Bytes& b) { Put(b, 18, 75, '?', 0x1F); },
     "screens/S.BIN row 18 column 75", "unpressed HELP! button has 21h/1Fh here, not 3Fh/1Fh"},
    {"a pressed-looking button", CheckMenuScreen, GoodMenu,
     [](Bytes& b) { Put(b, 21, 71, 0xDC, 0x09); }, "screens/S.BIN row 21 column 71",
     "unpressed EXIT! button has DCh/01h here"},
    {"an end screen with text low down", CheckEndScreen, GoodEnd,
     [](Bytes& b) { Put(b, 20, 1, 'a', 0x0F); }, "screens/S.BIN row 20 column 1",
     "rows 0 and 13-24 are blank"},
    {"a credit line without a leader", CheckEndScreen, GoodEnd,
     [](Bytes& b) { PutText(b, 11, 5, "code          Kruk, Rdest", 0x0F); }, "screens/S.BIN row 11",
     "dotted leader"},
};

TEST(Screens, GoodScreensPass) {
  Problems problems;
  CheckTitleScreen(GoodTitle(), "screens/TITLE.BIN", problems);
  CheckMenuScreen(GoodMenu(), "screens/MENU.BIN", problems);
  CheckEndScreen(GoodEnd(), "screens/END.BIN", problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

TEST(Screens, RefuseBrokenScreens) {
  for (const BrokenScreen& c : kBrokenScreens) {
    SCOPED_TRACE(c.what);
    Bytes cells = c.good();
    c.breakIt(cells);
    Problems problems;
    c.check(cells, "screens/S.BIN", problems);
    const std::string text = Joined(problems);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(text.find(c.place), std::string::npos) << text;
    EXPECT_NE(text.find(c.rule), std::string::npos) << text;
  }
}

TEST(Screens, SauceRecordIsTakenOffAndItsWidthChecked) {
  Bytes cells = GoodMenu();
  Bytes file = host::WithSauce(cells, 80, "t", "a", "g");
  ASSERT_EQ(file.size(), 4000u + 1 + 128);
  std::string why;
  ASSERT_TRUE(StripSauce(file, &why)) << why;
  EXPECT_EQ(file, cells);

  Bytes wide = host::WithSauce(cells, 160, "t", "a", "g");
  EXPECT_FALSE(StripSauce(wide, &why));
  EXPECT_EQ(why, "the SAUCE record gives a width of 160 columns, not 80");

  Bytes plain = cells;
  EXPECT_TRUE(StripSauce(plain, &why));
  EXPECT_EQ(plain, cells);
}

// --- The catalogue ---

Catalogue RealCatalogue() {
  Problems problems;
  Catalogue catalogue = BuildCatalogue(kData, problems);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
  return catalogue;
}

CatalogueItem& Item(Catalogue& catalogue, std::string_view name) {
  for (CatalogueItem& item : catalogue.items) {
    if (item.name == name) return item;
  }
  std::abort();
}

TEST(Catalogue, ItemsLieInTheCatalogueOrderWithABlankRowAfterThePages) {
  Catalogue catalogue = RealCatalogue();
  const char* order[] = {"SaveNameTable", "TextFont",      "ArtFont",        "TitleScreen",
                         "EndScreen",     "TuneFileNames", "LogoStore",      "MenuScreen",
                         "DissolveOrder", "ButtonImages",  "MainMenuLabels", "MusicMenuLabels",
                         "HelpLines",     "NameList",      "PageBlock"};
  ASSERT_EQ(catalogue.items.size(), std::size(order));
  for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(catalogue.items[i].name, order[i]);
  Bytes blank(78, 0);
  blank.insert(blank.end(), {0x0D, 0x0A});
  EXPECT_EQ(catalogue.tail, blank);
  const std::string source = EmitSource(catalogue);
  EXPECT_NE(source.find("alignas(64) const std::uint8_t kContentBlock[kBlockSize]"),
            std::string::npos);
  EXPECT_NE(EmitHeader(catalogue).find("inline constexpr std::size_t kBlockSize = 268281;"),
            std::string::npos);
}

TEST(Catalogue, CrossChecksCatchItemsThatDisagree) {
  struct Case {
    const char* what;
    void (*breakIt)(Catalogue&);
    const char* message;
  };
  const Case cases[] = {
      {"nothing broken", [](Catalogue&) {}, ""},
      {"a short item", [](Catalogue& c) { Item(c, "DissolveOrder").bytes.pop_back(); },
       "DissolveOrder: the item: the catalogue gives it 4000 bytes, not 3999"},
      {"a pressed image that is not the menu's button",
       [](Catalogue& c) { Item(c, "ButtonImages").bytes[42 + 14 + 2 * 3] = 'X'; },
       "ButtonImages: image 1 row 1 cell 3: the MenuScreen's unpressed HELP! button differs"},
      {"a label naming the wrong language",
       [](Catalogue& c) {
         Bytes& labels = Item(c, "MainMenuLabels").bytes;
         std::string text(labels.begin(), labels.end());
         auto at = text.find("[english version]");
         std::string polish = "[polish  version]";
         std::copy(polish.begin(), polish.end(), labels.begin() + static_cast<std::ptrdiff_t>(at));
       },
       "MainMenuLabels: label 1: the label of pages/1-introduction.en.txt says [english version]"},
      {"a music label without a composer",
       [](Catalogue& c) {
         Bytes& labels = Item(c, "MusicMenuLabels").bytes;
         std::fill(labels.begin() + 20, labels.begin() + 30, ' ');
       },
       "MusicMenuLabels: label 0: names the tune in tarn!_1.dat"},
      {"a CR inside a page row",
       [](Catalogue& c) { Item(c, "PageBlock").bytes[2561 + 80 * 4 + 10] = 0x0D; },
       "PageBlock: pages/1-introduction.en.txt row 4 column 10: CR and LF occur only at the end of "
       "a row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Catalogue catalogue = RealCatalogue();
    c.breakIt(catalogue);
    Problems problems;
    CheckCatalogue(catalogue, problems);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(problems.empty()) << Joined(problems);
    } else {
      EXPECT_NE(Joined(problems).find(c.message), std::string::npos) << Joined(problems);
    }
  }
}

TEST(Catalogue, TuneFileNamesAreTwoNulTerminatedSlots) {
  Bytes names = BuildTuneFileNames();
  ASSERT_EQ(names.size(), 24u);
  EXPECT_STREQ(reinterpret_cast<const char*>(names.data()), "tarn!_1.dat");
  EXPECT_STREQ(reinterpret_cast<const char*>(names.data() + 12), "tarn!_2.dat");
  EXPECT_EQ(names[11], 0);
  EXPECT_EQ(names[23], 0);
}

TEST(Problems, ARuleBrokenInManyPlacesIsSummedUp) {
  Problems problems;
  for (int i = 0; i < 7; ++i) problems.Add("MenuScreen", "row " + std::to_string(i), "rule A");
  problems.Add("TitleScreen", "row 0", "rule B");
  std::vector<std::string> lines = FormatProblems(problems);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "tarn_contentc: MenuScreen: row 0: rule A");
  EXPECT_EQ(lines[4], "tarn_contentc: MenuScreen: row 4: rule A");
  EXPECT_EQ(lines[5], "tarn_contentc: MenuScreen: 2 more places: rule A");
  EXPECT_EQ(lines[6], "tarn_contentc: TitleScreen: row 0: rule B");
}

TEST(Compiler, AMissingSourceIsAProblem) {
  Problems problems;
  ScreenItems screens;
  Bytes pages;
  {
    const testing::TempDir empty("contentc-empty");
    screens = BuildScreens(empty, problems);
    pages = BuildPages(empty, problems);
  }
  const std::string text = Joined(problems);
  EXPECT_NE(text.find("TitleScreen: screens/TITLE.BIN: missing source"), std::string::npos) << text;
  EXPECT_NE(text.find("EndScreen: screens/END.BIN: missing source"), std::string::npos) << text;
  EXPECT_NE(text.find("PageBlock: pages/5-group.en.txt: missing source"), std::string::npos)
      << text;
  EXPECT_EQ(problems.list().size(), 8u) << text;
  // Sizes stay right, so nothing else is reported for the missing files.
  EXPECT_EQ(screens.menuScreen.size(), 4000u);
  EXPECT_EQ(pages.size(), kPageBlockBytes);
}

// The compiler as the build runs it: a broken source fails it with the message, nothing written.
TEST(Compiler, FailsTheBuildOnABrokenSource) {
  const std::filesystem::path tool =
      std::filesystem::path(TARN_BINARY_DIR) / "tools/contentc/tarn_contentc";
  ASSERT_TRUE(std::filesystem::exists(tool));
  const testing::TempDir root("contentc");
  std::filesystem::copy(kData, root / "data", std::filesystem::copy_options::recursive);
  {
    std::ofstream page(root / "data/pages/1-introduction.en.txt", std::ios::app);
    page << "one line too many\n";
  }
  const std::string command = "\"" + tool.string() + "\" \"" + (root / "data").string() + "\" \"" +
                              (root / "out.cpp").string() + "\" \"" + (root / "out.h").string() +
                              "\" 2>\"" + (root / "log").string() + "\"";
  const int status = std::system(command.c_str());
  EXPECT_NE(status, 0);
  std::ifstream log(root / "log");
  std::string text((std::istreambuf_iterator<char>(log)), {});
  EXPECT_NE(text.find("tarn_contentc: PageBlock: pages/1-introduction.en.txt: the page has exactly "
                      "28 lines, not 29"),
            std::string::npos)
      << text;
  EXPECT_FALSE(std::filesystem::exists(root / "out.cpp"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tarn::contentc
