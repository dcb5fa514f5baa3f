#pragma once
// Helpers shared by the PAGECONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestEnv.h"

namespace kztest::pageconv {

inline std::filesystem::path Program() { return BuiltProgram("programs/pageconv/pageconv"); }
// Runs PAGECONV with the arguments in the folder cwd.
inline RunResult Pageconv(std::vector<std::string> args, const std::filesystem::path& cwd) {
  args.insert(args.begin(), Program().string());
  return kztest::Run(args, cwd);
}
inline std::filesystem::path SampleTable() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "samples" / "customers.dbf";
}
inline std::filesystem::path CompareScript() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "programs" / "pageconv" /
         "html_compare.py";
}

}  // namespace kztest::pageconv
