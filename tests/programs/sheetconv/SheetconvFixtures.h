#pragma once
// Helpers shared by the SHEETCONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ConverterFixtures.h"

namespace kztest::sheetconv {

// Runs SHEETCONV with the arguments in the folder cwd.
inline RunResult Sheetconv(std::vector<std::string> args, const std::filesystem::path& cwd) {
  return RunConverter("programs/sheetconv/sheetconv", std::move(args), cwd);
}
inline std::filesystem::path ReadersScript(const std::string& name) {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "formats" / "xls" / name;
}
// Still named here by the DOCCONV tests (tests/formats/rtf).
using kztest::WriteTypesTable;

}  // namespace kztest::sheetconv
