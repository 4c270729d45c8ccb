// A fresh emulated PC per test, with a host that records frames and lets a test react to the
// program's input waits.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "platform/machine.h"
#include "platform/vga/timing.h"

namespace tarn::testing {

// Thrown when a test's reads have waited for input more often than it allows: a key that was
// lost fails the test instead of hanging it.
struct InputRanOut : std::runtime_error {
  InputRanOut() : std::runtime_error("the program waited for input that never came") {}
};

class TestHost final : public platform::HostLink {
 public:
  void OnFrame(const platform::Picture&, bool changed) override {
    ++frames;
    if (changed) ++changed_frames;
  }
  void OnInputWait() override {
    ++input_waits;
    if (on_input_wait) on_input_wait();
    if (input_waits > max_input_waits) throw InputRanOut();
  }
  int frames = 0;
  int changed_frames = 0;
  int input_waits = 0;
  int max_input_waits = 100'000;  // two seconds of machine time polling an empty keyboard
  std::function<void()> on_input_wait;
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
