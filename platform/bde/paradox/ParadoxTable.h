#pragma once
// Driver for Paradox tables (.DB, versions 3.0 to 7) with their .MB blob files.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/bde/SalvageLog.h"
#include "platform/bde/TableDriver.h"
#include "platform/bde/TextConverter.h"
#include "platform/bde/paradox/ParadoxBlobFile.h"

namespace bde::paradox {

struct ParadoxColumn {
  uint8_t Type = 0;      // descriptor code (0x01 alpha ... 0x18 bytes)
  uint32_t Offset = 0;   // in the record
  uint32_t Length = 0;   // bytes in the record
  uint8_t SizeByte = 0;  // descriptor size byte (BCD: decimals)
};

struct ParadoxHeader {
  uint16_t RecordSize = 0;
  uint16_t HeaderSize = 0;
  uint8_t FileType = 0;
  uint32_t BlockSize = 0;
  uint32_t RecordCount = 0;
  uint16_t FirstBlock = 0;
  uint8_t Version = 0;  // file version byte: 3 = 3.0 ... 12 = 7
  uint8_t SortOrder = 0;
  uint16_t DosCodePage = 0;
  uint32_t Key = 0;  // encryption key (password checksum); 0 = plain
  uint16_t KeyFields = 0;
  std::string LanguageDriver;
};

class ParadoxTable final : public TableDriver {
 public:
  // Throws EDBEngineError naming the file for a damaged or unsupported table,
  // a missing .MB, or an encrypted table without a matching password; a
  // header whose record count differs from what its block chain holds is
  // damaged. ETableDamaged where options.Salvage would read on: by the
  // blocks, skipping damaged ones, with blob fields empty without the .MB.
  ParadoxTable(std::unique_ptr<IRandomAccessFile> file, const SiblingOpener& siblings,
               const DriverOptions& options);

  const std::vector<FieldDesc>& Fields() const override { return fields_; }
  int64_t RecordCount() override { return header_.RecordCount; }
  bool First() override;
  bool Next() override;
  uint64_t Position() const override;
  void GoTo(uint64_t position) override;
  void ReadField(size_t index, FieldData& out) override;

  int GuessedCodePage() const override { return guessedCodePage_; }

  const ParadoxHeader& Header() const { return header_; }
  int CodePage() const { return text_.FromCodePage(); }

 private:
  void ParseHeader(const DriverOptions& options);
  void ParseVariablePart(const std::string& head, size_t fieldCount, const DriverOptions& options);
  void CheckPassword(const DriverOptions& options) const;
  // Field names and alpha values of the leading blocks, for guessing the
  // code page of a table that names none.
  std::string TextSample(const std::vector<std::string>& names);
  FieldDesc DescribeColumn(const ParadoxColumn& c, std::string name) const;

  // Walks the block chain once: the blocks in table order with their record
  // counts, checked against the file and the header's record count.
  void ReadChain();
  // A damaged block: refused, or counted and skipped when salvaging.
  void BlockDamaged(const std::string& problem);
  void NoteSalvaged(SalvageLog::Kind kind);
  // Loads data block `number` (decrypted); false when it holds no record.
  bool LoadBlock(uint32_t number);
  // Loads the first block with records from chain_[index] on.
  bool EnterChainAt(size_t index);

  void DecodeBcd(const uint8_t* p, uint8_t decimals, FieldData& out) const;
  void DecodeBlob(const ParadoxColumn& c, const std::string& fieldName, const uint8_t* p, FieldData& out);

  std::unique_ptr<IRandomAccessFile> file_;
  std::unique_ptr<ParadoxBlobFile> blobs_;
  SalvageLog* salvage_ = nullptr;
  ParadoxHeader header_;
  TextConverter text_;
  int guessedCodePage_ = 0;
  std::vector<ParadoxColumn> columns_;
  std::vector<FieldDesc> fields_;
  uint32_t blocksInFile_ = 0;
  struct ChainBlock {
    uint32_t Number;
    uint32_t Records;
  };
  std::vector<ChainBlock> chain_;            // blocks in table order
  std::vector<uint32_t> chainIndexOfBlock_;  // block number -> index in chain_ + 1; 0 = not in it
  size_t chainIndex_ = 0;                    // of the current block

  // Current block and record.
  std::vector<uint8_t> block_;
  uint32_t blockNumber_ = 0;
  uint32_t recordsInBlock_ = 0;
  uint32_t recordIndex_ = 0;
  bool positioned_ = false;
};

}  // namespace bde::paradox
