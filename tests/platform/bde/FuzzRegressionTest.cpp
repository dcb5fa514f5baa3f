// Replays the inputs the table layer's fuzz harnesses once failed on
// (fuzz/bde/regressions/<harness>/): each must now end cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "fuzz/bde/BdeFuzzTargets.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;

TEST(FuzzRegressions, EveryKeptInputEndsCleanly) {
  // The keys are the folder names under regressions/. A new harness needs both an entry here and
  // its own folder of inputs.
  const std::map<std::string, void (*)(const uint8_t*, size_t)> harnesses = {
      {"paradox_table", bdefuzz::FuzzParadoxTable},
      {"paradox_blob", bdefuzz::FuzzParadoxBlob},
      {"dbf_table", bdefuzz::FuzzDbfTable},
      {"dbf_memo", bdefuzz::FuzzDbfMemo},
  };
  const fs::path root = fs::path(KZ_SOURCE_DIR) / "fuzz" / "bde" / "regressions";
  int replayed = 0;
  for (const auto& [name, run] : harnesses) {
    // A harness without a folder is skipped rather than failed. The final count check catches the
    // case where every folder is missing.
    if (!fs::is_directory(root / name)) continue;
    for (const auto& entry : fs::directory_iterator(root / name)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = kztest::ReadFile(entry.path());
      // Any exception that escapes a harness fails the test for that input file, and SCOPED_TRACE
      // names the file in the failure.
      EXPECT_NO_THROW(run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
