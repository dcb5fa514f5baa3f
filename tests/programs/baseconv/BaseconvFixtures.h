#pragma once
// Helpers shared by the BASECONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/formats/access/AccessFixtures.h"
#include "tests/support/TestEnv.h"

namespace kztest::baseconv {

inline std::filesystem::path Program() { return BuiltProgram("programs/baseconv/baseconv"); }
// Runs BASECONV with the arguments in the folder cwd.
inline RunResult Baseconv(std::vector<std::string> args, const std::filesystem::path& cwd) {
  args.insert(args.begin(), Program().string());
  return kztest::Run(args, cwd);
}
inline std::filesystem::path SampleTable() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "samples" / "customers.dbf";
}
inline std::filesystem::path CompareScript() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "programs" / "baseconv" / "mdb_compare.py";
}
inline std::filesystem::path NodeScript(const std::string& name) {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "node" / name;
}
inline bool HaveMdbTools() { return HaveProgram("mdb-export") && HaveProgram("mdb-schema"); }
inline bool HaveMdbReader() {
  return HaveProgram("node") &&
         std::filesystem::exists(std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "node" / "node_modules" /
                                 "mdb-reader");
}

}  // namespace kztest::baseconv
