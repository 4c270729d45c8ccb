/*
 * Finds the folder for saves by trying three sources in turn, each asked only while the ones
 * before gave nothing usable: the desktop's own command, its configuration file, then a fixed name
 * below the home folder. The helpers signal "no answer" with an empty path, and SaveFallbackDir
 * works down the list. Nothing is created here.
 */
#include "host/common/save_folder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

namespace tarn::host {
namespace {

// An unset variable and an empty one look the same to the callers.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool OnPath(const std::string& command) {
  const std::string path = Variable("PATH");
  std::size_t from = 0;
  // The last entry has no colon, so its end is the string's size and the next start lies one past
  // it. For "/bin:/usr/bin" (13 characters) the starts are 0, 5 and 14, and 14 ends the loop.
  while (from <= path.size()) {
    const std::size_t to = std::min(path.find(':', from), path.size());
    const std::string dir = path.substr(from, to - from);
    if (!dir.empty() && ::access((dir + "/" + command).c_str(), X_OK) == 0) return true;
    from = to + 1;
  }
  return false;
}

std::filesystem::path FromCommand() {
  if (!OnPath("xdg-user-dir")) return {};
  FILE* out = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (out == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  // Output is used only if the command exits with 0.
  if (::pclose(out) != 0) return {};
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return !text.empty() && text[0] == '/' ? std::filesystem::path(text) : std::filesystem::path();
}

// XDG_PICTURES_DIR="$HOME/Pictures": the one form user-dirs.dirs holds (a path relative to
// $HOME, or absolute).
std::filesystem::path FromUserDirs(const std::string& home) {
  const std::string config = Variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset.
  const std::filesystem::path file = (config.empty() || config[0] != '/')
                                         ? std::filesystem::path(home) / ".config/user-dirs.dirs"
                                         : std::filesystem::path(config) / "user-dirs.dirs";
  std::ifstream in(file);
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  for (std::string line; std::getline(in, line);) {
    // The key must open the line, so a line commented out with # is passed over.
    if (line.rfind(kKey, 0) != 0) continue;
    const std::size_t end = line.find('"', kKey.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(kKey.size(), end - kKey.size());
    // The 5 characters of $HOME make way for the real folder: with home "/home/u",
    // "$HOME/Pictures" becomes "/home/u/Pictures".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    return !value.empty() && value[0] == '/' ? std::filesystem::path(value)
                                             : std::filesystem::path();
  }
  return {};
}

}  // namespace

std::filesystem::path SaveFallbackDir() {
  const std::string home = Variable("HOME");
  std::filesystem::path pictures = FromCommand();
  // The command answers with the home folder itself where no pictures folder is set.
  if (!home.empty() && pictures == std::filesystem::path(home)) pictures.clear();
  if (pictures.empty() && !home.empty()) pictures = FromUserDirs(home);
  if (pictures.empty() && !home.empty()) pictures = std::filesystem::path(home) / "Pictures";
  // An empty path must stay empty: joined with "tarn" it would become a relative path, below the
  // current folder.
  return pictures.empty() ? pictures : pictures / "tarn";
}

}  // namespace tarn::host
