// Output files that appear only complete, keep the mode, owner and links of
// the file they replace, and leave nothing behind; the refusal to write a
// source file or anything but a regular file.
#include <gmock/gmock.h>
#include <grp.h>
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

// The sorted names directly in dir, so ElementsAre can compare a folder's contents in a fixed
// order; any file left behind by a TReplacingFile shows up here.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReplacingFile, TheTargetChangesOnlyAtCommit) {
  kztest::TempDir dir;
  const std::string target = (dir / "out.htm").string();
  // umask returns the old mask, which is restored after the block; 027 turns a file created as
  // 0666 into 0640, the mode checked below.
  const mode_t mask = ::umask(027);
  {
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "first");
    EXPECT_TRUE(Names(dir.Path()).empty()) << "nothing in the folder has a name before the commit";
    file.Commit();
  }
  ::umask(mask);
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640)) << "a new file's mode under the umask";
  {
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "new content");
    // Before the commit, a reader of the target still sees the old content.
    EXPECT_EQ(ReadFile(target), "first");
    file.Commit();
  }
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_THAT(Names(dir.Path()), ElementsAre("out.htm"));

  {
    // This scope ends without Commit, so the destructor must drop the new content together with
    // its temporary file.
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "never finished");
  }
  EXPECT_EQ(ReadFile(target), "new content");
  EXPECT_THAT(Names(dir.Path()), ElementsAre("out.htm")) << "an uncommitted file is removed";

  // CopyTarget fills the temporary file with the target's current content, so a caller can add to
  // it instead of rewriting it.
  winapi::TReplacingFile appended(target);
  appended.CopyTarget();
  EXPECT_EQ(ReadFile(appended.Path()), "new content");
}

TEST(ReplacingFile, FailuresNameTheTargetAndTheReason) {
  kztest::TempDir dir;
  try {
    // The constructor already fails when the folder is missing; the message holds the target path
    // followed by the system's text for the error.
    winapi::TReplacingFile file((dir / "missing" / "out.xls").string());
    FAIL() << "created in a folder that does not exist";
  } catch (const rtl::EInOutError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("missing/out.xls: No such file or directory"));
  }
  // The constructor succeeds because the folder appears only afterwards, so the failure comes at
  // Commit, when the rename meets a directory.
  winapi::TReplacingFile file((dir / "taken").string());
  fs::create_directory(dir / "taken");
  try {
    file.Commit();
    FAIL() << "renamed over a folder";
  } catch (const rtl::EInOutError& error) {
    EXPECT_THAT(error.Message(), HasSubstr("taken: Is a directory"));
  }
  EXPECT_THAT(Names(dir.Path()), ElementsAre("taken")) << "the temporary file went with the failure";
}

TEST(ReplacingFile, OnlyARegularFileOrANewNameCanBeReplaced) {
  kztest::TempDir dir;
  fs::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir / "null-link");
  // Each refused target with the text its message must hold: an empty name, a trailing slash, a
  // folder, a device, a FIFO and a link to a device.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"", "the target name is empty"},
      {(dir / "folder").string() + "/", "folder/: it names no file"},
      {(dir / "folder").string(), "folder: Is a directory"},
      {"/dev/null", "/dev/null: it is not a regular file"},
      {(dir / "fifo").string(), "fifo: it is not a regular file"},
      {(dir / "null-link").string(), "null-link: it is not a regular file"},
  };
  for (const auto& [target, reason] : refused) {
    SCOPED_TRACE(target);
    // CheckReplaceable must refuse the same targets as the constructor.
    EXPECT_THROW(winapi::CheckReplaceable(target), rtl::EInOutError);
    try {
      winapi::TReplacingFile file(target);
      FAIL() << "accepted";
    } catch (const rtl::EInOutError& error) {
      EXPECT_THAT(error.Message(), HasSubstr(reason));
    }
  }
  EXPECT_NO_THROW(winapi::CheckReplaceable((dir / "new.xls").string()));
  // None of the refused attempts left a file behind, and a name that doesn't exist yet was
  // accepted.
  EXPECT_THAT(Names(dir.Path()), ElementsAre("fifo", "folder", "null-link"));
}

TEST(ReplacingFile, NamesOfAnyLegalLengthWork) {
  kztest::TempDir dir;
  // Names from one character up to 255 must each commit to the named file, and the three files are
  // all that remains.
  for (const size_t length : {size_t{1}, size_t{248}, size_t{255}}) {
    const std::string target = (dir / std::string(length, 'n')).string();
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "content");
    file.Commit();
    EXPECT_EQ(ReadFile(target), "content") << length;
  }
  EXPECT_EQ(Names(dir.Path()).size(), 3u);
}

TEST(ReplacingFile, AReplacedFileKeepsItsModeAndOwner) {
  kztest::TempDir dir;
  const std::string target = (dir / "out.xls").string();
  // A group of the process other than its own, when it has one; as root any.
  gid_t group = ::getegid();
  // getgroups fills at most 64 entries; with more groups it returns -1, the loop runs no times,
  // and the effective group is kept.
  std::vector<gid_t> groups(64);
  const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
  // The last supplementary group that differs from the effective group is taken, so chown below
  // changes the group when the process has another one.
  for (int i = 0; i < count; ++i)
    if (groups[i] != ::getegid()) group = groups[i];
  // Only root may give a file to another user, so as root both owner and group are set to 65534;
  // otherwise the owner stays the process's own.
  const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
  if (::geteuid() == 0) group = 65534;
  // Each mode is set on the old file before it is replaced, and the new file must carry that mode,
  // owner and group.
  for (const mode_t mode : {0600, 0640, 0604}) {
    SCOPED_TRACE(mode);
    WriteFile(target, "earlier");
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    ASSERT_EQ(::chmod(target.c_str(), mode), 0);
    winapi::TReplacingFile file(target);
    WriteFile(file.Path(), "new");
    file.Commit();
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(status.st_mode & 07777, mode);
    EXPECT_EQ(status.st_uid, owner);
    EXPECT_EQ(status.st_gid, group);
  }
}

TEST(ReplacingFile, ATargetThatIsASymbolicLinkStaysOne) {
  kztest::TempDir dir;
  fs::create_directories(dir / "real" / "deep");
  WriteFile(dir / "real" / "deep" / "page.htm", "earlier");
  fs::create_symlink("deep/page.htm", dir / "real" / "relative.htm");  // relative to its own folder
  // chain.htm is an absolute link to a relative link, so the write must follow two links to reach
  // deep/page.htm.
  fs::create_symlink(dir / "real" / "relative.htm", dir / "chain.htm");
  // dangling.htm points to a file that doesn't exist yet, so the commit must create
  // real/deep/new.htm through the link.
  fs::create_symlink("real/deep/new.htm", dir / "dangling.htm");
  for (const char* link : {"chain.htm", "dangling.htm"}) {
    SCOPED_TRACE(link);
    winapi::TReplacingFile file((dir / link).string());
    // The path lies in a folder named fd, so the content is written through a descriptor and no
    // new name appears in the target's folder.
    EXPECT_EQ(fs::path(file.Path()).parent_path().filename(), "fd") << "no named file while written";
    WriteFile(file.Path(), std::string("through ") + link);
    file.Commit();
    EXPECT_TRUE(fs::is_symlink(dir / link));
    EXPECT_EQ(ReadFile(dir / link), std::string("through ") + link);
  }
  // Each link still leads to the file it named, now with the new content, and deep holds no
  // temporary names.
  EXPECT_EQ(ReadFile(dir / "real" / "deep" / "page.htm"), "through chain.htm");
  EXPECT_EQ(ReadFile(dir / "real" / "deep" / "new.htm"), "through dangling.htm");
  EXPECT_TRUE(fs::is_symlink(dir / "real" / "relative.htm"));
  EXPECT_THAT(Names(dir / "real" / "deep"), ElementsAre("new.htm", "page.htm"));
}

TEST(ReplacingFile, FilesCommittedTogetherReplaceAllOrNothing) {
  kztest::TempDir dir;
  const std::vector<std::string> names = {"a_img1.bmp", "a_img2.bmp", "a.htm"};
  for (const std::string& name : names) WriteFile(dir / name, "earlier " + name);
  // Makes one replacing file per name, each with new content written but not committed, for both
  // halves of the test.
  const auto makeFiles = [&] {
    std::vector<std::unique_ptr<winapi::TReplacingFile>> files;
    for (const std::string& name : names) {
      files.push_back(std::make_unique<winapi::TReplacingFile>((dir / name).string()));
      WriteFile(files.back()->Path(), "new " + name);
    }
    return files;
  };
  {
    auto files = makeFiles();
    // The last one cannot take its name any more.
    winapi::ClearSourceFiles();
    winapi::AddSourceFile((dir / "a.htm").string());
    // The third target fails, and the first two must stay untouched as well: CommitTogether
    // replaces either all targets or none.
    EXPECT_THROW(winapi::CommitTogether({files[0].get(), files[1].get(), files[2].get()}), rtl::EInOutError);
    // The source-file list persists between calls, so it is cleared right after use to keep it
    // from affecting later tests.
    winapi::ClearSourceFiles();
  }
  // Every file keeps its earlier content, and the three temporary files went with the failed
  // commit.
  for (const std::string& name : names) EXPECT_EQ(ReadFile(dir / name), "earlier " + name);
  EXPECT_EQ(Names(dir.Path()).size(), 3u) << "no temporary file left";

  auto files = makeFiles();
  winapi::CommitTogether({files[0].get(), files[1].get(), files[2].get()});
  for (const std::string& name : names) EXPECT_EQ(ReadFile(dir / name), "new " + name);
  EXPECT_EQ(Names(dir.Path()).size(), 3u);
}

TEST(ReplacingFile, AnEndedProcessLeavesNoTemporaryFile) {
  // SIGTERM and SIGINT can be caught and SIGKILL cannot; in each case nothing written must remain
  // once the process ends.
  for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal);
    kztest::TempDir dir;
    WriteFile(dir / "out.rtf", "earlier");
    // The child writes partial content and ends itself with the signal; _exit is reached only if
    // raise returns.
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
    // WIFSIGNALED with the same signal shows that no handler turned the signal into a normal exit.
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
  // table.dbf is registered under its own name, while link.xls reaches it through a symbolic link
  // and hard.xls through a second hard link, so the refusal must compare the files themselves, not
  // their names.
  fs::create_symlink(dir / "table.dbf", dir / "link.xls");
  fs::create_hard_link(dir / "table.dbf", dir / "hard.xls");
  for (const char* name : {"table.dbf", "link.xls", "hard.xls"}) {
    SCOPED_TRACE(name);
    try {
      winapi::TReplacingFile file((dir / name).string());
      FAIL() << "a source file was accepted as the target";
    } catch (const rtl::EInOutError& error) {
      // The message names the target as given, then the registered file.
      EXPECT_THAT(error.Message(), HasSubstr(std::string(name) + ": it is the source table's file "));
      EXPECT_THAT(error.Message(), HasSubstr("table.dbf"));
    }
  }
  EXPECT_NO_THROW(winapi::CheckNotSourceFile((dir / "other.xls").string()));
  EXPECT_EQ(ReadFile(dir / "table.dbf"), "table");
  // table.dbf and its two links are all there is, so the refused constructors created nothing.
  EXPECT_EQ(Names(dir.Path()).size(), 3u) << "nothing was created";
  winapi::ClearSourceFiles();
  // Once the list is cleared, the same file is no longer refused.
  EXPECT_NO_THROW(winapi::CheckNotSourceFile((dir / "table.dbf").string()));
}

}  // namespace
