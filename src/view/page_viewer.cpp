#include "view/page_viewer.h"

#include <cstdint>

#include "view/context.h"
#include "view/transitions.h"
#include "view/wrappers.h"

namespace tarn::program {
namespace {

// One row of a page in the content block; the display takes two bytes a cell.
constexpr auto kPageRowBytes = static_cast<std::int32_t>(content::ContentStore::kRowBytes);
constexpr int kRenderedRows = 26;  // the 26th shows at the bottom while a smooth step is under way
constexpr std::uint32_t kArea0 = 0;
constexpr std::uint32_t kArea1 = 4000;
constexpr std::uint16_t kArea0Start = 0;     // cells
constexpr std::uint16_t kArea1Start = 2000;  // cells
constexpr int kPageRows = 25;
constexpr int kSmoothFrames = 8;  // 2 scan lines a frame for a 16-line row
constexpr std::uint32_t kSaveNameBytes = 16;
constexpr std::uint32_t kLogoBytes = 2000;
constexpr std::uint8_t kPageAttribute = 0x07;

void WritePresetRowScan(std::uint8_t value) {
  Pc().vga.Out16(platform::vga_port::kCrtcIndex,
                 static_cast<std::uint16_t>(value << 8 | platform::crtc::kPresetRowScan));
}

void ShowDisplayStart() {
  SetDisplayStart(Pc(), viewState.displayStart);
}

void PageDown() {
  const std::int32_t before = viewState.top;
  for (int i = 0; i < kPageRows; ++i) StepDown();
  // In logo mode 25 steps move exactly one logo or none, so the slot follows the logo on screen.
  if (viewState.logoMode == 1 && before < viewState.last) viewState.saveName += kSaveNameBytes;
}

void PageUp() {
  const std::int32_t before = viewState.top;
  for (int i = 0; i < kPageRows; ++i) StepUp();
  if (viewState.logoMode == 1 && before > viewState.first) viewState.saveName -= kSaveNameBytes;
}

// Draws `count` rows of the view from row `from`, as RenderView draws them.
void RenderRows(int from, int count) {
  const std::uint8_t* source = ContentBase() + viewState.top + from * kPageRowBytes;
  std::uint8_t* destination = DisplayMemory() + viewState.videoOffset + 2 * from * kPageRowBytes;
  for (int i = 0; i < count * kPageRowBytes; ++i) {
    std::uint8_t ch = *source++;
    // The row ends show as blanks, not as the font's glyphs for 0Dh and 0Ah.
    if (ch == 0x0A || ch == 0x0D) ch = 0x20;
    *destination++ = ch;
    *destination++ = kPageAttribute;
  }
}

}  // namespace

void RenderView() {
  RenderRows(0, kRenderedRows);
}

void PageViewer() {
  auto& pc = Pc();
  // The new page goes into area 1, out of sight, and the curtain uncovers it there.
  viewState.videoOffset = kArea1;
  RenderView();
  viewState.displayStart = kArea1Start;
  ShowDisplayStart();
  WipeIn();
  // All scrolling happens in area 0, so the page moves back there.
  viewState.videoOffset = kArea0;
  viewState.displayStart = kArea0Start;
  ShowDisplayStart();
  // The wipe ends in a retrace that already took up area 1 for the coming frame, and the 26th
  // row of area 0 is the top row of area 1: draw it only once the display has left area 1.
  RenderRows(0, kPageRows);
  WaitFrame(pc);
  RenderRows(kPageRows, kRenderedRows - kPageRows);

  // The comparison is on the character alone: extended keys arrive as their scan codes, so
  // "Q", "P", "H" and "I" typed as text act as PgDn, Down, Up and PgUp, and keypad Del saves.
  for (;;) {
    switch (WaitKey(pc)) {
      case 's':
      case 'S':
        SaveLogo();
        break;
      case 'Q':  // PgDn
        PageDown();
        break;
      case 'P':  // Down
        ScrollDownSmooth();
        break;
      case 'H':  // Up
        ScrollUpSmooth();
        break;
      case 'I':  // PgUp
        PageUp();
        break;
      default:
        return;
    }
  }
}

void ScrollDownSmooth() {
  if (viewState.smoothScroll == 0) return;
  if (viewState.top >= viewState.last) return;
  for (int i = 0; i < kSmoothFrames; ++i) {
    WritePresetRowScan(viewState.rowScan);
    viewState.rowScan = static_cast<std::uint8_t>(viewState.rowScan + 2);
    WaitFrame(Pc());
  }
  viewState.top += kPageRowBytes;
  viewState.rowScan = 0;
  WritePresetRowScan(0);
  // Drawing one row further on completes the climb of 16 scan lines.
  RenderView();
}

void ScrollUpSmooth() {
  if (viewState.smoothScroll == 0) return;
  if (viewState.top <= viewState.first) return;
  // A row scan of a full cell height shows the rows drawn one row back where they stood.
  viewState.rowScan = 16;
  WritePresetRowScan(viewState.rowScan);
  viewState.top -= kPageRowBytes;
  RenderView();
  for (int i = 0; i < kSmoothFrames; ++i) {
    WritePresetRowScan(viewState.rowScan);
    viewState.rowScan = static_cast<std::uint8_t>(viewState.rowScan - 2);
    WaitFrame(Pc());
  }
  viewState.rowScan = 0;
  WritePresetRowScan(0);
}

void StepDown() {
  if (viewState.top >= viewState.last) return;
  WaitFrame(Pc());
  viewState.top += kPageRowBytes;
  RenderView();
}

void StepUp() {
  if (viewState.top <= viewState.first) return;
  viewState.top -= kPageRowBytes;
  RenderView();
  WaitFrame(Pc());
}

void SaveLogo() {
  if (viewState.logoMode == 0) return;
  const auto* name = reinterpret_cast<const char*>(ContentBase() + viewState.saveName);
  // A failed save leaves no trace; the user may simply try again.
  Pc().WriteWholeFile(name, ContentBase() + viewState.top, kLogoBytes);
}

}  // namespace tarn::program
