/*
 * Checks how settings are written to a text file and read back, and where that file lives. Reading
 * yields either what the file says or the defaults, and reports trouble through a string that
 * stays empty when the file is simply absent. The first two tests work inside a temporary folder;
 * the last changes XDG_CONFIG_HOME for the whole process and puts it back before it ends.
 */
#include "host/common/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

TEST(Settings, WhatIsWrittenIsReadBack) {
  const testing::TempDir dir("settings");
  const fs::path path = dir / "config" / "tarn" / "settings";
  std::string problem;
  EXPECT_EQ(ReadSettings(path, &problem), Settings{});  // none yet: the defaults, silently
  EXPECT_EQ(problem, "");
  const Settings kept{ScaleMode::kInteger, true, 35};
  ASSERT_TRUE(WriteSettings(path, kept));  // the folders made on the way
  EXPECT_EQ(ReadSettings(path, &problem), kept);
  EXPECT_EQ(problem, "");
}

// A broken file is named with its first mistake, and none of it is used.
TEST(Settings, ABrokenFileIsNamedAndIgnored) {
  struct Case {
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"scale = integer\nvolume = 101\n", "line 2: volume is a whole number from 0 to 100"},
      {"volume = 5x\n", "line 1: volume is a whole number from 0 to 100"},
      {"# note\n\nscale = blurry\n", "line 3: scale is sharp, integer or stretch"},
      {"fullscreen = true\n", "line 1: fullscreen is yes or no"},
      {"colour = red\n", "line 1: unknown setting \"colour\""},
      {"scale integer\n", "line 1: not \"name = value\""},
  };
  const testing::TempDir dir("settings");
  const fs::path path = dir / "settings";
  for (const Case& c : cases) {
    std::ofstream(path) << c.text;
    std::string problem;
    EXPECT_EQ(ReadSettings(path, &problem), Settings{}) << c.text;
    EXPECT_EQ(problem, path.string() + ": " + c.problem);
  }
  fs::remove(path);
  fs::create_directory(path);
  std::string problem;
  EXPECT_EQ(ReadSettings(path, &problem), Settings{});
  EXPECT_EQ(problem, path.string() + ": not a regular file");
}

TEST(Settings, LiveInTheConfigFolder) {
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  // Copied, because the setenv calls below may invalidate what getenv returned. The old pointer is
  // afterwards only compared with null, to tell a variable that was unset from one that was empty.
  const std::string saved = old_config != nullptr ? old_config : "";
  setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(SettingsPath(), fs::path("/cfg/tarn/settings"));
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    EXPECT_EQ(SettingsPath(), fs::path(home) / ".config/tarn/settings");
  }
  if (old_config != nullptr) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace tarn::host
