#pragma once
// Helpers shared by the PAGECONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ConverterFixtures.h"

namespace kztest::pageconv {

// Runs PAGECONV with the arguments in the folder cwd.
inline RunResult Pageconv(std::vector<std::string> args, const std::filesystem::path& cwd) {
  return RunConverter("programs/pageconv/pageconv", std::move(args), cwd);
}
inline std::filesystem::path CompareScript() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "programs" / "pageconv" / "html_compare.py";
}

}  // namespace kztest::pageconv
