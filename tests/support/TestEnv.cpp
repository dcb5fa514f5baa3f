/*
 * Support for tests: finding the test data folder, a scratch folder deleted on destruction,
 * checking whether a program is executable directly or through PATH, paths to built programs, and
 * whole-file byte reads and writes.
 */
#include "tests/support/TestEnv.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kztest {
namespace fs = std::filesystem;

fs::path TestDataDir() {
  // A non-empty KZ_TESTDATA_DIR overrides the built-in default; a missing directory yields an
  // empty path either way.
  if (const char* env = std::getenv("KZ_TESTDATA_DIR"); env && *env)
    return fs::is_directory(env) ? fs::path(env) : fs::path();
  fs::path p = KZ_TESTDATA_DIR;
  return fs::is_directory(p) ? fs::canonical(p) : fs::path();
}

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "kztest-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so templ ends up naming the created folder.
  if (!mkdtemp(templ.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed cleanup from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

bool HaveProgram(const std::string& name) {
  // Names containing a slash are checked as given; otherwise each non-empty PATH entry is tried in
  // order.
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::stringstream ss(path ? path : "");
  std::string dir;
  while (std::getline(ss, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

fs::path BuiltProgram(const std::string& relative) { return fs::path(KZ_BINARY_DIR) / relative; }

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kztest
