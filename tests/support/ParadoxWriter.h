#pragma once
// Writes Paradox tables (.db with a .mb for long blobs) for the project's own
// tests and benchmarks. Records stream to disk, so large tables cost little
// memory. Plain bytes out: nothing here depends on the table layer.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DBaseParadoxWriter.h"

namespace kztest {

// Type letters: A alpha (Size = length), N number, $ money, S short, I long,
// + autoincrement, # BCD (Size = decimals), D date, T time, @ timestamp,
// L logical, Y bytes (Size = length), M memo, B binary, F formatted memo,
// O OLE, G graphic (blobs: Size = in-record leader, 0..240).
struct ParadoxField {
  std::string Name;
  char Type = 'A';
  int Size = 0;
};

struct ParadoxWriterOptions {
  uint8_t FileVersion = 12;  // 3 (3.0), 4 (3.5), 9 (4.x), 11 (5.x), 12 (7)
  int BlockSizeKiB = 2;
  bool Keyed = false;  // file type 0 with the first KeyFields fields as key
  uint16_t KeyFields = 1;
  uint16_t CodePage = 1252;  // header code page (version 4 and later)
  uint8_t SortOrder = 0x62;
  std::string LanguageDriver = "ANSIINTL";
  int RecordsPerBlock = 0;    // 0 = as many as fit in a block
  bool ReverseChain = false;  // data blocks stored last-to-first on disk
};

class ParadoxWriter {
 public:
  ParadoxWriter(std::filesystem::path path, std::vector<ParadoxField> fields,
                ParadoxWriterOptions options = {});
  ~ParadoxWriter();
  ParadoxWriter(const ParadoxWriter&) = delete;
  ParadoxWriter& operator=(const ParadoxWriter&) = delete;

  // One value per field; Nil() writes a blank field.
  void Add(const TableRow& row);
  // Writes the header and the last blocks; called by the destructor too.
  void Close();

  uint16_t RecordSize() const { return recordSize_; }
  uint16_t HeaderSize() const { return headerSize_; }

 private:
  uint32_t FieldLength(const ParadoxField& f) const;
  void EncodeField(const ParadoxField& f, const TableValue& v, unsigned char* out);
  void EncodeBlob(const ParadoxField& f, const TableValue& v, unsigned char* out);
  void FlushBlock();
  void WriteHeader();
  void ReverseBlocks();
  // .mb
  uint32_t PutBlob(const std::string& bytes);  // returns the record's offset word
  void FlushSubBlock();

  std::filesystem::path path_;
  std::vector<ParadoxField> fields_;
  ParadoxWriterOptions options_;
  std::fstream db_;
  std::fstream mb_;
  bool hasBlobs_ = false;
  bool closed_ = false;
  uint16_t recordSize_ = 0;
  uint16_t headerSize_ = 0;
  uint32_t blockSize_ = 0;
  uint32_t recordsPerBlock_ = 0;
  std::string block_;
  uint32_t inBlock_ = 0;
  uint32_t blocks_ = 0;
  uint32_t records_ = 0;
  int64_t autoInc_ = 0;
  // .mb state: file length and the sub-allocated block being filled.
  uint64_t mbSize_ = 0;
  std::string sub_;
  uint64_t subOffset_ = 0;
  int subEntries_ = 0;
  uint32_t subUsed_ = 0;
};

}  // namespace kztest
