#pragma once
// Test helpers: scratch folders, the shared sample data, and running programs.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/process/Process.h"

namespace kztest {

// Folder with the shared sample tables and databases; empty when it is absent.
std::filesystem::path TestDataDir();
// Skips the current test (GTEST_SKIP) when the shared sample data is absent.
#define KZ_REQUIRE_TESTDATA()                                                       \
  do {                                                                              \
    if (::kztest::TestDataDir().empty()) GTEST_SKIP() << "shared test data absent"; \
  } while (0)

// A fresh scratch folder removed again with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// True when a program of that name is on PATH (or is an existing path).
bool HaveProgram(const std::string& name);
// Path of a built binary below the build tree (e.g. "programs/sheetconv/sheetconv").
std::filesystem::path BuiltProgram(const std::string& relative);

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& bytes);

}  // namespace kztest
