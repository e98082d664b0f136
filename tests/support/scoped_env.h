#pragma once

#include <stdlib.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Variables of the process's environment, set while the object lives (and so seen by the
// programs a test starts meanwhile). When it goes, also when a failed assertion left the
// test early, each has its former value again, or is gone if it had none.
class ScopedEnv {
 public:
  ScopedEnv(std::initializer_list<std::pair<std::string, std::string>> variables) {
    for (const auto &[name, value] : variables) {
      const char *const before = getenv(name.c_str());
      saved_.push_back({name, before ? std::optional<std::string>(before) : std::nullopt});
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  ~ScopedEnv() {
    // Backwards, so that a name given twice ends as it was before the first.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->before)
        setenv(it->name.c_str(), it->before->c_str(), 1);
      else
        unsetenv(it->name.c_str());
    }
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> before;
  };
  std::vector<Saved> saved_;
};
