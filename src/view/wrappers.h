// The programs' thin wrappers over the console: every wait is a poll of the status port or of
// DOS input, so the pacing of the transitions comes out of the machine's timing.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace tarn::program {

// Calls DOS function 08h until it returns a character other than 0: an ordinary key gives its
// character, an extended key its scan code.
std::uint8_t WaitKey(platform::Machine& pc);
// Returns at the start of a vertical retrace, never inside one that was running on entry.
void WaitFrame(platform::Machine& pc);
// Returns as soon as the vertical retrace bit is set; at once during a retrace.
void WaitRetraceStart(platform::Machine& pc);
// Returns at the start of the next blanking interval, horizontal or vertical.
void WaitDisplayToggle(platform::Machine& pc);
// Writes a cell count to the CRT start address (0Ch high, then 0Dh low), with no retrace wait.
void SetDisplayStart(platform::Machine& pc, std::uint16_t display_start);

}  // namespace tarn::program
