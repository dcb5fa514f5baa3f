/*
 * Moves byte chunks from the caller's thread to a consumer thread. The caller fills current_
 * through Room and Advance, and Send puts it on queue_. Run pops chunks in order, calls the
 * consumer without holding the lock, and returns each buffer to free_ for reuse. All shared state
 * is guarded by mutex_, and the single condition variable changed_ wakes both sides. Buffers are
 * created only when needed, up to the configured count, and the first consumer exception is kept
 * in error_ and rethrown to the caller.
 */
#include "platform/rtl/ChunkPipe.h"

#include <cstring>
#include <utility>

namespace rtl {

// At least two buffers go round and one is made here, so unmade_ starts at buffers minus one. The
// chunk size is at least 1, so Advance can hand chunks over.
TChunkPipe::TChunkPipe(TConsumer consumer, std::size_t chunkSize, std::size_t buffers)
    : consumer_(std::move(consumer)),
      chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      unmade_(std::max<std::size_t>(buffers, 2) - 1) {
  current_.Data = std::unique_ptr<char[]>(new char[chunkSize_]);
  current_.Capacity = chunkSize_;
  // The thread starts only after every member that Run reads has been set up.
  thread_ = std::thread([this] { Run(); });
}

TChunkPipe::~TChunkPipe() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Clearing the queue lets Run see stopping_ and return without consuming the rest; a chunk
    // already inside the consumer finishes before join returns.
    queue_.clear();
  }
  changed_.notify_all();
  thread_.join();
}

void TChunkPipe::ThrowIfFailed() {
  // The caller must hold mutex_, because Run writes error_ under that lock.
  if (error_ != nullptr) std::rethrow_exception(error_);
}

void TChunkPipe::MakeRoom(std::size_t size) {
  // A partly filled chunk is sent first, so the large piece starts a buffer of its own; the new
  // buffer is sized exactly for it.
  if (current_.Size > 0) Send();
  if (current_.Capacity - current_.Size >= size) return;
  auto larger = std::unique_ptr<char[]>(new char[current_.Size + size]);
  if (current_.Size > 0) std::memcpy(larger.get(), current_.Data.get(), current_.Size);
  current_.Data = std::move(larger);
  current_.Capacity = current_.Size + size;
}

void TChunkPipe::Send() {
  // The relaxed flag avoids taking the lock on every Send; the lock is taken only to read error_
  // once a failure is known.
  if (failed_.load(std::memory_order_relaxed)) {
    const std::lock_guard<std::mutex> lock(mutex_);
    ThrowIfFailed();
  }
  if (current_.Size == 0) return;
  std::unique_lock<std::mutex> lock(mutex_);
  queue_.push_back(std::move(current_));
  current_ = TBuffer();
  changed_.notify_all();
  // If no buffer has come back and some are still unmade, a new one is allocated outside the lock
  // instead of waiting.
  if (free_.empty() && unmade_ > 0) {
    --unmade_;
    lock.unlock();
    current_.Data = std::unique_ptr<char[]>(new char[chunkSize_]);
    current_.Capacity = chunkSize_;
    return;
  }
  changed_.wait(lock, [this] { return !free_.empty(); });
  current_ = std::move(free_.back());
  free_.pop_back();
}

void TChunkPipe::Drain() {
  Send();
  std::unique_lock<std::mutex> lock(mutex_);
  // busy_ is needed because the queue empties as soon as Run pops a chunk, before the consumer has
  // finished with it.
  changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
  ThrowIfFailed();
}

void TChunkPipe::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    TBuffer chunk = std::move(queue_.front());
    queue_.pop_front();
    busy_ = true;
    // After the first error, later chunks are recycled without being consumed.
    const bool skip = error_ != nullptr;
    lock.unlock();
    std::exception_ptr error;
    if (!skip) {
      try {
        consumer_(std::string_view(chunk.Data.get(), chunk.Size));
      } catch (...) {
        error = std::current_exception();
      }
    }
    chunk.Size = 0;
    // A buffer grown for a large piece is replaced by one of normal size, so free_ only holds
    // chunkSize_ buffers.
    if (chunk.Capacity > chunkSize_) {  // a chunk grown for one large piece
      chunk.Data = std::unique_ptr<char[]>(new char[chunkSize_]);
      chunk.Capacity = chunkSize_;
    }
    lock.lock();
    busy_ = false;
    // Only the first error is kept.
    if (error != nullptr && error_ == nullptr) {
      error_ = error;
      failed_.store(true, std::memory_order_relaxed);
    }
    free_.push_back(std::move(chunk));
    changed_.notify_all();
  }
}

}  // namespace rtl
