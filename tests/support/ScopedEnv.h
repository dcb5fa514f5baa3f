#pragma once
// Sets environment variables for the length of a test and restores them.
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kztest {

class ScopedEnv {
 public:
  ScopedEnv() = default;
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
  }

  // value nullptr removes the variable.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }

  // The environment of a user whose locale is `lang`: LANG alone, no LC_*
  // variable and no code page override.
  void UseLocale(const char* lang) {
    for (const char* var : {"LC_ALL", "LC_CTYPE", "KZ_ANSI_CP", "KZ_OEM_CP"}) Set(var, nullptr);
    Set("LANG", lang);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace kztest
