// Drawing a frame against moving the same pixels: the renderer should cost little more than a
// copy of the picture it produces.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "null_host.h"
#include "platform/machine.h"
#include "platform/vga/timing.h"

namespace {

using namespace tarn::platform;

using tarn::bench::NullHost;

// A whole 640 x 400 frame from display memory with every cell different from the frame before:
// the clock jumps one frame at once, so no status poll is counted, only the drawing.
void BM_RenderFrame(benchmark::State& state) {
  NullHost host;
  Machine pc(host, {});
  auto mem = pc.vga.memory();
  std::uint8_t seed = 0;
  const std::uint64_t frame_ns = vga_timing::RetraceStartNs(1) - vga_timing::RetraceStartNs(0);
  for (auto _ : state) {
    ++seed;
    for (std::size_t i = 0; i < 4000; ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + seed);
    pc.clock.Spend(frame_ns);
    benchmark::DoNotOptimize(pc.vga.picture().pixels.data());
  }
  state.counters["frames_drawn"] = static_cast<double>(host.changed_frames);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeof(Picture));
}
BENCHMARK(BM_RenderFrame);

// A plain copy of a picture buffer of the same size.
void BM_CopyFrame(benchmark::State& state) {
  auto from = std::make_unique<Picture>();
  auto to = std::make_unique<Picture>();
  std::uint32_t seed = 0;
  for (auto _ : state) {
    ++seed;
    from->pixels[seed % from->pixels.size()] = seed;  // keep the copy from being elided
    std::memcpy(to->pixels.data(), from->pixels.data(), sizeof(Picture));
    benchmark::DoNotOptimize(to->pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * sizeof(Picture));
}
BENCHMARK(BM_CopyFrame);

}  // namespace
