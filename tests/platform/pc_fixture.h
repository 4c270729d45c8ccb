// A fresh emulated PC per test, on the scripted host with waits that only count.
#pragma once

#include <gtest/gtest.h>

#include "platform/machine.h"
#include "platform/vga/timing.h"
#include "support/scripted_host.h"

namespace tarn::testing {

// Waits only count: these tests feed input themselves.
struct TestHost : ScriptedHost {
  TestHost() { scripted = false; }
};

class PcTest : public ::testing::Test {
 protected:
  explicit PcTest(bool mouse = true) : pc(host, Options(mouse)) {}

  static platform::MachineOptions Options(bool mouse) {
    platform::MachineOptions o;
    o.mouse_present = mouse;
    return o;
  }

  // Moves machine time on to the given dot of the given frame (it must lie ahead).
  void RunTo(std::uint64_t frame, std::uint64_t line, std::uint64_t dot = 0) {
    using namespace platform::vga_timing;
    const std::uint64_t ns = NsAtDot(frame * kDotsPerFrame + line * kDotsPerLine + dot);
    ASSERT_GE(ns, pc.clock.now_ns());
    pc.clock.Spend(ns - pc.clock.now_ns());
  }

  // To the start of the next vertical retrace, never the one running, by polling the status
  // port as a program does.
  void NextRetrace() {
    pc.vga.ReadStatusUntil(platform::input_status::kVerticalRetrace, false);
    pc.vga.ReadStatusUntil(platform::input_status::kVerticalRetrace, true);
  }

  // The CRT start address in cells, high byte first, each with its index in one write.
  void WriteStartAddress(std::uint16_t cells) {
    using platform::crtc::kStartHigh, platform::crtc::kStartLow, platform::vga_port::kCrtcIndex;
    pc.vga.Out16(kCrtcIndex, static_cast<std::uint16_t>((cells & 0xFF00) | kStartHigh));
    pc.vga.Out16(kCrtcIndex, static_cast<std::uint16_t>(cells << 8 | kStartLow));
  }

  TestHost host;
  platform::Machine pc;
};

}  // namespace tarn::testing
