// Drawing a frame against moving the same pixels: the renderer should cost little more than a
// copy of the picture it produces.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "null_host.h"
#include "platform/machine.h"
#include "platform/vga/timing.h"

namespace {

using namespace tarn::platform;

using tarn::bench::NullHost;

enum class FrameKind { k640x400, k720x400, k80x50 };

// A whole frame from display memory with every cell different from the frame before: the clock
// jumps one frame at once, so no status poll is counted, only the drawing. The 640 x 400 frame
// is the built-in pack's; 720 x 400 has 9-dot characters, 80 x 50 the ROM's 8 x 8 font.
void BM_RenderFrame(benchmark::State& state) {
  const auto kind = static_cast<FrameKind>(state.range(0));
  NullHost host;
  Machine pc(host, {});
  std::size_t cells = 2000;
  if (kind == FrameKind::k720x400) {
    // As a real mode 3 has them: 9 dots and pel panning 8, which is no shift at 9 dots.
    pc.vga.Out8(vga_port::kSequencerIndex, sequencer::kClockingMode);
    pc.vga.Out8(vga_port::kSequencerData, 0x00);
    pc.vga.In8(vga_port::kInputStatus1);
    pc.vga.Out8(vga_port::kAttributeWrite,
                attribute::kPaletteAddressSource | attribute::kPelPanning);
    pc.vga.Out8(vga_port::kAttributeWrite, 0x08);
  } else if (kind == FrameKind::k80x50) {
    pc.video.LoadRomFont(VideoBios::RomFont::k8x8, 0);
    cells = 4000;
  }
  // Two screens that differ in every byte, shown in turn, so filling them costs next to nothing.
  std::vector<std::uint8_t> screens[2];
  for (int k = 0; k < 2; ++k) {
    for (std::size_t i = 0; i < cells * 2; ++i) {
      screens[k].push_back(static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(k)));
    }
  }
  auto mem = pc.vga.memory();
  int turn = 0;
  const std::uint64_t frame_ns = vga_timing::RetraceStartNs(1) - vga_timing::RetraceStartNs(0);
  pc.clock.Spend(frame_ns);  // the frame that takes up the character width
  for (auto _ : state) {
    turn ^= 1;
    std::memcpy(mem.data(), screens[turn].data(), screens[turn].size());
    pc.clock.Spend(frame_ns);
    benchmark::DoNotOptimize(pc.vga.picture().pixels.data());
  }
  state.counters["frames_drawn"] = static_cast<double>(host.changed_frames);
  state.counters["width"] = pc.vga.picture().width;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pc.vga.picture().size() *
                                                    sizeof(std::uint32_t)));
}
BENCHMARK(BM_RenderFrame)
    ->ArgName("frame")
    ->Arg(static_cast<int>(FrameKind::k640x400))
    ->Arg(static_cast<int>(FrameKind::k720x400))
    ->Arg(static_cast<int>(FrameKind::k80x50));

// A plain copy of a picture of the same width (80 x 50 is 640 wide).
void BM_CopyFrame(benchmark::State& state) {
  auto from = std::make_unique<Picture>();
  auto to = std::make_unique<Picture>();
  from->width = to->width = static_cast<int>(state.range(0));
  const std::size_t bytes = from->size() * sizeof(std::uint32_t);
  std::uint32_t seed = 0;
  for (auto _ : state) {
    ++seed;
    from->pixels[seed % from->size()] = seed;  // keep the copy from being elided
    std::memcpy(to->pixels.data(), from->pixels.data(), bytes);
    benchmark::DoNotOptimize(to->pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CopyFrame)->ArgName("width")->Arg(Picture::kNarrowWidth)->Arg(Picture::kMaxWidth);

}  // namespace
