/*
 * Streams the records of a dBase or FoxPro table into a .dbf file, and into a .dbt or .fpt file
 * when a field holds memo data. The constructor fills in default field lengths and appends a
 * hidden null-flag field for nullable Visual FoxPro fields. It then computes the record and header
 * lengths and writes a zeroed header placeholder. Add encodes each value into a reused record
 * buffer through EncodeField, which sends memo contents to PutMemo and stores the returned block
 * number. Close rewrites the real header once the record count is known, then fills in the memo
 * file header.
 */
#include "tests/support/DBaseWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace kztest {

namespace {

// Writes the low `bytes` bytes of v, least significant first; v=0x1234 with bytes=2 gives 34 12.
void PutLE(char* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Same bytes as PutLE but most significant first, so 0x1234 with bytes=2 gives 12 34.
void PutBE(char* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
}
// Makes an unsigned key whose order matches numeric order. A negative has all its bits inverted,
// so larger magnitudes sort lower, and a non-negative gets the sign bit set, so it sorts above
// every negative. For example, 1.0 (0x3FF0…0) becomes 0xBFF0…0 and -1.0 (0xBFF0…0) becomes
// 0x400F…F.
uint64_t SortableDouble(double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
}

// Used for fields declared with Length 0; memo types and 'B' shrink to a 4- or 8-byte binary slot
// under Visual FoxPro instead of a 10-character block number.
int DefaultLength(char type, bool vfp) {
  switch (type) {
    case 'D':
      return 8;
    case 'L':
      return 1;
    case 'M':
    case 'G':
    case 'P':
      return vfp ? 4 : 10;
    case 'B':
      return vfp ? 8 : 10;
    case 'I':
    case '+':
      return 4;
    case 'Y':
    case 'T':
    case 'O':
    case '@':
      return 8;
    case 'N':
    case 'F':
      return 10;
    default:
      return 10;
  }
}

// Puts text at the right end of the field and leaves the left part as it was (spaces from the
// record reset); "42" in 5 bytes gives "   42".
void RightJustify(char* out, int length, const std::string& text) {
  if (static_cast<int>(text.size()) > length) {
    std::memset(out, '*', static_cast<size_t>(length));  // does not fit, as dBase writes it
    return;
  }
  std::memcpy(out + length - static_cast<int>(text.size()), text.data(), text.size());
}

}  // namespace

DBaseWriter::DBaseWriter(std::filesystem::path path, std::vector<DBaseField> fields,
                         DBaseWriterOptions options)
    : path_(std::move(path)), fields_(std::move(fields)), options_(std::move(options)) {
  // Only Visual FoxPro nullable fields get a bit index, in declaration order; every other field
  // gets -1, so Add ignores it.
  int bits = 0;
  for (DBaseField& f : fields_) {
    if (f.Length == 0) f.Length = DefaultLength(f.Type, VisualFoxPro());
    nullBits_.push_back(VisualFoxPro() && f.Nullable ? bits++ : -1);
    hasMemo_ |= IsMemoField(f);
  }
  // One flag bit per nullable field, rounded up to whole bytes: 9 nullable fields give (9+7)/8 = 2
  // bytes. It is appended last so Add can find it through fields_.back().
  if (bits > 0) fields_.push_back({"_NullFlags", '0', (bits + 7) / 8, 0, false});
  // recordLength_ starts at 1 for the deletion byte and then adds every field, including
  // _NullFlags.
  for (const DBaseField& f : fields_) recordLength_ += static_cast<uint32_t>(f.Length);
  const uint32_t descriptor = Level7() ? 48 : 32;
  // Prefix (68 for level 7, else 32) plus one 48- or 32-byte descriptor per field, the terminator
  // byte, and 263 bytes for Visual FoxPro; dBase III with 3 fields gives 32+96+1 = 129.
  headerLength_ = (Level7() ? 68 : 32) + descriptor * static_cast<uint32_t>(fields_.size()) + 1 +
                  (VisualFoxPro() ? 263 : 0);
  record_.assign(recordLength_, ' ');

  dbf_.open(path_, std::ios::binary | std::ios::trunc);
  if (!dbf_) throw std::runtime_error("DBaseWriter: cannot create " + path_.string());
  // The placeholder puts records at their final offset; WriteHeader overwrites it from Close.
  dbf_.write(std::string(headerLength_, '\0').data(), headerLength_);
  if (hasMemo_) {
    std::filesystem::path memo = path_;
    memo.replace_extension(FoxMemo() ? ".fpt" : ".dbt");
    memo_.open(memo, std::ios::binary | std::ios::trunc);
    if (!memo_) throw std::runtime_error("DBaseWriter: cannot create " + memo.string());
    // Version 0x83 always uses 512-byte blocks; the option applies to the others.
    memoBlockSize_ = options_.Version == 0x83 ? 512 : options_.MemoBlockSize;
    const uint32_t headerSize = FoxMemo() ? 512 : memoBlockSize_;
    memo_.write(std::string(headerSize, '\0').data(), headerSize);
    // The first free block follows the memo header, rounded up: a 512-byte FoxPro header with
    // 64-byte blocks puts the first memo at block 8.
    memoNextBlock_ = (headerSize + memoBlockSize_ - 1) / memoBlockSize_;
  }
}

// Close only acts on its first call; exceptions are swallowed so destruction never propagates one.
DBaseWriter::~DBaseWriter() {
  try {
    Close();
  } catch (...) {
  }
}

// 'B' counts as a memo only outside Visual FoxPro, where it is an 8-byte double instead.
bool DBaseWriter::IsMemoField(const DBaseField& f) const {
  return f.Type == 'M' || f.Type == 'G' || f.Type == 'P' || (f.Type == 'B' && !VisualFoxPro());
}

void DBaseWriter::Add(const TableRow& row, bool deleted) {
  // The caller passes values only for declared fields, never for the appended _NullFlags field.
  const size_t visible = fields_.size() - (fields_.back().Type == '0' ? 1 : 0);
  if (row.size() != visible) throw std::invalid_argument("DBaseWriter: wrong number of values");
  // The reset to spaces gives character and numeric fields their padding; EncodeField zeroes
  // binary fields itself.
  record_.assign(recordLength_, ' ');
  record_[0] = deleted ? '*' : ' ';
  size_t offset = 1;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const DBaseField& f = fields_[i];
    char* out = record_.data() + offset;
    offset += static_cast<size_t>(f.Length);
    if (f.Type == '0') {
      std::memset(out, 0, static_cast<size_t>(f.Length));
      // Sets bit nullBits_[k] for each Null value of a nullable field; bit 10 lands in byte 1 with
      // mask 0x04.
      for (size_t k = 0; k < visible; ++k)
        if (nullBits_[k] >= 0 && row[k].Type == TableValue::Null)
          out[nullBits_[k] / 8] |= static_cast<char>(1 << (nullBits_[k] % 8));
      continue;
    }
    // row[i] lines up with fields_[i] because _NullFlags is the only extra field and comes last.
    EncodeField(f, row[i], out);
  }
  dbf_.write(record_.data(), recordLength_);
  ++records_;
}

void DBaseWriter::EncodeField(const DBaseField& f, const TableValue& v, char* out) {
  const int length = f.Length;
  // Binary types start zeroed, so a Null leaves them all zero while text types keep their spaces.
  const bool binaryType = std::strchr("IYTO@+", f.Type) != nullptr || (f.Type == 'B' && VisualFoxPro()) ||
                          (VisualFoxPro() && IsMemoField(f));
  if (binaryType) std::memset(out, 0, static_cast<size_t>(length));
  if (v.Type == TableValue::Null) return;
  char buf[64];
  switch (f.Type) {
    case 'C':
      // Longer bytes are cut to the field length; shorter ones keep the trailing spaces.
      std::memcpy(out, v.Bytes.data(), std::min<size_t>(v.Bytes.size(), static_cast<size_t>(length)));
      break;
    case 'N':
    case 'F': {
      const double value = v.Type == TableValue::Integer ? static_cast<double>(v.Int) : v.Real;
      // Prints exactly Decimals places, e.g. 3.14159 with 2 gives "3.14"; an Integer value is
      // converted to double first.
      std::snprintf(buf, sizeof buf, "%.*f", f.Decimals, value);
      RightJustify(out, length, buf);
      break;
    }
    case 'D':
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.Year, v.Month, v.Day);
      std::memcpy(out, buf, 8);
      break;
    case 'L':
      out[0] = v.Int != 0 ? 'T' : 'F';
      break;
    case 'I':
      // Visual FoxPro stores plain little-endian integers. Other versions flip bit 31 and store
      // big-endian so bytes sort numerically: -1 becomes 7F FF FF FF and 0 becomes 80 00 00 00.
      if (VisualFoxPro())
        PutLE(out, static_cast<uint64_t>(v.Int), 4);
      else
        PutBE(out, static_cast<uint64_t>(v.Int) ^ 0x80000000u, 4);
      break;
    case '+':
      PutBE(out, static_cast<uint64_t>(v.Int) ^ 0x80000000u, 4);
      break;
    case 'O':
      PutBE(out, SortableDouble(v.Real), 8);
      break;
    case '@':
      // Milliseconds counted from DayNumber's day zero (days × 86,400,000 plus time of day),
      // stored as a sortable big-endian double.
      PutBE(out,
            SortableDouble(static_cast<double>(DayNumber(v.Year, v.Month, v.Day)) * 86400000.0 +
                           static_cast<double>(MillisecondsOfDay(v))),
            8);
      break;
    case 'Y':
      // Currency is stored in ten-thousandths, rounded, as 8 little-endian bytes: 12.34567 becomes
      // 123457.
      PutLE(out, static_cast<uint64_t>(std::llround(v.Real * 10000.0)), 8);
      break;
    case 'T':
      // Two little-endian words: the DayNumber value plus a fixed offset, then the milliseconds of
      // the day.
      PutLE(out, static_cast<uint64_t>(DayNumber(v.Year, v.Month, v.Day) + 1721425), 4);
      PutLE(out + 4, static_cast<uint64_t>(MillisecondsOfDay(v)), 4);
      break;
    case 'B':
      if (VisualFoxPro()) {
        uint64_t bits;
        std::memcpy(&bits, &v.Real, sizeof bits);
        PutLE(out, bits, 8);
        break;
      }
      [[fallthrough]];
    case 'M':
    case 'G':
    case 'P': {
      // An empty value writes nothing to the memo file and leaves the slot blank.
      if (v.Bytes.empty()) return;
      const uint32_t block = PutMemo(f, v.Bytes);
      // Visual FoxPro stores the block number as a 4-byte integer; other versions store it as
      // right-justified decimal text.
      if (VisualFoxPro()) {
        PutLE(out, block, 4);
      } else {
        std::snprintf(buf, sizeof buf, "%u", block);
        RightJustify(out, length, buf);
      }
      break;
    }
    default:
      throw std::invalid_argument(std::string("DBaseWriter: unknown field type ") + f.Type);
  }
}

// Appends one entry at block memoNextBlock_ and returns that number. FoxPro entries start with two
// big-endian words, a type code (1 for M, 0 for P, 2 otherwise) and the data length. Version 0x83
// entries end with two 0x1A bytes. Other versions start with an 8-byte header whose second word is
// the length including that header.
uint32_t DBaseWriter::PutMemo(const DBaseField& f, const std::string& bytes) {
  std::string block;
  if (FoxMemo()) {
    block.assign(8, '\0');
    PutBE(block.data(), f.Type == 'M' ? 1 : f.Type == 'P' ? 0 : 2, 4);
    PutBE(block.data() + 4, bytes.size(), 4);
    block += bytes;
  } else if (options_.Version == 0x83) {
    block = bytes + "\x1A\x1A";
  } else {
    block = std::string("\xFF\xFF\x08\x00", 4) + std::string(4, '\0') + bytes;
    PutLE(block.data() + 4, bytes.size() + 8, 4);
  }
  // Pads to whole blocks: 600 bytes with 512-byte blocks become 1024, so memoNextBlock_ advances
  // by 2.
  block.resize((block.size() + memoBlockSize_ - 1) / memoBlockSize_ * memoBlockSize_, '\0');
  memo_.write(block.data(), static_cast<std::streamsize>(block.size()));
  const auto first = static_cast<uint32_t>(memoNextBlock_);
  memoNextBlock_ += block.size() / memoBlockSize_;
  return first;
}

// Builds the whole header in memory and writes it over the placeholder. It needs the final
// records_, so only Close calls it.
void DBaseWriter::WriteHeader() {
  std::string head(headerLength_, '\0');
  char* h = head.data();
  h[0] = static_cast<char>(options_.Version);
  h[1] = 124;  // 2024-01-01
  h[2] = 1;
  h[3] = 1;
  PutLE(h + 4, records_, 4);
  PutLE(h + 8, headerLength_, 2);
  PutLE(h + 10, recordLength_, 2);
  h[29] = static_cast<char>(options_.LanguageId);
  size_t pos = 32;
  if (Level7()) {
    std::memcpy(h + 32, options_.LanguageDriver.data(), std::min<size_t>(options_.LanguageDriver.size(), 32));
    pos = 68;
  }
  uint32_t offset = 1;
  for (const DBaseField& f : fields_) {
    char* d = h + pos;
    std::memcpy(d, f.Name.data(), std::min<size_t>(f.Name.size(), Level7() ? 31 : 10));
    // A character field longer than 255 bytes splits its length over two bytes: 300 (0x12C) is
    // stored as length 0x2C and decimals 0x01.
    const int lengthByte = f.Type == 'C' && f.Length > 255 ? f.Length & 0xFF : f.Length;
    const int decimalsByte = f.Type == 'C' && f.Length > 255 ? f.Length >> 8 : f.Decimals;
    if (Level7()) {
      d[32] = f.Type;
      d[33] = static_cast<char>(lengthByte);
      d[34] = static_cast<char>(decimalsByte);
      pos += 48;
    } else {
      d[11] = f.Type;
      // Non-level-7 descriptors hold each field's offset in the record, starting at 1 after the
      // deletion byte.
      PutLE(d + 12, offset, 4);
      d[16] = static_cast<char>(lengthByte);
      d[17] = static_cast<char>(decimalsByte);
      // Visual FoxPro flag byte: 0x05 for _NullFlags, 0x02 for nullable fields, 0 otherwise.
      if (VisualFoxPro()) d[18] = static_cast<char>(f.Type == '0' ? 0x05 : f.Nullable ? 0x02 : 0x00);
      pos += 32;
    }
    offset += static_cast<uint32_t>(f.Length);
  }
  // Ends the descriptor list; the Visual FoxPro extra bytes after it stay zero.
  h[pos] = 0x0D;
  dbf_.seekp(0);
  dbf_.write(head.data(), headerLength_);
}

// The end marker follows the last record, and the header is rewritten after it. The memo header
// records the next free block: big-endian with the block size at offset 6 for FoxPro,
// little-endian with the block size at offset 20 otherwise, and no block size for 0x83.
void DBaseWriter::Close() {
  if (closed_) return;
  closed_ = true;
  if (options_.EndOfFileMarker) {
    dbf_.seekp(0, std::ios::end);
    dbf_.put(0x1A);
  }
  WriteHeader();
  dbf_.close();
  if (hasMemo_) {
    char header[24] = {};
    if (FoxMemo()) {
      PutBE(header, memoNextBlock_, 4);
      PutBE(header + 6, memoBlockSize_, 2);
    } else {
      PutLE(header, memoNextBlock_, 4);
      if (options_.Version != 0x83) PutLE(header + 20, memoBlockSize_, 2);
    }
    memo_.seekp(0);
    memo_.write(header, sizeof header);
    memo_.close();
  }
}

}  // namespace kztest
