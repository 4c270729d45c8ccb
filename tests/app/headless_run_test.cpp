// The driver under the headless host, as the executable runs it: scripts through the title, the
// main menu and the chooser, out by EXIT! or Esc.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/driver.h"
#include "app/program.h"
#include "host/headless/headless_host.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

class HeadlessDriver : public ::testing::Test {
 protected:
  int Run(const std::string& script) {
    std::ofstream(dir_ / "script.txt") << script;
    host::HeadlessOptions options;
    options.script = dir_ / "script.txt";
    options.out_dir = dir_ / "out";
    options.time_limit_ns = 30ull * 1'000'000'000;
    options.program_state = program::RecordsJson;
    return host::RunHeadless(options, [](platform::Machine& pc) {
      program::BindProgram(pc);
      program::ProgramDriver();
    });
  }
  std::string Shot(const std::string& file) {
    std::ifstream in(dir_ / "out" / file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  TempDir dir_{"app-headless"};
};

TEST_F(HeadlessDriver, RunsAScriptToTheEndScreen) {
  EXPECT_EQ(Run("key Enter\nkey Down Down Enter\nidle\nshot chooser\nclick 74 22\n"), 0);
  std::stringstream text(Shot("chooser.txt"));
  std::string row9;
  for (int r = 0; r <= 9; ++r) std::getline(text, row9);
  EXPECT_EQ(row9.substr(row9.find("TARN!"), 12), "TARN!       ") << row9;
  EXPECT_NE(row9.find("KOT"), std::string::npos) << row9;  // name 45 heads the fourth column
}

// The menu waits for the button to be let go with a key typed meanwhile still unread: the release
// must come, and the key then reaches the document the click opened.
TEST_F(HeadlessDriver, AKeyTypedWhileTheButtonIsHeldDoesNotHoldUpTheRelease) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("key Enter\npress 20 14\nkey Down\nrelease\nidle\nshot doc\nkey Esc\nkey Esc\n"),
            0);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  const std::string json = Shot("doc.json");
  EXPECT_NE(json.find("\"item\": 1, "), std::string::npos) << json;
  EXPECT_NE(json.find("\"clicked\": 1, "), std::string::npos) << json;
  EXPECT_NE(json.find("\"keyboard_buffer\": []"), std::string::npos) << json;
}

// Keys typed ahead are read by the menu before a later click, so the click chooses and none of
// the keys is left over for the document.
TEST_F(HeadlessDriver, KeysTypedAheadAreReadBeforeALaterPressAndRelease) {
  EXPECT_EQ(Run("key Enter Down Down\npress 20 13\nrelease\nidle\nshot doc\nkey Esc\nkey Esc\n"),
            0);
  const std::string json = Shot("doc.json");
  EXPECT_NE(json.find("\"item\": 0, "), std::string::npos) << json;
  EXPECT_NE(json.find("\"clicked\": 1, "), std::string::npos) << json;
  // The document still shows its first row: no Down reached the viewer.
  const auto first = json.find("\"first\": ");
  const auto top = json.find("\"top\": ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(json.substr(top + 7, json.find(',', top) - top - 7),
            json.substr(first + 9, json.find(',', first) - first - 9))
      << json;
}

TEST_F(HeadlessDriver, KeysThatCanNeverBeReadEndTheRunWithTheirLine) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Run("key Enter\npress 20 14\nkey Down\nkey Up\nrelease\n"), host::kExitScriptStuck);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "tarn: script line 4: the program waits for the mouse and has not read the keys typed "
            "before, so this line can never be carried out\n");
}

// A press on the menu with a key typed while the button is held: once the button is let go, the
// menu reads the key at its next pass, so a key line after the release is no dead end, whether
// the button went up by "release" or by a click.
TEST_F(HeadlessDriver, KeysAfterTheReleaseOfAPressReachTheMenu) {
  for (const char* up : {"release", "click 5 5"}) {
    SCOPED_TRACE(up);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(std::string("key Enter\npress 78 2\nkey Down\n") + up +
                  "\nkey Enter\nidle\nshot doc\nkey Esc\nkey Esc\n"),
              0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The Down moved the bar to the second entry, which Enter opened.
    const std::string doc = Shot("doc.json");
    EXPECT_NE(doc.find("\"item\": 1, "), std::string::npos) << doc;
    EXPECT_NE(doc.find("\"keyboard_buffer\": []"), std::string::npos) << doc;
  }
}

// Every screen reached with the keyboard alone (F1 and F2 or M for the side buttons) and with
// the mouse alone (a click past the title, the right button for Esc), out by Esc or EXIT!.
TEST_F(HeadlessDriver, EveryScreenIsReachedWithTheKeyboardAloneAndWithTheMouseAlone) {
  struct Step {
    const char* input;  // the script lines that lead to the screen
    const char* shot;
    const char* shows;  // text the screen holds
  };
  struct Walk {
    const char* name;
    std::vector<Step> steps;
    const char* way_out;
  };
  const Walk walks[] = {
      {"keyboard",
       {{"key Space", "menu", "Introduction"},
        {"key F1", "help", "To save rezo"},
        // In the box F1 is a key like any other, which closes it.
        {"key F1\nidle\nkey F2", "music", "No Sound"},
        {"key Esc\nidle\nkey M", "music-by-m", "No Sound"},
        {"key Esc\nidle\nkey Down Enter", "document", "Welcome to TARN"},
        {"key Esc\nidle\nkey Down Down Enter", "chooser", "GRAVITY"},
        {"key Enter", "logo", "▄██████████▄"},
        {"key Esc\nidle\nkey Esc", "back", "Introduction"}},
       "key Esc"},
      {"mouse",
       {{"click 40 12", "menu", "Introduction"},
        {"click 74 18", "help", "To save rezo"},
        {"rightclick\nidle\nclick 74 14", "music", "No Sound"},
        {"rightclick\nidle\nclick 20 14", "document", "Welcome to TARN"},
        {"rightclick\nidle\nclick 20 15", "chooser", "GRAVITY"},
        {"click 5 9", "logo", "▄██████████▄"},
        {"rightclick\nidle\nrightclick", "back", "Introduction"}},
       "click 74 22"},
  };
  for (const Walk& walk : walks) {
    SCOPED_TRACE(walk.name);
    std::string script;
    for (const Step& step : walk.steps) {
      script += std::string(step.input) + "\nidle\nshot " + step.shot + "\n";
    }
    EXPECT_EQ(Run(script + walk.way_out + "\n"), 0) << script;
    for (const Step& step : walk.steps) {
      const std::string text = Shot(std::string(step.shot) + ".txt");
      EXPECT_NE(text.find(step.shows), std::string::npos) << step.shot << "\n" << text;
    }
  }
}

}  // namespace
}  // namespace tarn::testing
