#include "view/transitions.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "view/context.h"
#include "view/wrappers.h"

namespace tarn::program {
namespace {

namespace port = platform::vga_port;
namespace crtc = platform::crtc;

constexpr int kWipeSteps = 400;        // one per scan line of the screen
constexpr int kWaitsPerWipeStep = 10;  // WaitRetraceStart calls after each step
constexpr int kDissolveCells = 2000;
constexpr int kWaitsPerDissolveCell = 3;  // WaitDisplayToggle calls before each cell

constexpr std::uint8_t kLineCompareBit8 = 0x10;  // in the overflow register
constexpr std::uint8_t kLineCompareBit9 = 0x40;  // in the maximum scan line register

// Read-modify-write through the index and data ports, so the register's other bits (vertical
// timing, cell height) stay as they are.
void ChangeCrtcBits(std::uint8_t index, std::uint8_t set, std::uint8_t clear) {
  auto& vga = Pc().vga;
  vga.Out8(port::kCrtcIndex, index);
  const std::uint8_t value = vga.In8(port::kCrtcData);
  vga.Out8(port::kCrtcData, static_cast<std::uint8_t>((value & ~clear) | set));
}

}  // namespace

void WipeIn() {
  auto& pc = Pc();
  // Start the split from the top scan line whatever the last wipe or the mode set left.
  ChangeCrtcBits(crtc::kOverflow, 0, kLineCompareBit8);
  ChangeCrtcBits(crtc::kMaxScanLine, 0, kLineCompareBit9);
  for (int n = 0; n < kWipeSteps; ++n) {
    // Index and value in one bus cycle: the split moves in a single write.
    pc.vga.Out16(port::kCrtcIndex,
                 static_cast<std::uint16_t>((n & 0xFF) << 8 | crtc::kLineCompare));
    // The first call waits for the next retrace; the rest return at once while it lasts, so a
    // step takes at most a frame and steps falling into one retrace follow without waiting.
    for (int w = 0; w < kWaitsPerWipeStep; ++w) WaitRetraceStart(pc);
    if (n == 255) ChangeCrtcBits(crtc::kOverflow, kLineCompareBit8, 0);
  }
}

void DissolveIn(content::ByteView source) {
  auto& pc = Pc();
  const content::ByteView order = Content().DissolveOrder();
  assert(source.size() >= content::ContentStore::kCellImageBytes);
  std::uint8_t* const screen = DisplayMemory();
  for (int i = 0; i < kDissolveCells; ++i) {
    // About one cell every three scan lines.
    for (int w = 0; w < kWaitsPerDissolveCell; ++w) WaitDisplayToggle(pc);
    const auto entry = static_cast<std::size_t>(2 * i);
    const std::size_t k = static_cast<std::size_t>(order[entry] | order[entry + 1] << 8);
    screen[2 * k] = source[2 * k];
    screen[2 * k + 1] = source[2 * k + 1];
  }
}

}  // namespace tarn::program
