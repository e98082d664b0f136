#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A directory of the test's own under /tmp, named /tmp/<name>-XXXXXX. It goes with
// everything in it when the object goes, also when a failed assertion left the test early.
class TempDir {
 public:
  explicit TempDir(const std::string &name = "quorvex-test") {
    std::string pattern = "/tmp/" + name + "-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (made()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  // False when no directory could be made; the path is then empty.
  bool made() const { return !path_.empty(); }
  const std::filesystem::path &path() const { return path_; }
  // The path of name inside the directory, as text.
  std::string operator/(const std::string &name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};
