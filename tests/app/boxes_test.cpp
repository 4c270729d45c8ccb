// The help and music boxes: what they show, what closes them, the pointer held still, the screen
// put back, and the music they switch.
#include "app/boxes.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/program.h"
#include "app/screen.h"
#include "app_fixture.h"

namespace tarn::testing {
namespace {

using platform::Key;
using program::menuState;

class BoxTest : public AppTest {
 protected:
  // The main menu with its bar on entry 2, as a box finds it.
  void MenuUnderneath() {
    MainMenuOnScreen(2);
    program::SetRowAttribute(15, 6, 56, 0x20);
    std::copy_n(pc.vga.memory().begin(), 4000, before.begin());
  }
  void StartTune1() {
    CopyTunes();
    pc.PlayerInit(0, 0);
    pc.PlayerLoad(0, 44000, "tarn!_1.dat");
    pc.PlayerStart();
    pc.player.musicVolume = 63;
    pc.player.sampleVolume = 40;
  }
  // Plays a second of music, so a restart shows.
  void PlayASecond() {
    std::vector<std::int16_t> buffer(2 * 44100);
    pc.player.Mix(buffer.data(), 44100);
  }
  // After a box: the pointer may go anywhere again, and stays on cell (0, 0) until moved.
  void ExpectPointerFree() {
    EXPECT_EQ(pc.mouse.x() / 8, 0);
    EXPECT_EQ(pc.mouse.y() / 8, 0);
    pc.mouse.HostMoveTo(639, 199);  // ranges 1..632 and 1..192
    EXPECT_EQ(pc.mouse.x(), 632);
    EXPECT_EQ(pc.mouse.y(), 192);
    pc.mouse.HostMoveTo(0, 0);
    EXPECT_EQ(pc.mouse.x(), 1);
    EXPECT_EQ(pc.mouse.y(), 1);
  }
  void ExpectPointerHeld() {
    pc.mouse.HostMoveTo(600, 150);
    EXPECT_EQ(pc.mouse.x(), 1);
    EXPECT_EQ(pc.mouse.y(), 1);
  }

  program::CellImage before{};
};

// Every run and every test starts from the records' start values, the screen a box keeps too.
TEST_F(BoxTest, BindProgramPutsAllThreeRecordsBack) {
  const std::string fresh = program::RecordsJson();
  menuState.item = 5;
  program::viewState.top = 123;
  program::SaveBuffer.fill(0x55);
  program::BindProgram(pc);
  EXPECT_EQ(program::RecordsJson(), fresh);
  EXPECT_TRUE(program::SaveBuffer == program::CellImage{});
}

TEST_F(BoxTest, HelpShowsNineLinesOverTheMenuScreen) {
  MenuUnderneath();
  Then([this] {
    const char* lines[] = {
        "\\xFE To scroll text and rezo use:  ",
        "   [PgUp] [PgDn]                ",
        "   down and up arrows           ",
        nullptr,
        "\\xFE To save rezo into a file use: ",
        "   [S]                          ",
        nullptr,
        "\\xFE Others key:                   ",
        "   [ESC] - quit                 ",
    };
    for (int k = 0; k < 9; ++k) {
      if (lines[k] != nullptr) {
        EXPECT_EQ(Text(12 + k, 20, 32), lines[k]) << "line " << k;
        EXPECT_EQ(Attribute(12 + k, 20), 0x0F);
      }
    }
    // The empty lines leave their rows of the MenuScreen as they are.
    for (int row : {15, 18}) {
      const auto screen = content.MenuScreen();
      EXPECT_TRUE(std::equal(screen.begin() + row * 160, screen.begin() + row * 160 + 160,
                             pc.vga.memory().begin() + row * 160))
          << "row " << row;
    }
    EXPECT_EQ(Bars(), "");
    ExpectPointerHeld();
  });
  Type(Key::kEsc);
  program::HelpPopup();
  EXPECT_TRUE(ScriptDone());
}

class HelpKeys : public BoxTest, public ::testing::WithParamInterface<Key> {};

TEST_P(HelpKeys, AnyKeyClosesHelpAndNothingOfItIsLeft) {
  MenuUnderneath();
  Type(GetParam());
  program::HelpPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_TRUE(ScreenIs(before)) << FirstDifference(before);
  EXPECT_TRUE(pc.keyboard.empty());
  EXPECT_FALSE(pc.dos.has_pending_scan());
  EXPECT_EQ(pc.mouse.show_count(), 0);
  ExpectPointerFree();
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpKeys,
                         ::testing::Values(Key::kDown, Key::kF1, Key::kF12, Key::kA, Key::kEsc,
                                           Key::kEnter, Key::kPageDown));

TEST_F(BoxTest, AKeyAlreadyWaitingClosesHelpAtOnce) {
  MenuUnderneath();
  pc.keyboard.PressKey(Key::kUp, {});
  program::HelpPopup();  // an exhausted script would throw if it waited
  EXPECT_TRUE(ScreenIs(before));
  EXPECT_TRUE(pc.keyboard.empty());
}

TEST_F(BoxTest, ClicksDoNotCloseHelp) {
  MenuUnderneath();
  Click(40, 15);
  Click(72, 22);  // where EXIT! would be, were the pointer free
  Then([this] { EXPECT_EQ(Text(13, 20, 10), "   [PgUp] "); });
  Type(Key::kSpace);
  program::HelpPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_TRUE(ScreenIs(before));
}

TEST_F(BoxTest, MusicShowsThreeEntriesWithTheBarOnTheFirstTune) {
  StartTune1();
  MenuUnderneath();
  Then([this] {
    EXPECT_EQ(Text(14, 20, 30), " Still Water        Kruk/VRL  ");
    EXPECT_EQ(Text(15, 20, 30), " Ice Runner         Wir/VRL   ");
    EXPECT_EQ(Text(16, 20, 30), "           No Sound           ");
    EXPECT_EQ(Bars(), "14:6-61");
    ExpectPointerHeld();
  });
  Type(Key::kEsc);
  program::MusicPopup();
  EXPECT_TRUE(ScriptDone());
}

TEST_F(BoxTest, EscInTheMusicBoxChangesNothing) {
  StartTune1();
  PlayASecond();
  MenuUnderneath();
  menuState.item = 4;
  Type(Key::kDown);
  Type(Key::kEsc);
  program::MusicPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(pc.player.state(), platform::PlayerState::kPlaying);
  EXPECT_NEAR(pc.player.played_seconds(), 1.0, 0.01);
  EXPECT_EQ(pc.player.musicVolume, 63);
  EXPECT_EQ(pc.player.sampleVolume, 40);
  EXPECT_EQ(menuState.escape, 0);
  EXPECT_EQ(menuState.item, 4);
  EXPECT_EQ(menuState.firstRow, 13);
  EXPECT_EQ(menuState.lastRow, 18);
  EXPECT_TRUE(ScreenIs(before)) << FirstDifference(before);
  EXPECT_EQ(pc.mouse.show_count(), 0);
  ExpectPointerFree();
}

struct TuneCase {
  const char* name;
  std::vector<Key> keys;
  bool first_file, second_file;
  platform::PlayerState state;
};

class MusicTunes : public BoxTest, public ::testing::WithParamInterface<TuneCase> {};

// Whether the right file was loaded shows by leaving the other one out of the directory.
TEST_P(MusicTunes, ChoosingATuneReloadsAndRestartsIt) {
  const TuneCase& c = GetParam();
  CopyTunes(c.first_file, c.second_file);
  pc.PlayerInit(0, 0);
  pc.PlayerLoad(0, 44000, "tarn!_1.dat");
  pc.PlayerStart();
  pc.player.musicVolume = 0;
  pc.player.sampleVolume = 10;
  PlayASecond();
  MenuUnderneath();
  for (Key key : c.keys) Type(key);
  program::MusicPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(pc.player.state(), c.state);
  EXPECT_EQ(pc.player.played_seconds(), 0.0);  // from the beginning, or nothing loaded
  EXPECT_EQ(pc.player.musicVolume, 63);
  EXPECT_EQ(pc.player.sampleVolume, 63);
  EXPECT_EQ(menuState.item, 2);
  EXPECT_EQ(menuState.escape, 0);
  EXPECT_TRUE(ScreenIs(before));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicTunes,
    ::testing::Values(
        TuneCase{"the first again", {Key::kEnter}, true, true, platform::PlayerState::kPlaying},
        TuneCase{
            "the second", {Key::kDown, Key::kEnter}, true, true, platform::PlayerState::kPlaying},
        TuneCase{"the second when only it is there",
                 {Key::kDown, Key::kEnter},
                 false,
                 true,
                 platform::PlayerState::kPlaying},
        // The old tune is already stopped and freed: silence until a tune loads.
        TuneCase{"the second when it is missing",
                 {Key::kDown, Key::kEnter},
                 true,
                 false,
                 platform::PlayerState::kNone},
        TuneCase{"the first when it is missing",
                 {Key::kUp, Key::kEnter},
                 false,
                 true,
                 platform::PlayerState::kNone}),
    [](const auto& p) {
      std::string name = p.param.name;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(BoxTest, NoSoundSilencesTheTuneUntilATuneIsChosenAgain) {
  StartTune1();
  PlayASecond();
  MenuUnderneath();
  Type(Key::kDown);
  Type(Key::kDown);
  Type(Key::kEnter);
  program::MusicPopup();
  EXPECT_EQ(pc.player.musicVolume, 0);
  EXPECT_EQ(pc.player.sampleVolume, 40);
  EXPECT_EQ(pc.player.state(), platform::PlayerState::kPlaying);
  EXPECT_NEAR(pc.player.played_seconds(), 1.0, 0.01);  // it runs on, unheard
  EXPECT_TRUE(ScreenIs(before));

  Then([this] { EXPECT_EQ(Bars(), "14:6-61"); });  // the bar starts on the first tune again
  Type(Key::kEnter);
  program::MusicPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(pc.player.musicVolume, 63);
  EXPECT_EQ(pc.player.state(), platform::PlayerState::kPlaying);
  EXPECT_EQ(pc.player.played_seconds(), 0.0);
}

TEST_F(BoxTest, ClicksInTheMusicBoxAreIgnored) {
  StartTune1();
  MenuUnderneath();
  Click(40, 16);  // lands on cell (0, 0)
  Then([this] { EXPECT_EQ(Bars(), "14:6-61"); });
  Type(Key::kEsc);
  program::MusicPopup();
  EXPECT_TRUE(ScriptDone());
  EXPECT_EQ(pc.player.musicVolume, 63);
  // The click left its counts at pixel (1, 1), where the menu underneath ignores them.
  ExpectPointerFree();
}

}  // namespace
}  // namespace tarn::testing
