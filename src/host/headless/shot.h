// Screenshots of the machine: the picture as PNG, the screen as text, the state as JSON.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <span>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace tarn::host {

// The rows the adapter shows (25 for the built-in pack, up to 50) from the display start, a row
// pitch apart, through the font's code page, a blank line, then the same rows of attributes as
// hex pairs.
std::string ScreenText(const platform::Machine& pc, bool mazovia);

// Extra fields a program adds to a shot's state (its records), as JSON members without braces.
using StateWriter = std::function<std::string()>;

// What a shot shows, taken from the machine at the moment of the shot so that the files can be
// made while the machine runs on.
struct ShotContent {
  std::vector<std::uint32_t> pixels;            // width x platform::Picture::kHeight
  int width = platform::Picture::kNarrowWidth;  // 640, or 720 with 9-dot characters
  std::string text;                             // ScreenText
  // The machine's state as JSON (registers, mouse, keyboard, player, the program's records), but
  // for the player's played seconds, which come once the mixing has caught up with the moment of
  // the shot.
  std::string json_head, json_tail;
  std::shared_future<double> played_seconds;

  // The whole state; waits for the played seconds.
  std::string Json() const;
};

// Fills `shot` from the machine; reuses the buffers it already has. The played seconds are
// asked of the player for later.
void CaptureShot(platform::Machine& pc, bool mazovia, const StateWriter& extra, ShotContent& shot);

// Writes DIR/NAME.png (the file `png` holds), .txt and .json; false with a message on failure.
bool WriteShotFiles(const std::filesystem::path& dir, const std::string& name,
                    std::span<const std::uint8_t> png, const ShotContent& shot, std::string& error);

}  // namespace tarn::host
