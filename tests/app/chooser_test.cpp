// The logo chooser: four columns of names, scrolling by whole columns, the short last column,
// clicks, and the index the driver makes of the result.
#include "app/chooser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>
#include <vector>

#include "app/program.h"
#include "app_fixture.h"

namespace tarn::testing {
namespace {

using platform::Key;
using program::menuState;

using ChooserTest = AppTest;

int ChosenIndex() {
  return static_cast<int>(menuState.listOffset / 13 + (menuState.column / 32) * 15 +
                          menuState.item);
}

TEST_F(ChooserTest, LastPageEndsTheFourthColumnAtTheLastName) {
  ChooserReady(0, 780, 0);
  program::DrawNameColumns();
  EXPECT_EQ(menuState.lastRowOfColumn4, 13);
  const char* fourth[] = {"ZAMEK   [2] ", "ZERO        ", "ZIMNA TAFLA ", "ZMORA       ",
                          "ZORZA       "};
  for (int r = 0; r < 5; ++r) EXPECT_EQ(Text(9 + r, 52, 12), fourth[r]) << "row " << 9 + r;
  for (int r = 14; r <= 23; ++r) EXPECT_EQ(Text(r, 50, 16), std::string(16, ' ')) << r;
  EXPECT_EQ(Text(9, 4, 12), "NIGHT   [2] ");    // name 60
  EXPECT_EQ(Text(23, 36, 12), "ZAMEK   [1] ");  // name 104
  EXPECT_EQ(Attribute(9, 52), 0x0F);
  EXPECT_EQ(pc.mouse.show_count(), 0);
}

TEST_F(ChooserTest, FirstPageShowsFourFullColumns) {
  ChooserReady(0, 0, 0);
  program::DrawNameColumns();
  EXPECT_EQ(menuState.lastRowOfColumn4, 24);
  EXPECT_EQ(Text(9, 4, 12), "TARN!       ");
  EXPECT_EQ(Text(23, 4, 12), "COBRA       ");
  EXPECT_EQ(Text(9, 20, 12), "CYBER       ");
  EXPECT_EQ(Text(23, 52, 12), "NIGHT   [1] ");
}

struct KeyCase {
  const char* name;
  std::uint32_t column, listOffset;
  std::uint16_t item;
  std::vector<Key> keys;  // Enter or Esc last
  std::uint32_t want_column, want_listOffset;
  std::uint16_t want_item;
  std::uint8_t want_escape;
  const char* bar;
};

class ChooserKeys : public AppTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChooserKeys, MoveTheBarAndScroll) {
  const KeyCase& c = GetParam();
  ChooserReady(c.column, c.listOffset, c.item);
  for (Key key : c.keys) Type(key);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.column, c.want_column);
  EXPECT_EQ(menuState.listOffset, c.want_listOffset);
  EXPECT_EQ(menuState.item, c.want_item);
  EXPECT_EQ(menuState.escape, c.want_escape);
  EXPECT_EQ(menuState.clicked, 0);
  EXPECT_EQ(Bars(), c.bar);
  EXPECT_EQ(pc.mouse.show_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserKeys,
    ::testing::Values(
        KeyCase{"Left on the first page does nothing",
                0,
                0,
                3,
                {Key::kLeft, Key::kEnter},
                0,
                0,
                3,
                0,
                "12:2-17"},
        KeyCase{"Right on the last page does nothing",
                96,
                780,
                2,
                {Key::kRight, Key::kEnter},
                96,
                780,
                2,
                0,
                "11:50-65"},
        KeyCase{"columns step by 32",
                0,
                0,
                0,
                {Key::kRight, Key::kRight, Key::kEnter},
                64,
                0,
                0,
                0,
                "9:34-49"},
        KeyCase{
            "Left back a column", 64, 195, 5, {Key::kLeft, Key::kEnter}, 32, 195, 5, 0, "14:18-33"},
        KeyCase{"Right out of the fourth column scrolls",
                96,
                0,
                7,
                {Key::kRight, Key::kEnter},
                96,
                195,
                7,
                0,
                "16:50-65"},
        KeyCase{"Left out of the first column scrolls back",
                0,
                390,
                14,
                {Key::kLeft, Key::kEnter},
                0,
                195,
                14,
                0,
                "23:2-17"},
        KeyCase{"scrolling onto the short column moves the bar up",
                96,
                585,
                11,
                {Key::kRight, Key::kEnter},
                96,
                780,
                4,
                0,
                "13:50-65"},
        KeyCase{"Right into the short column from below its end",
                64,
                780,
                10,
                {Key::kRight, Key::kEnter},
                96,
                780,
                4,
                0,
                "13:50-65"},
        KeyCase{"Down stops at the last name",
                96,
                780,
                3,
                {Key::kDown, Key::kDown, Key::kDown, Key::kEnter},
                96,
                780,
                4,
                0,
                "13:50-65"},
        KeyCase{"Up on the top row", 32, 0, 0, {Key::kUp, Key::kEnter}, 32, 0, 0, 0, "9:18-33"},
        KeyCase{"Down on the bottom row",
                32,
                0,
                14,
                {Key::kDown, Key::kEnter},
                32,
                0,
                14,
                0,
                "23:18-33"},
        KeyCase{"Esc after scrolling keeps page, column and item",
                96,
                195,
                6,
                {Key::kRight, Key::kDown, Key::kLeft, Key::kEsc},
                64,
                390,
                6,
                1,
                "16:34-49"}),
    [](const auto& p) {
      std::string name = p.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(ChooserTest, ScrollingMovesEveryNameOneColumnLeft) {
  ChooserReady(96, 0, 0);
  Type(Key::kRight);
  Then([this] {
    EXPECT_EQ(Text(9, 4, 12), "CYBER       ");   // name 15
    EXPECT_EQ(Text(9, 52, 12), "NIGHT   [2] ");  // name 60, new in the fourth column
    EXPECT_EQ(Bars(), "9:50-65");
  });
  Type(Key::kEsc);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
}

// The scroll puts the MenuScreen back before it draws: under the short fourth column of the last
// page stand no names of the page before.
TEST_F(ChooserTest, ScrollingOntoTheLastPageClearsUnderTheShortColumn) {
  ChooserReady(96, 585, 0);
  Type(Key::kRight);
  Then([this] {
    ASSERT_EQ(menuState.lastRowOfColumn4, 13);
    const auto screen = content.MenuScreen();
    const auto memory = pc.vga.memory();
    for (int row = 14; row <= 23; ++row) {
      const auto from = static_cast<std::ptrdiff_t>(row * 160 + 50 * 2);
      EXPECT_TRUE(
          std::equal(screen.begin() + from, screen.begin() + from + 32, memory.begin() + from))
          << "row " << row << ": " << Text(row, 50, 16);
    }
  });
  Type(Key::kEsc);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
}

struct TableCase {
  const char* name;
  std::vector<std::pair<Key, platform::KeyModifiers>> keys;
  std::uint32_t column;
  std::uint16_t item;
  std::uint8_t escape;
};
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.name;
}

class ChooserKeyTable : public AppTest, public ::testing::WithParamInterface<TableCase> {};

// Arrows by scan code, Enter and Esc by character, as in the main menu.
TEST_P(ChooserKeyTable, ReadsScanCodesForArrowsAndCharactersForEnterAndEsc) {
  const TableCase& c = GetParam();
  ChooserReady(32, 0, 5);
  for (const auto& [key, mods] : c.keys) Type(key, mods);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.column, c.column);
  EXPECT_EQ(menuState.item, c.item);
  EXPECT_EQ(menuState.escape, c.escape);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserKeyTable,
    ::testing::Values(
        TableCase{"KeypadArrowsWithNumLock",
                  {{Key::kKp6, kNumLock},
                   {Key::kKp2, kNumLock},
                   {Key::kKp2, kNumLock},
                   {Key::kKp8, kNumLock},
                   {Key::kEnter, kPlain}},
                  64,
                  6,
                  0},
        TableCase{"KeypadArrowsWithoutNumLock",
                  {{Key::kKp4, kPlain}, {Key::kKp8, kPlain}, {Key::kEnter, kPlain}},
                  0,
                  4,
                  0},
        TableCase{"KeypadEnter", {{Key::kDown, kPlain}, {Key::kKpEnter, kPlain}}, 32, 6, 0},
        TableCase{"CtrlMIsEnter", {{Key::kRight, kPlain}, {Key::kM, kCtrl}}, 64, 5, 0},
        TableCase{"CtrlBracketIsEsc", {{Key::kUp, kPlain}, {Key::kLeftBracket, kCtrl}}, 32, 5, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(ChooserTest, TheLastNameIsLogo109) {
  ChooserReady(96, 780, 0);
  Keys({Key::kDown, Key::kDown, Key::kDown, Key::kDown, Key::kEnter});
  program::LogoChooser();
  EXPECT_EQ(ChosenIndex(), 109);
}

struct ClickCase {
  std::uint32_t listOffset;
  int column, row;
  int want_column;  // -1: ignored
  int want_item;
};

class ChooserClicks : public AppTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ChooserClicks, ChooseTheNameUnderTheBarOrAreIgnored) {
  const ClickCase& c = GetParam();
  ChooserReady(32, c.listOffset, 2);
  Click(c.column, c.row);
  if (c.want_column < 0) Type(Key::kEnter);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
  if (c.want_column < 0) {
    EXPECT_EQ(menuState.column, 32u);
    EXPECT_EQ(menuState.item, 2);
    EXPECT_EQ(menuState.clicked, 0);
  } else {
    EXPECT_EQ(menuState.column, static_cast<std::uint32_t>(c.want_column));
    EXPECT_EQ(menuState.item, c.want_item);
    EXPECT_EQ(menuState.clicked, 1);
    const int bar_from = 2 + c.want_column / 2;
    EXPECT_EQ(Bars(), std::to_string(c.row) + ":" + std::to_string(bar_from) + "-" +
                          std::to_string(bar_from + 15));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooserClicks,
    ::testing::Values(
        ClickCase{0, 2, 9, 0, 0}, ClickCase{0, 17, 9, 0, 0}, ClickCase{0, 18, 10, 32, 1},
        ClickCase{0, 49, 12, 64, 3}, ClickCase{0, 65, 23, 96, 14}, ClickCase{780, 65, 13, 96, 4},
        ClickCase{780, 40, 23, 64, 14}, ClickCase{0, 66, 10, -1, 0}, ClickCase{0, 1, 10, -1, 0},
        ClickCase{0, 68, 12, -1, 0}, ClickCase{0, 30, 8, -1, 0}, ClickCase{0, 30, 24, -1, 0},
        ClickCase{780, 50, 14, -1, 0}, ClickCase{780, 60, 23, -1, 0}, ClickCase{0, 77, 16, -1, 0}),
    [](const auto& p) {
      return "offset" + std::to_string(p.param.listOffset) + "_column" +
             std::to_string(p.param.column) + "_row" + std::to_string(p.param.row);
    });

TEST_F(ChooserTest, ABoxOverTheChooserLeavesPageColumnAndBar) {
  ChooserReady(64, 390, 5);
  Type(Key::kDown);
  std::string bars;
  Then([&] { bars = Bars(); });
  Click(72, 18);  // HELP!
  Type(Key::kSpace);
  Click(72, 14);  // MUSIC
  Type(Key::kEsc);
  Then([&] { EXPECT_EQ(Bars(), bars); });
  Type(Key::kEnter);
  program::LogoChooser();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.column, 64u);
  EXPECT_EQ(menuState.listOffset, 390u);
  EXPECT_EQ(menuState.item, 6);
  EXPECT_EQ(menuState.firstRow, 9);
  EXPECT_EQ(menuState.lastRow, 23);
  EXPECT_EQ(menuState.escape, 0);
  EXPECT_EQ(ChosenIndex(), 30 + 30 + 6);
}

TEST_F(ChooserTest, ExitButtonEndsTheProgram) {
  ChooserReady(0, 195, 0);
  Click(75, 22);
  EXPECT_EQ(ExitCodeOf([] { program::LogoChooser(); }), 0);
  EXPECT_TRUE(ScreenIs(content.EndScreen())) << FirstDifference(content.EndScreen());
}

}  // namespace
}  // namespace tarn::testing
