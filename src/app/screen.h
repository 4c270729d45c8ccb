// Small pieces of drawing that the menus, the chooser, the boxes and the driver share: whole
// screen copies, the menu background, attribute runs on a row, and the colour of the highlight bar.
#pragma once

#include <array>
#include <cstdint>

#include "content/content_store.h"

namespace tarn::program {

inline constexpr std::uint32_t kScreenRowBytes = 160;  // one screen row of the display
inline constexpr std::uint32_t kCellBytes = 2;         // character, then attribute
inline constexpr std::size_t kScreenBytes = 4000;      // a CellImage

using CellImage = std::array<std::uint8_t, kScreenBytes>;

// Byte offset of cell (row, column) in the display.
constexpr std::uint32_t CellPlace(int row, int column) {
  return static_cast<std::uint32_t>(row) * kScreenRowBytes +
         static_cast<std::uint32_t>(column) * kCellBytes;
}

// Copies a whole CellImage to the start of the display memory (one block move).
void CopyScreenToDisplay(content::ByteView image);
// Copies the whole first screen of the display memory into `image`.
void CopyScreenFromDisplay(CellImage& image);
// Copies the whole MenuScreen into area 0 in one block move.
void ShowMenuScreen();

// Writes `attribute` into `cells` cells of `row` from `column`; characters stay as they are.
// Rows outside the screen are left alone.
void SetRowAttribute(int row, int column, int cells, std::uint8_t attribute);

// DAC entry 2, the highlight bar's background, to pure green (0, 63, 0).
void SetBarColour();

}  // namespace tarn::program
