#include "app_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "app/chooser.h"
#include "app/menu.h"
#include "app/screen.h"
#include "platform/dos/dos.h"

namespace tarn::testing {

namespace fs = std::filesystem;

platform::MachineOptions AppTest::Options(const fs::path& dir) {
  platform::MachineOptions o;
  o.current_dir = dir;
  o.audio_rate_hz = 44100;
  o.environment.Set("BLASTER", platform::kDefaultBlaster);
  return o;
}

void AppTest::CopyTunes(bool first, bool second) {
  const fs::path build(TARN_BINARY_DIR);
  if (first) fs::copy_file(build / "tarn!_1.dat", dir_ / "tarn!_1.dat");
  if (second) fs::copy_file(build / "tarn!_2.dat", dir_ / "tarn!_2.dat");
}

void AppTest::Type(platform::Key key, platform::KeyModifiers mods) {
  host.steps.push_back([this, key, mods] { pc.keyboard.PressKey(key, mods); });
}

void AppTest::Keys(std::initializer_list<platform::Key> keys) {
  for (platform::Key key : keys) Type(key);
}

void AppTest::Press(int column, int row) {
  host.steps.push_back([this, column, row] {
    pc.mouse.HostMoveTo(column * 8, row * 8);
    pc.mouse.HostButton(0, true);
  });
}

void AppTest::Release() {
  host.steps.push_back([this] { pc.mouse.HostButton(0, false); });
}

void AppTest::Click(int column, int row) {
  host.steps.push_back([this, column, row] {
    pc.mouse.HostMoveTo(column * 8, row * 8);
    pc.mouse.HostButton(0, true);
    pc.mouse.HostButton(0, false);
  });
}

void AppTest::Then(std::function<void()> look) {
  host.steps.push_back(std::move(look));
}

int AppTest::ExitCodeOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const platform::ProcessExit& exit) {
    return exit.code;
  } catch (const OutOfInput&) {
    ADD_FAILURE() << "the program waited for more input than the script gives";
    return -1;
  }
  ADD_FAILURE() << "the program returned instead of ending the process";
  return -1;
}

void AppTest::MainMenuOnScreen(std::uint16_t item) {
  program::DrawMainMenu();
  pc.mouse.Reset();
  pc.mouse.ShowPointer();
  program::menuState.firstRow = 13;
  program::menuState.lastRow = 18;
  program::menuState.item = item;
}

void AppTest::ChooserReady(std::uint32_t column, std::uint32_t listOffset, std::uint16_t item) {
  program::ShowMenuScreen();
  pc.mouse.Reset();
  pc.mouse.ShowPointer();
  auto& m = program::menuState;
  m.firstRow = 9;
  m.lastRow = 23;
  m.column = column;
  m.listOffset = listOffset;
  m.item = item;
}

std::string AppTest::Text(int row, int column, int width) const {
  const auto memory = pc.vga.memory();
  std::string out;
  for (int c = column; c < column + width; ++c) {
    const std::uint8_t ch = memory[static_cast<std::size_t>(row * 160 + c * 2)];
    if (ch >= 0x20 && ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", ch);
      out += hex;
    }
  }
  return out;
}

std::string AppTest::Bars() const {
  std::string out;
  for (int row = 0; row < 25; ++row) {
    int start = -1;
    for (int c = 0; c <= 80; ++c) {
      const bool bar = c < 80 && Attribute(row, c) == 0x20;
      if (bar && start < 0) start = c;
      if (!bar && start >= 0) {
        if (!out.empty()) out += ' ';
        out += std::to_string(row) + ":" + std::to_string(start) + "-" + std::to_string(c - 1);
        start = -1;
      }
    }
  }
  return out;
}

std::uint8_t AppTest::Attribute(int row, int column) const {
  return pc.vga.memory()[static_cast<std::size_t>(row * 160 + column * 2 + 1)];
}

bool AppTest::ButtonPressed(int k, int top) const {
  const auto image = content.ButtonImage(k);
  const auto memory = pc.vga.memory();
  for (int r = 0; r < 3; ++r) {
    if (!std::equal(image.begin() + r * 14, image.begin() + r * 14 + 14,
                    memory.begin() + (top + r) * 160 + 70 * 2)) {
      return false;
    }
  }
  return true;
}

bool AppTest::ScreenIs(content::ByteView image) const {
  return std::equal(image.begin(), image.begin() + 4000, pc.vga.memory().begin());
}

std::string AppTest::FirstDifference(content::ByteView image) const {
  const auto memory = pc.vga.memory();
  for (std::size_t i = 0; i < 4000; ++i) {
    if (memory[i] != image[i]) {
      return "row " + std::to_string(i / 160) + " column " + std::to_string(i % 160 / 2) +
             (i % 2 ? " attribute " : " character ") + std::to_string(memory[i]) + " instead of " +
             std::to_string(image[i]);
    }
  }
  return "none";
}

}  // namespace tarn::testing
