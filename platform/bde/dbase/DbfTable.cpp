/*
 * Reads dBase, FoxPro and Visual FoxPro tables as a cursor over typed field values. The
 * constructor first parses the header: it checks the sizes, picks a code page (given, from the
 * level 7 language driver name, from the language byte, or guessed from sampled text), parses the
 * column descriptors, assigns Visual FoxPro null bits and builds the field descriptions. It then
 * attaches the memo file and samples binary-flagged text fields. Records come through a window of
 * whole records; First, Next and GoTo copy one live record into record_, which ReadField decodes
 * by column type. Damage is thrown, or counted and skipped when a salvage log is present.
 */
#include "platform/bde/dbase/DbfTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/CivilDate.h"
#include "platform/bde/CodePageGuess.h"
#include "platform/bde/DBErrors.h"
#include "platform/bde/LanguageDrivers.h"
#include "platform/bde/SalvageLog.h"

namespace bde::dbase {

namespace {

constexpr uint8_t kVfpNullable = 0x02;
constexpr uint8_t kVfpBinary = 0x04;
// Auto-increment is two flag bits, and both must be set for a column to count as one.
constexpr uint8_t kVfpAutoIncrement = 0x0C;
// Records are read from the file in windows of about this many bytes.
constexpr size_t kWindowBytes = 64 * 1024;

// NUL counts as a blank too, so zero-filled fields trim to empty.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\0')) s.remove_prefix(1);
  return s;
}

std::string_view TrimRightBlanks(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
  return s;
}

// Used to spot empty binary values, such as an all-zero integer.
bool AllBytes(const unsigned char* p, size_t n, unsigned char value) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != value) return false;
  return true;
}

// A plain decimal ("-123.45") of at most 15 digits: the digits as an integer
// and one division by an exact power of ten give the correctly rounded value,
// the same as a full parse. False for anything else.
bool ParsePlainDecimal(std::string_view text, double& value) {
  // Indexed by the count of fraction digits, which the 15-digit limit keeps within 0..15.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  uint64_t digits = 0;
  int digitCount = 0;
  int fractionDigits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      ++digitCount;
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At 15 digits the integer stays below 2^53 and is exact as a double. For example, "-123.45"
  // gives 12345 / 1e2 = 123.45, negated. "-" alone has no digits and fails.
  if (digitCount == 0 || digitCount > 15) return false;
  const double magnitude = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
  value = negative ? -magnitude : magnitude;
  return true;
}

bool ParseNumber(std::string_view text, double& value) {
  text = TrimBlanks(text);
  if (text.empty()) return false;
  if (text.front() == '+') text.remove_prefix(1);
  if (ParsePlainDecimal(text, value)) return true;
  // Digits, sign, point and exponent only ("nan" and "inf" are no dBase numbers).
  if (text.find_first_not_of("0123456789+-.eE") != std::string_view::npos) return false;
  // This path covers exponents and longer digit strings, such as "1.5e3"; the whole text must be
  // consumed.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// These column types store a block number in the memo file rather than the value itself.
bool IsMemoType(char t) { return t == 'M' || t == 'B' || t == 'G' || t == 'P' || t == 'W'; }

}  // namespace

DbfTable::DbfTable(std::unique_ptr<IRandomAccessFile> file, const SiblingOpener& siblings,
                   const DriverOptions& options)
    : file_(std::move(file)), salvage_(options.Salvage) {
  // The order matters: OpenMemo needs the parsed columns and flavor, and the binary-text check
  // needs the memo file and the field list.
  ParseHeader(options);
  OpenMemo(siblings);
  ReadBinaryFlaggedText(options.TextCodePage);
}

// Visual FoxPro's "binary" fields (no code page translation) mostly hold
// text all the same: a field whose values are all text in the code page the
// run delivers text in is read as that text, bytes unchanged; a memo field
// whose values are not stays binary.
void DbfTable::ReadBinaryFlaggedText(int textCodePage) {
  if (flavor_ != Flavor::VisualFoxPro) return;
  constexpr uint64_t kSampleRecords = 1000;
  // Damage met here is counted when the records are read.
  SalvageLog* const salvage = std::exchange(salvage_, nullptr);
  for (size_t f = 0; f < visibleColumns_.size(); ++f) {
    DbfColumn& c = columns_[visibleColumns_[f]];
    // Only character, varchar and memo columns that carry the binary flag are checked.
    if ((c.Flags & kVfpBinary) == 0 || (c.Type != 'M' && c.Type != 'C' && c.Type != 'V')) continue;
    bool text = true;
    // At most 1000 stored records are looked at. Deleted and null values are skipped, so a column
    // with no sampled value counts as text.
    for (uint64_t i = 0; text && i < std::min(storedRecords_, kSampleRecords); ++i) {
      // record_ is filled because NullFlag and ReadMemo both read from it.
      record_.assign(reinterpret_cast<const char*>(RecordBytesAt(i)), recordLength_);
      if (record_[0] == '*' || NullFlag(c.NullBit)) continue;
      const auto* p = reinterpret_cast<const unsigned char*>(record_.data()) + c.Offset;
      if (c.Type == 'M') {
        FieldData memo;
        try {
          ReadMemo(c, fields_[f].Name, p, memo);
        } catch (const EDBEngineError&) {
          // An unreadable memo leaves the verdict unchanged and sampling goes on with the next
          // record.
          continue;  // reading the record reports it
        }
        text = IsTextInCodePage(memo.Data, textCodePage);
      } else {
        text = IsTextInCodePage(TrimRightBlanks(std::string_view(reinterpret_cast<const char*>(p), c.Length)),
                                textCodePage);
      }
    }
    // record_ is cleared so no sampled record is left behind; positioned_ stays false, so
    // ReadField still yields null.
    record_.clear();
    c.TextAsStored = text;
    // A text memo changes from blob to memo in both the column and its field description.
    if (text && c.Type == 'M') c.DataType = fields_[f].DataType = ftMemo;
  }
  salvage_ = salvage;
}

void DbfTable::ParseHeader(const DriverOptions& options) {
  const std::string& name = file_->Name();
  if (file_->Size() < 32) RaiseTableError(name, "Corrupt table header: file is shorter than 32 bytes");
  unsigned char head[68] = {};
  // Up to 68 bytes are read, enough for the level 7 language driver name at bytes 32..63; a
  // shorter file leaves the rest zero.
  file_->ReadAt(0, head, std::min<uint64_t>(sizeof head, file_->Size()));
  version_ = head[0];
  switch (version_) {
    case 0x02:
    case 0xFB:
      RaiseTableError(
          name, "FoxBase and dBase II tables are not supported (version byte " + HexByte(version_) + ")");
    case 0x30:
    case 0x31:
    case 0x32:
      flavor_ = Flavor::VisualFoxPro;
      break;
    case 0xF5:
      flavor_ = Flavor::FoxPro;
      break;
    case 0x04:
    case 0x8C:
      flavor_ = Flavor::DBase7;
      break;
    case 0x03:
    case 0x83:
    case 0x8B:
    case 0x43:
    case 0x63:
    case 0xCB:
    case 0x7B:
    case 0xE5:
      flavor_ = Flavor::DBase;
      break;
    default:
      RaiseTableError(name, "Not a supported dBase table (version byte " + HexByte(version_) + ")");
  }
  storedRecords_ = LoadLE32(head + 4);
  headerLength_ = LoadLE16(head + 8);
  recordLength_ = LoadLE16(head + 10);
  // Level 7 descriptors start at byte 68, others at 32; the header must hold at least the 0x0D
  // terminator after that.
  const size_t descriptorStart = flavor_ == Flavor::DBase7 ? 68 : 32;
  if (headerLength_ < descriptorStart + 1 || headerLength_ > file_->Size())
    RaiseTableError(name, "Corrupt table header: header length " + std::to_string(headerLength_));
  if (recordLength_ == 0) RaiseTableError(name, "Corrupt table header: record length 0");

  // A table cut short would export as if complete without its last records.
  // (The end-of-file byte after the records may be missing.)
  const uint64_t available = (file_->Size() - headerLength_) / recordLength_;
  // With a salvage log the shortfall is logged and the count trimmed, so the check below then
  // passes; without one it raises.
  if (storedRecords_ > available && salvage_ != nullptr) {
    salvage_->Add(SalvageLog::MissingRecords, static_cast<int64_t>(storedRecords_ - available));
    storedRecords_ = available;
  }
  if (storedRecords_ > available)
    RaiseTableDamaged(name, "Table is cut short: its header counts " + std::to_string(storedRecords_) +
                                " records, the file holds " + std::to_string(available) + " whole records");

  // The code page comes from the caller's choice first, then the level 7 driver name, then the
  // language byte at offset 29.
  int codePage = options.TableCodePage;
  if (codePage == 0 && flavor_ == Flavor::DBase7) {
    std::string driver(reinterpret_cast<const char*>(head + 32), 32);
    // The 32-byte driver name is cut at its first NUL.
    driver = std::string(driver.c_str());
    codePage = CodePageOfLanguageDriver(driver);
  }
  if (codePage == 0) codePage = CodePageOfDbaseLanguageId(head[29]);
  // The dBASE driver's default until the text tells more.
  text_ = TextConverter(codePage != 0 ? codePage : 437, options.TextCodePage);

  const std::string header = file_->ReadString(0, headerLength_);
  ParseColumns(reinterpret_cast<const unsigned char*>(header.data()), header.size());
  // Only when no source named a code page is the text sampled; a guess of 0 keeps the code page
  // 437 converter.
  if (codePage == 0) {
    guessedCodePage_ = GuessCodePage(TextSample());
    if (guessedCodePage_ != 0) text_ = TextConverter(guessedCodePage_, options.TextCodePage);
  }
  // Null bits must come first, because AssignNullBits marks the hidden _NullFlags column that
  // BuildFieldDefs skips.
  AssignNullBits();
  BuildFieldDefs();
}

// Collects the column names plus the trimmed character and varchar values of up to 20000 records.
// The size limit is checked once per record, so the sample can pass 256 KiB by one record.
std::string DbfTable::TextSample() {
  constexpr size_t kSampleBytes = 256 * 1024;
  constexpr uint64_t kSampleRecords = 20000;
  std::string sample;
  for (const DbfColumn& c : columns_) sample += c.Name + ' ';
  const bool anyText = std::any_of(columns_.begin(), columns_.end(),
                                   [](const DbfColumn& c) { return c.Type == 'C' || c.Type == 'V'; });
  // A table without text columns is sampled from its column names alone.
  const uint64_t records = anyText ? std::min(storedRecords_, kSampleRecords) : 0;
  for (uint64_t i = 0; i < records && sample.size() < kSampleBytes; ++i) {
    const unsigned char* p = RecordBytesAt(i);
    for (const DbfColumn& c : columns_) {
      if (c.Type != 'C' && c.Type != 'V') continue;
      sample.append(TrimRightBlanks(std::string_view(reinterpret_cast<const char*>(p) + c.Offset, c.Length)));
      sample += ' ';
    }
  }
  return sample;
}

void DbfTable::ParseColumns(const unsigned char* header, size_t headerSize) {
  const std::string& name = file_->Name();
  const bool level7 = flavor_ == Flavor::DBase7;
  const size_t start = level7 ? 68 : 32;
  const size_t size = level7 ? 48 : 32;
  const size_t nameSize = level7 ? 32 : 11;
  // Field data starts at byte 1 because byte 0 of each record is the deletion mark ('*').
  uint32_t offset = 1;
  size_t pos = start;
  for (;;) {
    // The field list must end with 0x0D inside the header; running off its end is damage.
    if (pos >= headerSize) RaiseTableError(name, "Corrupt table header: field list is not terminated");
    if (header[pos] == 0x0D) break;
    if (pos + size > headerSize) RaiseTableError(name, "Corrupt table header: field list is not terminated");
    const unsigned char* d = header + pos;
    DbfColumn c;
    c.Name.assign(reinterpret_cast<const char*>(d), strnlen(reinterpret_cast<const char*>(d), nameSize));
    c.Type = static_cast<char>(std::toupper(d[level7 ? 32 : 11]));
    c.Length = d[level7 ? 33 : 16];
    c.Decimals = d[level7 ? 34 : 17];
    if (!level7) c.Flags = d[18];
    // A longer character field keeps its length's high byte in the decimals byte. For example,
    // length 0x2C with decimals 0x01 gives 300. This holds for FoxPro always and for dBase when
    // that byte is nonzero, but never at level 7.
    if (c.Type == 'C' && (flavor_ == Flavor::FoxPro || flavor_ == Flavor::VisualFoxPro || c.Decimals != 0) &&
        !level7) {
      c.Length |= static_cast<uint32_t>(c.Decimals) << 8;
      c.Decimals = 0;
    }
    c.Offset = offset;
    offset += c.Length;
    // Fields laid end to end must fit within the record length.
    if (offset > recordLength_)
      RaiseTableError(name,
                      "Corrupt table header: " + FieldForMessage(text_.Convert(c.Name), columns_.size()) +
                          " lies outside the record length " + std::to_string(recordLength_));
    columns_.push_back(std::move(c));
    pos += size;
  }
}

void DbfTable::AssignNullBits() {
  if (flavor_ != Flavor::VisualFoxPro) return;
  int bit = 0;
  for (DbfColumn& c : columns_) {
    // The '0' column is the hidden _NullFlags bitmap, which other columns point into.
    if (c.Type == '0') {
      c.Hidden = true;
      nullFlags_ = &c;
      continue;
    }
    // Bits are handed out in column order, with the length bit before the null bit. For example, a
    // nullable varchar first in the table gets bits 0 and 1.
    if (c.Type == 'V' || c.Type == 'Q') c.VarLengthBit = bit++;
    if (c.Flags & kVfpNullable) c.NullBit = bit++;
  }
  // Every bit handed out must fit in the bitmap's bytes.
  if (nullFlags_ != nullptr && static_cast<uint64_t>(bit) > uint64_t{nullFlags_->Length} * 8)
    RaiseTableError(file_->Name(), "Corrupt table header: _NullFlags field is too short");
  // Without a bitmap, all bits are set to -1 so that NullFlag reports nothing.
  if (nullFlags_ == nullptr)
    for (DbfColumn& c : columns_) c.NullBit = c.VarLengthBit = -1;
}

FieldDesc DbfTable::DescribeColumn(const DbfColumn& c) const {
  FieldDesc f;
  f.Name = text_.Convert(c.Name);
  const bool vfp = flavor_ == Flavor::VisualFoxPro;
  switch (c.Type) {
    case 'C':
    case 'V':
      f.DataType = ftString;
      f.Size = static_cast<int>(c.Length);
      break;
    case 'N':
    case 'F':
      // A number with no decimals and at most 4 characters becomes a small integer: N(4,0) holds
      // -999 to 9999, while N(5,0) becomes a float.
      f.DataType = (c.Decimals == 0 && c.Length <= 4) ? ftSmallint : ftFloat;
      f.Decimals = c.Decimals;
      break;
    case 'D':
      f.DataType = ftDate;
      break;
    case 'L':
      f.DataType = ftBoolean;
      break;
    case 'M':
      // A binary-flagged Visual FoxPro memo starts out as a blob; ReadBinaryFlaggedText may turn
      // it back into a memo.
      f.DataType = (vfp && (c.Flags & kVfpBinary)) ? ftBlob : ftMemo;
      f.Size = 1;
      break;
    case 'B':
      // In Visual FoxPro, 'B' is an eight-byte double in the record; elsewhere it is a binary
      // memo.
      if (vfp) {
        f.DataType = ftFloat;
        f.Decimals = c.Decimals;
      } else {
        f.DataType = ftTypedBinary;
        f.Size = 1;
      }
      break;
    case 'G':
      f.DataType = ftDBaseOle;
      f.Size = 1;
      break;
    case 'P':
    case 'W':
      f.DataType = ftBlob;
      f.Size = 1;
      break;
    case 'Q':
      f.DataType = ftVarBytes;
      f.Size = static_cast<int>(c.Length);
      break;
    case 'I':
      if (vfp && (c.Flags & kVfpAutoIncrement) == kVfpAutoIncrement) {
        f.DataType = ftAutoInc;
        f.ReadOnly = true;
      } else {
        f.DataType = ftInteger;
      }
      break;
    case '+':
      f.DataType = ftAutoInc;
      f.ReadOnly = true;
      break;
    case 'O':
      f.DataType = ftFloat;
      break;
    case '@':
    case 'T':
      f.DataType = ftDateTime;
      break;
    case 'Y':
      f.DataType = ftCurrency;
      break;
    default:
      RaiseTableError(file_->Name(), "Unsupported field type " +
                                         ByteForMessage(static_cast<uint8_t>(c.Type)) + " in " +
                                         FieldForMessage(f.Name, static_cast<size_t>(&c - columns_.data())));
  }
  return f;
}

void DbfTable::BuildFieldDefs() {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (columns_[i].Hidden) continue;
    fields_.push_back(DescribeColumn(columns_[i]));
    // The data type is copied onto the column so that DecodeColumn can choose between small
    // integer and float.
    columns_[i].DataType = fields_.back().DataType;
    visibleColumns_.push_back(i);
  }
}

void DbfTable::OpenMemo(const SiblingOpener& siblings) {
  const bool needsMemo = std::any_of(columns_.begin(), columns_.end(), [this](const DbfColumn& c) {
    // A Visual FoxPro 'B' holds its double in the record and needs no memo file.
    return IsMemoType(c.Type) && !(c.Type == 'B' && flavor_ == Flavor::VisualFoxPro);
  });
  if (!needsMemo) return;
  const bool fox = flavor_ == Flavor::FoxPro || flavor_ == Flavor::VisualFoxPro;
  const std::string extension = fox ? ".fpt" : ".dbt";
  std::unique_ptr<IRandomAccessFile> memo = siblings ? siblings(extension) : nullptr;
  if (!memo && salvage_ != nullptr) {
    salvage_->Add(SalvageLog::MissingMemoFile);
    return;
  }
  if (!memo) RaiseTableDamaged(file_->Name(), "Memo file " + extension + " is missing");
  // Version byte 0x83 selects the dBase III memo layout; other dBase versions use the dBase IV
  // layout.
  const MemoFormat format = fox ? MemoFormat::Fpt : version_ == 0x83 ? MemoFormat::DbtIII : MemoFormat::DbtIV;
  try {
    memo_ = std::make_unique<DbfMemoFile>(std::move(memo), format);
  } catch (const EDBEngineError& error) {
    // A damaged memo header becomes a table damage error. With salvage, memo_ stays null and memo
    // fields read as null.
    if (salvage_ == nullptr) throw ETableDamaged(error.Message());
    salvage_->Add(SalvageLog::MissingMemoFile);
  }
}

// Deleted records are left out of the count. It is found by one scan of every record and then
// cached.
int64_t DbfTable::RecordCount() {
  if (!liveCount_) {
    int64_t live = 0;
    for (uint64_t i = 0; i < storedRecords_; ++i)
      if (RecordBytesAt(i)[0] != '*') ++live;
    liveCount_ = live;
  }
  return *liveCount_;
}

const unsigned char* DbfTable::RecordBytesAt(uint64_t index) {
  if (index < windowFirst_ || index >= windowFirst_ + windowCount_) {
    // For example, 1000-byte records give 65 per window; a record longer than the window gives 1.
    const uint64_t perWindow = std::max<uint64_t>(1, kWindowBytes / recordLength_);
    windowFirst_ = index;
    // The window starts at the requested record and is clipped at the last stored one; index must
    // be below storedRecords_.
    windowCount_ = std::min<uint64_t>(perWindow, storedRecords_ - index);
    window_.resize(windowCount_ * recordLength_);
    file_->ReadAt(headerLength_ + index * recordLength_, window_.data(), window_.size());
  }
  // The pointer is only valid until a later call moves the window.
  return reinterpret_cast<const unsigned char*>(window_.data()) + (index - windowFirst_) * recordLength_;
}

bool DbfTable::LoadRecord(uint64_t index) {
  const unsigned char* p = RecordBytesAt(index);
  if (p[0] == '*') return false;
  // The record is copied because the next window load replaces the buffer.
  record_.assign(reinterpret_cast<const char*>(p), recordLength_);
  current_ = index;
  positioned_ = true;
  return true;
}

bool DbfTable::First() {
  // Positioning is cleared first, so Next fails when no live record exists.
  positioned_ = false;
  for (uint64_t i = 0; i < storedRecords_; ++i)
    if (LoadRecord(i)) return true;
  return false;
}

bool DbfTable::Next() {
  if (!positioned_) return false;
  for (uint64_t i = current_ + 1; i < storedRecords_; ++i)
    if (LoadRecord(i)) return true;
  return false;
}

void DbfTable::GoTo(uint64_t position) {
  // A bookmark is the stored index; one past the end or pointing at a deleted record is refused.
  if (position >= storedRecords_ || !LoadRecord(position)) RaiseTableError(file_->Name(), "Invalid bookmark");
}

bool DbfTable::NullFlag(int bit) const {
  if (bit < 0 || nullFlags_ == nullptr) return false;
  const auto* flags = reinterpret_cast<const unsigned char*>(record_.data()) + nullFlags_->Offset;
  // Bits are numbered from the lowest bit of each byte; bit 9 is bit 1 of byte 1.
  return (flags[bit / 8] >> (bit % 8)) & 1;
}

// A Visual FoxPro varchar shorter than its field keeps its length in the last byte.
std::string_view DbfTable::VarLengthValue(const DbfColumn& c, std::string_view raw) const {
  if (raw.empty() || !NullFlag(c.VarLengthBit)) return raw;
  // For example, in a 10-byte field whose last byte is 3, the value is the first 3 bytes; the
  // length is capped at 9.
  return raw.substr(0, std::min<size_t>(static_cast<unsigned char>(raw.back()), raw.size() - 1));
}

void DbfTable::ReadField(size_t index, FieldData& out) {
  // The value starts as null, so every early return below yields null.
  out.SetNull();
  if (!positioned_ || index >= visibleColumns_.size()) return;
  const DbfColumn& c = columns_[visibleColumns_[index]];
  if (NullFlag(c.NullBit)) return;
  DecodeColumn(c, fields_[index].Name, out);
}

void DbfTable::DecodeColumn(const DbfColumn& c, const std::string& fieldName, FieldData& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(record_.data()) + c.Offset;
  const std::string_view raw(reinterpret_cast<const char*>(p), c.Length);
  switch (c.Type) {
    case 'C':
    case 'V': {
      const std::string_view text = TrimRightBlanks(c.Type == 'V' ? VarLengthValue(c, raw) : raw);
      if (text.empty()) return;
      out.Type = FieldData::Text;
      // Binary-flagged text found to be in the delivered code page is passed on without
      // conversion.
      if (c.TextAsStored)
        out.Data.assign(text);
      else
        text_.ConvertInto(text, out.Data);
      return;
    }
    case 'Q': {
      const std::string_view bytes = VarLengthValue(c, raw);
      out.Type = FieldData::Bytes;
      out.Data = std::string(bytes);
      return;
    }
    case 'N':
    case 'F': {
      double value = 0;
      // Blank text, '*' overflow and other garbage all fail to parse.
      if (!ParseNumber(raw, value)) return;  // blank, '*' overflow or garbage: no value
      if (c.DataType == ftSmallint) {
        if (std::fabs(value) > 32767) return;  // no small integer: garbage
        out.Type = FieldData::Integer;
        out.Int = static_cast<int64_t>(value);
      } else {
        out.Type = FieldData::Float;
        out.Real = value;
      }
      return;
    }
    case 'D': {
      const std::string_view t = TrimBlanks(raw);
      // Blank and all-zero dates give null without being logged as damage.
      if (t.size() != 8 || t == "00000000") return;
      int parts[3] = {0, 0, 0};
      const size_t widths[3] = {4, 2, 2};
      size_t pos = 0;
      for (int i = 0; i < 3; ++i) {
        // The text is read as fixed fields of 4, 2 and 2 digits; each must parse fully.
        const auto [end, ec] = std::from_chars(t.data() + pos, t.data() + pos + widths[i], parts[i]);
        if (ec != std::errc() || end != t.data() + pos + widths[i]) {
          NoteSalvaged(SalvageLog::InvalidDate);
          return;
        }
        pos += widths[i];
      }
      if (!rtl::IsValidCivilDate(parts[0], parts[1], parts[2])) {
        NoteSalvaged(SalvageLog::InvalidDate);
        return;
      }
      out.Type = FieldData::DateTime;
      out.Real = CivilToDateTime(parts[0], parts[1], parts[2]);
      return;
    }
    case 'L': {
      const char v = raw.empty() ? ' ' : raw[0];
      // The v != '\0' test is needed because strchr also matches the string's terminating NUL.
      if (std::strchr("TtYy", v) != nullptr && v != '\0') {
        out.Type = FieldData::Boolean;
        out.Int = 1;
      } else if (std::strchr("FfNn", v) != nullptr && v != '\0') {
        out.Type = FieldData::Boolean;
        out.Int = 0;
      }
      return;
    }
    case 'M':
    case 'G':
    case 'P':
    case 'W':
      ReadMemo(c, fieldName, p, out);
      return;
    case 'B':
      if (flavor_ == Flavor::VisualFoxPro) {
        if (c.Length < 8) return;
        out.Type = FieldData::Float;
        out.Real = BitsToDouble(LoadLE64(p));
      } else {
        ReadMemo(c, fieldName, p, out);
      }
      return;
    case 'I':
      if (c.Length < 4) return;
      if (flavor_ == Flavor::VisualFoxPro) {
        out.Type = FieldData::Integer;
        out.Int = static_cast<int32_t>(LoadLE32(p));
        return;
      }
      [[fallthrough]];
    case '+':
      // Integers outside Visual FoxPro are stored big-endian in a sortable form; all-zero bytes
      // mean no value.
      if (c.Length < 4 || AllBytes(p, 4, 0)) return;
      out.Type = FieldData::Integer;
      out.Int = DecodeSortableInt(LoadBE32(p), 32);
      return;
    case 'O':
      if (c.Length < 8 || AllBytes(p, 8, 0)) return;
      out.Type = FieldData::Float;
      out.Real = DecodeSortableDouble(LoadBE64(p));
      return;
    case '@': {
      if (c.Length < 8 || AllBytes(p, 8, 0)) return;
      const uint64_t bits = LoadBE64(p);
      // A value with the top bit set goes through the sortable decoding; otherwise the bits are
      // taken as a plain double.
      const double ms = (bits >> 63) ? DecodeSortableDouble(bits) : BitsToDouble(bits);
      if (!MillisecondsToDateTime(ms, out.Real)) return;
      out.Type = FieldData::DateTime;
      return;
    }
    case 'T': {
      if (c.Length < 8 || AllBytes(p, 8, 0) || AllBytes(p, 8, ' ')) return;
      const int64_t julian = static_cast<int32_t>(LoadLE32(p));
      const uint32_t ms = LoadLE32(p + 4);
      // A zero day means empty; the shifted day must be showable and the milliseconds must stay
      // under one day.
      if (julian == 0 || !IsShowableDayNumber(julian - 1721425) || ms >= kMSecsPerDay) return;
      out.Type = FieldData::DateTime;
      out.Real = TimeStampToDateTime(julian - 1721425, ms);
      return;
    }
    case 'Y':
      if (c.Length < 8) return;
      out.Type = FieldData::Float;
      // Currency is stored as a count scaled by 10000; for example, 123450 reads as 12.345.
      out.Real = static_cast<double>(static_cast<int64_t>(LoadLE64(p))) / 10000.0;
      return;
    default:
      return;
  }
}

void DbfTable::NoteSalvaged(SalvageLog::Kind kind) {
  if (salvage_ != nullptr) salvage_->Add(kind);
}

void DbfTable::ReadMemo(const DbfColumn& c, const std::string& fieldName, const unsigned char* p,
                        FieldData& out) {
  uint64_t block = 0;
  // A four-byte Visual FoxPro memo pointer is a binary block number; other pointers are
  // blank-padded decimal text.
  if (c.Length == 4 && flavor_ == Flavor::VisualFoxPro) {
    block = LoadLE32(p);
  } else {
    const std::string_view t = TrimBlanks(std::string_view(reinterpret_cast<const char*>(p), c.Length));
    if (t.empty()) return;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), block);
    if (ec != std::errc() || end != t.data() + t.size()) {
      NoteSalvaged(SalvageLog::DamagedMemo);
      return;
    }
  }
  // Block 0 means there is no memo; a missing memo file, allowed under salvage, also gives null.
  if (block == 0 || memo_ == nullptr) return;
  std::string bytes;
  try {
    bytes = memo_->Read(block, fieldName);
  } catch (const EDBEngineError&) {
    // Without a salvage log the memo error reaches the caller.
    if (salvage_ == nullptr) throw;
    salvage_->Add(SalvageLog::DamagedMemo);
    return;
  }
  // Only 'M' columns are text, and a Visual FoxPro binary memo counts as text only when it was
  // found to be text.
  const bool text =
      c.Type == 'M' && (c.TextAsStored || !(flavor_ == Flavor::VisualFoxPro && (c.Flags & kVfpBinary)));
  if (text) {
    // An empty memo reads as null, not as empty text.
    if (bytes.empty()) return;
    out.Type = FieldData::Text;
    if (c.TextAsStored)
      out.Data = std::move(bytes);
    else
      text_.ConvertInto(bytes, out.Data);
  } else {
    if (bytes.empty()) return;
    out.Type = FieldData::Bytes;
    out.Data = std::move(bytes);
  }
}

}  // namespace bde::dbase
