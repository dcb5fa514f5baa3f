/*
 * Tests the winapi file helpers in a real temporary folder. TempFileName creates a new file with
 * the given prefix in an existing folder. FlushFile and StartFlushFile accept an open descriptor
 * and throw EInOutError on a closed one. CreateFolders returns just the folders it made, so
 * RemoveFolders can take away only those again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/winapi/FileSystem.h"
#include "tests/support/TestEnv.h"

namespace {

TEST(FileSystem, TempFileNamesAreNewFilesInTheFolder) {
  kztest::TempDir dir;
  const std::string a = winapi::TempFileName(dir.Path().string(), "kz");
  // A trailing slash must give the same folder and still a different name, because each call
  // creates its file.
  const std::string b = winapi::TempFileName(dir.Path().string() + "/", "kz");
  EXPECT_NE(a, b);
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_EQ(std::filesystem::path(a).parent_path(), dir.Path());
  EXPECT_EQ(std::filesystem::path(a).filename().string().rfind("kz", 0), 0u);
  EXPECT_THROW(winapi::TempFileName((dir / "missing").string(), "kz"), rtl::EInOutError);
}

TEST(FileSystem, FlushesWriteThroughOrReportABadHandle) {
  for (auto flush : {&winapi::FlushFile, &winapi::StartFlushFile}) {
    kztest::TempDir dir;
    const std::string path = (dir / "f.bin").string();
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    EXPECT_NO_THROW(flush(fd));
    ::close(fd);
    // The descriptor was closed just before, so this flush must fail and report it as EInOutError.
    EXPECT_THROW(flush(fd), rtl::EInOutError);
  }
}

TEST(FileSystem, FoldersMadeAreTheOnesRemovedAgain) {
  namespace fs = std::filesystem;
  kztest::TempDir dir;
  fs::create_directory(dir / "a");
  const std::string base = dir.Path().string();
  // Only '/' separates levels; "a" already exists, so only the two deeper folders are made and
  // returned, in the order created.
  const std::vector<std::string> made = winapi::CreateFolders(base + "/a/b\\c/d:e/");
  EXPECT_EQ(made, (std::vector<std::string>{base + "/a/b\\c", base + "/a/b\\c/d:e"}))
      << "'\\' and ':' are characters of a name";
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b\\c" / "d:e"));

  kztest::WriteFile(dir / "file", "x");
  EXPECT_TRUE(winapi::CreateFolders(base + "/file/sub").empty()) << "stops where a folder cannot be made";

  kztest::WriteFile(dir / "a" / "b\\c" / "kept.txt", "x");
  // RemoveFolders gets only the list CreateFolders returned: d:e goes, b\c holds a file and stays,
  // and a was never in the list.
  winapi::RemoveFolders(made);
  EXPECT_FALSE(fs::exists(dir / "a" / "b\\c" / "d:e"));
  EXPECT_TRUE(fs::exists(dir / "a" / "b\\c" / "kept.txt")) << "a folder that is not empty stays";
  EXPECT_TRUE(fs::is_directory(dir / "a"));
}

}  // namespace
