#pragma once
// Page I/O: a database file (or bytes in memory) seen as numbered pages.
// Reading returns shared page buffers (one live buffer per page number, so every
// part of the engine sees the same bytes). Writing is write-through, or deferred
// inside a batch: the batch's pages reach the file together when it is committed,
// through a rollback journal (Journal.h), and not at all when it is discarded.
//
// States of a file open for writing, and the moves between them:
//
//   WriteThrough --BeginBatch--> Batch --DiscardBatch--> WriteThrough
//   Batch --CommitBatch--> Journaling --journal synced--> Overwriting
//   Batch --CommitBatch (nothing in use changed, or an unpublished file)--> Overwriting
//   Overwriting --file synced, journal deleted--> WriteThrough
//   Journaling or Overwriting --failure--> WriteThrough, the batch rolled back
//
//   WriteThrough  every Write goes to the file at once, in the caller's order.
//   Batch         written pages wait in memory; fresh pages (past the file's
//                 size when the batch began, or free pages given out by Reuse)
//                 may reach the file early.
//   Journaling    the old content of each page in use that the batch changed
//                 goes to NAME-journal.
//   Overwriting   the changed pages in use are written in place, then the file
//                 is synced and the journal deleted.
//
// What may be on disk at each moment (the numbers are referred to below):
//   1. In Batch, every page that was in use when the batch began holds its old
//      content; only fresh pages may differ, and nothing in use leads to them.
//   2. A page in use is overwritten only in Overwriting, that is once the
//      journal holds its old content and the journal and its folder are synced.
//   3. The journal is deleted only after the database file is synced: while a
//      commit's pages may be half on disk, the journal that undoes them exists.
//   4. A journal beside a database is rolled back (old pages written back, the
//      file cut to its old size, synced, the journal deleted) before the file
//      is read or written by anyone who opens it here; a journal whose header is
//      not whole was being written before any page was overwritten and is
//      deleted. Rolling back twice gives the same file, so a crash while rolling
//      back is undone by the next open.
//   5. A file made by CreateHidden has no name until Publish: no other program
//      can open it, so its commits need no journal, and a run that stops before
//      Publish leaves nothing behind.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/Journal.h"

namespace jet {

using PagePtr = std::shared_ptr<Bytes>;

// RC4 key stream XOR (encryption and decryption are the same operation).
void Rc4Xor(const uint8_t* key, size_t keyLen, uint8_t* data, size_t n);

class PageFile {
 public:
  // Opens a file; writable opens read-write and takes an exclusive advisory lock
  // (flock), read-only takes a shared one. A lock held elsewhere is an IoError.
  // A journal beside the file is rolled back first (invariant 4), with one line
  // on standard error naming the database; a read-only open that cannot do so
  // is an IoError.
  static std::unique_ptr<PageFile> OpenFile(const std::string& path, bool writable);
  // A new file holding `image`, made in the folder of `path` without a name
  // (or under a hidden temporary one where the file system cannot), opened for
  // writing and locked. It gets its name with Publish.
  static std::unique_ptr<PageFile> CreateHidden(const std::string& path, const uint8_t* image, size_t size);
  // Read-only pages over bytes in memory (fuzzer, tests).
  static std::unique_ptr<PageFile> FromMemory(Bytes bytes);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Raw bytes from the start of the file (header detection).
  Bytes ReadHead(size_t n);
  uint64_t FileSize() const { return fileSize_; }
  bool Writable() const { return writable_; }
  // Syncs a file of CreateHidden and links it under its name; UsageError when
  // that name exists by then. Nothing to do for other files.
  void Publish();
  bool Published() const { return published_; }

  // Called once the header is known. encodingKey != 0 decrypts pages (read only).
  void SetFormat(const JetFormat* format, uint32_t encodingKey);
  const JetFormat& Format() const { return *format_; }
  uint32_t PageSize() const { return format_->PageSize; }

  // Pages present in the file plus pages allocated but not yet written.
  uint32_t PageCount() const { return nextPage_; }
  // Page n; CorruptError when it lies past the end of the file.
  PagePtr Read(uint32_t page);
  // A fresh zeroed buffer for page number PageCount(), which it reserves. The
  // page reaches the file at its first Write.
  PagePtr Allocate(uint32_t& pageNumber);
  // A fresh zeroed buffer for page n, an existing page the caller knows to be
  // free; it reaches the file at its first Write.
  PagePtr Reuse(uint32_t page);
  // Writes the buffer of page n (n < PageCount()); inside a batch it is kept.
  void Write(uint32_t page, const Bytes& data);
  void Sync();

  // A batch keeps written pages in memory. Fresh pages (not in use when it
  // began) reach the file early when many are waiting (invariant 1).
  // CommitBatch writes the fresh pages, journals the pages in use (invariant
  // 2), writes them in ascending order with `last` at the end, syncs and
  // deletes the journal. A failure at any point rolls the file back to what
  // it was; should that fail too, the journal stays for the next open.
  // DiscardBatch forgets every change and cuts the file back to its old size;
  // page buffers handed out before are stale afterwards.
  // Cuts the file to its first `pages` pages (outside a batch; the pages cut
  // must be free).
  void Truncate(uint32_t pages);
  void BeginBatch();
  void CommitBatch(const std::vector<uint32_t>& last);
  void DiscardBatch();
  bool InBatch() const { return state_ == State::Batch; }
  // How many fresh pages may wait in memory before they go to the file.
  void SetEarlyFlushPages(size_t pages) { flushAt_ = pages; }

  // Test hook: the write after `writes` more successful writes fails with an
  // IoError without writing anything. Negative disables.
  void FailAfterWrites(int64_t writes) { failAfter_ = writes; }
  // Page writes asked for, and pages that actually went to the file.
  uint64_t WriteCount() const { return writeCount_; }
  uint64_t DiskWrites() const { return diskWrites_; }
  // Every change of a page's content (a write, or a discarded batch putting the
  // page back) takes the next stamp. What was read from a set of pages still
  // holds while none of them has changed since: ChangedAt(page) <= the
  // ChangeStamp() taken when they were read.
  uint64_t ChangeStamp() const { return stamp_; }
  uint64_t ChangedAt(uint32_t page) const { return page < changedAt_.size() ? changedAt_[page] : 0; }

 private:
  enum class State { WriteThrough, Batch, Journaling, Overwriting };

  PageFile() = default;
  static std::unique_ptr<PageFile> Adopt(int fd, const std::string& path, bool writable);
  void JournalPagesInUse(const std::vector<uint32_t>& pages);
  void RollBackFailedCommit();
  void Remember(uint32_t page, const PagePtr& p);
  void WriteToFile(uint32_t page, const Bytes& data);
  bool Fresh(uint32_t page) const { return page >= batchPages_ || reused_.count(page) != 0; }
  void FlushFresh();
  void Stamp(uint32_t page);

  int fd_ = -1;
  std::string path_;        // the database's name (messages, the journal's name)
  std::string hiddenPath_;  // CreateHidden's temporary name, when it needs one
  bool writable_ = false;
  bool published_ = true;
  Bytes memory_;
  bool inMemory_ = false;
  uint64_t fileSize_ = 0;
  const JetFormat* format_ = nullptr;
  uint32_t encodingKey_ = 0;
  uint32_t filePages_ = 0;  // pages that exist in the file
  uint32_t nextPage_ = 0;   // next page number to allocate
  std::unordered_map<uint32_t, std::weak_ptr<Bytes>> live_;
  std::deque<PagePtr> recent_;
  size_t pruneAt_ = 4096;
  int64_t failAfter_ = -1;
  uint64_t writeCount_ = 0;
  uint64_t diskWrites_ = 0;
  uint64_t stamp_ = 0;
  std::vector<uint64_t> changedAt_;  // by page number: 8 bytes a page, however many change
  State state_ = State::WriteThrough;
  std::unique_ptr<JournalWriter> journal_;  // Journaling and Overwriting
  // Batch state: the file as it was when the batch began, and the waiting pages.
  uint32_t batchPages_ = 0;
  uint32_t batchNext_ = 0;
  uint64_t batchSize_ = 0;
  std::set<uint32_t> reused_;
  std::unordered_map<uint32_t, PagePtr> dirty_;
  size_t dirtyFresh_ = 0;
  size_t flushAt_ = 64;
};

}  // namespace jet
