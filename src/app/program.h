// The built-in pack's records, beside the view's (view/context.h): the menu record through which
// the driver, the menus, the chooser and the boxes talk to one another, and the screen an open
// box covers.
#pragma once

#include <cstdint>
#include <string>

#include "app/screen.h"
#include "view/context.h"

namespace tarn::program {

// Shared by the driver, the menu selector, the logo chooser and the music box.
struct MenuState {
  std::uint16_t item = 0;  // entry counted from firstRow: in, where the bar starts; out, the choice
  std::uint32_t column = 0;   // chooser: byte offset of the highlighted column, 0, 32, 64 or 96
  std::int16_t firstRow = 9;  // screen row of the first entry
  std::int16_t lastRow = 23;  // screen row of the last entry
  std::int16_t lastRowOfColumn4 = 0;  // chooser: the last row holding a name in the fourth column
  std::uint32_t listOffset = 0;  // chooser: byte offset into the NameList of the first name shown
  std::uint8_t labelAttribute = 0x0F;  // every label, name and help line is drawn with it
  std::uint8_t clicked = 0;            // 1 when the entry was chosen by a mouse click
  std::uint8_t escape = 0;             // 1 when the user left with Esc
};

extern MenuState menuState;
// The display under an open box. One buffer serves both boxes, which never nest.
extern CellImage SaveBuffer;

// Points the program at `pc` and resets all three records (menuState, viewState, SaveBuffer) to
// their start values.
void BindProgram(platform::Machine& pc);

// The menu and view records as JSON members ("menuState": {...}, "viewState": {...}), for
// screenshots.
std::string RecordsJson();

}  // namespace tarn::program
