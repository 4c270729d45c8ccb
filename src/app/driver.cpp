#include "app/driver.h"

#include "app/chooser.h"
#include "app/fonts.h"
#include "app/menu.h"
#include "app/program.h"
#include "app/screen.h"
#include "view/page_viewer.h"
#include "view/transitions.h"
#include "view/wrappers.h"

namespace tarn::program {
namespace {

constexpr int kLogoMenuItem = 2;
constexpr std::int32_t kLastLogoTop = 109 * 2000;

// Byte offset of a content item's first byte in the content block.
std::int32_t BlockPosition(content::ByteView item) {
  return static_cast<std::int32_t>(item.data() - ContentBase());
}

void WritePresetRowScan(std::uint8_t value) {
  Pc().vga.Out16(platform::vga_port::kCrtcIndex,
                 static_cast<std::uint16_t>(value << 8 | platform::crtc::kPresetRowScan));
}

void OpenDocument(const content::PageEntry& page) {
  ViewState& v = viewState;
  v.top = v.first = v.last =
      BlockPosition(Content().PageBlock()) + static_cast<std::int32_t>(page.firstByte);
  v.last += 80 * static_cast<std::int32_t>(page.scrollLimit);
  v.smoothScroll = 1;
  LoadTextFont();
  PageViewer();
}

void LogoLoop() {
  ViewState& v = viewState;
  MenuState& m = menuState;
  v.top = v.first = v.last =
      BlockPosition(Content().LogoStore()) + static_cast<std::int32_t>(Content().LogoFirstByte());
  v.last += kLastLogoTop;
  v.logoMode = 1;
  // Only on entry from the main menu: column and listOffset stay where the user left them.
  m.item = 0;
  for (;;) {
    DissolveIn(Content().MenuScreen());
    Pc().mouse.ShowPointer();
    m.firstRow = 9;
    m.lastRow = 23;
    LogoChooser();
    Pc().mouse.HidePointer();
    if (m.escape == 1) return;
    const std::uint32_t index = m.listOffset / 13 + (m.column / 32) * 15 + m.item;
    v.saveName = static_cast<std::uint32_t>(BlockPosition(Content().SaveNameTable())) + 16 * index;
    v.top = v.first + static_cast<std::int32_t>(2000 * index);
    v.smoothScroll = 0;
    LoadArtFont();
    PageViewer();
    // No font is loaded on the way back: the menu screen and the names look alike in both.
  }
}

}  // namespace

void ProgramDriver() {
  auto& pc = Pc();
  // Closing the window or an interrupt signal leaves the way EXIT! does.
  pc.SetQuitHandler(ExitProgram);

  pc.video.SetMode3();
  pc.video.SetCursorShape(0x20, 0);
  pc.PlayerInit(0, 1);
  pc.PlayerLoad(0, 44000, Content().TuneFileName(0));
  pc.PlayerStart();
  pc.player.musicVolume = 63;
  pc.player.sampleVolume = 63;
  CopyScreenToDisplay(Content().TitleScreen());
  WaitKey(pc);
  pc.mouse.Reset();

  MenuState& m = menuState;
  for (;;) {
    DissolveIn(Content().MenuScreen());
    DrawMainMenu();
    pc.mouse.ShowPointer();
    m.firstRow = 13;
    m.lastRow = 18;
    m.item = 0;
    MenuSelector();
    pc.mouse.HidePointer();
    if (m.escape == 1) ExitProgram();
    viewState.logoMode = 0;
    if (m.item == kLogoMenuItem) {
      LogoLoop();
    } else if (const content::PageEntry* page = Content().FindPage(m.item)) {
      OpenDocument(*page);
    }
  }
}

void ExitProgram() {
  auto& pc = Pc();
  viewState.rowScan = 0;
  WritePresetRowScan(viewState.rowScan);
  pc.PlayerStop();
  pc.PlayerFree();
  pc.video.SetMode3();
  CopyScreenToDisplay(Content().EndScreen());
  pc.Exit(0);
}

}  // namespace tarn::program
