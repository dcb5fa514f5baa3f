#pragma once
// Helpers shared by the BASECONV tests.
#include <gtest/gtest.h>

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
  return HaveProgram("node") && std::filesystem::exists(std::filesystem::path(KZ_SOURCE_DIR) / "tests" /
                                                        "node" / "node_modules" / "mdb-reader");
}

inline std::filesystem::path MdbCheck() {
  return TestDataDir().parent_path() / "tools" / "jackcess" / "mdbcheck.sh";
}
// mdbtools, and java for the Jackcess check.
inline bool HaveReaders() {
  return HaveMdbTools() && HaveProgram("java") && std::filesystem::exists(MdbCheck());
}

// The classes of Jackcess and what it needs, for a Java check of our own.
inline std::string JackcessClassPath() {
  return (MdbCheck().parent_path() / "jackcess-4.0.10.jar").string() +
         ":/usr/share/java/commons-lang3.jar:/usr/share/java/commons-logging.jar";
}
inline bool HaveJackcessCompiler() {
  return HaveProgram("javac") && HaveProgram("java") &&
         std::filesystem::exists(MdbCheck().parent_path() / "jackcess-4.0.10.jar") &&
         std::filesystem::exists("/usr/share/java/commons-lang3.jar");
}
// AccessTableCheck.java's lines for a database (compiled into `dir` on first
// use); the contents of its OLE objects are written to `dir` too.
inline std::vector<std::string> JackcessTableFacts(const std::filesystem::path& file,
                                                   const std::filesystem::path& dir) {
  if (!std::filesystem::exists(dir / "AccessTableCheck.class")) {
    const RunResult made = kztest::Run(
        {"javac", "-cp", JackcessClassPath(), "-d", dir.string(),
         (std::filesystem::path(KZ_SOURCE_DIR) / "tests/programs/baseconv/AccessTableCheck.java").string()});
    EXPECT_EQ(made.ExitCode, 0) << made.Out << made.Err;
  }
  const RunResult r =
      kztest::Run({"java", "-Dfile.encoding=UTF-8", "-cp", JackcessClassPath() + ":" + dir.string(),
                   "AccessTableCheck", file.string(), dir.string()});
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = r.Out.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(r.Out.substr(start, end - start));
  return lines;
}

// The Jackcess check, and the same after Jackcess wrote to `table` of a copy
// (when given).
inline void ExpectJackcessAccepts(const std::filesystem::path& file, const std::string& table) {
  const RunResult read = kztest::Run({MdbCheck().string(), file.string()});
  EXPECT_EQ(read.ExitCode, 0) << read.Out << read.Err;
  if (table.empty()) return;
  const std::filesystem::path copy = file.string() + ".jackcess.mdb";
  std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing);
  const RunResult write = kztest::Run({MdbCheck().string(), "--write", copy.string(), table});
  EXPECT_EQ(write.ExitCode, 0) << write.Out << write.Err;
  std::filesystem::remove(copy);
}

// Every table (system tables aside) as mdb-export prints it: what a database
// holds, to compare before and after a run.
inline std::string Snapshot(const std::filesystem::path& file) {
  const RunResult tables = kztest::Run({"mdb-tables", "-1", file.string()});
  EXPECT_EQ(tables.ExitCode, 0) << tables.Err;
  std::string all = tables.Out;
  size_t start = 0;
  while (start < tables.Out.size()) {
    const size_t end = tables.Out.find('\n', start);
    const std::string name = tables.Out.substr(start, end - start);
    start = end == std::string::npos ? tables.Out.size() : end + 1;
    const RunResult rows = kztest::Run({"mdb-export", "-b", "hex", file.string(), name});
    EXPECT_EQ(rows.ExitCode, 0) << name << ": " << rows.Err;
    all += "== " + name + "\n" + rows.Out;
  }
  return all;
}

}  // namespace kztest::baseconv
