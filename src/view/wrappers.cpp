#include "view/wrappers.h"

namespace tarn::program {

using platform::Machine;
namespace crtc = platform::crtc;
namespace input_status = platform::input_status;
namespace vga_port = platform::vga_port;

std::uint8_t WaitKey(Machine& pc) {
  for (;;) {
    const std::uint8_t ch = pc.dos.ReadCharNoEcho();
    if (ch != 0) return ch;
  }
}

// Each wait is the loop of status reads the program makes; the adapter charges those reads in
// one step (Vga::ReadStatusUntil), to the same nanosecond as reading them one by one.
void WaitFrame(Machine& pc) {
  pc.vga.ReadStatusUntil(input_status::kVerticalRetrace, false);
  pc.vga.ReadStatusUntil(input_status::kVerticalRetrace, true);
}

void WaitRetraceStart(Machine& pc) {
  pc.vga.ReadStatusUntil(input_status::kVerticalRetrace, true);
}

void WaitDisplayToggle(Machine& pc) {
  pc.vga.ReadStatusUntil(input_status::kDisplayBlanked, false);
  pc.vga.ReadStatusUntil(input_status::kDisplayBlanked, true);
}

void SetDisplayStart(Machine& pc, std::uint16_t display_start) {
  pc.vga.Out8(vga_port::kCrtcIndex, crtc::kStartHigh);
  pc.vga.Out8(vga_port::kCrtcData, static_cast<std::uint8_t>(display_start >> 8));
  pc.vga.Out8(vga_port::kCrtcIndex, crtc::kStartLow);
  pc.vga.Out8(vga_port::kCrtcData, static_cast<std::uint8_t>(display_start));
}

}  // namespace tarn::program
