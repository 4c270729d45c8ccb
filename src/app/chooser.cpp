#include "app/chooser.h"

#include "app/menu.h"
#include "app/program.h"
#include "app/screen.h"

namespace tarn::program {
namespace {

constexpr std::uint8_t kNul = 0x00;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;

constexpr int kListTopRow = 9;
constexpr int kNamesPerColumn = 15;
constexpr int kNameColumns[4] = {4, 20, 36, 52};
constexpr std::uint32_t kColumnStep = 32;  // bytes of a 16-cell column within a row
constexpr std::uint32_t kLastColumn = 96;
constexpr std::uint32_t kScrollStep = 13 * 15;  // one column of names
constexpr std::uint32_t kLastListOffset = 780;  // the page whose first name is 60

}  // namespace

void DrawNameColumns() {
  MenuState& m = menuState;
  Pc().mouse.HidePointer();
  const std::uint8_t* text = Content().NameList().data() + m.listOffset;
  for (int c = 0; c < 3; ++c) {
    for (int r = 0; r < kNamesPerColumn; ++r) {
      text = DrawLabel(text, CellPlace(kListTopRow + r, kNameColumns[c])).next;
    }
  }
  // Only the fourth column can end early: the last name ends with NUL instead of CR.
  m.lastRowOfColumn4 = m.firstRow;
  for (int r = 0; r < kNamesPerColumn; ++r) {
    const LabelEnd end = DrawLabel(text, CellPlace(kListTopRow + r, kNameColumns[3]));
    if (end.terminator == kNul) break;
    text = end.next;
    ++m.lastRowOfColumn4;
  }
  Pc().mouse.ShowPointer();
}

void LogoChooser() {
  MenuState& m = menuState;
  auto& pc = Pc();
  m.clicked = 0;
  m.escape = 0;
  DrawNameColumns();
  SetBarColour();
  int current = m.firstRow + m.item;
  int previous = current;
  for (;;) {
    // Redraw: clear the whole band of the four columns, then the bar in the current column.
    pc.mouse.HidePointer();
    SetRowAttribute(previous, 2, 64, 0x0F);
    SetRowAttribute(current, 2 + static_cast<int>(m.column / 2), 16, 0x20);
    if (m.clicked == 1) {
      WaitMouseRelease();
      pc.mouse.ShowPointer();
      m.item = static_cast<std::uint16_t>(current - m.firstRow);
      return;
    }
    pc.mouse.ShowPointer();

    for (;;) {
      const MenuInput input = AwaitMenuInput();
      if (input.pressed) {
        const int column = input.column;
        const int row = input.row;
        if (column < 2 || column > 65 || row < m.firstRow || row > m.lastRow ||
            (column >= 50 && row > m.lastRowOfColumn4)) {
          WaitMouseRelease();
          continue;
        }
        m.column = static_cast<std::uint32_t>((column - 2) / 16) * kColumnStep;
        previous = current;
        current = row;
        m.clicked = 1;
        break;
      }
      const std::uint16_t key = input.key;
      const auto scan = static_cast<std::uint8_t>(key >> 8);
      const auto ch = static_cast<std::uint8_t>(key);
      if (scan == kScanRight) {
        if (m.column == kLastColumn) {
          if (m.listOffset < kLastListOffset) {
            ShowMenuScreen();
            m.listOffset += kScrollStep;
            DrawNameColumns();
            if (current > m.lastRowOfColumn4) {
              previous = current;
              current = m.lastRowOfColumn4;
            }
          }
        } else {
          m.column += kColumnStep;
          previous = current;
          if (m.column == kLastColumn && current > m.lastRowOfColumn4) current = m.lastRowOfColumn4;
        }
      } else if (scan == kScanLeft) {
        if (m.column == 0) {
          if (m.listOffset != 0) {
            ShowMenuScreen();
            m.listOffset -= kScrollStep;
            DrawNameColumns();
          }
        } else {
          m.column -= kColumnStep;
          previous = current;
        }
      } else if (scan == kScanUp) {
        if (current != m.firstRow) {
          previous = current;
          --current;
        }
      } else if (scan == kScanDown) {
        if (current != m.lastRow && !(m.column == kLastColumn && current >= m.lastRowOfColumn4)) {
          previous = current;
          ++current;
        }
      }
      if (ch == kEsc) {
        m.escape = 1;
        return;
      }
      if (ch == kEnter) {
        m.item = static_cast<std::uint16_t>(current - m.firstRow);
        return;
      }
      break;
    }
  }
}

}  // namespace tarn::program
