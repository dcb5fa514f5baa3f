#pragma once
// Page I/O: a database file (or bytes in memory) seen as numbered pages.
// Reading returns shared page buffers (one live buffer per page number, so every
// part of the engine sees the same bytes). Writing is write-through, or deferred
// inside a batch: the batch's pages reach the file together when it is committed,
// in an order that keeps the file readable, and not at all when it is discarded.
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/JetFormat.h"

namespace jet {

using PagePtr = std::shared_ptr<Bytes>;

// RC4 key stream XOR (encryption and decryption are the same operation).
void Rc4Xor(const uint8_t* key, size_t keyLen, uint8_t* data, size_t n);

class PageFile {
 public:
  // Opens a file; writable opens read-write and takes an exclusive advisory lock
  // (flock), read-only takes a shared one. A lock held elsewhere is an IoError.
  static std::unique_ptr<PageFile> OpenFile(const std::string& path, bool writable);
  // Read-only pages over bytes in memory (fuzzer, tests).
  static std::unique_ptr<PageFile> FromMemory(Bytes bytes);
  ~PageFile();
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;

  // Raw bytes from the start of the file (header detection).
  Bytes ReadHead(size_t n);
  uint64_t FileSize() const { return fileSize_; }
  bool Writable() const { return writable_; }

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

  // A batch keeps written pages in memory. Pages that were not in use when it
  // began (past the old end of the file, or given out by Reuse) may reach the
  // file early when many are waiting: nothing in the file leads to them yet.
  // CommitBatch writes those pages first, syncs, then the pages that were in
  // use in ascending order with `last` at the end, and syncs again. A failure
  // before the pages in use are touched leaves the file as it was.
  // DiscardBatch forgets every change and cuts the file back to its old size;
  // page buffers handed out before are stale afterwards.
  // Cuts the file to its first `pages` pages (outside a batch; the pages cut
  // must be free).
  void Truncate(uint32_t pages);
  void BeginBatch();
  void CommitBatch(const std::vector<uint32_t>& last);
  void DiscardBatch();
  bool InBatch() const { return batch_; }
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
  uint64_t ChangedAt(uint32_t page) const {
    auto it = changedAt_.find(page);
    return it == changedAt_.end() ? 0 : it->second;
  }

 private:
  PageFile() = default;
  void Remember(uint32_t page, const PagePtr& p);
  void WriteToFile(uint32_t page, const Bytes& data);
  bool Fresh(uint32_t page) const { return page >= batchPages_ || reused_.count(page) != 0; }
  void FlushFresh();

  int fd_ = -1;
  std::string path_;  // for messages
  bool writable_ = false;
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
  std::unordered_map<uint32_t, uint64_t> changedAt_;
  // Batch state: the file as it was when the batch began, and the waiting pages.
  bool batch_ = false;
  uint32_t batchPages_ = 0;
  uint32_t batchNext_ = 0;
  uint64_t batchSize_ = 0;
  std::set<uint32_t> reused_;
  std::unordered_map<uint32_t, PagePtr> dirty_;
  size_t dirtyFresh_ = 0;
  size_t flushAt_ = 4096;
};

}  // namespace jet
