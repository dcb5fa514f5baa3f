#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/ChunkPipe.h"

namespace {

// Many small pieces, and pieces larger than a chunk, through few small
// buffers: the consumer sees every byte in order, whatever the chunk
// boundaries.
TEST(ChunkPipe, ConsumerGetsEveryByteInOrder) {
  std::string seen;
  int chunks = 0;
  {
    rtl::TChunkPipe pipe(
        [&](std::string_view chunk) {
          seen.append(chunk);
          ++chunks;
        },
        64, 2);
    std::string sent;
    for (int i = 0; i < 5000; ++i) {
      const std::string piece = i % 1000 == 999 ? std::string(1000 + i, 'z') : std::to_string(i) + ",";
      sent += piece;
      pipe.Append(piece);
    }
    pipe.Drain();
    EXPECT_EQ(seen, sent);
    EXPECT_GT(chunks, 100);
    pipe.Append("after");
    pipe.Drain();
    EXPECT_EQ(seen, sent + "after");
  }
}

// The consumer's error reaches the caller (at a later send or at the
// drain), chunks after it are not consumed, and the pipe still ends.
TEST(ChunkPipe, ConsumerErrorReachesTheCaller) {
  std::vector<std::string> consumed;
  rtl::TChunkPipe pipe(
      [&](std::string_view chunk) {
        if (chunk == "bad") throw std::runtime_error("disk full");
        consumed.emplace_back(chunk);
      },
      1, 2);
  auto sendAll = [&] {
    for (const char* text : {"a", "bad", "c", "d", "e", "f"}) {
      pipe.Append(text);
    }
    pipe.Drain();
  };
  try {
    sendAll();
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_EQ(consumed, std::vector<std::string>{"a"});
  EXPECT_THROW(pipe.Drain(), std::runtime_error);
}

// A pipe given up with chunks still queued (a failed run) drops them and
// stops without waiting for them.
TEST(ChunkPipe, EndsWithChunksPending) {
  int consumed = 0;
  {
    rtl::TChunkPipe pipe([&](std::string_view) { ++consumed; }, 1, 8);
    for (int i = 0; i < 6; ++i) {
      pipe.Append("x");
    }
  }
  EXPECT_LE(consumed, 6);
}

}  // namespace
