#pragma once
// Hands chunks of bytes from the caller's thread to a consumer running on a
// thread of its own, in order, so that building the next chunk and consuming
// the last one overlap. A few chunk buffers go round: the caller waits only
// when all of them are still with the consumer.
//
//   rtl::TChunkPipe pipe([](std::string_view chunk) { ... });
//   char* at = pipe.Room(n);  // n bytes at the end of the chunk being filled
//   ... write n bytes at `at` ...
//   pipe.Advance(n);          // handed over once the chunk is full
//   pipe.Drain();             // all consumed; throws the consumer's error

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace rtl {

class TChunkPipe {
 public:
  using TConsumer = std::function<void(std::string_view chunk)>;

  // Chunks are handed over once they hold `chunkSize` bytes; `buffers`
  // chunks go round.
  explicit TChunkPipe(TConsumer consumer, std::size_t chunkSize = std::size_t{1} << 16,
                      std::size_t buffers = 4);
  // Drops the chunks not yet consumed and stops the thread.
  ~TChunkPipe();
  TChunkPipe(const TChunkPipe&) = delete;
  TChunkPipe& operator=(const TChunkPipe&) = delete;

  // Room for `size` more bytes of the chunk being filled (a chunk grows
  // past its size for a larger piece); Advance tells how many were written.
  char* Room(std::size_t size) {
    if (current_.Capacity - current_.Size < size) MakeRoom(size);
    return current_.Data.get() + current_.Size;
  }
  // Takes `size` bytes written at Room into the chunk; hands it over once
  // it is full.
  void Advance(std::size_t size) {
    current_.Size += size;
    if (current_.Size >= chunkSize_) Send();
  }
  // Appends `bytes` (Room and Advance).
  void Append(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), Room(bytes.size()));
    Advance(bytes.size());
  }
  // Hands the chunk over (nothing when it is empty). Throws the consumer's
  // error, if it failed on an earlier chunk; later chunks are dropped then.
  void Send();
  // Sends, then waits until every chunk is consumed; throws the consumer's
  // first error.
  void Drain();

 private:
  struct TBuffer {
    std::unique_ptr<char[]> Data;
    std::size_t Capacity = 0;
    std::size_t Size = 0;
  };

  void MakeRoom(std::size_t size);
  void Run();
  void ThrowIfFailed();

  TConsumer consumer_;
  std::size_t chunkSize_;
  TBuffer current_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TBuffer> queue_;
  std::vector<TBuffer> free_;
  std::size_t unmade_;  // buffers not yet made
  bool busy_ = false;   // the consumer is at a chunk
  bool stopping_ = false;
  std::exception_ptr error_;
  std::atomic<bool> failed_{false};
  std::thread thread_;
};

}  // namespace rtl
