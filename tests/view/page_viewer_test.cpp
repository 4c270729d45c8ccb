// The page viewer: drawing, the key table, bounds, the smooth and stepped moves, and saving.
#include "view/page_viewer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/vga/text_render.h"
#include "platform/vga/timing.h"
#include "view_fixture.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;
using platform::Key;
using program::viewState;

class PageViewerTest : public ViewTest {
 protected:
  // Frames the viewer spent on the script's keys before it came back for the last one.
  int FramesOnKeys() const {
    return feed_frames.empty() ? 0 : feed_frames.back() - feed_frames.front();
  }
  std::string SaveName(int index) const {
    return reinterpret_cast<const char*>(program::Content().SaveNameTable().data() + 16 * index);
  }
  std::vector<std::uint8_t> ReadFile(const std::string& name) const {
    std::ifstream in(dir() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::vector<std::uint8_t> LogoBytes(int index) {
    const auto logo = program::Content().Logo(index);
    return {logo.begin(), logo.end()};
  }
  // The state every run of the viewer returns with.
  void ExpectAtRest() {
    EXPECT_EQ(viewState.rowScan, 0);
    EXPECT_EQ(pc.vga.crtc(platform::crtc::kPresetRowScan), 0);
    EXPECT_EQ(viewState.videoOffset, 0u);
    EXPECT_EQ(viewState.displayStart, 0);
    EXPECT_EQ(pc.vga.start_address(), 0);
    EXPECT_EQ(pc.vga.line_compare(), 399);
    EXPECT_TRUE(AreaShows(0, viewState.top));
  }
};

TEST_F(PageViewerTest, RenderViewDrawsTwentySixRowsWithBlankRowEndsInGrey) {
  for (const content::PageEntry& page : program::Content().Pages()) {
    for (const std::uint32_t offset : {0u, 4000u}) {
      std::fill(pc.vga.memory().begin(), pc.vga.memory().end(), std::uint8_t{0xEE});
      OpenDocument(page.menuItem, page.scrollLimit);  // the reads reach furthest at the limit
      viewState.videoOffset = offset;
      program::RenderView();
      EXPECT_TRUE(AreaShows(offset, viewState.top)) << "item " << page.menuItem;
      // Row ends became spaces, the blank row 0's NULs stayed NULs.
      EXPECT_EQ(pc.vga.memory()[offset + 156], 0x20);
      EXPECT_EQ(pc.vga.memory()[offset + 158], 0x20);
      // Nothing outside the 26 rows.
      EXPECT_EQ(pc.vga.memory()[offset + 4160], 0xEE);
      if (offset > 0) {
        EXPECT_EQ(pc.vga.memory()[offset - 1], 0xEE);
      }
    }
  }
  OpenDocument(0, 0);
  viewState.videoOffset = 0;
  program::RenderView();
  EXPECT_EQ(pc.vga.memory()[0], 0x00);
}

TEST_F(PageViewerTest, OpensWithTheWipeAndReturnsInAreaZero) {
  OpenDocument(4);
  std::vector<std::uint16_t> starts;
  host.on_frame = [&] { starts.push_back(pc.vga.latched_start_address()); };
  ASSERT_TRUE(RunWithKeys({{Key::kEsc}}, program::PageViewer));
  ASSERT_FALSE(starts.empty());
  // The wipe showed area 1 and ended in a retrace; the viewer waits until the next one has
  // taken up area 0 before it reads keys.
  EXPECT_EQ(starts.back(), 0);
  EXPECT_TRUE(std::all_of(starts.begin(), starts.end() - 1, [](auto s) { return s == 2000; }));
  EXPECT_TRUE(AreaShows(4000, viewState.top));
  EXPECT_EQ(TopRow(), 0);
  ExpectAtRest();
  EXPECT_EQ(RowText(0, 0), "");
  EXPECT_EQ(RowText(0, 1), "                              SUPPORT THE SCENE!");
  EXPECT_EQ(RowText(0, 2), "");
  EXPECT_EQ(RowText(0, 3),
            "     TARN! lives because of you. Every issue takes six people hundreds of");
}

// The wipe ends inside a retrace that has already taken up display start 2000 for the coming
// frame, so area 1 stays on screen for one more frame while the page moves to area 0. Every
// frame from the wipe's end on must show the page from its top row, also on pages whose row 25
// (the 26th row drawn, which lies on area 1's top row) differs from row 0.
TEST_F(PageViewerTest, NoFrameAfterTheWipeShowsTheHiddenRowAtTheTop) {
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"editorial", [this] { OpenDocument(0); }},
      {"Polish appeal", [this] { OpenDocument(3); }},
      {"last logo", [this] { OpenLogo(109); }},
  };
  pc.video.SetCursorShape(0x20, 0);  // no blinking cursor in the pictures
  for (const Case& c : cases) {
    c.open();
    const std::uint8_t* page = program::ContentBase() + viewState.top;
    ASSERT_FALSE(std::equal(page, page + 80, page + 25 * 80)) << c.name;
    std::vector<std::uint8_t> cells(4000);
    for (std::size_t i = 0; i < 2000; ++i) {
      cells[2 * i] = page[i] == 0x0A || page[i] == 0x0D ? 0x20 : page[i];
      cells[2 * i + 1] = 0x07;
    }
    const std::vector<std::uint32_t> want = platform::RenderTextCells(cells, 80, 25, pc.vga.font());
    int whole_frames = 0;
    std::string wrong;
    host.on_frame = [&] {
      if (pc.vga.line_compare() != 399) return;  // the curtain still moves
      ++whole_frames;
      const auto& shown = pc.vga.picture().pixels;
      // A split at 399 falls after the last line drawn, so all 25 rows must be the page's.
      for (int row = 0; row < 25 && wrong.empty(); ++row) {
        const auto from = static_cast<std::ptrdiff_t>(row * 16 * 640);
        if (!std::equal(want.begin() + from, want.begin() + from + 16 * 640,
                        shown.begin() + from)) {
          wrong = "frame " + std::to_string(whole_frames) + ", text row " + std::to_string(row);
        }
      }
    };
    ASSERT_TRUE(RunWithKeys({{Key::kEsc}}, program::PageViewer)) << c.name;
    // The view stays on screen after the viewer returns.
    pc.clock.Spend(platform::vga_timing::NsAtDot(3 * platform::vga_timing::kDotsPerFrame));
    host.on_frame = nullptr;
    EXPECT_GE(whole_frames, 3) << c.name;
    EXPECT_EQ(wrong, "") << c.name;
    // Area 0 holds all 26 rows, the one below the screen included, for the first smooth step.
    EXPECT_TRUE(AreaShows(0, viewState.top)) << c.name;
  }
}

TEST_F(PageViewerTest, BottomRowAtTheLimitOfTheEnglishAppealIsBlank) {
  OpenDocument(4, 15);
  ASSERT_TRUE(RunWithKeys({{Key::kPageDown}, {Key::kEsc}}, program::PageViewer));
  EXPECT_EQ(TopRow(), 15);
  EXPECT_EQ(RowText(0, 23), "   we can. Thank you, and see you in issue 5!");
  EXPECT_EQ(RowText(0, 24), "");
}

struct KeyCase {
  const char* name;
  int menu_item;
  int start_row;
  std::vector<Press> keys;  // then Esc
  int end_row;
  int frames;  // spent on the keys
};

class ViewerKeys : public PageViewerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ViewerKeys, MoveTheDocument) {
  const KeyCase& c = GetParam();
  OpenDocument(c.menu_item, c.start_row);
  std::vector<Press> keys = c.keys;
  keys.push_back({Key::kEsc});
  ASSERT_TRUE(RunWithKeys(keys, program::PageViewer));
  EXPECT_EQ(TopRow(), c.end_row);
  EXPECT_EQ(FramesOnKeys(), c.frames);
  ExpectAtRest();
}

// Item 5 has 109 rows and scroll limit 84; item 1 has scroll limit 0.
INSTANTIATE_TEST_SUITE_P(
    Documents, ViewerKeys,
    ::testing::Values(KeyCase{"PgDnPagesARowAFrame", 5, 0, {{Key::kPageDown}}, 25, 25},
                      KeyCase{"PgDnTwice", 5, 0, {{Key::kPageDown}, {Key::kPageDown}}, 50, 50},
                      KeyCase{"PgDnNearTheEndStopsAtLast", 5, 70, {{Key::kPageDown}}, 84, 14},
                      KeyCase{"PgDnAtLastWaitsNoFrame", 5, 84, {{Key::kPageDown}}, 84, 0},
                      KeyCase{"PgUpPagesBack", 5, 60, {{Key::kPageUp}}, 35, 25},
                      KeyCase{"PgUpNearTheStartStopsAtFirst", 5, 10, {{Key::kPageUp}}, 0, 10},
                      KeyCase{"PgUpAtFirst", 5, 0, {{Key::kPageUp}}, 0, 0},
                      KeyCase{"DownScrollsOneRowInEightFrames", 5, 0, {{Key::kDown}}, 1, 8},
                      KeyCase{"DownAtLast", 5, 84, {{Key::kDown}}, 84, 0},
                      KeyCase{"UpScrollsOneRowBack", 5, 5, {{Key::kUp}}, 4, 8},
                      KeyCase{"UpAtFirst", 5, 0, {{Key::kUp}}, 0, 0},
                      KeyCase{"CapitalQIsPgDn", 5, 30, {Shift(Key::kQ)}, 55, 25},
                      KeyCase{"CapitalPIsDown", 5, 30, {Shift(Key::kP)}, 31, 8},
                      KeyCase{"CapitalHIsUp", 5, 30, {Shift(Key::kH)}, 29, 8},
                      KeyCase{"CapitalIIsPgUp", 5, 30, {Shift(Key::kI)}, 5, 25},
                      KeyCase{
                          "SaveInADocumentDoesNothing", 5, 30, {{Key::kS}, Shift(Key::kS)}, 30, 0},
                      KeyCase{"ScrollLimitZeroNeverMoves",
                              1,
                              0,
                              {{Key::kPageDown}, {Key::kDown}, {Key::kPageUp}, {Key::kUp}},
                              0,
                              0}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PageViewerTest, SaveInADocumentWritesNoFile) {
  OpenDocument(0, 0);
  ASSERT_TRUE(RunWithKeys({{Key::kS}, Shift(Key::kS), {Key::kEsc}}, program::PageViewer));
  EXPECT_TRUE(fs::is_empty(dir()));
}

// Every key outside the table ends the view at once and the rest of the script is not read.
TEST_F(PageViewerTest, OtherKeysLeave) {
  const Press leaving[] = {{Key::kQ},     {Key::kP},     {Key::kH},     {Key::kI},
                           {Key::kEsc},   {Key::kEnter}, {Key::kSpace}, {Key::kLeft},
                           {Key::kRight}, {Key::kHome},  {Key::kF1},    Shift(Key::kA)};
  for (const Press& key : leaving) {
    OpenDocument(5, 30);
    ASSERT_TRUE(RunWithKeys({key, {Key::kPageDown}}, program::PageViewer)) << int(key.key);
    EXPECT_EQ(keys_fed, 1u) << int(key.key);
    EXPECT_EQ(TopRow(), 30) << int(key.key);
    pc.keyboard.ReadKey();  // the unread PgDn
  }
}

// StepDown waits for the frame and then draws; StepUp draws and then waits: either way each
// frame of a page move shows the next row.
TEST_F(PageViewerTest, PagingShowsEveryRowInBetween) {
  OpenDocument(5, 0);
  std::vector<int> rows_at_frame;
  bool drawn = true;
  host.on_frame = [&] {
    rows_at_frame.push_back(TopRow());
    drawn = drawn && AreaShows(0, viewState.top);
  };
  for (int i = 0; i < 25; ++i) program::StepDown();
  std::vector<int> want(25);
  for (int i = 0; i < 25; ++i) want[static_cast<std::size_t>(i)] = i;
  EXPECT_EQ(rows_at_frame, want);

  rows_at_frame.clear();
  drawn = true;
  program::RenderView();
  for (int i = 0; i < 25; ++i) program::StepUp();
  std::reverse(want.begin(), want.end());
  EXPECT_EQ(rows_at_frame, want);
  EXPECT_TRUE(drawn);
}

// The preset row scan register as each frame ends, and the state after each smooth step.
TEST_F(PageViewerTest, SmoothScrollWritesTwoScanLinesAFrame) {
  struct Case {
    void (*step)();
    int start_row;
    std::vector<int> written;
    int end_row;
  };
  const Case cases[] = {
      {program::ScrollDownSmooth, 10, {0, 2, 4, 6, 8, 10, 12, 14}, 11},
      {program::ScrollUpSmooth, 10, {16, 14, 12, 10, 8, 6, 4, 2}, 9},
  };
  for (const Case& c : cases) {
    OpenDocument(5, c.start_row);
    program::RenderView();
    std::vector<int> written;
    host.on_frame = [&] { written.push_back(pc.vga.crtc(platform::crtc::kPresetRowScan)); };
    c.step();
    host.on_frame = nullptr;
    EXPECT_EQ(written, c.written) << c.end_row;
    EXPECT_EQ(TopRow(), c.end_row);
    EXPECT_EQ(viewState.rowScan, 0);
    EXPECT_EQ(pc.vga.crtc(platform::crtc::kPresetRowScan), 0);
    EXPECT_TRUE(AreaShows(0, viewState.top));
  }
}

TEST_F(PageViewerTest, LogosScrollNotSmoothly) {
  OpenLogo(5);
  const auto before = pc.clock.now_ns();
  program::ScrollDownSmooth();
  program::ScrollUpSmooth();
  EXPECT_EQ(pc.clock.now_ns(), before);
  EXPECT_EQ(TopRow(), 125);
}

struct LogoCase {
  const char* name;
  int start;
  std::vector<Press> keys;  // then Esc
  int end;
  int frames;
};

class LogoKeys : public PageViewerTest, public ::testing::WithParamInterface<LogoCase> {};

TEST_P(LogoKeys, PageWholeLogosAndKeepTheSaveName) {
  const LogoCase& c = GetParam();
  OpenLogo(c.start);
  std::vector<Press> keys = c.keys;
  keys.push_back({Key::kEsc});
  ASSERT_TRUE(RunWithKeys(keys, program::PageViewer));
  EXPECT_EQ(viewState.top, viewState.first + 2000 * c.end);
  EXPECT_EQ(viewState.saveName,
            static_cast<std::uint32_t>(OffsetOf(program::Content().SaveNameTable()) + 16 * c.end));
  EXPECT_EQ(FramesOnKeys(), c.frames);
  ExpectAtRest();
}

INSTANTIATE_TEST_SUITE_P(
    Logos, LogoKeys,
    ::testing::Values(LogoCase{"PgDnRollsTheNextLogoIn", 0, {{Key::kPageDown}}, 1, 25},
                      LogoCase{"PgDnToTheLast", 108, {{Key::kPageDown}}, 109, 25},
                      LogoCase{"PgDnOnTheLast", 109, {{Key::kPageDown}}, 109, 0},
                      LogoCase{
                          "PgDnPastTheLast", 108, {{Key::kPageDown}, {Key::kPageDown}}, 109, 25},
                      LogoCase{"PgUpToTheFirst", 1, {{Key::kPageUp}}, 0, 25},
                      LogoCase{"PgUpOnTheFirst", 0, {{Key::kPageUp}}, 0, 0},
                      LogoCase{"PgUpPastTheFirst", 1, {{Key::kPageUp}, {Key::kPageUp}}, 0, 25},
                      LogoCase{"DownAndUpDoNothing", 40, {{Key::kDown}, {Key::kUp}}, 40, 0},
                      LogoCase{"ThereAndBack", 50, {{Key::kPageDown}, {Key::kPageUp}}, 50, 50}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// s, S and every extended key whose second code is 73h or 53h save; nothing on screen changes.
TEST_F(PageViewerTest, SaveKeysWriteTheLogoOnScreen) {
  platform::KeyModifiers ctrl;
  ctrl.ctrl = true;
  const Press saving[] = {
      {Key::kS}, Shift(Key::kS), {Key::kKpPeriod}, {Key::kDelete}, {Key::kLeft, ctrl}};
  for (const Press& key : saving) {
    fs::remove_all(dir());
    fs::create_directories(dir());
    OpenLogo(18);
    std::vector<std::uint8_t> screen;
    host.on_frame = nullptr;
    ASSERT_TRUE(RunWithKeys({{Key::kEnter}}, program::PageViewer));
    screen.assign(pc.vga.memory().begin(), pc.vga.memory().end());
    ASSERT_TRUE(RunWithKeys({key, {Key::kEsc}}, program::PageViewer)) << int(key.key);
    EXPECT_EQ(ReadFile(SaveName(18)), LogoBytes(18)) << int(key.key);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 1);
    EXPECT_EQ(FramesOnKeys(), 0);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), pc.vga.memory().begin()));
  }
}

TEST_F(PageViewerTest, SaveAfterPagingToTheEndsNamesTheLogoOnScreen) {
  OpenLogo(108);
  ASSERT_TRUE(RunWithKeys({{Key::kPageDown}, {Key::kS}, {Key::kEsc}}, program::PageViewer));
  EXPECT_EQ(ReadFile(SaveName(109)), LogoBytes(109));
  OpenLogo(1);
  ASSERT_TRUE(RunWithKeys({{Key::kPageUp}, {Key::kS}, {Key::kEsc}}, program::PageViewer));
  EXPECT_EQ(ReadFile(SaveName(0)), LogoBytes(0));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir()), fs::directory_iterator()), 2);
}

// The second save replaces the first, and a longer file already there is cut to the logo.
TEST_F(PageViewerTest, SavingTwiceLeavesTheLogoOnce) {
  const std::string name = SaveName(7);
  std::ofstream(dir() / name, std::ios::binary) << std::string(5000, 'x');
  OpenLogo(7);
  ASSERT_TRUE(RunWithKeys({{Key::kS}, {Key::kS}, {Key::kEsc}}, program::PageViewer));
  EXPECT_EQ(fs::file_size(dir() / name), 2000u);
  EXPECT_EQ(ReadFile(name), LogoBytes(7));
}

}  // namespace
}  // namespace tarn::testing
