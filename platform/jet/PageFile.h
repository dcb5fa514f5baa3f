#pragma once
// Page I/O: a database file (or bytes in memory) seen as numbered pages.
// Reading returns shared page buffers (one live buffer per page number, so every
// part of the engine sees the same bytes); writing is write-through. Pages are
// only ever allocated at the end of the file.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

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
  // Writes the buffer of page n (n < PageCount()).
  void Write(uint32_t page, const Bytes& data);
  void Sync();

  // Test hook: the write after `writes` more successful writes fails with an
  // IoError without writing anything. Negative disables.
  void FailAfterWrites(int64_t writes) { failAfter_ = writes; }
  uint64_t WriteCount() const { return writeCount_; }

 private:
  PageFile() = default;
  void Remember(uint32_t page, const PagePtr& p);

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
  int64_t failAfter_ = -1;
  uint64_t writeCount_ = 0;
};

}  // namespace jet
