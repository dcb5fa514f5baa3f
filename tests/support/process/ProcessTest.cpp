// The process runner: what a child prints and how it ends come back; readers
// from outside run under a UTF-8 locale whatever the caller's, while the
// programs built here keep the caller's environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"
#include "tests/support/process/Process.h"

namespace kztest {
namespace {
namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(Process, CapturesBothStreamsTheExitCodeAndRunsInTheFolder) {
  TempDir dir;
  const RunResult r = kztest::Run({"sh", "-c", "pwd; echo oops >&2; exit 3"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 3);
  EXPECT_EQ(r.Out, fs::canonical(dir.Path()).string() + "\n");
  EXPECT_EQ(r.Err, "oops\n");
  EXPECT_GE(r.Seconds, 0);
  EXPECT_GT(r.PeakKiB, 0);
}

TEST(Process, ASignalEndsWith128PlusItsNumberAndAMissingProgramIsReported) {
  EXPECT_EQ(kztest::Run({"sh", "-c", "kill -TERM $$"}).ExitCode, 128 + 15);
  const RunResult missing = kztest::Run({"kz-no-such-program"});
  EXPECT_EQ(missing.ExitCode, -1);
  EXPECT_THAT(missing.Err, HasSubstr("cannot start kz-no-such-program"));
}

TEST(Process, AReaderRunsUnderAUtf8LocaleWhateverTheCallersLocale) {
  ScopedEnv env;
  env.Set("LC_ALL", "C");
  env.Set("LANG", "C");
  const RunResult r = kztest::Run({"sh", "-c", "echo \"$LC_ALL\"; locale charmap"});
  EXPECT_EQ(r.Out, "C.UTF-8\nUTF-8\n") << r.Err;
}

TEST(Process, AProgramBuiltHereKeepsTheCallersLocale) {
  const fs::path copy = BuiltProgram("tests/support/process/kz-printenv-copy");
  fs::copy_file("/usr/bin/printenv", copy, fs::copy_options::overwrite_existing);
  ScopedEnv env;
  env.Set("LC_ALL", "C");
  const RunResult r = kztest::Run({copy.string(), "LC_ALL"});
  fs::remove(copy);
  EXPECT_EQ(r.Out, "C\n");
  EXPECT_FALSE(RunsUnderUtf8Locale(BuiltProgram("programs/sheetconv/sheetconv").string()));
  EXPECT_TRUE(RunsUnderUtf8Locale("/usr/bin/python3"));
  EXPECT_TRUE(RunsUnderUtf8Locale("mdb-export"));
}

}  // namespace
}  // namespace kztest
