#include "host/headless/shot.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "content/codepages.h"
#include "host/common/atomic_file.h"

namespace tarn::host {
namespace {

std::string Hex2(unsigned v) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
  return buf;
}

}  // namespace

std::string ScreenText(const platform::Machine& pc, bool mazovia) {
  const auto page = mazovia ? content::CodePage::kMazovia : content::CodePage::kCp437;
  // Each byte's UTF-8 worked out once: a shot is taken while the machine waits.
  std::array<std::string, 256> utf8;
  for (unsigned b = 0; b < 256; ++b) {
    // NUL and FFh draw blank: write them as spaces so the text shows what the eye sees.
    const char32_t c =
        (b == 0x00 || b == 0xFF) ? U' ' : content::ToUnicode(page, static_cast<std::uint8_t>(b));
    content::AppendUtf8(utf8[b], c);
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto memory = pc.vga.memory();
  const unsigned start = pc.vga.latched_start_address();
  // The rows the adapter shows (25, or 28, 43, 50 with other fonts), each a row pitch apart.
  const int rows = std::clamp(pc.vga.rows_shown(), 1, 50);
  const unsigned pitch = pc.vga.row_pitch_cells();
  auto byte_at = [&](int row, int column, int which) {
    const unsigned cell =
        (start + static_cast<unsigned>(row) * pitch + static_cast<unsigned>(column)) %
        (platform::Vga::kMemoryBytes / 2);
    return memory[cell * 2 + static_cast<unsigned>(which)];
  };
  std::string text;
  text.reserve(static_cast<std::size_t>(rows) * (80 * 3 + 1) + 1 +
               static_cast<std::size_t>(rows) * (80 * 2 + 1));
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < 80; ++column) text += utf8[byte_at(row, column, 0)];
    text += '\n';
  }
  text += '\n';
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < 80; ++column) {
      const std::uint8_t attribute = byte_at(row, column, 1);
      text += kHex[attribute >> 4];
      text += kHex[attribute & 15];
    }
    text += '\n';
  }
  return text;
}

namespace {

// The shot's state as JSON up to the played seconds, and after them.
void StateJsonAround(const platform::Machine& pc, const StateWriter& extra, std::string& head,
                     std::string& tail) {
  const auto& vga = pc.vga;
  std::string& j = head;
  j = "{\n";
  j += "  \"machine_time_ns\": " + std::to_string(pc.clock.now_ns()) + ",\n";
  j += "  \"frame_count\": " + std::to_string(pc.frame_count()) + ",\n";
  j += "  \"crtc\": [";
  for (std::uint8_t i = 0; i < platform::crtc::kCount; ++i) {
    j += (i ? ", " : "") + std::to_string(vga.crtc(i));
  }
  j += "],\n";
  j += "  \"display_start\": " + std::to_string(vga.start_address()) + ",\n";
  j += "  \"display_start_shown\": " + std::to_string(vga.latched_start_address()) + ",\n";
  j += "  \"line_compare\": " + std::to_string(vga.line_compare()) + ",\n";
  j += "  \"preset_row_scan\": " + std::to_string(vga.crtc(platform::crtc::kPresetRowScan) & 0x1F) +
       ",\n";
  const auto dac2 = vga.dac(2);
  j += "  \"dac2\": [" + std::to_string(dac2[0]) + ", " + std::to_string(dac2[1]) + ", " +
       std::to_string(dac2[2]) + "],\n";
  j += "  \"video_mode\": " + std::to_string(pc.video.mode()) + ",\n";
  const auto& mouse = pc.mouse;
  j += "  \"mouse\": {\"present\": " + std::string(mouse.present() ? "true" : "false") +
       ", \"x\": " + std::to_string(mouse.x()) + ", \"y\": " + std::to_string(mouse.y()) +
       ", \"buttons\": " + std::to_string(mouse.buttons_held()) +
       ", \"show_count\": " + std::to_string(mouse.show_count()) + "},\n";
  j += "  \"keyboard_buffer\": [";
  bool first = true;
  for (const auto& k : pc.keyboard.contents()) {
    j += (first ? "\"" : ", \"") + Hex2(k.extended >> 8) + Hex2(k.extended) + "\"";
    first = false;
  }
  j += "],\n";
  const auto& player = pc.player;
  static constexpr const char* kStates[] = {"none", "loaded", "playing"};
  j += "  \"player\": {\"state\": \"" + std::string(kStates[static_cast<int>(player.state())]) +
       "\", \"card\": " + std::to_string(static_cast<int>(player.card().kind)) +
       ", \"musicVolume\": " + std::to_string(player.musicVolume.load()) +
       ", \"sampleVolume\": " + std::to_string(player.sampleVolume.load()) +
       ", \"played_seconds\": ";
  tail = "}";
  std::string more = extra ? extra() : std::string();
  if (!more.empty()) tail += ",\n" + more;
  tail += "\n}\n";
}

}  // namespace

std::string ShotContent::Json() const {
  return json_head + std::to_string(played_seconds.get()) + json_tail;
}

void CaptureShot(platform::Machine& pc, bool mazovia, const StateWriter& extra, ShotContent& shot) {
  const platform::Picture& picture = pc.vga.picture();
  shot.pixels.assign(picture.pixels.begin(), picture.pixels.begin() + picture.size());
  shot.width = picture.width;
  shot.text = ScreenText(pc, mazovia);
  StateJsonAround(pc, extra, shot.json_head, shot.json_tail);
  shot.played_seconds = pc.player.PlayedSecondsLater();
}

bool WriteShotFiles(const std::filesystem::path& dir, const std::string& name,
                    std::span<const std::uint8_t> png, const ShotContent& shot,
                    std::string& error) {
  const std::filesystem::path png_path = dir / (name + ".png");
  if (!WriteFileAtomically(
          png_path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
    error = "cannot write " + png_path.string();
    return false;
  }
  if (!WriteFileAtomically(dir / (name + ".txt"), shot.text) ||
      !WriteFileAtomically(dir / (name + ".json"), shot.Json())) {
    error = "cannot write the shot " + (dir / name).string();
    return false;
  }
  return true;
}

}  // namespace tarn::host
