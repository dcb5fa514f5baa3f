#pragma once
// KzE2XLS_Sst: the shared string table of a workbook, built while the cells
// are written. Strings go to a spool as finished SST and CONTINUE records (and
// from there into the workbook file), so memo texts of any number keep memory
// flat; short strings that repeat are stored once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/KzE2XLS_Records.h"
#include "formats/KzE2XLS_Spool.h"

namespace kz::xls {

class TXlsSst {
 public:
  // The CONTINUE records go into `container` as they fill sectors; without
  // one they stay in memory.
  explicit TXlsSst(TXlsContainer* container = nullptr);
  ~TXlsSst();

  // Index of the text in the table (added when new).
  uint32_t Add(const TXlsText& text);

  uint32_t TotalCount() const { return total_; }
  uint32_t UniqueCount() const { return unique_; }
  // Size in bytes of the SST and EXTSST records as Write writes them.
  uint64_t Size() const;
  // The SST record (with its CONTINUE records) and EXTSST; `streamPosition`
  // is where the SST record starts in the workbook stream. Only without a
  // container.
  void Write(uint64_t streamPosition, const std::function<void(std::string_view)>& sink);

  // Ends the table: no string is added after.
  void Close();
  // After Close: the SST record with its counts, the CONTINUE records, and
  // EXTSST for an SST record at `streamPosition` of the stream.
  const std::string& FirstRecord() const { return first_; }
  const TXlsSpool& Continued() const { return spool_; }
  std::string ExtSst(uint64_t streamPosition) const;

 private:
  // Ends the record being built: the first stays in memory (its counts are
  // known only at the end), later ones go to the spool a chunk at a time.
  void EndRecord();
  void FlushRecords();
  // Room left in the record being built, and where its body is.
  std::size_t Room() const { return kMaxRecordBody - bodySize_; }
  char* Body() { return records_.get() + recordsSize_ + 4; }

  struct TBucket {
    uint32_t RecordOffset;  // from the start of the SST record
    uint16_t InRecord;      // from the start of the record holding the string
  };

  std::string first_;  // the SST record, header included
  // CONTINUE records not yet in the spool, then the record being built (its
  // header left for when it ends): records are written where they go.
  static constexpr std::size_t kRecordsChunk = 1 << 16;
  std::unique_ptr<char[]> records_{new char[kRecordsChunk + 4 + kMaxRecordBody]()};
  std::size_t recordsSize_ = 0;
  // Size of the body being built; the SST record's starts with the counts,
  // filled in at the end.
  std::size_t bodySize_ = 8;
  uint64_t recordStart_ = 0;  // offset of the record being built from the SST start
  bool inFirst_ = true;
  TXlsSpool spool_;
  uint32_t total_ = 0;
  uint32_t unique_ = 0;
  std::vector<TBucket> buckets_;  // one per `stride_` strings
  uint32_t stride_ = 8;
  struct TRecent;
  std::unique_ptr<TRecent[]> recent_;
  std::unique_ptr<uint32_t[]> hashes_;  // of the string in each slot
};

}  // namespace kz::xls
