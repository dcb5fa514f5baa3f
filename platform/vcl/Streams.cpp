// Streams: the abstract base, buffered files, memory.

#include "platform/vcl/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/winapi/ReplacingFile.h"

namespace vcl {

namespace {

// Names in messages are wrapped in double quotes.
std::string Quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

std::string Reason(int err) { return std::strerror(err); }

}  // namespace

// ---- TStream -----------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, int64_t count) {
  // A short read throws; a count of 0 or less does nothing.
  if (count > 0 && Read(buffer, count) != count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count > 0 && Write(buffer, count) != count) throw EWriteError("Stream write error");
}

// A count of 0 means the whole source: it is rewound and its Size() is copied. ReadBuffer throws
// if the source runs short.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer holds at most 64 KiB and at least 1 byte. For example, a count of 100000 copies
  // 65536 bytes, then 34464.
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), 64 * 1024)));
  int64_t copied = 0;
  while (copied < count) {
    const int64_t n = std::min<int64_t>(count - copied, static_cast<int64_t>(buffer.size()));
    source.ReadBuffer(buffer.data(), n);
    WriteBuffer(buffer.data(), n);
    copied += n;
  }
  return copied;
}

// ---- TFileStream -------------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, uint16_t mode, const std::string& shownName)
    : fileName_(shownName.empty() ? fileName : shownName) {
  // fmCreate is tested as a full mask. The file is created or truncated, and opened read-write.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError("Cannot create file " + Quoted(fileName_) + ". " + Reason(errno));
  } else {
    int flags = O_RDONLY;
    // The low two mode bits choose the access mode; anything else stays read-only.
    if ((mode & 0x3) == fmOpenWrite) flags = O_WRONLY;
    if ((mode & 0x3) == fmOpenReadWrite) flags = O_RDWR;
    writable_ = flags != O_RDONLY;
    fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
    if (fd_ >= 0) {
      struct stat st {};
      // On POSIX a directory opens read-only without error, so it is rejected here with EISDIR and
      // reported like any failed open.
      if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        errno = EISDIR;
      }
    }
    if (fd_ < 0) throw EFOpenError("Cannot open file " + Quoted(fileName_) + ". " + Reason(errno));
  }
  writeBuffer_.reserve(static_cast<size_t>(BufferSize));
}

// Errors from Flush are swallowed here. Callers that must know whether data reached the file call
// Flush before destruction, as SaveToFile does.
TFileStream::~TFileStream() {
  try {
    Flush();
  } catch (const EWriteError&) {
    // Nowhere to report it from a destructor; see Flush() in the header.
  }
  ::close(fd_);
}

void TFileStream::RaiseWriteError(int err) const {
  throw EWriteError("Cannot write to file " + Quoted(fileName_) + ". " + Reason(err));
}

void TFileStream::RaiseReadError(int err) const {
  throw EReadError("Cannot read file " + Quoted(fileName_) + ". " + Reason(err));
}

// Writes at an explicit offset, looping over partial writes and retrying EINTR. A zero-byte write
// is reported as ENOSPC.
void TFileStream::WriteAt(const char* data, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd_, data, count, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RaiseWriteError(n < 0 ? errno : ENOSPC);
    data += n;
    count -= static_cast<size_t>(n);
    offset += n;
  }
}

// Pending bytes are written at writeStart_, where they began, not at the current position.
void TFileStream::Flush() {
  if (writeBuffer_.empty()) return;
  // The pending bytes leave the buffer even when writing them fails: the
  // file's content is undefined after a failed write, as with any OS file.
  std::vector<char> pending;
  pending.swap(writeBuffer_);
  writeBuffer_.reserve(static_cast<size_t>(BufferSize));
  WriteAt(pending.data(), pending.size(), writeStart_);
}

void TFileStream::DropReadBuffer() {
  readBuffer_.clear();
  readIndex_ = 0;
}

// Reads up to BufferSize bytes at position_. The buffer comes back short near the end of the file
// and empty at it.
void TFileStream::FillReadBuffer() {
  readBuffer_.resize(static_cast<size_t>(BufferSize));
  readIndex_ = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, readBuffer_.data(), readBuffer_.size(), position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      DropReadBuffer();
      RaiseReadError(err);
    }
    readBuffer_.resize(static_cast<size_t>(n));
    return;
  }
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Pending writes are flushed first, so a read sees bytes that were just written.
  Flush();
  char* out = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    if (readIndex_ >= readBuffer_.size()) {
      const int64_t want = count - done;
      // A request of at least BufferSize bypasses the buffer; the loop goes on until the count is
      // met or pread reports the end.
      if (want >= BufferSize) {
        // Large reads go straight to the caller.
        DropReadBuffer();
        const ssize_t n = ::pread(fd_, out + done, static_cast<size_t>(want), position_);
        if (n < 0) {
          if (errno == EINTR) continue;
          RaiseReadError(errno);
        }
        if (n == 0) break;
        done += n;
        position_ += n;
        continue;
      }
      FillReadBuffer();
      if (readBuffer_.empty()) break;
    }
    const int64_t n = std::min<int64_t>(count - done, static_cast<int64_t>(readBuffer_.size() - readIndex_));
    std::memcpy(out + done, readBuffer_.data() + readIndex_, static_cast<size_t>(n));
    readIndex_ += static_cast<size_t>(n);
    done += n;
    position_ += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  if (!writable_)
    throw EWriteError("Cannot write to file " + Quoted(fileName_) + ". It is open for reading only");
  DropReadBuffer();
  // A write that does not continue the pending bytes, as after a Seek, flushes them first, so each
  // buffer covers one contiguous range.
  if (!writeBuffer_.empty() && writeStart_ + static_cast<int64_t>(writeBuffer_.size()) != position_) Flush();
  if (writeBuffer_.empty()) writeStart_ = position_;
  const char* in = static_cast<const char*>(buffer);
  // If the new bytes would overflow the buffer, it is flushed; a write of at least BufferSize then
  // goes straight to the file.
  if (static_cast<int64_t>(writeBuffer_.size()) + count > BufferSize) {
    Flush();
    writeStart_ = position_;
    if (count >= BufferSize) {
      // Large writes go straight to the file.
      WriteAt(in, static_cast<size_t>(count), position_);
      position_ += count;
      return count;
    }
  }
  writeBuffer_.insert(writeBuffer_.end(), in, in + count);
  position_ += count;
  return count;
}

// Seek never flushes: pending writes keep their own writeStart_.
int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target = position_ + offset;
  if (origin == soEnd) target = Size() + offset;
  if (target < 0) throw EStreamError("Cannot seek before the start of file " + Quoted(fileName_));
  if (target != position_) {
    // Keep the read-ahead when the target lies inside it.
    const int64_t bufferStart = position_ - static_cast<int64_t>(readIndex_);
    const int64_t bufferEnd = bufferStart + static_cast<int64_t>(readBuffer_.size());
    if (!readBuffer_.empty() && target >= bufferStart && target <= bufferEnd) {
      readIndex_ = static_cast<size_t>(target - bufferStart);
    } else {
      DropReadBuffer();
    }
    position_ = target;
  }
  return position_;
}

// Size counts unflushed bytes written past the file's end on disk.
int64_t TFileStream::Size() const {
  struct stat st {};
  int64_t size = 0;
  if (::fstat(fd_, &st) == 0) size = st.st_size;
  if (!writeBuffer_.empty()) size = std::max(size, writeStart_ + static_cast<int64_t>(writeBuffer_.size()));
  return size;
}

void TFileStream::SetSize(int64_t size) {
  // Flushing before truncating keeps pending bytes from extending the file again afterwards.
  Flush();
  DropReadBuffer();
  if (::ftruncate(fd_, size) != 0) RaiseWriteError(errno);
  if (position_ > size) position_ = size;
}

int TFileStream::Handle() {
  // Flushed so that anything using the descriptor sees every byte written so far.
  Flush();
  return fd_;
}

// ---- TMemoryStream -----------------------------------------------------------------

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // The position may lie past the end after Seek; reading there returns 0.
  if (count <= 0 || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const int64_t end = position_ + count;
  // Writing past the end fills the gap with zero bytes.
  if (end > Size()) data_.resize(static_cast<size_t>(end), '\0');
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == soCurrent) target = position_ + offset;
  if (origin == soEnd) target = Size() + offset;
  if (target < 0) throw EStreamError("Cannot seek before the start of a memory stream");
  // A memory stream may be positioned past its end; only negative targets throw.
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  // A negative size is clamped to 0, and the position is pulled back inside the new size.
  data_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
  if (position_ > Size()) position_ = Size();
}

void TMemoryStream::Clear() {
  data_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // The source is read whole from its start, whatever its position was; a short read throws.
  stream.SetPosition(0);
  const int64_t size = stream.Size();
  std::string data(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(data.data(), size);
  data_ = std::move(data);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) const { stream.WriteBuffer(data_.data(), Size()); }

void TMemoryStream::SaveToFile(const std::string& fileName) const {
  winapi::TReplacingFile target(fileName);
  {
    // The temporary file is flushed inside the inner scope so that write errors surface here,
    // before Commit, instead of being swallowed by the destructor.
    TFileStream file(target.Path(), fmOpenWrite, fileName);
    SaveToStream(file);
    file.Flush();
  }
  target.Commit();
}

TStringStream::TStringStream(std::string_view data) {
  // The stream starts with the given data and its position at 0.
  WriteString(data);
  SetPosition(0);
}

}  // namespace vcl
