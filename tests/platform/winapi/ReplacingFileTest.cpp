// Output files that appear only complete, and the refusal to write a source
// file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "platform/rtl/Exception.h"
#include "platform/winapi/ReplacingFile.h"
#include "platform/winapi/SourceFiles.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using kztest::ReadFile;
using kztest::WriteFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, TheTargetChangesOnlyAtCommit) {
  kztest::TempDir dir;
  const std::string target = (dir / "out.htm").string();
  WriteFile(target, "earlier");
  const mode_t mask = ::umask(027);
  {
    winapi::TReplacingFile file(target);
    EXPECT_EQ(fs::path(file.Path()).parent_path(), dir.Path()) << "beside the target, for rename";
    WriteFile(file.Path(), "new content");
    EXPECT_EQ(ReadFile(target), "earlier");
    file.Commit();
  }
  ::umask(mask);
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "a new file's mode under the umask";
  EXPECT_THAT(Names(dir.Path()), ElementsAre("out.htm"));

  {
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "never finished");
  }
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_THAT(Names(dir.Path()), ElementsAre("out.htm")) << "an uncommitted file is removed";

  winapi::TReplacingFile appended(target);
  appended.CopyTarget();
  EXPECT_EQ(ReadFile(appended.Path()), "new content");
}

TEST(ReplacingFile, FailuresNameTheTargetAndTheReason) {
  kztest::TempDir dir;
  try {
    winapi::TReplacingFile file((dir / "missing" / "out.xls").string());
    FAIL() << "created in a folder that does not exist";
  } catch (const rtl::EInOutError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("missing/out.xls: No such file or directory"));
  }
  fs::create_directory(dir / "taken");
  winapi::TReplacingFile file((dir / "taken").string());
  try {
    file.Commit();
    FAIL() << "renamed over a folder";
  } catch (const rtl::EInOutError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("taken: Is a directory"));
  }
  EXPECT_THAT(Names(dir.Path()), ElementsAre("taken")) << "the temporary file went with the failure";
}

TEST(ReplacingFile, ATerminatedProcessLeavesNoTemporaryFile) {
  for (const int signal : {SIGTERM, SIGINT}) {
    kztest::TempDir dir;
    WriteFile(dir / "out.rtf", "earlier");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      winapi::TReplacingFile file((dir / "out.rtf").string());
      WriteFile(file.Path(), "partial");
      ::raise(signal);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "the signal still ends the process";
    EXPECT_THAT(Names(dir.Path()), ElementsAre("out.rtf"));
    EXPECT_EQ(ReadFile(dir / "out.rtf"), "earlier");
  }
}

TEST(SourceFiles, ATargetThatIsASourceFileByAnyNameIsRefused) {
  kztest::TempDir dir;
  WriteFile(dir / "table.dbf", "table");
  winapi::ClearSourceFiles();
  winapi::AddSourceFile((dir / "table.dbf").string());
  fs::create_symlink(dir / "table.dbf", dir / "link.xls");
  fs::create_hard_link(dir / "table.dbf", dir / "hard.xls");
  for (const char* name : {"table.dbf", "link.xls", "hard.xls"}) {
    SCOPED_TRACE(name);
    try {
      winapi::TReplacingFile file((dir / name).string());
      FAIL() << "a source file was accepted as the target";
    } catch (const rtl::EInOutError& error) {
      EXPECT_THAT(error.Message(), HasSubstr(std::string(name) + ": it is the source table's file "));
      EXPECT_THAT(error.Message(), HasSubstr("table.dbf"));
    }
  }
  EXPECT_NO_THROW(winapi::CheckNotSourceFile((dir / "other.xls").string()));
  EXPECT_EQ(ReadFile(dir / "table.dbf"), "table");
  EXPECT_EQ(Names(dir.Path()).size(), 3u) << "nothing was created";
  winapi::ClearSourceFiles();
  EXPECT_NO_THROW(winapi::CheckNotSourceFile((dir / "table.dbf").string()));
}

}  // namespace
