#include "app/menu.h"

#include <algorithm>

#include "app/boxes.h"
#include "app/driver.h"
#include "app/fonts.h"
#include "app/program.h"
#include "app/screen.h"

namespace tarn::program {
namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanDown = 0x50;

constexpr std::uint8_t kPlainAttribute = 0x0F;
constexpr std::uint8_t kBarAttribute = 0x20;

// The side buttons: the top row of each pressed image, all from column 70.
constexpr int kButtonColumn = 70;
constexpr int kButtonWidth = 7;
constexpr int kSideColumn = 70;
constexpr int kSideColumnCells = 10;

}  // namespace

LabelEnd DrawLabel(const std::uint8_t* text, std::uint32_t place) {
  std::uint8_t* cell = DisplayMemory() + place;
  for (;;) {
    const std::uint8_t ch = *text++;
    if (ch == kCr || ch == kNul) return {text, ch};
    *cell++ = ch;
    *cell++ = menuState.labelAttribute;
  }
}

void DrawMainMenu() {
  LoadTextFont();
  ShowMenuScreen();
  const std::uint8_t* text = Content().MainMenuLabels().data();
  for (int k = 0; k < 6; ++k) text = DrawLabel(text, CellPlace(13 + k, 15)).next;
}

void WaitMouseRelease() {
  while (Pc().mouse.ReleaseInfo(0).count == 0) {
  }
}

void RestoreSideColumn() {
  const std::uint8_t* screen = Content().MenuScreen().data();
  std::uint8_t* display = DisplayMemory();
  for (int row = 0; row < 25; ++row) {
    const std::uint32_t place = CellPlace(row, kSideColumn);
    std::copy_n(screen + place, kSideColumnCells * kCellBytes, display + place);
  }
}

void DrawButtonImage(const std::uint8_t* image, std::uint32_t place) {
  constexpr std::uint32_t kImageRowBytes = kButtonWidth * kCellBytes;
  for (std::uint32_t r = 0; r < 3; ++r) {
    std::copy_n(image + r * kImageRowBytes, kImageRowBytes,
                DisplayMemory() + place + r * kScreenRowBytes);
  }
}

void SideButtons(int column, int row) {
  if (column >= 77) {
    WaitMouseRelease();
    return;
  }
  enum Button { kMusic, kHelp, kExit };
  const Button button = row >= 21 ? kExit : row >= 17 ? kHelp : kMusic;
  const int top = button == kExit ? 21 : button == kHelp ? 17 : 13;
  DrawButtonImage(Content().ButtonImage(button).data(), CellPlace(top, kButtonColumn));
  WaitMouseRelease();
  RestoreSideColumn();
  switch (button) {
    case kExit:
      // The way out through Esc comes with the pointer hidden; this one matches it.
      Pc().mouse.HidePointer();
      ExitProgram();
    case kHelp:
      HelpPopup();
      return;
    case kMusic:
      MusicPopup();
      return;
  }
}

MenuInput AwaitMenuInput() {
  auto& pc = Pc();
  for (;;) {
    SetBarColour();
    const platform::MouseButtonInfo press = pc.mouse.PressInfo(0);
    if (press.count != 0) {
      const int column = press.x / 8;
      const int row = press.y / 8;
      if (column >= 70 && row >= 13) {
        SideButtons(column, row);
        continue;  // a box restored the screen it covered, bar included
      }
      return {true, column, row, 0};
    }
    if (pc.keyboard.CheckKey()) return {false, 0, 0, pc.keyboard.ReadKey()};
  }
}

void MenuSelector() {
  MenuState& m = menuState;
  auto& pc = Pc();
  m.escape = 0;
  m.clicked = 0;
  int current = m.firstRow + m.item;
  int previous = current;
  for (;;) {
    // Redraw the bar.
    pc.mouse.HidePointer();
    SetRowAttribute(previous, 2, 64, kPlainAttribute);
    SetRowAttribute(current, 6, 56, kBarAttribute);
    if (m.clicked == 1) {
      WaitMouseRelease();
      pc.mouse.ShowPointer();
      m.item = static_cast<std::uint16_t>(current - m.firstRow);
      return;
    }
    pc.mouse.ShowPointer();

    // Wait for a press or a key; a press waiting beside a key is taken first.
    for (;;) {
      const MenuInput input = AwaitMenuInput();
      if (input.pressed) {
        if (input.column < 2 || input.column > 66 || input.row < m.firstRow ||
            input.row > m.lastRow) {
          WaitMouseRelease();
          continue;
        }
        previous = current;
        current = input.row;
        m.clicked = 1;
        break;
      }
      const std::uint16_t key = input.key;
      const auto scan = static_cast<std::uint8_t>(key >> 8);
      const auto ch = static_cast<std::uint8_t>(key);
      // Arrows by scan code, Enter and Esc by character, so keypad 8/2 move and Ctrl+M chooses.
      if (scan == kScanUp && current != m.firstRow) {
        previous = current;
        --current;
      } else if (scan == kScanDown && current != m.lastRow) {
        previous = current;
        ++current;
      }
      if (ch == kEsc) {
        m.escape = 1;
        return;
      }
      if (ch == kCr) {
        m.item = static_cast<std::uint16_t>(current - m.firstRow);
        return;
      }
      break;
    }
  }
}

}  // namespace tarn::program
