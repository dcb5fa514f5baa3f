/*
 * Reads the memo contents of dBase and FoxPro tables. The constructor takes the block size from
 * the file header, and Read turns a block number from a record into a byte offset. It then picks
 * the block layout by format: FoxPro blocks hold a big-endian length after a four-byte head, and
 * dBase IV blocks may hold a signature and a little-endian length. Any other block is read up to
 * the first 0x1A.
 */
#include "platform/bde/dbase/DbfMemoFile.h"

#include <algorithm>
#include <cstring>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/DBErrors.h"

namespace bde::dbase {

DbfMemoFile::DbfMemoFile(std::unique_ptr<IRandomAccessFile> file, MemoFormat format)
    : file_(std::move(file)), format_(format) {
  if (format_ == MemoFormat::DbtIII) return;  // the III header holds no block size
  unsigned char header[24];
  file_->ReadAt(0, header, sizeof header);
  if (format_ == MemoFormat::DbtIV) {
    blockSize_ = LoadLE16(header + 20);
    // A zero dBase IV size falls back to 512, but a zero FoxPro size is damage, since every block
    // would then start at offset 0.
    if (blockSize_ == 0) blockSize_ = 512;
  } else {
    blockSize_ = LoadBE16(header + 6);
    if (blockSize_ == 0) RaiseTableError(Name(), "Corrupt memo file header: block size 0");
  }
}

std::string DbfMemoFile::Read(uint64_t block, std::string_view field) {
  std::string memo = "Memo block " + std::to_string(block);
  if (!field.empty()) memo += " of " + FieldForMessage(field, 0);
  // For example, block 3 with 512-byte blocks starts at byte 1536; block 0 is refused below
  // because it is the header.
  const uint64_t offset = block * blockSize_;
  const uint64_t size = file_->Size();
  if (block == 0 || offset >= size) RaiseTableError(Name(), memo + " lies outside the memo file");
  if (format_ == MemoFormat::Fpt) {
    unsigned char head[8];
    file_->ReadAt(offset, head, sizeof head);
    const uint32_t length = LoadBE32(head + 4);
    // The FoxPro length counts only the data after the eight-byte block head.
    if (length > size - offset - 8) RaiseTableError(Name(), memo + " runs past the end of the file");
    return file_->ReadString(offset + 8, length);
  }
  if (format_ == MemoFormat::DbtIV && size - offset >= 8) {
    unsigned char head[8];
    file_->ReadAt(offset, head, sizeof head);
    static constexpr unsigned char kSignature[4] = {0xFF, 0xFF, 0x08, 0x00};
    if (std::memcmp(head, kSignature, 4) == 0) {
      const uint32_t length = LoadLE32(head + 4);
      // The dBase IV length includes its own eight-byte head, so 8 is an empty memo and any
      // smaller value is damage.
      if (length < 8 || length - 8 > size - offset - 8) RaiseTableError(Name(), memo + " has a bad length");
      return file_->ReadString(offset + 8, length - 8);
    }
  }
  // dBase III memos, and dBase IV blocks without the signature, are scanned for the terminator
  // instead.
  return ReadUntilTerminator(offset);
}

// dBase III memos run until the first 0x1A (or the end of the file).
std::string DbfMemoFile::ReadUntilTerminator(uint64_t offset) {
  std::string out;
  const uint64_t size = file_->Size();
  char chunk[512];
  while (offset < size) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, size - offset));
    file_->ReadAt(offset, chunk, n);
    // The scan goes 512 bytes at a time, so a memo ending mid-chunk keeps only the bytes before
    // 0x1A.
    const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, n));
    if (end != nullptr) {
      out.append(chunk, static_cast<size_t>(end - chunk));
      return out;
    }
    out.append(chunk, n);
    offset += n;
  }
  return out;
}

}  // namespace bde::dbase
