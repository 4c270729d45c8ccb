// The command line: every argument is read before anything is done, so a mistake anywhere
// is a usage error (exit 2) that leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/run_process.h"
#include "support/temp_dir.h"

namespace tarn::testing {
namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(dir_ / "script.txt") << "key Enter\nidle\nkey Esc\n"; }

  ProcessResult Run(std::vector<std::string> args) const {
    args.insert(args.begin(), TARN_EXE);
    return RunProcess(args, dir_);
  }

  TempDir dir_{"cli"};
};

TEST_F(CommandLine, RefusesMistakesAnywhereBeforeActing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--export", "OUT", "art", "extra"},
      {"--export", "OUT", "--bogus"},
      {"--bogus", "--export", "OUT"},
      {"-x", "--export", "OUT"},
      {"--export"},
      {"--export", "OUT", "--headless", "--script", "script.txt", "--out", "OUT"},
      {"--export", "OUT", "--terminal"},
      {"--export", "OUT", "--scale", "sharp"},
      {"--script", "script.txt"},
      {"--out", "OUT"},
      {"--audio", "OUT/a.wav"},
      {"--time-limit", "5"},
      {"--headless", "--script", "script.txt"},
      {"--headless", "--out", "OUT"},
      {"--headless", "--script", "script.txt", "--out", "OUT", "--scale", "integer"},
      {"--scale", "blurry"},
      {"--scale"},
      {"--volume", "101"},
      {"--volume", "-1"},
      {"--volume", "loud"},
      {"--volume", "50%"},
      {"--volume"},
      {"--fullscreen", "--terminal"},
      {"--export", "OUT", "--mute"},
      {"--headless", "--script", "script.txt", "--out", "OUT", "--volume", "10"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    const ProcessResult r = Run(args);
    EXPECT_EQ(r.code, 2) << line;
    EXPECT_NE(r.err.find("usage: tarn"), std::string::npos) << line << r.err;
    EXPECT_TRUE(r.out.empty()) << line;
    EXPECT_FALSE(fs::exists(dir_ / "OUT")) << line;
  }
}

// A huge limit once became a limit of zero through a float-to-integer overflow.
TEST_F(CommandLine, TimeLimitMustFitTheClock) {
  for (const char* bad :
       {"inf", "-inf", "nan", "1e30", "1.9e10", "0", "-1", "1e-12", "abc", "5s", ""}) {
    const ProcessResult r =
        Run({"--headless", "--script", "script.txt", "--out", "OUT", "--time-limit", bad});
    EXPECT_EQ(r.code, 2) << bad;
    EXPECT_NE(r.err.find("--time-limit"), std::string::npos) << bad << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "OUT")) << bad;
  }
  for (const char* good : {"1e9", "30", "0.5"}) {
    const ProcessResult r = Run(
        {"--headless", "--script=script.txt", "--out=OUT", std::string("--time-limit=") + good});
    EXPECT_EQ(r.code, 0) << good << r.err;
  }
}

TEST_F(CommandLine, ExportTakesItsFolderAfterAnEqualsSign) {
  const ProcessResult r = Run({"--export=A"});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(fs::is_directory(dir_ / "A" / "logos"));
  // One line says what was written where.
  EXPECT_EQ(r.out.rfind("tarn: wrote ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" files to A: "), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(CommandLine, HelpListsEveryOptionAndExitCode) {
  const ProcessResult r = Run({"--help"});
  EXPECT_EQ(r.code, 0);
  for (const char* option :
       {"--terminal", "--scale", "--headless", "--script", "--out", "--audio", "--time-limit",
        "--export", "--help", "--version", "--fullscreen", "--mute", "--volume"}) {
    EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  for (const char* code : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  ", "\n  4  "}) {
    EXPECT_NE(r.out.find(code), std::string::npos) << code;
  }
  // The descriptions line up in one column.
  std::size_t column = std::string::npos;
  std::size_t at = 0;
  while ((at = r.out.find("\n  --", at)) != std::string::npos) {
    ++at;
    const std::size_t end = r.out.find('\n', at);
    const std::string line = r.out.substr(at, end - at);
    const std::size_t text = line.find_first_not_of(' ', line.find("  ", 2));
    if (column == std::string::npos) column = text;
    EXPECT_EQ(text, column) << line;
  }
}

TEST_F(CommandLine, VersionNamesTheReleaseAndLicence) {
  const ProcessResult r = Run({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.rfind(std::string("tarn ") + TARN_PROJECT_VERSION + "\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("License"), std::string::npos) << r.out;
}

// With no terminal on stdin and stdout, --terminal says so rather than opening a window.
TEST_F(CommandLine, TerminalWithoutATerminalFails) {
  const ProcessResult r = Run({"--terminal"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("terminal"), std::string::npos) << r.err;
}

// A broken settings file is named and left alone; the run goes on without it.
TEST_F(CommandLine, ABrokenSettingsFileIsNamedAndIgnored) {
  fs::create_directories(dir_ / "config" / "tarn");
  std::ofstream(dir_ / "config" / "tarn" / "settings") << "volume = loud\n";
  const ProcessResult r =
      RunProcess({TARN_EXE}, dir_, {{"XDG_CONFIG_HOME", (dir_ / "config").string()}});
  EXPECT_EQ(r.code, 1);  // no display, no terminal
  EXPECT_EQ(r.err.rfind("tarn: " + (dir_ / "config/tarn/settings").string() +
                            ": line 1: volume is a whole number from 0 to 100; the settings "
                            "there are ignored\n",
                        0),
            0u)
      << r.err;
  EXPECT_EQ(ReadText(dir_ / "config" / "tarn" / "settings"), "volume = loud\n");
}

// A display named but not there (a stale DISPLAY, a Wayland socket with no runtime folder to
// find it in): tarn's own line alone, no display library's complaint before it.
TEST_F(CommandLine, ADisplayThatIsNotThereIsSaidInOneLine) {
  const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
      {{"DISPLAY", ":97"}, {"XDG_RUNTIME_DIR", ""}},
      {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", ""}},
      {{"DISPLAY", ":97"}, {"WAYLAND_DISPLAY", "wayland-97"}, {"XDG_RUNTIME_DIR", ""}},
  };
  for (auto env : cases) {
    // SDL's failed start leaves libdbus's memory behind; a sanitizer build would report it.
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    const ProcessResult r = RunProcess({TARN_EXE}, dir_, env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "tarn: no display was found, and this is no terminal of 80 x 25 or more\n")
        << env[0].second;
  }
}

}  // namespace
}  // namespace tarn::testing
