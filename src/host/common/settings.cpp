/*
 * Keeps the user's settings as a small text file and reads them back. ReadSettings checks the file
 * before loading it and hands its text to ParseSettings; WriteSettings stores what FormatSettings
 * produces. Reading is all or nothing: one bad line yields the defaults for everything, so callers
 * never get a half-applied file. The names and the yes/no words must match between parser and
 * formatter.
 */
#include "host/common/settings.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/common/atomic_file.h"

namespace tarn::host {
namespace {

// The result points into the caller's text, which must outlive it. A carriage return is dropped at
// the end only, so files with CRLF line ends parse too.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

// No larger than any settings file needs; a huge file in its place is refused unread.
constexpr std::uintmax_t kMaxSettingsBytes = 64 * 1024;

}  // namespace

std::filesystem::path SettingsPath() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Only absolute values count; a relative one is treated as unset and the next choice is tried.
  if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "tarn/settings";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/')
    return std::filesystem::path(home) / ".config/tarn/settings";
  return {};
}

Settings ParseSettings(std::string_view text, std::string* problem) {
  Settings settings;
  int number = 0;
  auto fail = [&](const std::string& what) {
    if (problem != nullptr) *problem = "line " + std::to_string(number) + ": " + what;
    // A fresh Settings, so values taken from earlier lines are dropped as well.
    return Settings{};
  };
  while (!text.empty()) {
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    // Skipped lines have been counted already, so the number in a message is the line's place in
    // the file.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail("not \"name = value\"");
    const std::string_view name = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (name == "scale") {
      const auto mode = ParseScaleMode(value);
      if (!mode) return fail("scale is sharp, integer or stretch");
      // A name given twice is no mistake: the later line wins.
      settings.scale = *mode;
    } else if (name == "fullscreen") {
      if (value != "yes" && value != "no") return fail("fullscreen is yes or no");
      settings.fullscreen = value == "yes";
    } else if (name == "volume") {
      int percent = -1;
      const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), percent);
      // The number must fill the whole value: "80%" stops at the percent sign and is refused, as
      // are an empty value and "+5". "-1" parses but falls outside the range.
      if (ec != std::errc() || at != value.data() + value.size() || percent < 0 || percent > 100) {
        return fail("volume is a whole number from 0 to 100");
      }
      settings.volume_percent = percent;
    } else {
      return fail("unknown setting \"" + std::string(name.substr(0, 40)) + "\"");
    }
  }
  return settings;
}

std::string FormatSettings(const Settings& settings) {
  return "# tarn keeps these between runs; the command line wins over them\n"
         "scale = " +
         std::string(ScaleModeName(settings.scale)) +
         "\nfullscreen = " + (settings.fullscreen ? "yes" : "no") +
         "\nvolume = " + std::to_string(settings.volume_percent) + "\n";
}

Settings ReadSettings(const std::filesystem::path& path, std::string* problem) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // No file yet is the ordinary first run, so nothing is reported.
  if (!std::filesystem::exists(status)) return {};
  auto fail = [&](const std::string& why) {
    if (problem != nullptr) *problem = path.string() + ": " + why;
    return Settings{};
  };
  // Checked before opening, since opening a named pipe could wait forever for a writer.
  if (!std::filesystem::is_regular_file(status)) return fail("not a regular file");
  // If the size cannot be read, file_size returns the largest value, so that file is refused here
  // too.
  if (std::filesystem::file_size(path, ec) > kMaxSettingsBytes) return fail("too large");
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) return fail(std::strerror(errno));
  std::string why;
  const Settings settings = ParseSettings(text.str(), &why);
  if (!why.empty()) return fail(why);
  return settings;
}

bool WriteSettings(const std::filesystem::path& path, const Settings& settings) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  // A folder that already exists leaves ec clear; the write is skipped only when the folder could
  // not be made.
  return !ec && WriteFileAtomically(path, FormatSettings(settings));
}

}  // namespace tarn::host
