#include "platform/jet/PageFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/rtl/ScopeGuard.h"

namespace jet {

void Rc4Xor(const uint8_t* key, size_t keyLen, uint8_t* data, size_t n) {
  uint8_t s[256];
  for (int i = 0; i < 256; ++i) s[i] = uint8_t(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[size_t(i) % keyLen]) & 0xFF;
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
std::string SysError(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

std::unique_ptr<PageFile> PageFile::OpenFile(const std::string& path, bool writable) {
  int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) throw IoError(SysError("cannot open", path));
  if (::flock(fd, (writable ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    errno = e;
    if (e == EWOULDBLOCK) throw IoError(path + " is locked by another process");
    throw IoError(SysError("cannot lock", path));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    throw IoError(SysError("cannot stat", path));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw IoError(path + " is not a regular file");
  }
  std::unique_ptr<PageFile> f(new PageFile());
  f->fd_ = fd;
  f->path_ = path;
  f->writable_ = writable;
  f->fileSize_ = uint64_t(st.st_size);
  return f;
}

std::unique_ptr<PageFile> PageFile::FromMemory(Bytes bytes) {
  std::unique_ptr<PageFile> f(new PageFile());
  f->inMemory_ = true;
  f->fileSize_ = bytes.size();
  f->memory_ = std::move(bytes);
  return f;
}

PageFile::~PageFile() {
  if (fd_ >= 0) ::close(fd_);  // also releases the flock
}

Bytes PageFile::ReadHead(size_t n) {
  if (n > fileSize_) n = size_t(fileSize_);
  Bytes b(n);
  if (inMemory_) {
    if (n > 0) std::memcpy(b.data(), memory_.data(), n);
    return b;
  }
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, b.data() + done, n - done, off_t(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError(std::string("read error: ") + std::strerror(errno));
    }
    if (r == 0) break;
    done += size_t(r);
  }
  b.resize(done);
  return b;
}

void PageFile::SetFormat(const JetFormat* format, uint32_t encodingKey) {
  format_ = format;
  encodingKey_ = encodingKey;
  filePages_ = uint32_t(std::min<uint64_t>(fileSize_ / format->PageSize, 0x00FFFFFFu));
  nextPage_ = filePages_;
}

void PageFile::Remember(uint32_t page, const PagePtr& p) {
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
    if (PagePtr p = it->second.lock()) return p;
  }
  if (page >= nextPage_)
    throw CorruptError("page " + std::to_string(page) + " lies past the end of the file");
  const uint32_t ps = format_->PageSize;
  auto p = std::make_shared<Bytes>(ps, 0);
  if (page < filePages_) {
    uint64_t off = uint64_t(page) * ps;
    if (inMemory_) {
      std::memcpy(p->data(), memory_.data() + off, ps);
    } else {
      size_t done = 0;
      while (done < ps) {
        ssize_t r = ::pread(fd_, p->data() + done, ps - done, off_t(off + done));
        if (r < 0) {
          if (errno == EINTR) continue;
          throw IoError(std::string("read error: ") + std::strerror(errno));
        }
        if (r == 0) throw CorruptError("file truncated inside page " + std::to_string(page));
        done += size_t(r);
      }
    }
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
  if (nextPage_ >= 0x00FFFFFFu || uint64_t(nextPage_ + 1) * format_->PageSize > 0x7FFFFFFFull)
    throw UsageError("database has reached the 2 GB size limit of Jet");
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
    std::fill(p->begin(), p->end(), 0);
  } else {
    p = std::make_shared<Bytes>(format_->PageSize, 0);
    Remember(page, p);
  }
  if (batch_) reused_.insert(page);
  return p;
}

void PageFile::Write(uint32_t page, const Bytes& data) {
  if (!writable_) throw UsageError("database is open read-only");
  if (page >= nextPage_ || data.size() != format_->PageSize)
    throw UsageError("internal error: write of unallocated page " + std::to_string(page));
  ++writeCount_;
  changedAt_[page] = ++stamp_;
  if (!batch_) {
    WriteToFile(page, data);
    return;
  }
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
  if (slot.get() != &data) *slot = data;
  // Fresh pages are unreachable until the commit: they need not wait in memory.
  if (dirtyFresh_ >= flushAt_) FlushFresh();
}

void PageFile::WriteToFile(uint32_t page, const Bytes& data) {
  if (failAfter_ >= 0) {
    if (failAfter_ == 0) throw IoError("simulated write failure at page " + std::to_string(page));
    --failAfter_;
  }
  const uint64_t off = uint64_t(page) * format_->PageSize;
  size_t done = 0;
  while (done < data.size()) {
    ssize_t r = ::pwrite(fd_, data.data() + done, data.size() - done, off_t(off + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw IoError(SysError("cannot write", path_));
    }
    done += size_t(r);
  }
  ++diskWrites_;
  if (page >= filePages_) {
    filePages_ = page + 1;
    if (off + data.size() > fileSize_) fileSize_ = off + data.size();
  }
}

void PageFile::Truncate(uint32_t pages) {
  if (!writable_ || batch_ || pages >= nextPage_) return;
  if (::ftruncate(fd_, off_t(uint64_t(pages) * format_->PageSize)) != 0)
    throw IoError(std::string("cannot shorten the file: ") + std::strerror(errno));
  for (auto it = live_.begin(); it != live_.end();) {
    if (it->first >= pages)
      it = live_.erase(it);
    else
      ++it;
  }
  filePages_ = nextPage_ = pages;
  fileSize_ = uint64_t(pages) * format_->PageSize;
}

void PageFile::BeginBatch() {
  if (!writable_) throw UsageError("database is open read-only");
  if (batch_) throw UsageError("a transaction is already open");
  batch_ = true;
  batchPages_ = filePages_;
  batchNext_ = nextPage_;
  batchSize_ = fileSize_;
  reused_.clear();
  dirty_.clear();
  dirtyFresh_ = 0;
}

void PageFile::FlushFresh() {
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
  if (!batch_) throw UsageError("no transaction is open");
  {
    const rtl::ScopeFail discardOnFailure([this] { DiscardBatch(); });
    FlushFresh();
  }
  if (!dirty_.empty()) {
    // The new pages are on disk before anything in use points at them.
    Sync();
    std::vector<uint32_t> pages;
    for (const auto& entry : dirty_)
      if (std::find(last.begin(), last.end(), entry.first) == last.end()) pages.push_back(entry.first);
    std::sort(pages.begin(), pages.end());
    for (uint32_t page : last)
      if (dirty_.count(page)) pages.push_back(page);
    for (uint32_t page : pages) WriteToFile(page, *dirty_[page]);
  }
  Sync();
  batch_ = false;
  dirty_.clear();
  reused_.clear();
  dirtyFresh_ = 0;
}

void PageFile::DiscardBatch() {
  if (!batch_) return;
  batch_ = false;
  for (const auto& entry : dirty_) changedAt_[entry.first] = ++stamp_;
  dirty_.clear();
  reused_.clear();
  dirtyFresh_ = 0;
  live_.clear();
  recent_.clear();
  if (fileSize_ > batchSize_ && ::ftruncate(fd_, off_t(batchSize_)) != 0)
    throw IoError(std::string("cannot undo the growth of the file: ") + std::strerror(errno));
  fileSize_ = batchSize_;
  filePages_ = batchPages_;
  nextPage_ = batchNext_;
}

void PageFile::Sync() {
  if (fd_ >= 0 && writable_ && ::fsync(fd_) != 0) throw IoError(SysError("cannot write", path_));
}

}  // namespace jet
