// What every program of this layer shares: the machine it runs on, the content it shows, and the
// view record the page viewer and the transitions work on.
//
// A program is a set of plain procedures over module-level records, as on the PC it was written
// for: a caller writes settings into a record, calls an operation without arguments and reads the
// result back. The records are namespace-level variables; each program's Bind puts its records
// back to their start values (BindView those of this layer), so every run and every test starts
// fresh.
#pragma once

#include <cstdint>

#include "content/content_store.h"
#include "platform/machine.h"

namespace tarn::program {

// Filled by a program, moved by the page viewer. Positions are byte offsets into the content
// block (ContentStore::Block()), where the PageBlock, the LogoStore and the SaveNameTable lie.
struct ViewState {
  std::int32_t top = 0;            // first character of the row at the top of the screen
  std::uint32_t videoOffset = 0;   // where RenderView writes: 0 (area 0) or 4000 (area 1)
  std::uint8_t rowScan = 0;        // last value written to the preset row scan register
  std::uint16_t displayStart = 0;  // CRT start address in cells: 0 or 2000
  std::int32_t first = 0;          // smallest top
  std::int32_t last = 0;           // greatest top
  std::uint32_t saveName = 0;      // the SaveNameTable slot of the logo on screen
  std::uint8_t logoMode = 0;       // 1 while logos are viewed
  std::uint8_t smoothScroll = 0;   // 1 for documents: Down and Up scroll smoothly
};

extern ViewState viewState;

// Points the layer at `pc` and resets viewState to its start values.
void BindView(platform::Machine& pc);

// The machine and the content the program runs with.
platform::Machine& Pc();
const content::ContentStore& Content();
// The content block, which every ViewState position counts from.
inline const std::uint8_t* ContentBase() {
  return Content().Block().data();
}
// The text display memory, as the program writes it directly.
inline std::uint8_t* DisplayMemory() {
  return Pc().vga.memory().data();
}

}  // namespace tarn::program
