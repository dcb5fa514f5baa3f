/*
 * Tests running programs directly, without a shell. RunProgram returns the exit code, 128 plus the
 * signal number for a killed process, and -1 when there is nothing to run; it passes each argument
 * unchanged. ShellOpen runs the first xdg-open found on PATH with the file and maps the outcome to
 * shell-execute codes, where success is any value above 32.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/winapi/Shell.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace winapi;

TEST(RunProgram, ExitCodesWithoutAShell) {
  EXPECT_EQ(RunProgram({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(RunProgram({"true"}), 0);
  // kill -9 $$ kills the shell itself, so the result is 128 + 9 = 137.
  EXPECT_EQ(RunProgram({"sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_EQ(RunProgram({"kz-no-such-program"}), -1);
  EXPECT_EQ(RunProgram({}), -1);
  EXPECT_TRUE(ProgramExists("sh"));
  EXPECT_FALSE(ProgramExists("kz-no-such-program"));
}

TEST(RunProgram, ArgumentsAreNotInterpreted) {
  kztest::TempDir dir;
  const std::string marker = (dir / "marker").string();
  // A file name with shell syntax reaches the program as one argument.
  EXPECT_EQ(RunProgram({"sh", "-c", "printf '%s' \"$1\" > \"$2\"", "sh", "a b; $(rm -rf x) 'q'", marker}), 0);
  // The file holds the argument exactly as given, so nothing split or expanded it on its way to sh
  // as $1.
  EXPECT_EQ(kztest::ReadFile(marker), "a b; $(rm -rf x) 'q'");
}

// Puts a fake xdg-open that records its argument and exits with `code` first on PATH.
void InstallFakeXdgOpen(const kztest::TempDir& dir, int code, kztest::ScopedEnv& env) {
  const auto script = dir / "xdg-open";
  // The script writes its first argument to "opened" beside itself, so the test can read which
  // path ShellOpen passed.
  kztest::WriteFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit " +
                                std::to_string(code) + "\n");
  ::chmod(script.c_str(), 0755);
  // dir comes first on PATH, so this fake is found before any real xdg-open.
  env.Set("PATH", (dir.Path().string() + ":/usr/bin:/bin").c_str());
}

TEST(ShellOpen, RunsXdgOpenAndMapsItsResult) {
  kztest::TempDir dir;
  const std::string file = (dir / "out file.xls").string();
  kztest::WriteFile(file, "x");
  {
    kztest::ScopedEnv env;
    InstallFakeXdgOpen(dir, 0, env);
    EXPECT_GT(ShellOpen(file), 32);
    EXPECT_EQ(kztest::ReadFile(dir / "opened"), file);
  }
  {
    kztest::ScopedEnv env;
    InstallFakeXdgOpen(dir, 4, env);
    // A nonzero exit from xdg-open, here 4, gives SE_ERR_NOASSOC.
    EXPECT_EQ(ShellOpen(file), SE_ERR_NOASSOC);
  }
  {
    kztest::ScopedEnv env;
    env.Set("PATH", dir.Path().string().c_str());  // no xdg-open anywhere
    std::filesystem::remove(dir / "xdg-open");
    EXPECT_EQ(ShellOpen(file), SE_ERR_NOASSOC);
  }
  // A missing file gives SE_ERR_FNF rather than the no-association code.
  EXPECT_EQ(ShellOpen((dir / "missing.xls").string()), SE_ERR_FNF);
}

}  // namespace
