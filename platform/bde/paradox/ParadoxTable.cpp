/*
 * Reads Paradox .DB tables and their .MB blobs. The constructor parses the fixed header and checks
 * that the file has room for the counted records. It then reads field types, names, the language
 * driver and the text code page, guessing the code page from sampled text when the table names
 * none. Next it checks the password, walks the linked chain of data blocks and finally opens the
 * .MB sibling. That order matters: sampling and chain reading load blocks, so sampling stops early
 * for encrypted tables, and chain reading waits until the key is accepted. Navigation keeps one
 * decrypted block in block_, with chain and record indexes into it. ReadField decodes values from
 * that block, and blank stored values come back as NULL. With a SalvageLog, damage is counted and
 * reading goes on instead of throwing.
 */
#include "platform/bde/paradox/ParadoxTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/CivilDate.h"
#include "platform/bde/CodePageGuess.h"
#include "platform/bde/DBErrors.h"
#include "platform/bde/LanguageDrivers.h"
#include "platform/bde/SalvageLog.h"
#include "platform/bde/paradox/ParadoxCrypt.h"

namespace bde::paradox {

namespace {

// kMemo through kGraphic are consecutive, which lets IsBlobCode test a range.
enum : uint8_t {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kMemo = 0x0C,
  kBinary = 0x0D,
  kFmtMemo = 0x0E,
  kOle = 0x0F,
  kGraphic = 0x10,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoInc = 0x16,
  kBcd = 0x17,
  kBytes = 0x18
};

// Every data block begins with 6 bytes: the next block's number at 0 and the add-data size at 4. A
// blob field ends with 10 bytes holding the .MB pointer and the blob length.
constexpr size_t kBlockHeader = 6;
constexpr uint32_t kBlobPointerSize = 10;

bool IsBlobCode(uint8_t t) { return t >= kMemo && t <= kGraphic; }

bool AllZero(const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Bytes a field takes in the record; 0 for an unknown type code.
uint32_t StoredLength(uint8_t type, uint8_t sizeByte) {
  // Fixed-size types ignore the size byte. BCD is one sign/scale byte plus 16 bytes of packed
  // digits. A blob field shorter than its 10-byte pointer counts as unknown.
  switch (type) {
    case kAlpha:
    case kBytes:
      return sizeByte;
    case kDate:
    case kLong:
    case kTime:
    case kAutoInc:
      return 4;
    case kShort:
      return 2;
    case kMoney:
    case kNumber:
    case kTimestamp:
      return 8;
    case kLogical:
      return 1;
    case kBcd:
      return 17;
    case kMemo:
    case kBinary:
    case kFmtMemo:
    case kOle:
    case kGraphic:
      return sizeByte >= kBlobPointerSize ? sizeByte : 0;
    default:
      return 0;
  }
}

// scaled = scaled * 10 + digit; false on overflow.
bool AppendDigit(uint64_t& scaled, int digit) {
  // On overflow scaled is left wrapped, and callers then drop it.
  return !__builtin_mul_overflow(scaled, 10u, &scaled) &&
         !__builtin_add_overflow(scaled, static_cast<uint64_t>(digit), &scaled);
}

}  // namespace

ParadoxTable::ParadoxTable(std::unique_ptr<IRandomAccessFile> file, const SiblingOpener& siblings,
                           const DriverOptions& options)
    : file_(std::move(file)), salvage_(options.Salvage) {
  // The header supplies the key and columns that CheckPassword and ReadChain rely on, and the
  // password must pass before ReadChain decrypts any block.
  ParseHeader(options);
  CheckPassword(options);
  ReadChain();
  if (std::any_of(columns_.begin(), columns_.end(),
                  [](const ParadoxColumn& c) { return IsBlobCode(c.Type); })) {
    // Without the .MB under salvage, only blobs that fit their leader are delivered, because
    // DecodeBlob returns early when blobs_ is null.
    std::unique_ptr<IRandomAccessFile> mb = siblings ? siblings(".mb") : nullptr;
    if (mb)
      blobs_ = std::make_unique<ParadoxBlobFile>(std::move(mb), header_.Key);
    else if (salvage_ != nullptr)
      salvage_->Add(SalvageLog::MissingMemoFile);
    else
      RaiseTableDamaged(file_->Name(), "Blob file .MB is missing");
  }
}

// Throws when not salvaging; otherwise counts the damage and returns, so the caller can skip the
// block or stop the walk.
void ParadoxTable::BlockDamaged(const std::string& problem) {
  if (salvage_ == nullptr) RaiseTableDamaged(file_->Name(), problem);
  salvage_->Add(SalvageLog::DamagedBlock);
}

void ParadoxTable::ReadChain() {
  chain_.clear();
  // Maps a block number (1-based, hence the extra slot) to its 1-based place in chain_, with 0
  // meaning not yet visited. This catches loops and later validates bookmarks.
  chainIndexOfBlock_.assign(size_t{blocksInFile_} + 1, 0);
  uint64_t total = 0;
  // An unencrypted block needs only its 6-byte head here, while decryption works on the whole
  // block.
  std::vector<uint8_t> data(header_.Key != 0 ? header_.BlockSize : kBlockHeader);
  uint32_t first = header_.FirstBlock;
  if (salvage_ != nullptr && header_.RecordCount != 0 && (first == 0 || first > blocksInFile_) &&
      blocksInFile_ > 0) {
    // The chain begins where tables begin it.
    salvage_->Add(SalvageLog::DamagedHeader);
    first = 1;
  }
  // Follows the next-block links until a link of 0.
  for (uint32_t number = first; number != 0;) {
    const std::string block = "data block " + std::to_string(number);
    if (number > blocksInFile_) {
      // An empty table may name a first block it never wrote.
      if (header_.RecordCount != 0 || !chain_.empty())
        BlockDamaged("Corrupt block chain: " + block + " lies outside the file");
      break;
    }
    if (chainIndexOfBlock_[number] != 0) {
      BlockDamaged("Corrupt block chain: it loops at " + block);
      break;
    }
    // Example: with a 2048-byte header and 4 KiB blocks, block 2 starts at 2048 + 4096 = 6144.
    const uint64_t start = header_.HeaderSize + uint64_t{number - 1} * header_.BlockSize;
    const auto stored = static_cast<size_t>(std::min<uint64_t>(header_.BlockSize, file_->Size() - start));
    if (stored < kBlockHeader) {
      BlockDamaged("Corrupt " + block + ": the file ends inside its header");
      break;
    }
    // Zero-filling first makes the missing tail of a short last block read as zeros.
    std::fill(data.begin(), data.end(), 0);
    file_->ReadAt(start, data.data(), std::min(stored, data.size()));
    if (header_.Key != 0) DecryptDataBlock(data.data(), data.size(), header_.Key, number);
    const uint32_t next = LoadLE16(data.data());
    const auto addDataSize = static_cast<int16_t>(LoadLE16(data.data() + 4));
    // The add-data size is the offset of the last record, and a negative value means an empty
    // block. Example: RecordSize 50 and add-data size 100 give 3 records.
    uint32_t count = addDataSize >= 0 ? static_cast<uint32_t>(addDataSize) / header_.RecordSize + 1 : 0;
    const uint64_t end = kBlockHeader + uint64_t{count} * header_.RecordSize;
    if (end > header_.BlockSize) {
      BlockDamaged("Corrupt " + block + ": its records run past the block");
      // A damaged block stays in the chain with no records, so later blocks keep their places.
      count = 0;
    } else if (end > stored) {
      BlockDamaged("Corrupt " + block + ": the file ends inside its records (" + std::to_string(stored) +
                   " of " + std::to_string(end) + " bytes present)");
      count = 0;
    }
    chain_.push_back({number, count});
    chainIndexOfBlock_[number] = static_cast<uint32_t>(chain_.size());
    total += count;
    number = next;
  }
  // Without salvage a mismatch throws; with salvage the difference is logged and the chain's total
  // becomes the record count.
  if (total == header_.RecordCount) return;
  if (salvage_ == nullptr)
    RaiseTableDamaged(file_->Name(), "Corrupt table: the header counts " +
                                         std::to_string(header_.RecordCount) +
                                         " records, its data blocks hold " + std::to_string(total));
  if (total > header_.RecordCount)
    salvage_->Add(SalvageLog::UncountedRecords, static_cast<int64_t>(total - header_.RecordCount));
  else
    salvage_->Add(SalvageLog::MissingRecords, static_cast<int64_t>(header_.RecordCount - total));
  header_.RecordCount = static_cast<uint32_t>(total);
}

void ParadoxTable::ParseHeader(const DriverOptions& options) {
  const std::string& name = file_->Name();
  // The fixed part read below is 0x58 bytes.
  if (file_->Size() < 0x58)
    RaiseTableError(name, "Corrupt table header: file is too short for a Paradox table");
  uint8_t fixed[0x58];
  file_->ReadAt(0, fixed, sizeof fixed);
  ParadoxHeader& h = header_;
  h.RecordSize = LoadLE16(fixed + 0x00);
  h.HeaderSize = LoadLE16(fixed + 0x02);
  h.FileType = fixed[0x04];
  const uint8_t blockKiB = fixed[0x05];
  h.RecordCount = LoadLE32(fixed + 0x06);
  h.FirstBlock = LoadLE16(fixed + 0x0E);
  const uint16_t fieldCount = LoadLE16(fixed + 0x21);
  h.KeyFields = LoadLE16(fixed + 0x23);
  h.Key = LoadLE32(fixed + 0x25);
  h.SortOrder = fixed[0x29];
  h.Version = fixed[0x39];

  // Only file types 0 and 2 are accepted; type 0 also gets primary-key fields in
  // ParseVariablePart.
  if (h.FileType != 0 && h.FileType != 2)
    RaiseTableError(name, "Not a Paradox table (file type " + std::to_string(h.FileType) + ")");
  if (h.Version < 3 || h.Version > 12)
    RaiseTableError(name, "Unsupported Paradox file version " + std::to_string(h.Version));
  if (blockKiB < 1 || blockKiB > 32)
    RaiseTableError(name, "Corrupt table header: block size " + std::to_string(blockKiB) + " KiB");
  h.BlockSize = uint32_t{blockKiB} * 1024;
  // Version 5 and later have a 0x78-byte fixed part that also holds a second key and a DOS code
  // page.
  const bool extended = h.Version >= 5;
  const size_t base = extended ? 0x78 : 0x58;
  if (h.HeaderSize < base || h.HeaderSize > file_->Size())
    RaiseTableError(name, "Corrupt table header: header size " + std::to_string(h.HeaderSize));
  if (h.RecordSize == 0) RaiseTableError(name, "Corrupt table header: record size 0");
  if (fieldCount == 0) RaiseTableError(name, "Corrupt table header: no fields");

  const std::string head = file_->ReadString(0, h.HeaderSize);
  const auto* hp = reinterpret_cast<const uint8_t*>(head.data());
  if (extended) {
    const uint32_t key2 = LoadLE32(hp + 0x5C);
    // The second key replaces a key field that reads 0 or 0xFF00FF00.
    if (h.Key == 0xFF00FF00u || h.Key == 0) h.Key = key2;
    h.DosCodePage = LoadLE16(hp + 0x6A);
  }
  // The last block may be stored short: the file can end right after its last record.
  const uint64_t dataBytes = file_->Size() - h.HeaderSize;
  // Partial blocks are counted, rounding up. The result is capped at 0xFFFF because blocks link to
  // each other with 16-bit numbers.
  blocksInFile_ =
      static_cast<uint32_t>(std::min<uint64_t>((dataBytes + h.BlockSize - 1) / h.BlockSize, 0xFFFF));
  // Full blocks hold perBlock records each, and a partial last block holds whatever fits after its
  // head. Example: 4 KiB blocks, 100-byte records and 9000 data bytes give 2*40 + (808-6)/100 =
  // 88.
  const uint64_t perBlock = (h.BlockSize - kBlockHeader) / h.RecordSize;
  const uint64_t rest = dataBytes % h.BlockSize;
  const uint64_t room =
      dataBytes / h.BlockSize * perBlock + (rest > kBlockHeader ? (rest - kBlockHeader) / h.RecordSize : 0);
  // Under salvage the shortfall is left for ReadChain to count.
  if (h.RecordCount > room && salvage_ == nullptr) {
    const std::string where = rest != 0 ? "the file ends inside data block " + std::to_string(blocksInFile_)
                                        : "the table is cut short or its header is damaged";
    RaiseTableDamaged(name, "Corrupt table: " + where + "; the header counts " +
                                std::to_string(h.RecordCount) + " records, the file has room for " +
                                std::to_string(room));
  }
  ParseVariablePart(head, fieldCount, options);
}

void ParadoxTable::ParseVariablePart(const std::string& head, size_t fieldCount,
                                     const DriverOptions& options) {
  const std::string& name = file_->Name();
  const auto* hp = reinterpret_cast<const uint8_t*>(head.data());
  const bool extended = header_.Version >= 5;
  const size_t base = extended ? 0x78 : 0x58;
  const size_t tableNameLength = header_.Version == 12 ? 261 : 79;
  // Field names start after the field-type pairs, 4 more bytes per field, 4 bytes and the table
  // name, which is 261 bytes in version 12 and 79 otherwise.
  size_t pos = base + 6 * fieldCount + 4 + tableNameLength;
  if (base + 2 * fieldCount > head.size() || pos > head.size())
    RaiseTableError(name,
                    "Corrupt table header: " + std::to_string(fieldCount) + " fields do not fit the header");

  std::vector<std::string> names;
  for (size_t i = 0; i < fieldCount; ++i) {
    const size_t end = head.find('\0', pos);
    if (end == std::string::npos)
      RaiseTableError(name, "Corrupt table header: field names run past the header");
    names.push_back(head.substr(pos, end - pos));
    pos = end + 1;
  }
  // The driver name is kept only when it is 1 to 31 printable, non-space ASCII characters;
  // otherwise LanguageDriver keeps its prior value.
  if (extended) {
    // Field numbers, then the language driver name.
    const size_t ldStart = pos + 2 * fieldCount;
    if (ldStart < head.size()) {
      const size_t end = head.find('\0', ldStart);
      const std::string ld =
          head.substr(ldStart, end == std::string::npos ? std::string::npos : end - ldStart);
      const bool printable = !ld.empty() && ld.size() < 32 &&
                             std::all_of(ld.begin(), ld.end(), [](char ch) { return ch > ' ' && ch < 0x7F; });
      if (printable) header_.LanguageDriver = ld;
    }
  }

  // Precedence: the caller's code page, an ANSI driver, the header's DOS code page, any known
  // driver, then a nonzero sort order.
  int codePage = options.TableCodePage;
  if (codePage == 0 && IsAnsiLanguageDriver(header_.LanguageDriver))
    codePage = CodePageOfLanguageDriver(header_.LanguageDriver);
  if (codePage == 0) codePage = header_.DosCodePage;
  if (codePage == 0) codePage = CodePageOfLanguageDriver(header_.LanguageDriver);
  // Sort order 0 ("ascii") is what a table without a driver records too.
  if (codePage == 0 && header_.SortOrder != 0) codePage = CodePageOfParadoxSortOrder(header_.SortOrder);
  // The Paradox driver's default until the text tells more.
  text_ = TextConverter(codePage != 0 ? codePage : 437, options.TextCodePage);

  uint32_t offset = 0;
  for (size_t i = 0; i < fieldCount; ++i) {
    ParadoxColumn c;
    c.Type = hp[base + 2 * i];
    c.SizeByte = hp[base + 2 * i + 1];
    c.Length = StoredLength(c.Type, c.SizeByte);
    // Unknown type codes and blob fields too short for their pointer are rejected before any
    // record is decoded.
    if (c.Length == 0)
      RaiseTableError(name, "Corrupt table header: " + FieldForMessage(text_.Convert(names[i]), i) +
                                " has type " + HexByte(c.Type) + " and size " + std::to_string(c.SizeByte));
    // For BCD the size byte is the number of decimals, out of 32 digits.
    if (c.Type == kBcd && c.SizeByte > 32)
      RaiseTableError(name, "Corrupt table header: BCD " + FieldForMessage(text_.Convert(names[i]), i) +
                                " has " + std::to_string(c.SizeByte) + " decimals");
    c.Offset = offset;
    offset += c.Length;
    columns_.push_back(c);
  }
  // Offsets are assigned in stored order, so the field lengths must add up exactly to the record
  // size.
  if (offset != header_.RecordSize)
    RaiseTableError(name, "Corrupt table header: record size " + std::to_string(header_.RecordSize) +
                              " does not match its fields (" + std::to_string(offset) + ")");

  if (codePage == 0) {
    // Runs before ReadChain, so TextSample follows the links itself and gives up quietly on
    // damage.
    guessedCodePage_ = GuessCodePage(TextSample(names));
    if (guessedCodePage_ != 0) text_ = TextConverter(guessedCodePage_, options.TextCodePage);
  }
  for (size_t i = 0; i < fieldCount; ++i)
    fields_.push_back(DescribeColumn(columns_[i], text_.Convert(names[i])));
  // A keyed table's key is its first fields, as many as the header says.
  if (header_.FileType == 0)
    for (size_t i = 0; i < fieldCount && i < header_.KeyFields; ++i) fields_[i].PrimaryKey = true;
}

std::string ParadoxTable::TextSample(const std::vector<std::string>& names) {
  constexpr size_t kSampleBytes = 256 * 1024;
  std::string sample;
  for (const std::string& fieldName : names) sample += fieldName + ' ';
  // An encrypted table's blocks are read only once its password is checked.
  if (header_.Key != 0) return sample;
  try {
    constexpr uint32_t kSampleBlocks = 512;
    const bool anyText = std::any_of(columns_.begin(), columns_.end(),
                                     [](const ParadoxColumn& c) { return c.Type == kAlpha; });
    uint32_t visited = 0;
    // The visit cap of min(blocks, 512) also stops a looping chain. With no alpha field, number
    // starts at 0 and no block is read.
    for (uint32_t number = anyText ? header_.FirstBlock : 0;
         number != 0 && ++visited <= std::min(blocksInFile_, kSampleBlocks) && sample.size() < kSampleBytes;
         number = LoadLE16(block_.data())) {
      LoadBlock(number);
      for (uint32_t r = 0; r < recordsInBlock_; ++r) {
        const uint8_t* record = block_.data() + kBlockHeader + size_t{r} * header_.RecordSize;
        for (const ParadoxColumn& c : columns_) {
          if (c.Type != kAlpha) continue;
          const char* p = reinterpret_cast<const char*>(record + c.Offset);
          sample.append(p, strnlen(p, c.Length));
          sample += ' ';
        }
      }
    }
  } catch (const EDBEngineError&) {
    // A damaged chain ends the sample; opening the table reports it.
  }
  // Sampling overwrote block_, so navigation must start again from First or GoTo.
  positioned_ = false;
  return sample;
}

FieldDesc ParadoxTable::DescribeColumn(const ParadoxColumn& c, std::string name) const {
  FieldDesc f;
  f.Name = std::move(name);
  // The leader is the inline part before the 10-byte pointer; for example, a 20-byte field has a
  // 10-byte leader.
  const int leader = static_cast<int>(c.Length) - static_cast<int>(kBlobPointerSize);
  switch (c.Type) {
    case kAlpha:
      f.DataType = ftString;
      f.Size = c.SizeByte;
      break;
    case kDate:
      f.DataType = ftDate;
      break;
    case kShort:
      f.DataType = ftSmallint;
      break;
    case kLong:
      f.DataType = ftInteger;
      break;
    case kMoney:
      f.DataType = ftCurrency;
      break;
    case kNumber:
      f.DataType = ftFloat;
      break;
    case kLogical:
      f.DataType = ftBoolean;
      break;
    case kMemo:
      f.DataType = ftMemo;
      f.Size = leader;
      break;
    case kBinary:
      f.DataType = ftBlob;
      f.Size = leader;
      break;
    case kFmtMemo:
      f.DataType = ftFmtMemo;
      f.Size = leader;
      break;
    case kOle:
      f.DataType = ftParadoxOle;
      f.Size = leader;
      break;
    case kGraphic:
      f.DataType = ftGraphic;
      f.Size = leader;
      break;
    case kTime:
      f.DataType = ftTime;
      break;
    case kTimestamp:
      f.DataType = ftDateTime;
      break;
    case kAutoInc:
      f.DataType = ftAutoInc;
      f.ReadOnly = true;
      break;
    case kBcd:
      f.DataType = ftBCD;
      f.Size = c.SizeByte;
      f.Precision = 32;
      f.Decimals = c.SizeByte;
      break;
    case kBytes:
      f.DataType = ftBytes;
      f.Size = c.SizeByte;
      break;
    default:
      break;
  }
  return f;
}

void ParadoxTable::CheckPassword(const DriverOptions& options) const {
  if (header_.Key == 0) return;
  const std::string& name = file_->Name();
  if (options.Passwords.empty()) RaiseTableError(name, "Table is encrypted and no password was given");
  // The user's password is converted into the table's code page, so the checksum is taken over the
  // bytes the table expects.
  const TextConverter toTable(options.TextCodePage, text_.FromCodePage());
  // A password is no text of the table: what its conversion lost is not counted.
  const int64_t replacedBefore = ReplacedCharacters();
  const auto forgetPasswordText = [replacedBefore] {
    ForgetReplacedCharacters(ReplacedCharacters() - replacedBefore);
  };
  for (const std::string& password : options.Passwords) {
    const bool matches = PasswordChecksum(toTable.Convert(password)) == header_.Key;
    if (matches) {
      forgetPasswordText();
      return;
    }
  }
  forgetPasswordText();
  RaiseTableError(name, "Invalid password for the encrypted table");
}

bool ParadoxTable::LoadBlock(uint32_t number) {
  const std::string& name = file_->Name();
  const std::string block = "data block " + std::to_string(number);
  // Throws even when salvaging, because the chain blocks it is given were already vetted by
  // ReadChain.
  if (number == 0 || number > blocksInFile_)
    RaiseTableError(name, "Corrupt block chain: " + block + " lies outside the file");
  // The last block of the file may be stored short; the bytes it lacks read as zeros.
  const uint64_t start = header_.HeaderSize + uint64_t{number - 1} * header_.BlockSize;
  const auto stored = static_cast<size_t>(std::min<uint64_t>(header_.BlockSize, file_->Size() - start));
  if (stored < kBlockHeader) RaiseTableError(name, "Corrupt " + block + ": the file ends inside its header");
  // The full-size buffer starts zeroed, so a short last block's missing bytes read as zeros.
  std::vector<uint8_t> data(header_.BlockSize);
  file_->ReadAt(start, data.data(), stored);
  if (header_.Key != 0) DecryptDataBlock(data.data(), data.size(), header_.Key, number);
  const auto addDataSize = static_cast<int16_t>(LoadLE16(data.data() + 4));
  uint32_t count = 0;
  if (addDataSize >= 0) {
    count = static_cast<uint32_t>(addDataSize) / header_.RecordSize + 1;
    const uint64_t end = kBlockHeader + uint64_t{count} * header_.RecordSize;
    if (end > header_.BlockSize)
      RaiseTableError(name, "Corrupt " + block + ": its records run past the block");
    if (end > stored)
      RaiseTableError(name, "Corrupt " + block + ": the file ends inside its records (" +
                                std::to_string(stored) + " of " + std::to_string(end) + " bytes present)");
  }
  block_.swap(data);
  blockNumber_ = number;
  recordsInBlock_ = count;
  recordIndex_ = 0;
  // True only when the block holds records; GoTo treats an empty block as an invalid bookmark.
  return count > 0;
}

// Skips blocks with no records, whether they are empty or zeroed by salvage.
bool ParadoxTable::EnterChainAt(size_t index) {
  for (; index < chain_.size(); ++index) {
    if (chain_[index].Records == 0) continue;
    LoadBlock(chain_[index].Number);
    chainIndex_ = index;
    return true;
  }
  return false;
}

bool ParadoxTable::First() {
  positioned_ = EnterChainAt(0);
  return positioned_;
}

bool ParadoxTable::Next() {
  if (!positioned_) return false;
  if (recordIndex_ + 1 < recordsInBlock_) {
    ++recordIndex_;
    return true;
  }
  // At the end of a block, Next moves to the next chain entry; at the end of the chain,
  // positioned_ stays true but Next keeps returning false.
  return EnterChainAt(chainIndex_ + 1);
}

// Example: record 3 of block 7 gives 0x0000000700000003.
uint64_t ParadoxTable::Position() const { return uint64_t{blockNumber_} << 32 | recordIndex_; }

void ParadoxTable::GoTo(uint64_t position) {
  const auto number = static_cast<uint32_t>(position >> 32);
  const auto index = static_cast<uint32_t>(position & 0xFFFFFFFFu);
  // A bookmark must name a block in the chain, and its index must be below that block's record
  // count.
  if (number == 0 || number > blocksInFile_ || chainIndexOfBlock_[number] == 0 ||
      chain_[chainIndexOfBlock_[number] - 1].Records <= index || !LoadBlock(number))
    RaiseTableError(file_->Name(), "Invalid bookmark");
  chainIndex_ = chainIndexOfBlock_[number] - 1;
  recordIndex_ = index;
  positioned_ = true;
}

void ParadoxTable::ReadField(size_t index, FieldData& out) {
  // Starts as NULL, so every early return below gives NULL.
  out.SetNull();
  if (!positioned_ || index >= columns_.size()) return;
  const ParadoxColumn& c = columns_[index];
  // Example: RecordSize 40, record 2 and a field at offset 10 sit at byte 6 + 80 + 10 = 96 of the
  // block.
  const uint8_t* p = block_.data() + kBlockHeader + size_t{recordIndex_} * header_.RecordSize + c.Offset;
  switch (c.Type) {
    case kAlpha: {
      // Text ends at the first NUL or the field length, and empty text is NULL.
      const size_t length = strnlen(reinterpret_cast<const char*>(p), c.Length);
      if (length == 0) return;
      out.Type = FieldData::Text;
      text_.ConvertInto(std::string_view(reinterpret_cast<const char*>(p), length), out.Data);
      return;
    }
    case kShort:
      // All-zero bytes mean NULL; any other value is a big-endian sortable integer.
      if (AllZero(p, 2)) return;
      out.Type = FieldData::Integer;
      out.Int = DecodeSortableInt(LoadBE16(p), 16);
      return;
    case kLong:
    case kAutoInc:
      if (AllZero(p, 4)) return;
      out.Type = FieldData::Integer;
      out.Int = DecodeSortableInt(LoadBE32(p), 32);
      return;
    case kDate: {
      if (AllZero(p, 4)) return;
      // The day number is shifted by DateDelta onto the DateTime day scale.
      const int64_t day = DecodeSortableInt(LoadBE32(p), 32);
      if (!IsShowableDayNumber(day)) {  // no date any calendar shows: blank
        NoteSalvaged(SalvageLog::InvalidDate);
        return;
      }
      out.Type = FieldData::DateTime;
      out.Real = static_cast<double>(day - rtl::DateDelta);
      return;
    }
    case kTime: {
      if (AllZero(p, 4)) return;
      const int64_t ms = DecodeSortableInt(LoadBE32(p), 32);
      // Milliseconds since midnight become a fraction of a day; for example, 43200000 gives 0.5.
      if (ms < 0 || ms >= kMSecsPerDay) {  // not a time of day: blank
        NoteSalvaged(SalvageLog::InvalidDate);
        return;
      }
      out.Type = FieldData::DateTime;
      out.Real = static_cast<double>(ms) / kMSecsPerDay;
      return;
    }
    case kNumber:
    case kMoney:
      if (AllZero(p, 8)) return;
      out.Type = FieldData::Float;
      out.Real = DecodeSortableDouble(LoadBE64(p));
      return;
    case kTimestamp:
      // A timestamp that cannot be converted is left NULL.
      if (AllZero(p, 8) || !MillisecondsToDateTime(DecodeSortableDouble(LoadBE64(p)), out.Real)) return;
      out.Type = FieldData::DateTime;
      return;
    case kLogical:
      if (p[0] == 0) return;
      out.Type = FieldData::Boolean;
      // Zero is NULL; the high bit is masked off, and any other bit set means true.
      out.Int = (p[0] & 0x7F) != 0 ? 1 : 0;
      return;
    case kBcd:
      DecodeBcd(p, c.SizeByte, out);
      return;
    case kBytes:
      if (AllZero(p, c.Length)) return;
      out.Type = FieldData::Bytes;
      out.Data.assign(reinterpret_cast<const char*>(p), c.Length);
      return;
    default:
      // Only blob types reach this branch, because ParseVariablePart rejected every other unknown
      // code.
      DecodeBlob(c, fields_[index].Name, p, out);
      return;
  }
}

// 32 packed decimal digits after a sign/scale byte, kept as a Currency: four
// decimals, rounded half away from zero (a stored 0.12299999999999999980 is
// 0.123, not 0.1229). Values beyond the Currency range are given as a double.
void ParadoxTable::DecodeBcd(const uint8_t* p, uint8_t decimals, FieldData& out) const {
  const bool digitsZero = AllZero(p + 1, 16);
  // A zero sign byte, or clear top bits with all-zero digits, is NULL. A clear 0x80 bit means
  // negative, with each digit stored as its complement.
  if (p[0] == 0 || ((p[0] & 0xC0) == 0 && digitsZero)) return;
  const bool negative = (p[0] & 0x80) == 0;
  // Example: 2 decimals leave 30 integer digits.
  const int integerDigits = 32 - decimals;
  uint64_t scaled = 0;
  bool overflow = false;
  double approx = 0;
  bool noise = false;
  int roundingDigit = 0;
  for (int i = 0; i < 32; ++i) {
    int digit = (i % 2 == 0) ? p[1 + i / 2] >> 4 : p[1 + i / 2] & 0x0F;
    if (negative) digit ^= 0x0F;
    if (digit > 9) noise = true;  // the BDE leaves non-digits past the significant places
    if (noise) digit = 0;
    approx = approx * 10 + digit;
    // scaled keeps the integer digits plus 4 decimals, which is Currency's scale of 10^4, and the
    // next digit decides the rounding. Example: 20 decimals with digits 0.12299999999999999980
    // give 1229, and the rounding digit 9 turns that into 1230.
    if (i < integerDigits + 4) overflow |= !AppendDigit(scaled, digit);
    if (i == integerDigits + 4) roundingDigit = digit;
  }
  // Example: 2 decimals append two zeros, so 12.34 becomes 123400.
  for (int i = 32; i < integerDigits + 4; ++i)
    overflow |= !AppendDigit(scaled, 0);  // fewer than four decimals
  if (roundingDigit >= 5) overflow |= __builtin_add_overflow(scaled, uint64_t{1}, &scaled);
  for (int i = 0; i < decimals; ++i) approx /= 10;
  // If the value does not fit, the double approximation divided by 10^decimals is given instead.
  if (overflow || scaled > static_cast<uint64_t>(INT64_MAX)) {
    out.Type = FieldData::Float;
    out.Real = negative ? -approx : approx;
    return;
  }
  out.Type = FieldData::Currency;
  out.Int = negative ? -static_cast<int64_t>(scaled) : static_cast<int64_t>(scaled);
}

void ParadoxTable::NoteSalvaged(SalvageLog::Kind kind) {
  if (salvage_ != nullptr) salvage_->Add(kind);
}

void ParadoxTable::DecodeBlob(const ParadoxColumn& c, const std::string& fieldName, const uint8_t* p,
                              FieldData& out) {
  const uint32_t leader = c.Length - kBlobPointerSize;
  const uint32_t pointer = LoadLE32(p + leader);
  const uint32_t length = LoadLE32(p + leader + 4);
  if (length == 0) return;
  std::string bytes;
  // A blob that fits its leader is read inline and needs no .MB.
  if (length <= leader) {
    bytes.assign(reinterpret_cast<const char*>(p), length);
  } else if (blobs_ == nullptr) {
    return;  // salvaged: the .MB is missing
  } else {
    try {
      bytes = blobs_->Read(pointer, length, fieldName);
    } catch (const EDBEngineError&) {
      // Under salvage a damaged blob is counted and left NULL.
      if (salvage_ == nullptr) throw;
      salvage_->Add(SalvageLog::DamagedMemo);
      return;
    }
  }
  // Only plain memos are converted as text; formatted memo, binary, OLE and graphic blobs are
  // delivered as raw bytes.
  if (c.Type == kMemo) {
    out.Type = FieldData::Text;
    text_.ConvertInto(bytes, out.Data);
  } else {
    out.Type = FieldData::Bytes;
    out.Data = std::move(bytes);
  }
}

}  // namespace bde::paradox
