#pragma once
// What a salvaging read of a damaged table gave up, counted by kind: a
// table opened for salvage reads what can be read and notes here what it
// skipped or left empty.

#include <array>
#include <cstdint>
#include <string>

namespace bde {

class SalvageLog {
 public:
  enum Kind : uint8_t {
    MissingMemoFile,   // memo or blob file absent: its fields left empty
    DamagedMemo,       // memo or blob whose blocks or pointer are damaged: left empty
    DamagedBlock,      // data block outside the file or whose records run past it: skipped
    DamagedHeader,     // header field that points nowhere: the table read by its blocks
    MissingRecords,    // records the header counts that the file does not hold
    UncountedRecords,  // records the blocks hold beyond the header's count: read
    InvalidDate,       // date or time no calendar holds: left empty
    KindCount
  };

  void Add(Kind kind, int64_t count = 1) { counts_[kind] += count; }
  int64_t Count(Kind kind) const { return counts_[kind]; }
  bool Empty() const;
  void Clear() { counts_.fill(0); }

  // "1 missing memo file, 3 damaged memos (left empty)"; empty when nothing
  // was given up.
  std::string Summary() const;

 private:
  std::array<int64_t, KindCount> counts_{};
};

}  // namespace bde
