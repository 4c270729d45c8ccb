#include "app/boxes.h"

#include "app/menu.h"
#include "app/program.h"
#include "view/wrappers.h"

namespace tarn::program {

namespace {

constexpr int kMusicBoxFirstRow = 14;
constexpr int kMusicBoxLastRow = 16;
constexpr int kMusicNoSound = 2;

// While a box is open the pointer stays on pixel (1, 1), cell (0, 0).
void HoldPointer() {
  Pc().mouse.SetHorizontalRange(1, 1);
  Pc().mouse.SetVerticalRange(1, 1);
}

// Lets the pointer reach every cell again.
void FreePointer() {
  Pc().mouse.SetHorizontalRange(1, 632);
  Pc().mouse.SetVerticalRange(1, 192);
}

void RestoreCoveredScreen() {
  Pc().mouse.HidePointer();
  CopyScreenToDisplay(SaveBuffer);
  Pc().mouse.ShowPointer();
}

}  // namespace

void HelpPopup() {
  CopyScreenFromDisplay(SaveBuffer);
  ShowMenuScreen();
  HoldPointer();
  const std::uint8_t* text = Content().HelpLines().data();
  for (int k = 0; k < 9; ++k) text = DrawLabel(text, CellPlace(12 + k, 20)).next;
  WaitKey(Pc());
  RestoreCoveredScreen();
  FreePointer();
}

void DrawMusicMenu() {
  ShowMenuScreen();
  const std::uint8_t* text = Content().MusicMenuLabels().data();
  for (int k = 0; k < 3; ++k) text = DrawLabel(text, CellPlace(kMusicBoxFirstRow + k, 20)).next;
}

void MusicPopup() {
  MenuState& m = menuState;
  auto& pc = Pc();
  CopyScreenFromDisplay(SaveBuffer);
  ShowMenuScreen();
  const std::uint16_t saved_item = m.item;
  const std::int16_t saved_first_row = m.firstRow;
  const std::int16_t saved_last_row = m.lastRow;
  // The bar always starts on the first tune, whatever is playing.
  m.firstRow = kMusicBoxFirstRow;
  m.lastRow = kMusicBoxLastRow;
  m.item = 0;
  DrawMusicMenu();
  HoldPointer();
  MenuSelector();
  if (m.escape != 1) {
    if (m.item == kMusicNoSound) {
      // The tune runs on, unheard, until a tune is chosen again.
      pc.player.musicVolume = 0;
    } else {
      pc.PlayerStop();
      pc.PlayerFree();
      pc.PlayerLoad(0, 44000, Content().TuneFileName(m.item));
      pc.PlayerStart();
      pc.player.musicVolume = 63;
      pc.player.sampleVolume = 63;
    }
  }
  m.lastRow = saved_last_row;
  m.firstRow = saved_first_row;
  m.item = saved_item;
  // An Esc in here must not end the menu underneath when its run ends.
  m.escape = 0;
  RestoreCoveredScreen();
  FreePointer();
}

}  // namespace tarn::program
