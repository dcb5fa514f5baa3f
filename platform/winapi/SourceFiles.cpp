/*
 * Keeps a mutex-guarded list of source files, each known by its device and inode along with the
 * path it was added under. AddSourceFile skips a file whose identity is already listed, and
 * CheckNotSourceFile compares a target's identity with the list, so a hard or symbolic link to a
 * source is caught too.
 */
#include "platform/winapi/SourceFiles.h"

#include <sys/stat.h>

#include <mutex>
#include <vector>

#include "platform/rtl/Exception.h"

namespace winapi {

namespace {

struct SourceFile {
  dev_t device;
  ino_t inode;
  std::string path;
};

std::mutex gMutex;
std::vector<SourceFile> gSources;

}  // namespace

void AddSourceFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  const std::lock_guard lock(gMutex);
  for (const SourceFile& source : gSources)
    if (source.device == st.st_dev && source.inode == st.st_ino) return;
  gSources.push_back({st.st_dev, st.st_ino, path});
}

void ClearSourceFiles() {
  const std::lock_guard lock(gMutex);
  gSources.clear();
}

void CheckNotSourceFile(const std::string& target) {
  struct stat st {};
  // A target that stat cannot reach, such as one not made yet, passes; only an existing file can
  // clash with a source.
  if (::stat(target.c_str(), &st) != 0) return;
  const std::lock_guard lock(gMutex);
  for (const SourceFile& source : gSources)
    if (source.device == st.st_dev && source.inode == st.st_ino)
      throw rtl::EInOutError("Cannot write " + target + ": it is the source table's file " + source.path);
}

}  // namespace winapi
