// Shots follow the picture's width: 720 pixels when the adapter draws 9-dot characters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/headless/shot_writer.h"
#include "platform/machine.h"
#include "view/wrappers.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

// Takes shots from a bare machine and compares them with the registers and memory set just before,
// once through PNG files on disk and once through the screen text alone. The host ignores frames
// and input waits, so each test moves machine time on itself with WaitFrame.
struct QuietHost final : platform::HostLink {
  void OnFrame(const platform::Picture&, bool) override {}
  void OnInputWait() override {}
};

// The width in a PNG's header.
std::uint32_t PngWidth(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or short file gives 0, which matches no expected width.
  if (bytes.size() < 24) return 0;
  std::uint32_t width = 0;
  // The width is big-endian at bytes 16 to 19: 00 00 02 80 gives 2 * 256 + 128 = 640. Without the
  // cast a signed char would spread its sign bit over the result.
  for (int i = 16; i < 20; ++i) width = width << 8 | static_cast<unsigned char>(bytes[i]);
  return width;
}

TEST(Shots, AreAsWideAsThePicture) {
  const fs::path dir = fs::path(::testing::TempDir()) / "tarn_shot_widths";
  // Pictures left by an earlier run could otherwise pass for this one's.
  fs::remove_all(dir);
  fs::create_directories(dir);
  QuietHost host;
  platform::Machine pc(host, {});
  {
    host::ShotWriter writer(dir, 2);
    for (const bool nine : {false, true}) {
      pc.vga.Out8(platform::vga_port::kSequencerIndex, platform::sequencer::kClockingMode);
      // Bit 0 set means 8-dot characters, 80 * 8 = 640; clear means 9-dot, 80 * 9 = 720.
      pc.vga.Out8(platform::vga_port::kSequencerData, nine ? 0x00 : 0x01);
      program::WaitFrame(pc);
      program::WaitFrame(pc);
      host::ShotContent shot = writer.Blank();
      host::CaptureShot(pc, false, {}, shot);
      writer.Submit(nine ? "nine" : "eight", 1, std::move(shot));
    }
    // Shots are written in the background, so this must come before the failure check and the
    // reads.
    writer.Finish();
    ASSERT_FALSE(writer.failed()) << writer.failure().value_or("");
  }
  EXPECT_EQ(PngWidth(dir / "eight.png"), 640u);
  EXPECT_EQ(PngWidth(dir / "nine.png"), 720u);
  fs::remove_all(dir);
}

// The text of a shot has the rows the adapter shows, each a row pitch on from the last.
TEST(Shots, TextHasTheRowsShownAtTheirPitch) {
  QuietHost host;
  platform::Machine pc(host, {});
  pc.video.LoadRomFont(platform::VideoBios::RomFont::k8x8, 0);
  pc.vga.SetCrtcRegister(platform::crtc::kOffset, 80);  // 160 columns
  auto memory = pc.vga.memory();
  // Each cell is a character byte and an attribute byte, hence the 2. At a pitch of 80 cells the Y
  // below would show on row 2, not row 1.
  memory[(49 * 160) * 2] = 'Z';
  memory[(1 * 160) * 2] = 'Y';
  program::WaitFrame(pc);
  const std::string text = host::ScreenText(pc, false);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
    lines.push_back(text.substr(from, at - from));
  }
  // Character rows, a blank line, then attribute rows, which therefore start at index 51.
  ASSERT_EQ(lines.size(), 50u + 1 + 50u);
  EXPECT_EQ(lines[1][0], 'Y');
  EXPECT_EQ(lines[49][0], 'Z');
  EXPECT_EQ(lines[51].substr(0, 2), "07");
}

}  // namespace
}  // namespace tarn::testing
