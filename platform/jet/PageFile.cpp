/*
 * Maps a database file, or a byte buffer, onto numbered pages of one size and carries out the
 * write states described in the header. Opening takes an flock lock and, for a writable file,
 * replays any leftover journal before the size is read; CreateHidden writes an image into an
 * unnamed or hidden file that Publish later links under its real name. Read, Allocate and Reuse
 * hand out shared buffers tracked weakly in live_, so callers holding the same page share one
 * buffer. Write goes straight to the file, or between BeginBatch and CommitBatch or DiscardBatch
 * it parks pages in dirty_; CommitBatch journals pages in use before overwriting them and undoes
 * the batch on any failure.
 */
#include "platform/jet/PageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/jet/FileIo.h"
#include "platform/jet/Journal.h"

namespace jet {

// RC4: the first loop is the key schedule, permuting s with the key bytes repeated cyclically, so
// keyLen must be nonzero for the modulo. The second loop makes one keystream byte per data byte
// and XORs it in place, so one call both encodes and decodes.
void Rc4Xor(const uint8_t* key, size_t keyLen, uint8_t* data, size_t n) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[static_cast<size_t>(i) % keyLen]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  int i = 0, j = 0;
  for (size_t k = 0; k < n; ++k) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    data[k] ^= s[(s[i] + s[j]) & 0xFF];
  }
}

namespace {

constexpr uint32_t kMaxPageNumber = 0x00FFFFFFu;   // pages are addressed with 3 bytes
// Allocate refuses a page whose end would pass this. With 4096-byte pages, page 524286 ends at
// 2147479552 and is allowed; page 524287 would end at 2147483648 and is refused.
constexpr uint64_t kMaxFileBytes = 0x7FFFFFFFull;  // Jet's 2 GB limit

// The one line that tells the user a commit was undone.
void ReportRollBack(const std::string& path, int64_t pages) {
  // The line starts with the program's short name, a glibc global, followed by the database and
  // journal names.
  std::fprintf(stderr, "%s: %s: an unfinished commit was rolled back (%lld pages put back from %s)\n",
               program_invocation_short_name, path.c_str(), static_cast<long long>(pages),
               JournalPath(path).c_str());
}

// Takes the advisory lock of a database file: exclusive for writing, shared
// for reading.
void Lock(int fd, bool exclusive, const std::string& path) {
  // LOCK_NB makes the call fail at once instead of waiting. EWOULDBLOCK separates a lock held
  // elsewhere from other failures, which get the system message.
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return;
  if (errno == EWOULDBLOCK) throw IoError(path + " is locked by another process");
  throw IoError(SystemMessage("cannot lock", path));
}

}  // namespace

std::unique_ptr<PageFile> PageFile::OpenFile(const std::string& path, bool writable) {
  // A read-only open cannot roll back, so a full writable open runs first just to replay the
  // journal. Its temporary PageFile is destroyed at once, closing the descriptor and dropping the
  // exclusive lock before the shared lock is taken below.
  if (!writable && JournalExists(path)) {
    // Rolling back takes the file open for writing (invariant 4).
    try {
      OpenFile(path, true);
    } catch (const IoError& e) {
      throw IoError(path + " has an unfinished commit to roll back first (" + JournalPath(path) +
                    "): " + e.what());
    }
  }
  const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) throw IoError(SystemMessage("cannot open", path));
  // Adopt runs before Lock so that the unique_ptr owns fd: if Lock or any later step throws, the
  // destructor closes the descriptor.
  std::unique_ptr<PageFile> f = Adopt(fd, path, writable);
  Lock(fd, writable, path);
  if (writable) {
    // Rollback comes before fstat because it can cut the file to its old size. Only a non-negative
    // result is reported, as the count of pages put back.
    const int64_t restored = RollBackJournal(fd, path);
    if (restored >= 0) ReportRollBack(path, restored);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw IoError(SystemMessage("cannot stat", path));
  if (!S_ISREG(st.st_mode)) throw IoError(path + " is not a regular file");
  f->fileSize_ = static_cast<uint64_t>(st.st_size);
  return f;
}

std::unique_ptr<PageFile> PageFile::Adopt(int fd, const std::string& path, bool writable) {
  std::unique_ptr<PageFile> f(new PageFile());
  f->fd_ = fd;
  f->path_ = path;
  f->writable_ = writable;
  return f;
}

std::unique_ptr<PageFile> PageFile::CreateHidden(const std::string& path, const uint8_t* image, size_t size) {
  const std::string folder = FolderOf(path);
  // Mode 0666 so that the umask applies, as for any new file.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  std::string hidden;
  if (fd < 0) {
    // Only the errors that mean O_TMPFILE is unsupported fall back to a named file. Any other
    // failure, such as a missing folder or no permission, is reported as it is.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      throw IoError(SystemMessage("cannot create", path));
    // No unnamed files here: a hidden temporary name instead.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      hidden = folder + "/.jetnew." + std::to_string(::getpid()) + "." + std::to_string(counter++);
      fd = ::open(hidden.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      // O_EXCL refuses an existing name. EEXIST moves on to the next counter value, any other
      // error ends the loop, and after 100 collisions in a row the creation fails.
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) throw IoError(SystemMessage("cannot create", path));
  }
  std::unique_ptr<PageFile> f = Adopt(fd, path, true);
  f->hiddenPath_ = hidden;
  // An unpublished file makes CommitBatch skip the journal (invariant 5) and gives Publish work to
  // do.
  f->published_ = false;
  Lock(fd, true, path);
  WriteAt(fd, image, size, 0, path);
  f->fileSize_ = size;
  return f;
}

void PageFile::Publish() {
  if (published_) return;
  // The content is synced before any name points at it, so a crash cannot leave the database's
  // name on unwritten data.
  Sync();
  int linked;
  if (hiddenPath_.empty()) {
    // Linking the /proc/self/fd entry with AT_SYMLINK_FOLLOW gives the O_TMPFILE inode a name.
    // When that path is missing (ENOENT), linkat with AT_EMPTY_PATH links the descriptor directly.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW);
    if (linked != 0 && errno == ENOENT) linked = ::linkat(fd_, "", AT_FDCWD, path_.c_str(), AT_EMPTY_PATH);
  } else {
    // link, unlike rename, fails with EEXIST when the name is taken, so an existing database is
    // never replaced.
    linked = ::link(hiddenPath_.c_str(), path_.c_str());
    if (linked != 0 && errno != EEXIST) {
      // A file system without hard links: rename cannot refuse to replace, so
      // look just before.
      struct stat st {};
      if (::stat(path_.c_str(), &st) == 0) throw UsageError("Database already exists: " + path_);
      if (::rename(hiddenPath_.c_str(), path_.c_str()) != 0)
        throw IoError(SystemMessage("cannot create", path_));
      // After the rename the hidden name no longer exists; clearing it keeps the unlink below and
      // the destructor from touching the file.
      hiddenPath_.clear();
      linked = 0;
    }
  }
  if (linked != 0) {
    // EEXIST from either link path means the name appeared after CreateHidden: a UsageError rather
    // than an IoError.
    if (errno == EEXIST) throw UsageError("Database already exists: " + path_);
    throw IoError(SystemMessage("cannot create", path_));
  }
  if (!hiddenPath_.empty()) {
    ::unlink(hiddenPath_.c_str());
    hiddenPath_.clear();
  }
  // Syncing the folder makes the new directory entry itself durable.
  SyncFolderOf(path_);
  published_ = true;
}

// fd_ stays -1 and writable_ false, so every write method throws and Sync and the destructor skip
// the descriptor.
std::unique_ptr<PageFile> PageFile::FromMemory(Bytes bytes) {
  std::unique_ptr<PageFile> f(new PageFile());
  f->inMemory_ = true;
  f->fileSize_ = bytes.size();
  f->memory_ = std::move(bytes);
  return f;
}

PageFile::~PageFile() {
  if (!hiddenPath_.empty()) ::unlink(hiddenPath_.c_str());  // never published
  if (fd_ >= 0) ::close(fd_);                               // also releases the flock
}

Bytes PageFile::ReadHead(size_t n) {
  // For a file, the buffer is shrunk to what ReadAt returned, so a short read yields fewer bytes
  // rather than trailing zeros.
  if (n > fileSize_) n = static_cast<size_t>(fileSize_);
  Bytes b(n);
  if (inMemory_) {
    if (n > 0) std::memcpy(b.data(), memory_.data(), n);
    return b;
  }
  b.resize(ReadAt(fd_, b.data(), n, 0, path_));
  return b;
}

void PageFile::SetFormat(const JetFormat* format, uint32_t encodingKey) {
  format_ = format;
  encodingKey_ = encodingKey;
  // Only whole pages count, capped at the 3-byte limit: 10000 bytes with 4096-byte pages gives 2
  // pages. nextPage_ starts equal because nothing is allocated yet.
  filePages_ = static_cast<uint32_t>(std::min<uint64_t>(fileSize_ / format->PageSize, kMaxPageNumber));
  nextPage_ = filePages_;
}

void PageFile::Remember(uint32_t page, const PagePtr& p) {
  // live_ holds weak pointers, so the map alone never keeps a buffer alive; recent_ keeps the last
  // 128 buffers alive so pages used again soon are not reread.
  live_[page] = p;
  recent_.push_back(p);
  if (recent_.size() > 128) recent_.pop_front();
  if (live_.size() > pruneAt_) {
    for (auto it = live_.begin(); it != live_.end();) {
      if (it->second.expired())
        it = live_.erase(it);
      else
        ++it;
    }
    // Pages a batch holds stay live: scan again only when the map has doubled.
    pruneAt_ = std::max<size_t>(4096, live_.size() * 2);
  }
}

PagePtr PageFile::Read(uint32_t page) {
  auto it = live_.find(page);
  if (it != live_.end()) {
    // A live buffer is returned as it is, so changes a batch has made to it are visible to the
    // reader.
    if (PagePtr p = it->second.lock()) return p;
  }
  if (page >= nextPage_)
    throw CorruptError("page " + std::to_string(page) + " lies past the end of the file");
  const uint32_t ps = format_->PageSize;
  auto p = std::make_shared<Bytes>(ps, 0);
  // Pages from filePages_ up to nextPage_ are allocated but not yet written; they come back zeroed
  // without touching the file.
  if (page < filePages_) {
    const uint64_t off = static_cast<uint64_t>(page) * ps;
    if (inMemory_) {
      std::memcpy(p->data(), memory_.data() + off, ps);
    } else {
      if (ReadAt(fd_, p->data(), ps, off, path_) != ps)
        throw CorruptError("file truncated inside page " + std::to_string(page));
    }
    // Page 0 is never decoded. Each other page uses a 4-byte key made from the encoding key XOR
    // the page number, so each page gets its own stream.
    if (encodingKey_ != 0 && page != 0) {
      uint8_t key[4];
      Put32(key, encodingKey_ ^ page);
      Rc4Xor(key, 4, p->data(), ps);
    }
  }
  Remember(page, p);
  return p;
}

PagePtr PageFile::Allocate(uint32_t& pageNumber) {
  if (!writable_) throw UsageError("database is open read-only");
  if (nextPage_ >= kMaxPageNumber || static_cast<uint64_t>(nextPage_ + 1) * format_->PageSize > kMaxFileBytes)
    throw UsageError("database has reached the 2 GB size limit of Jet");
  // The number is reserved now, but the file grows only at the page's first write; a Read in
  // between finds this same zeroed buffer through live_.
  pageNumber = nextPage_++;
  auto p = std::make_shared<Bytes>(format_->PageSize, 0);
  Remember(pageNumber, p);
  return p;
}

PagePtr PageFile::Reuse(uint32_t page) {
  if (!writable_) throw UsageError("database is open read-only");
  if (page >= nextPage_)
    throw UsageError("internal error: reuse of unallocated page " + std::to_string(page));
  PagePtr p;
  auto it = live_.find(page);
  if (it != live_.end()) p = it->second.lock();
  if (p) {
    // The existing buffer is zeroed in place rather than replaced, so every holder of the pointer
    // sees the new content and the page keeps one buffer.
    std::fill(p->begin(), p->end(), 0);
  } else {
    p = std::make_shared<Bytes>(format_->PageSize, 0);
    Remember(page, p);
  }
  // Listing the page in reused_ makes Fresh true for it, so its batch writes may reach the file
  // before the commit without a journal.
  if (state_ == State::Batch) reused_.insert(page);
  return p;
}

void PageFile::Write(uint32_t page, const Bytes& data) {
  if (!writable_) throw UsageError("database is open read-only");
  if (page >= nextPage_ || data.size() != format_->PageSize)
    throw UsageError("internal error: write of unallocated page " + std::to_string(page));
  ++writeCount_;
  // The stamp is taken in both modes, so ChangedAt also covers changes still waiting in a batch.
  Stamp(page);
  if (state_ != State::Batch) {
    WriteToFile(page, data);
    return;
  }
  // operator[] creates an empty slot the first time. The slot then takes the live buffer when one
  // exists, so readers and dirty_ share it; dirtyFresh_ grows only on this first entry, so
  // rewriting a fresh page is counted once.
  PagePtr& slot = dirty_[page];
  if (!slot) {
    auto it = live_.find(page);
    if (it != live_.end()) slot = it->second.lock();
    if (!slot) {
      slot = std::make_shared<Bytes>(data);
      Remember(page, slot);
    }
    if (Fresh(page)) ++dirtyFresh_;
  }
  // When the caller passes the page's own buffer, the usual case after Read, no copy is made.
  if (slot.get() != &data) *slot = data;
  // Fresh pages are unreachable until the commit: they need not wait in memory.
  if (dirtyFresh_ >= flushAt_) FlushFresh();
}

void PageFile::Stamp(uint32_t page) {
  // Growth is at least half again, so stamping ever-higher pages does not resize every time; size
  // 100 and page 100 give 150. Pages never stamped read as 0.
  if (page >= changedAt_.size()) changedAt_.resize(std::max<size_t>(page + 1, changedAt_.size() * 3 / 2), 0);
  changedAt_[page] = ++stamp_;
}

void PageFile::WriteToFile(uint32_t page, const Bytes& data) {
  if (failAfter_ >= 0) {
    // The countdown stops at 0 without decrementing, so once the failure triggers, every later
    // write fails too.
    if (failAfter_ == 0) throw IoError("simulated write failure at page " + std::to_string(page));
    --failAfter_;
  }
  const uint64_t off = static_cast<uint64_t>(page) * format_->PageSize;
  WriteAt(fd_, data.data(), data.size(), off, path_);
  ++diskWrites_;
  // fileSize_ only grows, so rewriting a page inside a partial tail never shrinks it.
  if (page >= filePages_) {
    filePages_ = page + 1;
    if (off + data.size() > fileSize_) fileSize_ = off + data.size();
  }
}

void PageFile::Truncate(uint32_t pages) {
  // Does nothing when the file is read-only, during a batch or commit, or when pages is not below
  // PageCount().
  if (!writable_ || state_ != State::WriteThrough || pages >= nextPage_) return;
  if (::ftruncate(fd_, static_cast<off_t>(static_cast<uint64_t>(pages) * format_->PageSize)) != 0)
    throw IoError(std::string("cannot shorten the file: ") + std::strerror(errno));
  // Entries for the cut pages are dropped, so a later Allocate of the same number gets a fresh
  // zeroed buffer; buffers callers still hold become stale.
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->first >= pages)
      it = live_.erase(it);
    else
      ++it;
  }
  filePages_ = nextPage_ = pages;
  fileSize_ = static_cast<uint64_t>(pages) * format_->PageSize;
}

void PageFile::BeginBatch() {
  if (!writable_) throw UsageError("database is open read-only");
  if (state_ != State::WriteThrough) throw UsageError("a transaction is already open");
  state_ = State::Batch;
  // This snapshot serves Fresh, DiscardBatch, and the old size recorded in the journal.
  batchPages_ = filePages_;
  batchNext_ = nextPage_;
  batchSize_ = fileSize_;
  reused_.clear();
  dirty_.clear();
  dirtyFresh_ = 0;
}

void PageFile::FlushFresh() {
  // Waiting fresh pages go out in ascending offset order and leave dirty_; pages in use stay.
  // Invariant 1 allows this because nothing in use leads to them yet.
  std::vector<uint32_t> pages;
  for (const auto& [page, buf] : dirty_)
    if (Fresh(page)) pages.push_back(page);
  std::sort(pages.begin(), pages.end());
  for (uint32_t page : pages) {
    WriteToFile(page, *dirty_[page]);
    dirty_.erase(page);
  }
  dirtyFresh_ = 0;
}

void PageFile::CommitBatch(const std::vector<uint32_t>& last) {
  if (state_ != State::Batch) throw UsageError("no transaction is open");
  try {
    // Fresh pages go first, so every page reached from a page in use is already in the file before
    // any page in use is overwritten.
    FlushFresh();
    // What is left waiting is in use: ascending, `last` at the end.
    std::vector<uint32_t> pages;
    // Pages named in last are pulled out of the sorted list and appended in the caller's order,
    // but only if they were written: dirty {9, 4, 2} with last {4} gives 2, 9, 4.
    for (const auto& entry : dirty_)
      if (std::find(last.begin(), last.end(), entry.first) == last.end()) pages.push_back(entry.first);
    std::sort(pages.begin(), pages.end());
    for (uint32_t page : last)
      if (dirty_.count(page)) pages.push_back(page);
    // JournalPagesInUse switches to Journaling; an unpublished file skips it (invariant 5).
    if (!pages.empty() && published_) JournalPagesInUse(pages);
    // The state changes only once the journal is sealed, so RollBackFailedCommit can tell whether
    // any page in use may already be overwritten.
    state_ = State::Overwriting;
    for (uint32_t page : pages) WriteToFile(page, *dirty_[page]);
    // The sync must come before the journal is removed (invariant 3).
    Sync();
    if (journal_) {
      journal_->Remove();
      journal_.reset();
    }
  } catch (...) {
    // RollBackFailedCommit catches its own Errors, so the original exception is the one rethrown.
    RollBackFailedCommit();
    throw;
  }
  state_ = State::WriteThrough;
  dirty_.clear();
  reused_.clear();
  dirtyFresh_ = 0;
}

void PageFile::JournalPagesInUse(const std::vector<uint32_t>& pages) {
  state_ = State::Journaling;
  const uint32_t ps = format_->PageSize;
  // batchSize_ lets a rollback cut the file back to its size from before the batch.
  journal_ = std::make_unique<JournalWriter>(path_, ps, batchSize_);
  Bytes old(ps);
  for (uint32_t page : pages) {
    // Old content is read from the file, not from live_, because live buffers already hold the
    // batch's new bytes.
    if (ReadAt(fd_, old.data(), ps, static_cast<uint64_t>(page) * ps, path_) != ps)
      throw CorruptError("file truncated inside page " + std::to_string(page));
    journal_->Add(page, old.data());
  }
  journal_->Seal();
}

void PageFile::RollBackFailedCommit() {
  // The failed state is captured and journal_ emptied before anything else, and state_ is set to
  // Batch so that DiscardBatch, which acts only in Batch, runs.
  const State failedIn = state_;
  std::unique_ptr<JournalWriter> journal = std::move(journal_);
  state_ = State::Batch;
  try {
    // Only in Overwriting can pages in use differ on disk: the writer is closed, then the journal
    // on disk is replayed. In Journaling nothing in use was touched, so the partial journal is
    // simply removed.
    if (failedIn == State::Overwriting && journal) {
      journal.reset();
      RollBackJournal(fd_, path_);
    } else if (journal) {
      journal->Remove();
    }
    DiscardBatch();
  } catch (const Error&) {
    // The journal, where it stays, undoes the commit at the next open.
    state_ = State::WriteThrough;
  }
}

void PageFile::DiscardBatch() {
  if (state_ != State::Batch) return;
  state_ = State::WriteThrough;
  // Each waiting page is stamped, since its content as readers saw it reverts. All of live_ and
  // recent_ are cleared because any buffer may hold batch changes; the next Read rereads from the
  // file.
  for (const auto& entry : dirty_) Stamp(entry.first);
  dirty_.clear();
  reused_.clear();
  dirtyFresh_ = 0;
  live_.clear();
  recent_.clear();
  // The file is cut only if it grew, which removes fresh pages flushed early.
  if (fileSize_ > batchSize_ && ::ftruncate(fd_, static_cast<off_t>(batchSize_)) != 0)
    throw IoError(std::string("cannot undo the growth of the file: ") + std::strerror(errno));
  fileSize_ = batchSize_;
  filePages_ = batchPages_;
  nextPage_ = batchNext_;
}

void PageFile::Sync() {
  // Does nothing for in-memory and read-only files.
  if (fd_ >= 0 && writable_) SyncFile(fd_, path_);
}

}  // namespace jet
