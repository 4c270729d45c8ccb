#include "host/common/save_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace tarn::host {
namespace {

namespace fs = std::filesystem;

// Sets a variable for the test's length, or unsets it when `value` is null.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The desktop's own command first, then user-dirs.dirs, then ~/Pictures; tarn/ below each.
TEST(SaveFallbackDir, FollowsTheDesktopsNameForThePicturesFolder) {
  const testing::TempDir dir("save-folder");
  const fs::path bin = dir / "bin";
  fs::create_directories(bin);
  fs::create_directories(dir / "config");
  ScopedVariable home("HOME", dir.path().c_str());
  ScopedVariable config("XDG_CONFIG_HOME", (dir / "config").c_str());
  ScopedVariable path("PATH", bin.c_str());

  EXPECT_EQ(SaveFallbackDir(), dir / "Pictures" / "tarn");

  std::ofstream(dir / "config" / "user-dirs.dirs")
      << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_PICTURES_DIR=\"$HOME/Obrazy\"\n";
  EXPECT_EQ(SaveFallbackDir(), dir / "Obrazy" / "tarn");

  std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\necho /srv/pictures\n";
  fs::permissions(bin / "xdg-user-dir", fs::perms::owner_all);
  ScopedVariable shell_path("PATH", (bin.string() + ":/usr/bin:/bin").c_str());
  EXPECT_EQ(SaveFallbackDir(), fs::path("/srv/pictures/tarn"));
  // It names the home folder itself where no pictures folder is set.
  std::ofstream(bin / "xdg-user-dir") << "#!/bin/sh\necho \"$HOME\"\n";
  EXPECT_EQ(SaveFallbackDir(), dir / "Obrazy" / "tarn");
}

}  // namespace
}  // namespace tarn::host
