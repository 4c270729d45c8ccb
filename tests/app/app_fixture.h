// A fresh headless PC per test with a scripted user: each time the program waits for input and
// none is pending, the next step of the script runs (a key, a click, a look at the screen). An
// exhausted script ends the run with OutOfInput, so a program that waits for more than the
// script gives fails instead of hanging.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/program.h"
#include "platform/machine.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace tarn::testing {

// Modifier sets for the key tables of the menus.
inline const platform::KeyModifiers kPlain{};
inline const platform::KeyModifiers kCtrl{.ctrl = true};
inline const platform::KeyModifiers kNumLock{.num_lock = true};

class AppTest : public ::testing::Test {
 protected:
  AppTest() : dir_("app"), pc(host, Options(dir_)) { program::BindProgram(pc); }

  static platform::MachineOptions Options(const std::filesystem::path& dir);

  // Copies the composed tunes into the program's current directory.
  void CopyTunes(bool first = true, bool second = true);

  // Script steps.
  void Type(platform::Key key, platform::KeyModifiers mods = {});
  void Keys(std::initializer_list<platform::Key> keys);
  void Press(int column, int row);
  void Release();
  void Click(int column, int row);
  void Then(std::function<void()> look);
  bool ScriptDone() const { return host.steps.empty(); }

  // Runs `run` (which must end the process) and returns the exit code.
  int ExitCodeOf(const std::function<void()>& run);

  // Puts the main menu on screen with a shown pointer, as the driver hands it to the selector.
  void MainMenuOnScreen(std::uint16_t item = 0);
  // The MenuScreen with the chooser's names, as the driver hands it to the chooser.
  void ChooserReady(std::uint32_t column, std::uint32_t listOffset, std::uint16_t item);

  // The characters of `width` cells of `row` from `column`; codes of 80h and above as "\xNN".
  std::string Text(int row, int column, int width) const;
  // Every run of highlight-bar cells (attribute 20h) as "row:first-last", separated by spaces.
  std::string Bars() const;
  // The first screen of the display equals `image` byte for byte.
  bool ScreenIs(content::ByteView image) const;
  std::string FirstDifference(content::ByteView image) const;
  std::uint8_t Attribute(int row, int column) const;
  // The pressed look of side button k (0 MUSIC, 1 HELP!, 2 EXIT!) stands at row `top`, column 70.
  bool ButtonPressed(int k, int top) const;

  const content::ContentStore content{};
  TempDir dir_;
  ScriptedHost host;
  platform::Machine pc;
};

}  // namespace tarn::testing
