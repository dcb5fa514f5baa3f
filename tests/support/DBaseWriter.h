#pragma once
// Writes dBase and FoxPro tables (.dbf with a .dbt or .fpt memo file) for the
// project's own tests and benchmarks. Records stream to disk. Plain bytes
// out: nothing here depends on the table layer.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/DBaseParadoxWriter.h"

namespace kztest {

// Types: C character, N/F number (Length, Decimals), D date, L logical,
// M memo, B binary memo (dBase) or double (Visual FoxPro), G OLE memo,
// I integer, + autoincrement, O double and @ timestamp (level 7),
// Y currency and T date-time (Visual FoxPro). Length 0 takes the type's
// usual length. Nullable fields (Visual FoxPro) get a _NullFlags bit.
struct DBaseField {
  std::string Name;
  char Type = 'C';
  int Length = 0;
  int Decimals = 0;
  bool Nullable = false;
};

struct DBaseWriterOptions {
  // 0x03 dBase III, 0x83 dBase III with .dbt, 0x8B dBase IV with .dbt,
  // 0x04 / 0x8C level 7, 0xF5 FoxPro 2 with .fpt, 0x30 Visual FoxPro.
  uint8_t Version = 0x03;
  uint8_t LanguageId = 0x03;
  std::string LanguageDriver = "DBWINUS0";  // level 7 header
  uint16_t MemoBlockSize = 512;             // dBase IV .dbt and .fpt
  bool EndOfFileMarker = true;
};

class DBaseWriter {
 public:
  DBaseWriter(std::filesystem::path path, std::vector<DBaseField> fields, DBaseWriterOptions options = {});
  ~DBaseWriter();
  DBaseWriter(const DBaseWriter&) = delete;
  DBaseWriter& operator=(const DBaseWriter&) = delete;

  // One value per field; `deleted` writes the record with the '*' mark.
  void Add(const TableRow& row, bool deleted = false);
  void Close();

 private:
  bool Level7() const { return (options_.Version & 0x07) == 4; }
  bool VisualFoxPro() const {
    return options_.Version == 0x30 || options_.Version == 0x31 || options_.Version == 0x32;
  }
  bool FoxMemo() const { return VisualFoxPro() || options_.Version == 0xF5; }
  bool IsMemoField(const DBaseField& f) const;
  void EncodeField(const DBaseField& f, const TableValue& v, char* out);
  uint32_t PutMemo(const DBaseField& f, const std::string& bytes);
  void WriteHeader();

  std::filesystem::path path_;
  std::vector<DBaseField> fields_;  // _NullFlags appended when needed
  std::vector<int> nullBits_;
  DBaseWriterOptions options_;
  std::ofstream dbf_;
  std::ofstream memo_;
  bool hasMemo_ = false;
  bool closed_ = false;
  uint32_t headerLength_ = 0;
  uint32_t recordLength_ = 1;
  uint32_t records_ = 0;
  uint32_t memoBlockSize_ = 512;
  uint64_t memoNextBlock_ = 1;
  std::string record_;
};

}  // namespace kztest
