// The menu engine: the bar, keys by scan code and character, clicks and the side buttons.
#include "app/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <vector>

#include "app/chooser.h"
#include "app/program.h"
#include "app/screen.h"
#include "app_fixture.h"
#include "platform/bios/builtin_font.h"

namespace tarn::testing {
namespace {

using platform::Key;
using program::menuState;

using MenuTest = AppTest;

TEST_F(MenuTest, ShowMenuScreenCopiesItIntoAreaZeroAsOneBlockMove) {
  std::fill(pc.vga.memory().begin(), pc.vga.memory().end(), std::uint8_t{0x55});
  const std::uint64_t start_ns = pc.clock.now_ns();
  program::ShowMenuScreen();
  EXPECT_EQ(pc.clock.now_ns() - start_ns, platform::cost::kScreenCopy_ns);
  const auto menu = program::Content().MenuScreen();
  EXPECT_TRUE(std::equal(menu.begin(), menu.end(), pc.vga.memory().begin()));
  EXPECT_EQ(pc.vga.memory()[4000], 0x55);
}

TEST_F(MenuTest, DrawLabelStopsAtCrOrNulAndReturnsWhatFollows) {
  const std::uint8_t text[] = {'A', 'B', 0x0D, 'C', 0x00, 'Z'};
  program::ShowMenuScreen();
  program::LabelEnd end = program::DrawLabel(text, 160 * 9 + 2 * 4);
  EXPECT_EQ(end.terminator, 0x0D);
  EXPECT_EQ(end.next, text + 3);
  end = program::DrawLabel(end.next, 160 * 10 + 2 * 4);
  EXPECT_EQ(end.terminator, 0x00);
  EXPECT_EQ(end.next, text + 5);
  EXPECT_EQ(Text(9, 4, 3), "AB ");  // the terminator is not drawn
  EXPECT_EQ(Text(10, 4, 2), "C ");
  EXPECT_EQ(Attribute(9, 4), 0x0F);
  EXPECT_EQ(Attribute(9, 5), 0x0F);
}

TEST_F(MenuTest, MainMenuIsTheMenuScreenWithSixLabelsInTheTextFont) {
  program::DrawMainMenu();
  const char* expected[] = {
      "Wst\\x91pniak         [polish  version] ", "Introduction      [english version] ",
      "ReZo                                ",     "Pom\\xA2\\xA7cie nam      [polish  version] ",
      "Support us        [english version] ",     "Vorlanks info                       ",
  };
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Text(13 + k, 15, 36), expected[k]) << "label " << k;
  const auto font = pc.vga.font();
  EXPECT_TRUE(std::equal(font.begin(), font.end(), content.TextFont().begin()));
  // Outside the labels the screen is the MenuScreen.
  EXPECT_EQ(Text(12, 0, 80), [&] {
    program::ShowMenuScreen();
    return Text(12, 0, 80);
  }());
}

struct KeyCase {
  const char* name;
  std::uint16_t start_item;
  std::vector<std::pair<Key, platform::KeyModifiers>> keys;
  std::uint8_t escape;
  std::uint16_t item;
  int bar_row;  // where the bar stands on return
};

class MenuKeys : public AppTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(MenuKeys, MoveTheBarAndEnd) {
  const KeyCase& c = GetParam();
  MainMenuOnScreen(c.start_item);
  for (const auto& [key, mods] : c.keys) Type(key, mods);
  program::MenuSelector();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.escape, c.escape);
  EXPECT_EQ(menuState.item, c.item);
  EXPECT_EQ(menuState.clicked, 0);
  // The bar stands on the row reached, also after Esc.
  EXPECT_EQ(Bars(), std::to_string(c.bar_row) + ":6-61") << "with " << c.name;
  EXPECT_EQ(pc.mouse.show_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuKeys,
    ::testing::Values(
        KeyCase{"Enter at once", 0, {{Key::kEnter, kPlain}}, 0, 0, 13},
        KeyCase{"Up on the first entry", 0, {{Key::kUp, kPlain}, {Key::kEnter, kPlain}}, 0, 0, 13},
        KeyCase{
            "Down on the last entry", 5, {{Key::kDown, kPlain}, {Key::kEnter, kPlain}}, 0, 5, 18},
        KeyCase{"Down twice",
                0,
                {{Key::kDown, kPlain}, {Key::kDown, kPlain}, {Key::kEnter, kPlain}},
                0,
                2,
                15},
        KeyCase{"Esc keeps the item", 3, {{Key::kDown, kPlain}, {Key::kEsc, kPlain}}, 1, 3, 17},
        KeyCase{"keypad 2 and 8 with NumLock",
                0,
                {{Key::kKp2, kNumLock},
                 {Key::kKp2, kNumLock},
                 {Key::kKp8, kNumLock},
                 {Key::kEnter, kPlain}},
                0,
                1,
                14},
        KeyCase{"keypad Enter", 2, {{Key::kKpEnter, kPlain}}, 0, 2, 15},
        KeyCase{"Ctrl+M is Enter", 0, {{Key::kDown, kPlain}, {Key::kM, kCtrl}}, 0, 1, 14},
        KeyCase{"Ctrl+[ is Esc", 4, {{Key::kUp, kPlain}, {Key::kLeftBracket, kCtrl}}, 1, 4, 16},
        KeyCase{"other keys change nothing",
                1,
                {{Key::kA, kPlain},
                 {Key::kLeft, kPlain},
                 {Key::kF1, kPlain},
                 {Key::kPageDown, kPlain},
                 {Key::kEnter, kPlain}},
                0,
                1,
                14}),
    [](const auto& p) {
      std::string name = p.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(MenuTest, TheBarIsPureGreenWhileTheMenuWaits) {
  MainMenuOnScreen();
  Then([this] { EXPECT_EQ(pc.vga.dac(2), (platform::Vga::Rgb6{0, 63, 0})); });
  Type(Key::kEnter);
  program::MenuSelector();
}

TEST_F(MenuTest, AClickChoosesOnceTheButtonIsLetGo) {
  MainMenuOnScreen(0);
  Press(40, 16);
  // Held: the bar has moved, the selector waits for the release.
  Then([this] { EXPECT_EQ(Bars(), "16:6-61"); });
  Release();
  program::MenuSelector();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, 3);
  EXPECT_EQ(menuState.clicked, 1);
  EXPECT_EQ(menuState.escape, 0);
  EXPECT_EQ(pc.mouse.show_count(), 0);
}

struct ClickCase {
  int column;
  int row;
  int item;  // -1: ignored
};

class MenuClicks : public AppTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(MenuClicks, ChooseTheEntryOrAreIgnored) {
  const ClickCase& c = GetParam();
  MainMenuOnScreen(1);
  Click(c.column, c.row);
  if (c.item < 0) Type(Key::kEnter);
  program::MenuSelector();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, c.item < 0 ? 1 : c.item);
  EXPECT_EQ(menuState.clicked, c.item < 0 ? 0 : 1);
  EXPECT_EQ(Bars(), std::to_string(13 + menuState.item) + ":6-61");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuClicks,
    ::testing::Values(ClickCase{2, 13, 0}, ClickCase{66, 18, 5}, ClickCase{30, 15, 2},
                      ClickCase{0, 14, -1}, ClickCase{1, 14, -1}, ClickCase{67, 14, -1},
                      ClickCase{69, 17, -1}, ClickCase{30, 12, -1}, ClickCase{30, 19, -1},
                      ClickCase{72, 0, -1}, ClickCase{75, 12, -1}, ClickCase{79, 5, -1},
                      ClickCase{77, 14, -1}, ClickCase{78, 18, -1}, ClickCase{79, 24, -1}),
    [](const auto& p) {
      return "column" + std::to_string(p.param.column) + "_row" + std::to_string(p.param.row);
    });

struct ButtonCase {
  int column;
  int row;
  int button;  // 0 MUSIC, 1 HELP!
};

class MenuButtons : public AppTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(MenuButtons, ShowThePressedLookWhileHeldAndOpenTheirBox) {
  const ButtonCase& c = GetParam();
  const int top = c.button == 0 ? 13 : 17;
  MainMenuOnScreen(2);
  Type(Key::kDown);  // the bar is on entry 3 when the button is pressed
  program::CellImage before{};
  Then([&] { std::copy_n(pc.vga.memory().begin(), 4000, before.begin()); });
  Press(c.column, c.row);
  Then([&] {
    EXPECT_TRUE(ButtonPressed(c.button, top));
    EXPECT_FALSE(ButtonPressed(1 - c.button, c.button == 0 ? 17 : 13));
  });
  Release();
  // The box is open: its own text over the MenuScreen, the released button restored.
  Then([&] {
    EXPECT_EQ(Text(c.button == 0 ? 14 : 13, 20, 10), c.button == 0 ? " Still Wat" : "   [PgUp] ");
    EXPECT_FALSE(ButtonPressed(c.button, top));
  });
  Type(Key::kEsc);  // closes either box
  Then([&] { EXPECT_TRUE(ScreenIs(before)) << FirstDifference(before); });
  Type(Key::kEnter);  // the menu carries on where it was
  program::MenuSelector();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, 3);
  EXPECT_EQ(menuState.escape, 0);
  EXPECT_EQ(menuState.clicked, 0);
  EXPECT_EQ(menuState.firstRow, 13);
  EXPECT_EQ(menuState.lastRow, 18);
}

INSTANTIATE_TEST_SUITE_P(Cases, MenuButtons,
                         ::testing::Values(ButtonCase{70, 13, 0}, ButtonCase{76, 16, 0},
                                           ButtonCase{73, 17, 1}, ButtonCase{70, 20, 1}),
                         [](const auto& p) {
                           return "column" + std::to_string(p.param.column) + "_row" +
                                  std::to_string(p.param.row);
                         });

class MenuExitButton : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(MenuExitButton, EndsTheProgramWithTheEndScreen) {
  CopyTunes();
  pc.PlayerInit(0, 0);
  pc.PlayerLoad(0, 44000, "tarn!_1.dat");
  pc.PlayerStart();
  MainMenuOnScreen();
  Press(74, GetParam());
  Then([&] { EXPECT_TRUE(ButtonPressed(2, 21)); });
  Release();
  EXPECT_EQ(ExitCodeOf([] { program::MenuSelector(); }), 0);
  EXPECT_TRUE(ScriptDone());
  EXPECT_TRUE(ScreenIs(content.EndScreen())) << FirstDifference(content.EndScreen());
  EXPECT_FALSE(pc.mouse.pointer_shown());
  EXPECT_EQ(pc.player.state(), platform::PlayerState::kNone);
  const auto font = pc.vga.font();
  EXPECT_TRUE(std::equal(font.begin(), font.end(), platform::BuiltinFont().begin()));
}

INSTANTIATE_TEST_SUITE_P(Rows, MenuExitButton, ::testing::Values(21, 22, 23, 24));

// The mouse rules the selector and the chooser share, run on both.
struct MouseEngine {
  const char* name;
  bool chooser;
  int entry_column, entry_row;  // a click here chooses
  std::uint16_t entry_item;
  const char* entry_bar;
  std::uint16_t item_after_down;  // from the top entry
};
void PrintTo(const MouseEngine& c, std::ostream* os) {
  *os << c.name;
}

class MenuMouse : public AppTest, public ::testing::WithParamInterface<MouseEngine> {
 protected:
  // As the driver hands the engine over, with the bar on the top entry.
  void Ready() {
    if (GetParam().chooser) {
      ChooserReady(0, 0, 0);
    } else {
      MainMenuOnScreen(0);
    }
  }
  void Run() {
    if (GetParam().chooser) {
      program::LogoChooser();
    } else {
      program::MenuSelector();
    }
  }
  static constexpr int kIgnoredColumn = 0;
  static constexpr int kIgnoredRow = 14;
};

TEST_P(MenuMouse, AHeldPressChoosesOnlyOnRelease) {
  const MouseEngine& e = GetParam();
  Ready();
  Press(e.entry_column, e.entry_row);
  Then([&] { EXPECT_EQ(Bars(), e.entry_bar); });  // moved, still waiting
  Release();
  Run();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, e.entry_item);
  EXPECT_EQ(menuState.clicked, 1);
  EXPECT_EQ(pc.mouse.show_count(), 0);
}

// A run that chose by mouse leaves clicked 1; the next run must not take it for a new click.
TEST_P(MenuMouse, ClickedIsClearedOnEntry) {
  const MouseEngine& e = GetParam();
  Ready();
  Click(e.entry_column, e.entry_row);
  Run();
  ASSERT_EQ(menuState.clicked, 1);
  Ready();
  Click(kIgnoredColumn, kIgnoredRow);
  Keys({Key::kDown, Key::kEnter});
  Run();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, e.item_after_down);
  EXPECT_EQ(menuState.clicked, 0);
}

// The release of an ignored click is taken with it: the next press chooses on its own release,
// not at once on the old one.
TEST_P(MenuMouse, AnIgnoredClickWaitsForItsRelease) {
  const MouseEngine& e = GetParam();
  Ready();
  Press(kIgnoredColumn, kIgnoredRow);
  Release();
  Press(e.entry_column, e.entry_row);
  Then([&] { EXPECT_EQ(Bars(), e.entry_bar); });  // held: not chosen yet
  Release();
  Run();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(menuState.item, e.entry_item);
  EXPECT_EQ(menuState.clicked, 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, MenuMouse,
                         ::testing::Values(MouseEngine{"Selector", false, 40, 16, 3, "16:6-61", 1},
                                           MouseEngine{"Chooser", true, 20, 12, 3, "12:18-33", 1}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(MenuTest, APressBesideAWaitingKeyIsTakenFirst) {
  MainMenuOnScreen(0);
  Then([this] {
    pc.keyboard.PressKey(Key::kEnter, {});
    pc.mouse.HostMoveTo(20 * 8, 17 * 8);
    pc.mouse.HostButton(0, true);
    pc.mouse.HostButton(0, false);
  });
  program::MenuSelector();
  EXPECT_EQ(menuState.item, 4);
  EXPECT_EQ(menuState.clicked, 1);
  EXPECT_FALSE(pc.keyboard.empty());  // the Enter waits for whoever reads next
}

TEST_F(MenuTest, WithoutAMouseTheKeysStillWork) {
  platform::MachineOptions options = Options(dir_);
  options.mouse_present = false;
  ScriptedHost quiet_host;
  platform::Machine no_mouse(quiet_host, options);
  program::BindProgram(no_mouse);
  program::DrawMainMenu();
  no_mouse.mouse.Reset();
  menuState.firstRow = 13;
  menuState.lastRow = 18;
  menuState.item = 0;
  quiet_host.steps.push_back([&] { no_mouse.keyboard.PressKey(Key::kDown, {}); });
  quiet_host.steps.push_back([&] { no_mouse.keyboard.PressKey(Key::kEnter, {}); });
  program::MenuSelector();
  EXPECT_EQ(menuState.item, 1);
  EXPECT_TRUE(quiet_host.steps.empty());
}

}  // namespace
}  // namespace tarn::testing
