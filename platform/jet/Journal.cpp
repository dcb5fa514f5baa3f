/*
 * Writes and replays a rollback journal of old page images. JournalWriter creates the file with a
 * checksummed header. Add appends one record per page at end_, Seal makes the journal durable, and
 * Remove deletes it. RollBackJournal checks the header and writes records back until the first one
 * that is short, fails its checksum or lies past the old size. It then cuts the database to that
 * size, syncs it and deletes the journal. A record checks only against the salt in its own header.
 */
#include "platform/jet/Journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Error.h"
#include "platform/jet/FileIo.h"

namespace jet {

namespace {

constexpr char kMagic[8] = {'K', 'z', 'J', 'e', 't', 'J', 'n', 'l'};
constexpr uint32_t kJournalFormat = 1;
constexpr size_t kHeaderSize = 32;
constexpr size_t kHeaderChecked = 28;  // the bytes the header's checksum covers
// For example, with 4096-byte pages a record is 4104 bytes.
constexpr size_t kRecordOverhead = 8;  // page number before, checksum after the bytes

// FNV-1a over the bytes, starting from seed.
uint32_t Checksum(uint32_t seed, const uint8_t* data, size_t n) {
  uint32_t h = 2166136261u ^ seed;
  for (size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// The page number is hashed first and its result seeds the hash of the bytes, so the same bytes
// under another page number fail the check.
uint32_t RecordChecksum(uint32_t salt, uint32_t page, const uint8_t* bytes, uint32_t pageSize) {
  uint8_t number[4];
  Put32(number, page);
  return Checksum(Checksum(salt, number, sizeof number), bytes, pageSize);
}

// A header naming any other page size counts as not whole, so nothing is replayed.
bool ValidPageSize(uint32_t pageSize) { return pageSize == 2048 || pageSize == 4096; }

}  // namespace

std::string JournalPath(const std::string& databasePath) { return databasePath + "-journal"; }

bool JournalExists(const std::string& databasePath) {
  struct stat st {};
  return ::lstat(JournalPath(databasePath).c_str(), &st) == 0;
}

JournalWriter::JournalWriter(const std::string& databasePath, uint32_t pageSize, uint64_t databaseSize)
    : path_(JournalPath(databasePath)),
      pageSize_(pageSize),
      salt_(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            static_cast<uint32_t>(::getpid())),
      end_(kHeaderSize) {
  // O_TRUNC replaces a stale journal, and O_NOFOLLOW refuses a symbolic link at the path.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) throw IoError(SystemMessage("cannot create the journal", path_));
  uint8_t header[kHeaderSize] = {};
  std::copy(kMagic, kMagic + sizeof kMagic, header);
  Put32(header + 8, kJournalFormat);
  Put32(header + 12, pageSize);
  Put64(header + 16, databaseSize);
  Put32(header + 24, salt_);
  Put32(header + 28, Checksum(0, header, kHeaderChecked));
  try {
    WriteAt(fd_, header, sizeof header, 0, path_);
  } catch (...) {
    // Remove closes and unlinks the file, so no journal with a partial header stays behind.
    Remove();
    throw;
  }
}

JournalWriter::~JournalWriter() {
  if (fd_ >= 0) ::close(fd_);
}

void JournalWriter::Add(uint32_t page, const uint8_t* oldBytes) {
  std::vector<uint8_t> record(pageSize_ + kRecordOverhead);
  Put32(record.data(), page);
  std::copy(oldBytes, oldBytes + pageSize_, record.begin() + 4);
  Put32(record.data() + 4 + pageSize_, RecordChecksum(salt_, page, oldBytes, pageSize_));
  WriteAt(fd_, record.data(), record.size(), end_, path_);
  // Records lie back to back, so record n starts at 32 + n * (pageSize + 8).
  end_ += record.size();
}

void JournalWriter::Seal() {
  SyncFile(fd_, path_);
  // Syncing the folder too keeps the journal's directory entry across a crash.
  SyncFolderOf(path_);
}

void JournalWriter::Remove() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // ENOENT is accepted, so a second Remove or a journal already gone does not throw.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) throw IoError(SystemMessage("cannot delete", path_));
  SyncFolderOf(path_);
}

int64_t RollBackJournal(int fd, const std::string& databasePath) {
  const std::string path = JournalPath(databasePath);
  const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (journal < 0) {
    // -1 tells "no journal" apart from a journal that restored zero pages.
    if (errno == ENOENT) return -1;
    throw IoError(SystemMessage("cannot open the journal", path));
  }
  struct Closer {
    int Fd;
    ~Closer() { ::close(Fd); }
  } closer{journal};
  int64_t restored = 0;
  uint8_t header[kHeaderSize];
  const bool headerWhole =
      ReadAt(journal, header, sizeof header, 0, path) == sizeof header &&
      std::equal(kMagic, kMagic + sizeof kMagic, header) && Get32(header + 8) == kJournalFormat &&
      Get32(header + 28) == Checksum(0, header, kHeaderChecked) && ValidPageSize(Get32(header + 12));
  // Without a whole header the commit had not begun to overwrite anything.
  if (headerWhole) {
    const uint32_t pageSize = Get32(header + 12);
    const uint64_t databaseSize = Get64(header + 16);
    const uint32_t salt = Get32(header + 24);
    std::vector<uint8_t> record(pageSize + kRecordOverhead);
    for (uint64_t at = kHeaderSize;; at += record.size()) {
      if (ReadAt(journal, record.data(), record.size(), at, path) != record.size()) break;
      const uint32_t page = Get32(record.data());
      const uint8_t* bytes = record.data() + 4;
      // The first mismatch ends the replay, and any later records are ignored.
      if (Get32(bytes + pageSize) != RecordChecksum(salt, page, bytes, pageSize)) break;
      // With pageSize 4096 and databaseSize 8192, page 1 ends at 8192 and is written back, while
      // page 2 stops the loop.
      if ((static_cast<uint64_t>(page) + 1) * pageSize > databaseSize) break;
      WriteAt(fd, bytes, pageSize, static_cast<uint64_t>(page) * pageSize, databasePath);
      ++restored;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw IoError(SystemMessage("cannot stat", databasePath));
    if (static_cast<uint64_t>(st.st_size) > databaseSize &&
        ::ftruncate(fd, static_cast<off_t>(databaseSize)) != 0)
      throw IoError(SystemMessage("cannot shorten", databasePath));
    // The database is synced before the journal is unlinked, so the restored pages are on disk
    // while the journal still exists.
    SyncFile(fd, databasePath);
  }
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw IoError(SystemMessage("cannot delete", path));
  SyncFolderOf(path);
  return restored;
}

}  // namespace jet
