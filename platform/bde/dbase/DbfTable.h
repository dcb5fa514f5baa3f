#pragma once
// Driver for dBase III/IV/5, dBase level 7, FoxPro 2 and Visual FoxPro tables.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bde/SalvageLog.h"
#include "platform/bde/TableDriver.h"
#include "platform/bde/TextConverter.h"
#include "platform/bde/dbase/DbfMemoFile.h"

namespace bde::dbase {

// Layout of one stored field of the record.
struct DbfColumn {
  std::string Name;  // raw bytes of the header
  char Type = 'C';
  uint32_t Offset = 0;  // from the start of the record (after the delete flag: >= 1)
  uint32_t Length = 0;
  uint8_t Decimals = 0;
  uint8_t Flags = 0;          // Visual FoxPro field flags
  int NullBit = -1;           // bit in _NullFlags marking NULL
  int VarLengthBit = -1;      // bit in _NullFlags marking a varchar shorter than its field
  bool Hidden = false;        // the _NullFlags system field
  bool TextAsStored = false;  // binary-flagged (Visual FoxPro) text: bytes delivered unchanged
  TFieldType DataType = ftUnknown;
};

class DbfTable final : public TableDriver {
 public:
  // Throws EDBEngineError naming the file for an unsupported or damaged table
  // and for a memo file that the table needs but that is missing
  // (ETableDamaged where options.Salvage would read on: the memo fields are
  // then left empty, records the file lacks are not read).
  DbfTable(std::unique_ptr<IRandomAccessFile> file, const SiblingOpener& siblings,
           const DriverOptions& options);

  const std::vector<FieldDesc>& Fields() const override { return fields_; }
  int64_t RecordCount() override;
  bool First() override;
  bool Next() override;
  uint64_t Position() const override { return current_; }
  void GoTo(uint64_t position) override;
  void ReadField(size_t index, FieldData& out) override;

  int GuessedCodePage() const override { return guessedCodePage_; }

  int CodePage() const { return text_.FromCodePage(); }
  uint8_t Version() const { return version_; }

 private:
  enum class Flavor : uint8_t { DBase, DBase7, FoxPro, VisualFoxPro };

  void ParseHeader(const DriverOptions& options);
  void ParseColumns(const unsigned char* header, size_t headerSize);
  // Field names and character values of the leading records, for guessing
  // the code page of a table that names none.
  std::string TextSample();
  void AssignNullBits();
  void ReadBinaryFlaggedText(int textCodePage);
  void BuildFieldDefs();
  void OpenMemo(const SiblingOpener& siblings);
  FieldDesc DescribeColumn(const DbfColumn& c) const;

  // Loads record `index` into record_ when it is live; false when deleted.
  bool LoadRecord(uint64_t index);
  const unsigned char* RecordBytesAt(uint64_t index);
  bool NullFlag(int bit) const;
  std::string_view VarLengthValue(const DbfColumn& c, std::string_view raw) const;
  void DecodeColumn(const DbfColumn& c, const std::string& fieldName, FieldData& out);
  // Counts what a salvaging read gave up (nothing when not salvaging).
  void NoteSalvaged(SalvageLog::Kind kind);
  void ReadMemo(const DbfColumn& c, const std::string& fieldName, const unsigned char* p, FieldData& out);

  std::unique_ptr<IRandomAccessFile> file_;
  std::unique_ptr<DbfMemoFile> memo_;
  SalvageLog* salvage_ = nullptr;
  TextConverter text_;
  int guessedCodePage_ = 0;
  uint8_t version_ = 0;
  Flavor flavor_ = Flavor::DBase;
  uint64_t storedRecords_ = 0;  // records physically present
  uint32_t headerLength_ = 0;
  uint32_t recordLength_ = 0;
  std::vector<DbfColumn> columns_;      // stored order, _NullFlags included
  std::vector<size_t> visibleColumns_;  // field index -> column index
  const DbfColumn* nullFlags_ = nullptr;
  std::vector<FieldDesc> fields_;
  std::optional<int64_t> liveCount_;

  uint64_t current_ = 0;
  bool positioned_ = false;
  std::string record_;  // current record bytes
  // Read-ahead window over the record area.
  std::string window_;
  uint64_t windowFirst_ = 0;
  uint64_t windowCount_ = 0;
};

}  // namespace bde::dbase
