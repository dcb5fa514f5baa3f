/*
 * Wraps pread, pwrite and fsync so each call moves a whole buffer at an offset, retrying when a
 * signal interrupts it, and syncs the folder that holds a path; every failure becomes an IoError
 * carrying the path and errno's text.
 */
#include "platform/jet/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/jet/Error.h"

namespace jet {

std::string SystemMessage(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

size_t ReadAt(int fd, uint8_t* data, size_t n, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < n) {
    // A read may return fewer bytes than asked, so the loop resumes at offset plus what is done.
    const ssize_t r = ::pread(fd, data + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError(SystemMessage("cannot read", path));
    }
    // Zero bytes means end of file: the short count is returned, not an error.
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void WriteAt(int fd, const uint8_t* data, size_t n, uint64_t offset, const std::string& path) {
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pwrite(fd, data + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError(SystemMessage("cannot write", path));
    }
    done += static_cast<size_t>(r);
  }
}

void SyncFile(int fd, const std::string& path) {
  if (::fsync(fd) != 0) throw IoError(SystemMessage("cannot write", path));
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Examples: "db.mdb" gives ".", "/db.mdb" gives "/", "a/b/db.mdb" gives "a/b".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolderOf(const std::string& path) {
  const std::string folder = FolderOf(path);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw IoError(SystemMessage("cannot open the folder", folder));
  const int result = ::fsync(fd);
  // close may change errno, so fsync's error is saved and restored for the check and the message.
  const int error = errno;
  ::close(fd);
  errno = error;
  // Some file systems cannot sync a folder; their entries are as safe as they get.
  if (result != 0 && errno != EINVAL && errno != EROFS) throw IoError(SystemMessage("cannot sync", folder));
}

}  // namespace jet
