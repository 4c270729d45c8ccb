// What the emulated adapter costs the host: drawing frames, and a second of an idle menu's
// polling, which should cost almost nothing because an unchanged frame is not redrawn.
#include <benchmark/benchmark.h>

#include "null_host.h"
#include "platform/machine.h"
#include "view/wrappers.h"

namespace {

using namespace tarn::platform;

using tarn::bench::NullHost;
using tarn::program::WaitFrame;
using tarn::program::WaitRetraceStart;

void FillScreen(Machine& pc, std::uint8_t seed) {
  auto mem = pc.vga.memory();
  for (std::size_t i = 0; i < 4000; ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + seed);
}

// A frame whose memory changed every time: the full scan-line renderer.
void BM_RenderChangedFrame(benchmark::State& state) {
  NullHost host;
  Machine pc(host, {});
  std::uint8_t seed = 0;
  for (auto _ : state) {
    FillScreen(pc, ++seed);
    WaitFrame(pc);
  }
  state.counters["frames_drawn"] = static_cast<double>(host.changed_frames);
}
BENCHMARK(BM_RenderChangedFrame);

// The same wait on a screen that does not change: the cost of the status polls alone.
void BM_WaitFrameUnchanged(benchmark::State& state) {
  NullHost host;
  Machine pc(host, {});
  pc.video.SetCursorShape(0x20, 0);
  FillScreen(pc, 1);
  for (auto _ : state) WaitFrame(pc);
  state.counters["frames_drawn"] = static_cast<double>(host.changed_frames);
}
BENCHMARK(BM_WaitFrameUnchanged);

// One second of machine time (70 frames) of a menu's input loop: four DAC writes, a mouse
// press query and a keyboard check a pass, on a screen that does not change.
void BM_IdleMenuSecond(benchmark::State& state) {
  NullHost host;
  Machine pc(host, {});
  FillScreen(pc, 1);
  pc.mouse.Reset();
  for (auto _ : state) {
    const auto end = pc.clock.now_ns() + 1'000'000'000;
    while (pc.clock.now_ns() < end) {
      pc.vga.Out8(vga_port::kDacWriteIndex, 2);
      pc.vga.Out8(vga_port::kDacData, 0);
      pc.vga.Out8(vga_port::kDacData, 63);
      pc.vga.Out8(vga_port::kDacData, 0);
      benchmark::DoNotOptimize(pc.mouse.PressInfo(0));
      benchmark::DoNotOptimize(pc.keyboard.CheckKey());
    }
  }
  state.counters["frames_drawn"] = static_cast<double>(host.changed_frames);
}
BENCHMARK(BM_IdleMenuSecond)->Unit(benchmark::kMicrosecond);

// A curtain-wipe step pattern: the line compare moves every retrace, so every frame is drawn
// in two parts.
void BM_WipeFrame(benchmark::State& state) {
  NullHost host;
  Machine pc(host, {});
  FillScreen(pc, 3);
  unsigned n = 0;
  for (auto _ : state) {
    pc.vga.Out16(vga_port::kCrtcIndex,
                 static_cast<std::uint16_t>((n++ % 256) << 8 | crtc::kLineCompare));
    WaitRetraceStart(pc);
    WaitFrame(pc);
  }
}
BENCHMARK(BM_WipeFrame);

}  // namespace
