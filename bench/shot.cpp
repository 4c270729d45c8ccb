// What a headless shot costs: taking it from the machine (the part the run waits for) and
// encoding its picture as PNG (done on the shot writer's threads), on the title screen.
#include "host/headless/shot.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "content/content_store.h"
#include "host/common/png.h"
#include "null_host.h"
#include "platform/machine.h"
#include "platform/vga/timing.h"

namespace {

using namespace tarn;

// A machine showing the title screen in a whole frame.
struct TitleMachine {
  TitleMachine() {
    const content::ContentStore content;
    const auto screen = content.TitleScreen();
    std::copy(screen.begin(), screen.end(), pc.vga.memory().begin());
    pc.clock.Spend(platform::vga_timing::RetraceStartNs(2));
  }
  bench::NullHost host;
  platform::Machine pc{host, {}};
};

void BM_CaptureShot(benchmark::State& state) {
  TitleMachine m;
  host::ShotContent shot;
  for (auto _ : state) {
    host::CaptureShot(m.pc, false, {}, shot);
    benchmark::DoNotOptimize(shot.json_head.data());
  }
}
BENCHMARK(BM_CaptureShot);

void BM_EncodeShotPng(benchmark::State& state) {
  TitleMachine m;
  const auto& pixels = m.pc.vga.picture().pixels;
  std::vector<std::uint8_t> file;
  for (auto _ : state) {
    host::EncodePng(pixels, platform::Picture::kNarrowWidth, platform::Picture::kHeight, file);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["png_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_EncodeShotPng)->Unit(benchmark::kMillisecond);

}  // namespace
