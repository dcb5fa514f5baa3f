/*
 * Gives bounded positioned reads over two backings: an open POSIX file descriptor, or a string
 * held in memory. ReadAt checks every request against Size() before it calls the backing's DoRead,
 * so each DoRead may assume the range lies inside the file. OpenRandomAccessFile is the only way
 * to get a file-backed object, and it takes the size once, when the file is opened.
 */
#include "platform/bde/RandomAccessFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bde/DBErrors.h"

namespace bde {

void IRandomAccessFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
  const uint64_t size = Size();
  // Compares count with size - offset rather than computing offset + count, which could wrap; e.g.
  // size 100, offset 90, count 20 fails because 20 > 10.
  if (offset > size || count > size - offset)
    RaiseTableError(Name(), "Unexpected end of file: " + std::to_string(count) + " bytes wanted at offset " +
                                std::to_string(offset) + ", file has " + std::to_string(size));
  // A zero-byte read at or before the end succeeds without touching the backing.
  if (count != 0) DoRead(offset, buffer, count);
}

std::string IRandomAccessFile::ReadString(uint64_t offset, size_t count) {
  std::string bytes(count, '\0');
  ReadAt(offset, bytes.data(), count);
  return bytes;
}

namespace {

class PosixFile final : public IRandomAccessFile {
 public:
  PosixFile(std::string name, int fd, uint64_t size) : name_(std::move(name)), fd_(fd), size_(size) {}
  // Owns the descriptor; copying is deleted so the descriptor is closed only once.
  ~PosixFile() override { ::close(fd_); }
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  const std::string& Name() const override { return name_; }
  uint64_t Size() const override { return size_; }

 protected:
  void DoRead(uint64_t offset, void* buffer, size_t count) override {
    auto* out = static_cast<char*>(buffer);
    while (count > 0) {
      // pread leaves the descriptor's file position alone and may return fewer bytes than asked,
      // so the loop carries on from where it stopped.
      const ssize_t got = ::pread(fd_, out, count, static_cast<off_t>(offset));
      // A read interrupted by a signal is retried at the same place.
      if (got < 0 && errno == EINTR) continue;
      // Getting 0 bytes before count is met means the file is now shorter than the size taken when
      // it was opened.
      if (got <= 0)
        RaiseTableError(name_, got < 0 ? std::string("Read error: ") + std::strerror(errno)
                                       : std::string("File shrank while being read"));
      out += got;
      offset += static_cast<uint64_t>(got);
      count -= static_cast<size_t>(got);
    }
  }

 private:
  std::string name_;
  int fd_;
  uint64_t size_;
};

class MemoryFile final : public IRandomAccessFile {
 public:
  MemoryFile(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {}
  const std::string& Name() const override { return name_; }
  uint64_t Size() const override { return bytes_.size(); }

 protected:
  void DoRead(uint64_t offset, void* buffer, size_t count) override {
    // No bounds check is needed, because ReadAt has already confirmed that offset and count lie
    // inside bytes_.
    std::memcpy(buffer, bytes_.data() + offset, count);
  }

 private:
  std::string name_;
  std::string bytes_;
};

}  // namespace

std::unique_ptr<IRandomAccessFile> OpenRandomAccessFile(const std::string& path) {
  // O_CLOEXEC keeps the descriptor from passing to programs started with exec.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseTableError(path, std::string("Cannot open file: ") + std::strerror(errno));
  struct stat st {};
  // Directories and other non-regular files are refused; the descriptor is closed first because no
  // object owns it yet.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    RaiseTableError(path, "Not a regular file");
  }
  return std::make_unique<PosixFile>(path, fd, static_cast<uint64_t>(st.st_size));
}

std::unique_ptr<IRandomAccessFile> MakeMemoryFile(std::string name, std::string bytes) {
  return std::make_unique<MemoryFile>(std::move(name), std::move(bytes));
}

}  // namespace bde
