/*
 * Writes a Paradox table: fixed-size data blocks of packed records in a .db file, and blob
 * overflow in a .mb file. The constructor checks types, sizes records, blocks and the header, and
 * reserves the header area. Add encodes rows into the current block buffer, and FlushBlock writes
 * each full block to its slot after the header. Blob fields keep a leader in the record, and
 * longer values go through PutBlob, which packs small ones into shared 4 KiB sub-blocks and gives
 * large ones their own blocks. Close flushes the partial block, ends the chain, can reverse block
 * order, and writes the header with the final counts.
 */
#include "tests/support/ParadoxWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace kztest {

namespace {

constexpr uint32_t kMbBlock = 4096;
constexpr uint32_t kSubDataStart = 336;  // after the 12-byte header and 64 entries of 5 bytes

void PutLE16(unsigned char* p, uint32_t v) {
  p[0] = v & 0xFF;
  p[1] = (v >> 8) & 0xFF;
}
void PutLE32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = (v >> (8 * i)) & 0xFF;
}
void PutBE(unsigned char* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * (bytes - 1 - i)));
}
// Flips the top bit and stores big-endian so bytes compare in numeric order; with 2 bytes, -1
// becomes 7F FF and 1 becomes 80 01.
void PutSortableInt(unsigned char* p, int64_t v, int bytes) {
  const uint64_t sign = uint64_t{1} << (8 * bytes - 1);
  PutBE(p, (static_cast<uint64_t>(v) ^ sign), bytes);
}
// Negatives are fully inverted and non-negatives get the sign bit set, then the result is stored
// big-endian; 0.0 becomes 80 followed by seven zero bytes.
void PutSortableDouble(unsigned char* p, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutBE(p, (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63), 8);
}

// Any other letter throws, which lets the constructor reject fields early.
uint8_t TypeCode(char type) {
  switch (type) {
    case 'A':
      return 0x01;
    case 'D':
      return 0x02;
    case 'S':
      return 0x03;
    case 'I':
      return 0x04;
    case '$':
      return 0x05;
    case 'N':
      return 0x06;
    case 'L':
      return 0x09;
    case 'M':
      return 0x0C;
    case 'B':
      return 0x0D;
    case 'F':
      return 0x0E;
    case 'O':
      return 0x0F;
    case 'G':
      return 0x10;
    case 'T':
      return 0x14;
    case '@':
      return 0x15;
    case '+':
      return 0x16;
    case '#':
      return 0x17;
    case 'Y':
      return 0x18;
    default:
      throw std::invalid_argument(std::string("ParadoxWriter: unknown field type ") + type);
  }
}

// Blob types keep a leader in the record and can spill into the .mb file.
bool IsBlob(char type) { return std::strchr("MBFOG", type) != nullptr; }

// Decimal text ("-12.345") as BCD: byte 0 sign/scale, 32 packed digits.
void PutBcd(unsigned char* p, const std::string& decimal, int decimals) {
  // Example: "-12.3" with 2 decimals gives a negative sign, whole "12" and fraction "30", so the
  // digits are 28 zeros, "12", "30".
  bool negative = !decimal.empty() && decimal[0] == '-';
  std::string text = negative ? decimal.substr(1) : decimal;
  const size_t point = text.find('.');
  std::string whole = point == std::string::npos ? text : text.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : text.substr(point + 1);
  // resize truncates rather than rounds, so "12.345" with 2 decimals keeps "34". A whole part
  // longer than 32 - decimals digits throws.
  fraction.resize(static_cast<size_t>(decimals), '0');
  if (whole.size() > static_cast<size_t>(32 - decimals))
    throw std::invalid_argument("ParadoxWriter: BCD too large");
  const std::string digits =
      std::string(static_cast<size_t>(32 - decimals) - whole.size(), '0') + whole + fraction;
  // The first byte joins a sign-chosen high value with the scale. Digits are packed two per byte,
  // high nibble first, and each nibble is complemented for negatives.
  p[0] = static_cast<unsigned char>((negative ? 0x40 : 0xC0) | decimals);
  for (int i = 0; i < 32; ++i) {
    int d = digits[static_cast<size_t>(i)] - '0';
    if (negative) d ^= 0x0F;
    if (i % 2 == 0)
      p[1 + i / 2] = static_cast<unsigned char>(d << 4);
    else
      p[1 + i / 2] |= static_cast<unsigned char>(d);
  }
}

}  // namespace

ParadoxWriter::ParadoxWriter(std::filesystem::path path, std::vector<ParadoxField> fields,
                             ParadoxWriterOptions options)
    : path_(std::move(path)), fields_(std::move(fields)), options_(std::move(options)) {
  // Called only so that unknown type letters throw here.
  uint32_t recordSize = 0;
  for (const ParadoxField& f : fields_) {
    TypeCode(f.Type);
    recordSize += FieldLength(f);
    hasBlobs_ |= IsBlob(f.Type);
  }
  recordSize_ = static_cast<uint16_t>(recordSize);
  blockSize_ = static_cast<uint32_t>(options_.BlockSizeKiB) * 1024;
  // Each block starts with a 6-byte header, so a 2 KiB block with 100-byte records holds
  // (2048-6)/100 = 20 records.
  recordsPerBlock_ = (blockSize_ - 6) / recordSize_;
  if (options_.RecordsPerBlock > 0)
    recordsPerBlock_ = std::min<uint32_t>(recordsPerBlock_, options_.RecordsPerBlock);
  if (recordsPerBlock_ == 0) throw std::invalid_argument("ParadoxWriter: record larger than a block");

  const bool extended = options_.FileVersion >= 5;
  // Estimate: prefix (0x78 for version 5+, 0x58 otherwise), 2 type/size bytes and a 4-byte word
  // per field, 4 more, the table-name area and each name with its terminator. Version 5+ adds 2
  // bytes per field and the language driver. The total is rounded up to 2 KiB: 300 bytes becomes
  // 0x800.
  size_t needed = (extended ? 0x78 : 0x58) + 6 * fields_.size() + 4 + (options_.FileVersion == 12 ? 261 : 79);
  for (const ParadoxField& f : fields_) needed += f.Name.size() + 1;
  if (extended) needed += 2 * fields_.size() + options_.LanguageDriver.size() + 1;
  headerSize_ = static_cast<uint16_t>((needed + 0x7FF) / 0x800 * 0x800);

  // Opened for reading too, because ReverseBlocks reads written blocks back.
  db_.open(path_, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!db_) throw std::runtime_error("ParadoxWriter: cannot create " + path_.string());
  db_.write(std::string(headerSize_, '\0').data(), headerSize_);
  block_.assign(blockSize_, '\0');
  if (hasBlobs_) {
    std::filesystem::path mb = path_;
    mb.replace_extension(".mb");
    mb_.open(mb, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    if (!mb_) throw std::runtime_error("ParadoxWriter: cannot create " + mb.string());
    // The .mb starts with one 4 KiB header block; mbSize_ tracks the file end, where new blocks
    // go.
    std::string header(kMbBlock, '\0');
    header[1] = 1;  // size in 4 KiB chunks
    mb_.write(header.data(), kMbBlock);
    mbSize_ = kMbBlock;
  }
}

ParadoxWriter::~ParadoxWriter() {
  try {
    Close();
  } catch (...) {
  }
}

uint32_t ParadoxWriter::FieldLength(const ParadoxField& f) const {
  switch (f.Type) {
    case 'A':
    case 'Y':
      return static_cast<uint32_t>(f.Size);
    case 'D':
    case 'I':
    case 'T':
    case '+':
      return 4;
    case 'S':
      return 2;
    case '$':
    case 'N':
    case '@':
      return 8;
    case 'L':
      return 1;
    case '#':
      return 17;
    default:
      // Blob fields: Size leader bytes plus a 10-byte tail of pointer, length and a 2-byte word.
      return static_cast<uint32_t>(f.Size) + 10;  // blobs: leader + pointer
  }
}

void ParadoxWriter::Add(const TableRow& row) {
  if (row.size() != fields_.size()) throw std::invalid_argument("ParadoxWriter: wrong number of values");
  // Records follow the block's 6-byte header, inBlock_ × recordSize_ bytes in.
  auto* record = reinterpret_cast<unsigned char*>(block_.data()) + 6 + size_t{inBlock_} * recordSize_;
  for (size_t i = 0; i < fields_.size(); ++i) {
    EncodeField(fields_[i], row[i], record);
    record += FieldLength(fields_[i]);
  }
  ++records_;
  // A full block is written at once; the partial last one waits for Close.
  if (++inBlock_ == recordsPerBlock_) FlushBlock();
}

void ParadoxWriter::EncodeField(const ParadoxField& f, const TableValue& v, unsigned char* out) {
  const uint32_t length = FieldLength(f);
  // Zeroing first leaves Null values and the unused part of short values blank.
  std::memset(out, 0, length);
  if (IsBlob(f.Type)) {
    EncodeBlob(f, v, out);
    return;
  }
  if (v.Type == TableValue::Null) return;
  switch (f.Type) {
    case 'A':
    case 'Y':
      std::memcpy(out, v.Bytes.data(), std::min<size_t>(v.Bytes.size(), length));
      break;
    case 'S':
      PutSortableInt(out, v.Int, 2);
      break;
    case 'I':
      PutSortableInt(out, v.Int, 4);
      break;
    case '+':
      PutSortableInt(out, v.Int, 4);
      // The highest autoincrement value seen goes into the header at 0x49.
      autoInc_ = std::max(autoInc_, v.Int);
      break;
    case 'N':
    case '$':
      PutSortableDouble(out, v.Type == TableValue::Integer ? static_cast<double>(v.Int) : v.Real);
      break;
    case 'D':
      PutSortableInt(out, DayNumber(v.Year, v.Month, v.Day), 4);
      break;
    case 'T':
      // Only the time of day is stored; the date parts are ignored.
      PutSortableInt(out, MillisecondsOfDay(v), 4);
      break;
    case '@':
      PutSortableDouble(out, static_cast<double>(DayNumber(v.Year, v.Month, v.Day)) * 86400000.0 +
                                 static_cast<double>(MillisecondsOfDay(v)));
      break;
    case 'L':
      // 0x80 marks a present value and the low bit gives the truth value: 0x81 or 0x80.
      out[0] = static_cast<unsigned char>(0x80 | (v.Int != 0 ? 1 : 0));
      break;
    case '#': {
      std::string decimal = v.Bytes;
      // Integers become decimal text; otherwise Bytes must already hold decimal text, and Size
      // gives the decimals.
      if (v.Type == TableValue::Integer) decimal = std::to_string(v.Int);
      PutBcd(out, decimal, f.Size);
      break;
    }
    default:
      break;
  }
}

// A Null or empty blob leaves the whole field zero. Otherwise the first Size bytes go in the
// record, followed by the .mb pointer, the full length and the word 1. A value no longer than the
// leader gets pointer 0 and touches no .mb block.
void ParadoxWriter::EncodeBlob(const ParadoxField& f, const TableValue& v, unsigned char* out) {
  const auto leader = static_cast<uint32_t>(f.Size);
  if (v.Type == TableValue::Null || v.Bytes.empty()) return;
  const auto length = static_cast<uint32_t>(v.Bytes.size());
  std::memcpy(out, v.Bytes.data(), std::min(leader, length));
  const uint32_t pointer = length <= leader ? 0 : PutBlob(v.Bytes);
  PutLE32(out + leader, pointer);
  PutLE32(out + leader + 4, length);
  PutLE16(out + leader + 8, 1);
}

// Values up to 2048 bytes are packed in 16-byte chunks into a shared sub-block, and larger ones
// get their own run of 4 KiB blocks behind a 9-byte header.
uint32_t ParadoxWriter::PutBlob(const std::string& bytes) {
  const auto length = static_cast<uint32_t>(bytes.size());
  const uint32_t chunks = (length + 15) / 16;
  if (length <= 2048) {
    // A new sub-block starts when none is open, all 64 entries are used, or the data would pass
    // 4096. With subUsed_ 4000, a 150-byte value (10 chunks) needs 4160, so the previous block is
    // written back and a fresh one begins.
    if (sub_.empty() || subEntries_ == 64 || subUsed_ + chunks * 16 > kMbBlock) {
      FlushSubBlock();
      sub_.assign(kMbBlock, '\0');
      sub_[0] = 3;
      sub_[1] = 1;
      subOffset_ = mbSize_;
      mbSize_ += kMbBlock;
      mb_.seekp(static_cast<std::streamoff>(subOffset_));
      // Reserving now keeps mbSize_ equal to the file end, so a large blob written before this
      // sub-block fills lands after it.
      mb_.write(sub_.data(), kMbBlock);  // reserve; rewritten when full
      subEntries_ = 0;
      subUsed_ = kSubDataStart;
    }
    auto* entry = reinterpret_cast<unsigned char*>(sub_.data()) + 12 + 5 * subEntries_;
    // Entry: start in 16-byte units, chunk count, word 1, and bytes used in the last chunk. A
    // 40-byte value takes 3 chunks, with 40 - 32 = 8 in the last.
    entry[0] = static_cast<unsigned char>(subUsed_ / 16);
    entry[1] = static_cast<unsigned char>(chunks);
    PutLE16(entry + 2, 1);
    entry[4] = static_cast<unsigned char>(length - 16 * (chunks - 1));
    std::memcpy(sub_.data() + subUsed_, bytes.data(), length);
    subUsed_ += chunks * 16;
    // Sub-block offsets are multiples of 4096, so ORing in the entry index (0..63) keeps both
    // recoverable.
    return static_cast<uint32_t>(subOffset_) | static_cast<uint32_t>(subEntries_++);
  }
  // Covers the 9-byte header plus the data: 5000 bytes need (9+5000+4095)/4096 = 2 blocks.
  const uint32_t size4k = (9 + length + kMbBlock - 1) / kMbBlock;
  std::string block(size_t{size4k} * kMbBlock, '\0');
  auto* p = reinterpret_cast<unsigned char*>(block.data());
  p[0] = 2;
  PutLE16(p + 1, size4k);
  PutLE32(p + 3, length);
  PutLE16(p + 7, 1);
  std::memcpy(block.data() + 9, bytes.data(), length);
  const uint64_t offset = mbSize_;
  mb_.seekp(static_cast<std::streamoff>(offset));
  mb_.write(block.data(), static_cast<std::streamsize>(block.size()));
  mbSize_ += block.size();
  // The low byte 0xFF tells these pointers apart from sub-block entries, whose index is at most
  // 63.
  return static_cast<uint32_t>(offset) | 0xFF;
}

void ParadoxWriter::FlushSubBlock() {
  if (sub_.empty()) return;
  mb_.seekp(static_cast<std::streamoff>(subOffset_));
  mb_.write(sub_.data(), kMbBlock);
  sub_.clear();
}

// Blocks are numbered from 1 in write order; block k sits at headerSize_ + (k-1) × blockSize_. The
// block header holds next (k+1), previous (k-1, so 0 for the first) and the offset of the last
// record: 20 records of 100 bytes give 1900.
void ParadoxWriter::FlushBlock() {
  if (inBlock_ == 0) return;
  ++blocks_;
  auto* p = reinterpret_cast<unsigned char*>(block_.data());
  PutLE16(p, blocks_ + 1);  // the last block's link is cleared in Close
  PutLE16(p + 2, blocks_ - 1);
  PutLE16(p + 4, static_cast<uint16_t>((inBlock_ - 1) * recordSize_));
  db_.seekp(static_cast<std::streamoff>(headerSize_ + uint64_t{blocks_ - 1} * blockSize_));
  db_.write(block_.data(), blockSize_);
  block_.assign(blockSize_, '\0');
  inBlock_ = 0;
}

// Logical block i moves to slot n+1-i and its links are recomputed as slot numbers, 0 at the chain
// ends. With 3 blocks, logical 1 goes to slot 3 (next 2, previous 0), logical 2 to slot 2 (next 1,
// previous 3) and logical 3 to slot 1 (next 0, previous 2).
void ParadoxWriter::ReverseBlocks() {
  std::vector<std::string> blocks(blocks_, std::string(blockSize_, '\0'));
  for (uint32_t i = 0; i < blocks_; ++i) {
    db_.seekg(static_cast<std::streamoff>(headerSize_ + uint64_t{i} * blockSize_));
    db_.read(blocks[i].data(), blockSize_);
  }
  for (uint32_t i = 1; i <= blocks_; ++i) {  // logical block i goes to physical block n + 1 - i
    auto* p = reinterpret_cast<unsigned char*>(blocks[i - 1].data());
    PutLE16(p, i == blocks_ ? 0 : blocks_ - i);
    PutLE16(p + 2, i == 1 ? 0 : blocks_ + 2 - i);
    db_.seekp(static_cast<std::streamoff>(headerSize_ + uint64_t{blocks_ - i} * blockSize_));
    db_.write(blocks[i - 1].data(), blockSize_);
  }
}

void ParadoxWriter::WriteHeader() {
  std::string head(headerSize_, '\0');
  auto* h = reinterpret_cast<unsigned char*>(head.data());
  const bool extended = options_.FileVersion >= 5;
  const auto n = static_cast<uint32_t>(fields_.size());
  PutLE16(h + 0x00, recordSize_);
  PutLE16(h + 0x02, headerSize_);
  // File type 0 for keyed tables, 2 otherwise.
  h[0x04] = options_.Keyed ? 0 : 2;
  h[0x05] = static_cast<unsigned char>(options_.BlockSizeKiB);
  PutLE32(h + 0x06, records_);
  // The block count appears twice. The next two words hold 1 and blocks_, swapped under
  // ReverseChain, since logical block 1 then sits in slot blocks_; an empty table gets zeros.
  PutLE16(h + 0x0A, blocks_);
  PutLE16(h + 0x0C, blocks_);
  PutLE16(h + 0x0E, blocks_ == 0 ? 0 : options_.ReverseChain ? blocks_ : 1);
  PutLE16(h + 0x10, blocks_ == 0 ? 0 : options_.ReverseChain ? 1 : blocks_);
  PutLE16(h + 0x21, n);
  PutLE16(h + 0x23, options_.Keyed ? options_.KeyFields : 0);
  PutLE32(h + 0x25, extended ? 0xFF00FF00u : 0);
  h[0x29] = options_.SortOrder;
  h[0x39] = options_.FileVersion;
  PutLE32(h + 0x49, static_cast<uint32_t>(autoInc_));
  size_t pos = 0x58;
  if (extended) {
    PutLE16(h + 0x58, 0x0100u | options_.FileVersion);
    PutLE16(h + 0x5A, 0x0100u | options_.FileVersion);
    PutLE16(h + 0x64, n + 1);
    PutLE16(h + 0x68, n);
    PutLE16(h + 0x6A, options_.CodePage);
    pos = 0x78;
  }
  for (const ParadoxField& f : fields_) {
    // For '#', 'A' and 'Y' the size byte is Size (decimals for '#'); for other types it is the
    // in-record length.
    h[pos++] = TypeCode(f.Type);
    h[pos++] =
        static_cast<unsigned char>(f.Type == '#' || f.Type == 'A' || f.Type == 'Y' ? f.Size : FieldLength(f));
  }
  // Skips the 4-byte word and 4 bytes per field, left zero as the constructor's estimate assumes.
  pos += 4 + 4 * n;
  const std::string tableName = path_.filename().string();
  // The file name, at most 78 bytes, goes in a 79- or 261-byte area.
  std::memcpy(h + pos, tableName.data(), std::min<size_t>(tableName.size(), 78));
  pos += options_.FileVersion == 12 ? 261 : 79;
  for (const ParadoxField& f : fields_) {
    // Names are written back to back, each ended by a zero byte already in the buffer.
    std::memcpy(h + pos, f.Name.data(), f.Name.size());
    pos += f.Name.size() + 1;
  }
  if (extended) {
    // Version 5+ lists field numbers 1..n as 2-byte words, then the language driver.
    for (uint32_t i = 1; i <= n; ++i, pos += 2) PutLE16(h + pos, i);
    std::memcpy(h + pos, options_.LanguageDriver.data(), options_.LanguageDriver.size());
  }
  db_.seekp(0);
  db_.write(head.data(), headerSize_);
}

// The flush puts the partial block on disk before its next link is cleared. ReverseBlocks
// recomputes all links itself. The header comes last because it needs the final block and record
// counts. The open sub-block exists in the .mb only as zeros until FlushSubBlock writes it.
void ParadoxWriter::Close() {
  if (closed_) return;
  closed_ = true;
  FlushBlock();
  if (blocks_ > 0) {
    // The last block ends the chain.
    db_.seekp(static_cast<std::streamoff>(headerSize_ + uint64_t{blocks_ - 1} * blockSize_));
    const char zero[2] = {0, 0};
    db_.write(zero, 2);
  }
  if (options_.ReverseChain && blocks_ > 1) ReverseBlocks();
  WriteHeader();
  db_.close();
  if (hasBlobs_) {
    FlushSubBlock();
    mb_.close();
  }
}

}  // namespace kztest
