// A fresh folder for one test, removed with everything in it when the test is done. Its name
// says which test made it and is made unique by mkdtemp, so two builds running their tests at
// once never share one.
#pragma once

#include <filesystem>
#include <string_view>

namespace tarn::testing {

class TempDir {
 public:
  // `what` begins the name (tarn-<what>-<test>-XXXXXX).
  explicit TempDir(std::string_view what);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
  operator const std::filesystem::path&() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarn::testing
