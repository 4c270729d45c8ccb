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

  TestHost host;
  platform::Machine pc;
};

}  // namespace tarn::testing
