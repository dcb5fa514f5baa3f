#include "platform/winapi/FileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rtl/Exception.h"

namespace winapi {

void FlushFile(int fd) {
  // EINVAL and EROFS mean the file cannot be synced, for example a special file or a read-only
  // file system. These are skipped, not reported.
  if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) {
    const int code = errno;
    throw rtl::EInOutError(std::string("Cannot flush file: ") + std::strerror(code), code);
  }
}

void StartFlushFile(int fd) {
  // Also skips ESPIPE, which a pipe gives.
  if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0 && errno != EINVAL && errno != ESPIPE &&
      errno != EROFS) {
    const int code = errno;
    throw rtl::EInOutError(std::string("Cannot flush file: ") + std::strerror(code), code);
  }
}

std::string TempDirectory() {
  const char* env = std::getenv("TMPDIR");
  std::string dir = (env && *env) ? env : "/tmp";
  // An empty TMPDIR counts as unset; "/tmp" becomes "/tmp/", and "/" stays "/".
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string TempFileName(const std::string& dir, const std::string& prefix) {
  std::string base = dir.empty() ? TempDirectory() : dir;
  if (base.back() != '/') base += '/';
  std::string pattern = base + prefix + "XXXXXX";
  // mkstemp rewrites the six X's in place, so it needs a writable, NUL-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkstemp(buffer.data());
  if (fd < 0) {
    const int code = errno;
    throw rtl::EInOutError("Cannot create temporary file in " + base + ": " + std::strerror(code), code);
  }
  ::close(fd);
  return std::string(buffer.data());
}

std::vector<std::string> CreateFolders(const std::string& folder) {
  std::vector<std::string> made;
  // Every prefix that ends before a '/', then the whole path.
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    // Skips prefixes that end in '/', as in "a//b", where the second pass would give "a/".
    if (!part.empty() && part.back() != '/') {
      if (::mkdir(part.c_str(), 0777) == 0) {
        made.push_back(part);
      } else if (errno != EEXIST) {
        // A folder that already exists is neither recorded nor an error; any other failure ends
        // the loop.
        break;
      }
    }
    if (end == std::string::npos) break;
  }
  return made;
}

void RemoveFolders(const std::vector<std::string>& folders) {
  // Removes innermost first. rmdir failures are ignored, so a folder that is no longer empty
  // stays.
  for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) ::rmdir(folder->c_str());
}

}  // namespace winapi
