// The driver's whole paths on a headless PC: title, main menu, documents, the logo loop, the
// ways out.
#include "app/driver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <vector>

#include "app/program.h"
#include "app_fixture.h"
#include "platform/bios/builtin_font.h"
#include "platform/clock.h"
#include "platform/vga/timing.h"
#include "platform/vga/vga.h"

namespace tarn::testing {
namespace {

using platform::Key;
using program::menuState;
using program::viewState;

class DriverTest : public AppTest {
 protected:
  bool FontIs(content::ByteView font) const {
    const auto loaded = pc.vga.font();
    return std::equal(loaded.begin(), loaded.end(), font.begin());
  }
  // Cells of the display that already hold the MenuScreen's cell.
  int MenuScreenCells() const {
    const auto screen = content.MenuScreen();
    const auto memory = pc.vga.memory();
    int cells = 0;
    for (std::size_t i = 0; i < 4000; i += 2) {
      if (memory[i] == screen[i] && memory[i + 1] == screen[i + 1]) ++cells;
    }
    return cells;
  }
  std::int32_t PositionOf(content::ByteView item) const {
    return static_cast<std::int32_t>(item.data() - content.Block().data());
  }
  // The state the program leaves on the way out, however it got there.
  void ExpectEnded() {
    EXPECT_TRUE(ScreenIs(content.EndScreen())) << FirstDifference(content.EndScreen());
    EXPECT_TRUE(FontIs(platform::BuiltinFont()));
    const auto defaults = platform::DefaultCrtc();
    EXPECT_EQ(pc.vga.crtc(platform::crtc::kCursorStart), defaults[platform::crtc::kCursorStart]);
    EXPECT_EQ(pc.vga.crtc(platform::crtc::kPresetRowScan), 0);
    EXPECT_EQ(pc.vga.line_compare(), 0x3FF);
    EXPECT_EQ(pc.vga.dac(2), platform::DefaultDac()[2]);
    EXPECT_EQ(viewState.rowScan, 0);
    EXPECT_EQ(pc.player.state(), platform::PlayerState::kNone);
  }
};

TEST_F(DriverTest, TitleThenMainMenuThenEscEndsTheProgram) {
  CopyTunes();
  // The first dissolve into the MenuScreen still shows with the adapter's built-in font.
  int dissolve_frames_in_builtin_font = 0;
  host.on_frame = [&] {
    const int cells = MenuScreenCells();
    if (cells > 200 && cells < 1800 && FontIs(platform::BuiltinFont())) {
      ++dissolve_frames_in_builtin_font;
    }
  };
  Then([this] {
    EXPECT_TRUE(ScreenIs(content.TitleScreen())) << FirstDifference(content.TitleScreen());
    EXPECT_TRUE(FontIs(platform::BuiltinFont()));
    EXPECT_TRUE(pc.vga.crtc(platform::crtc::kCursorStart) & 0x20);  // no cursor
    EXPECT_EQ(pc.player.state(), platform::PlayerState::kPlaying);
    EXPECT_EQ(pc.player.musicVolume, 63);
    EXPECT_EQ(pc.player.sampleVolume, 63);
  });
  Type(Key::kDown);  // ends the title only
  Then([&] {
    EXPECT_GT(dissolve_frames_in_builtin_font, 0);
    host.on_frame = nullptr;
    EXPECT_TRUE(FontIs(content.TextFont()));
    EXPECT_EQ(Bars(), "13:6-61");
    EXPECT_EQ(Text(13, 15, 9), "Wst\\x91pniak");
    EXPECT_TRUE(pc.mouse.pointer_shown());
    EXPECT_EQ(pc.vga.dac(2), (platform::Vga::Rgb6{0, 63, 0}));
  });
  Type(Key::kEsc);
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
  ExpectEnded();
}

TEST_F(DriverTest, TheSoundCardLineStandsAloneWhileTheFirstTuneLoads) {
  CopyTunes();
  // The tune's read takes its transfer time on the machine clock; the frames that pass
  // meanwhile show the player's line on an otherwise empty screen.
  const std::uint64_t load_ns =
      platform::cost::FileReadNs(std::filesystem::file_size(dir_ / "tarn!_1.dat"));
  const auto frames_before = [](std::uint64_t ns) {
    std::uint64_t n = 0;
    while (platform::vga_timing::RetraceStartNs(n) < ns) ++n;
    return n;
  };
  const auto line_alone = [this] {
    if (Text(0, 0, 25) != "Sound Blaster 16 detected") return false;
    const auto memory = pc.vga.memory();
    for (std::size_t i = 160; i < 4000; i += 2) {
      if (memory[i] != ' ' && memory[i] != 0) return false;
    }
    return true;
  };
  std::uint64_t line_frames = 0;
  host.on_frame = [&] { line_frames += line_alone() ? 1 : 0; };
  Then([&] {  // the title is on screen, its first frame still to come
    host.on_frame = nullptr;
    EXPECT_TRUE(ScreenIs(content.TitleScreen()));
    // The start's other calls (the mode, the printed line) take some 2 ms.
    EXPECT_GE(pc.clock.now_ns(), load_ns);
    EXPECT_LT(pc.clock.now_ns(), load_ns + 3'000'000);
    EXPECT_GE(pc.frame_count(), frames_before(load_ns));
    EXPECT_LE(pc.frame_count(), frames_before(load_ns + 3'000'000));
    EXPECT_GE(pc.frame_count(), 13u);  // 57 KB at 300 KB a second
    EXPECT_EQ(line_frames, pc.frame_count());
  });
  Type(Key::kEnter);
  Type(Key::kEsc);
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
}

struct DocumentCase {
  int item;
  int scroll_limit;
};

class DriverDocuments : public DriverTest, public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DriverDocuments, OpenWithTheirLimitsAndReturnToEntry0) {
  const DocumentCase& c = GetParam();
  Type(Key::kSpace);
  for (int i = 0; i < c.item; ++i) Type(Key::kDown);
  Type(Key::kEnter);
  Then([&] {
    const content::PageEntry* page = content.FindPage(c.item);
    ASSERT_NE(page, nullptr);
    const std::int32_t first =
        PositionOf(content.PageBlock()) + static_cast<std::int32_t>(page->firstByte);
    EXPECT_EQ(viewState.first, first);
    EXPECT_EQ(viewState.top, first);
    EXPECT_EQ(viewState.last, first + 80 * c.scroll_limit);
    EXPECT_EQ(viewState.smoothScroll, 1);
    EXPECT_EQ(viewState.logoMode, 0);
    EXPECT_TRUE(FontIs(content.TextFont()));
    EXPECT_FALSE(pc.mouse.pointer_shown());
    // The page is on screen, its row 1 from the block.
    EXPECT_EQ(pc.vga.memory()[160], content.Block()[static_cast<std::size_t>(first) + 80]);
  });
  Type(Key::kEsc);  // leaves the viewer
  Then([this] {
    EXPECT_EQ(Bars(), "13:6-61");
    EXPECT_TRUE(FontIs(content.TextFont()));
    EXPECT_TRUE(pc.mouse.pointer_shown());
  });
  Type(Key::kEsc);
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
  ExpectEnded();
}

INSTANTIATE_TEST_SUITE_P(Items, DriverDocuments,
                         ::testing::Values(DocumentCase{0, 5}, DocumentCase{1, 0},
                                           DocumentCase{3, 18}, DocumentCase{4, 15},
                                           DocumentCase{5, 84}),
                         [](const auto& p) { return "item" + std::to_string(p.param.item); });

TEST_F(DriverTest, LogoLoopChoosesSavesPagesAndReopensOnTheNameChosen) {
  const std::int32_t logo0 = PositionOf(content.LogoStore());
  const std::uint32_t slots = static_cast<std::uint32_t>(PositionOf(content.SaveNameTable()));
  Type(Key::kEnter);  // title
  Keys({Key::kDown, Key::kDown, Key::kEnter});
  Then([this] {
    EXPECT_EQ(Bars(), "9:2-17");
    EXPECT_EQ(Text(9, 4, 12), "TARN!       ");
    EXPECT_TRUE(pc.mouse.pointer_shown());
  });
  Keys({Key::kRight, Key::kDown, Key::kDown, Key::kDown, Key::kEnter});  // logo 18
  Then([&] {
    EXPECT_EQ(viewState.first, logo0);
    EXPECT_EQ(viewState.last, logo0 + 218000);
    EXPECT_EQ(viewState.top, logo0 + 18 * 2000);
    EXPECT_EQ(viewState.saveName, slots + 18 * 16);
    EXPECT_EQ(viewState.logoMode, 1);
    EXPECT_EQ(viewState.smoothScroll, 0);
    EXPECT_TRUE(FontIs(content.ArtFont()));
    EXPECT_FALSE(pc.mouse.pointer_shown());
  });
  Type(Key::kS);
  Type(Key::kPageDown);
  Then([&] { EXPECT_EQ(viewState.saveName, slots + 19 * 16); });
  Type(Key::kEsc);  // back to the chooser, on the name first chosen
  Then([this] {
    EXPECT_EQ(Bars(), "12:18-33");
    EXPECT_TRUE(FontIs(content.ArtFont()));  // no font is loaded on the way back
    EXPECT_TRUE(pc.mouse.pointer_shown());
  });
  Type(Key::kEsc);  // to the main menu
  Then([this] {
    EXPECT_EQ(Bars(), "13:6-61");
    EXPECT_TRUE(FontIs(content.TextFont()));
  });
  Keys({Key::kDown, Key::kDown, Key::kEnter});
  Then([this] { EXPECT_EQ(Bars(), "9:18-33"); });  // the same page and column, on the top row
  Click(74, 22);                                   // EXIT!
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
  ExpectEnded();
  EXPECT_FALSE(pc.mouse.pointer_shown());

  const char* name = reinterpret_cast<const char*>(content.SaveNameTable().data() + 18 * 16);
  std::ifstream saved(dir_ / name, std::ios::binary);
  ASSERT_TRUE(saved) << name;
  const std::string bytes((std::istreambuf_iterator<char>(saved)), {});
  const auto logo = content.Logo(18);
  EXPECT_EQ(bytes, std::string(logo.begin(), logo.end()));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);  // nothing else
}

struct LogoChoice {
  const char* name;
  std::vector<Key> keys;  // in the chooser, before Enter
  int index;
  const char* bar;  // where the chooser's bar stands on the way back
};
void PrintTo(const LogoChoice& c, std::ostream* os) {
  *os << c.name;
}

class DriverLogoChoices : public DriverTest, public ::testing::WithParamInterface<LogoChoice> {};

// The index counts the names scrolled past as well as the column and row of the bar.
TEST_P(DriverLogoChoices, OpenTheLogoChosen) {
  const LogoChoice& c = GetParam();
  const std::int32_t logo0 = PositionOf(content.LogoStore());
  const auto slots = static_cast<std::uint32_t>(PositionOf(content.SaveNameTable()));
  Type(Key::kEnter);
  Keys({Key::kDown, Key::kDown, Key::kEnter});
  for (Key key : c.keys) Type(key);
  Type(Key::kEnter);
  Then([&] {
    EXPECT_EQ(viewState.top, logo0 + 2000 * c.index);
    EXPECT_EQ(viewState.saveName, slots + 16 * static_cast<std::uint32_t>(c.index));
    EXPECT_EQ(pc.vga.memory()[2 * 81], content.Logo(c.index)[81]);  // row 1, column 1
  });
  Type(Key::kEsc);
  Then([&] { EXPECT_EQ(Bars(), c.bar); });
  Keys({Key::kEsc, Key::kEsc});
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, DriverLogoChoices,
    ::testing::Values(
        LogoChoice{"FirstPage", {Key::kRight, Key::kDown}, 16, "10:18-33"},
        LogoChoice{"ScrolledOnce",
                   {Key::kRight, Key::kRight, Key::kRight, Key::kRight, Key::kDown, Key::kDown},
                   62,
                   "11:50-65"},
        LogoChoice{"TheLastName",
                   {Key::kRight, Key::kRight, Key::kRight, Key::kRight, Key::kRight, Key::kRight,
                    Key::kRight, Key::kDown, Key::kDown, Key::kDown, Key::kDown},
                   109,
                   "13:50-65"}),
    [](const auto& p) { return std::string(p.param.name); });

// The logo loop leaves logoMode 1 behind; a document opened after it must not save.
TEST_F(DriverTest, ADocumentAfterTheLogoLoopSavesNothing) {
  Type(Key::kEnter);
  Keys({Key::kDown, Key::kDown, Key::kEnter});  // the chooser
  Keys({Key::kEnter, Key::kEsc, Key::kEsc});    // logo 0 and back to the main menu
  Type(Key::kEnter);                            // the editorial
  Then([] { EXPECT_EQ(viewState.logoMode, 0); });
  Keys({Key::kS, Key::kEsc, Key::kEsc});
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// The mouse reset after the title clears the press counters, so a click made while the title
// stood does not choose an entry of the main menu.
TEST_F(DriverTest, AClickOnTheTitleScreenIsDropped) {
  Click(30, 15);  // where entry 2 will be
  Type(Key::kEnter);
  Then([this] {
    EXPECT_EQ(Bars(), "13:6-61");
    EXPECT_EQ(menuState.firstRow, 13);
  });
  Type(Key::kEsc);
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
}

struct TuneCase {
  bool first, second;  // which tune files lie in the current directory
  platform::PlayerState state;
};
void PrintTo(const TuneCase& c, std::ostream* os) {
  *os << (c.first ? "first" : "second");
}

class DriverTunes : public DriverTest, public ::testing::WithParamInterface<TuneCase> {};

// The first of the two tune files plays from the start; the second is only the music box's.
TEST_P(DriverTunes, TheFirstTunePlaysFromTheStart) {
  const TuneCase& c = GetParam();
  CopyTunes(c.first, c.second);
  Then([&] { EXPECT_EQ(pc.player.state(), c.state); });
  Keys({Key::kEnter, Key::kEsc});
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Files, DriverTunes,
                         ::testing::Values(TuneCase{true, false, platform::PlayerState::kPlaying},
                                           TuneCase{false, true, platform::PlayerState::kNone}),
                         [](const auto& p) {
                           return std::string(p.param.first ? "FirstOnly" : "SecondOnly");
                         });

TEST_F(DriverTest, AQuitRequestLeavesTheWayExitDoes) {
  // No tune files: the program runs on in silence.
  Type(Key::kEnter);
  Keys({Key::kDown, Key::kDown, Key::kEnter});
  Then([this] {
    EXPECT_EQ(pc.player.state(), platform::PlayerState::kNone);
    EXPECT_EQ(Bars(), "9:2-17");
    pc.RequestQuit();  // the window closed while the chooser waits
  });
  EXPECT_EQ(ExitCodeOf([] { program::ProgramDriver(); }), 0);
  EXPECT_TRUE(ScriptDone());
  ExpectEnded();
}

}  // namespace
}  // namespace tarn::testing
