/*
 * Reads the blobs of a Paradox table's .MB file that are too long for their in-record leader. When
 * the table has a key, every read goes through whole 256-byte aligned chunks that are decrypted
 * and then trimmed to the bytes asked for. Read splits the record's pointer into a block offset
 * and an entry index. Index 0xFF selects a single-blob block whose data follows at offset 9. Any
 * other index selects one of 64 five-byte entries of a sub-allocated block. Each path checks block
 * type, length and bounds first, and raises a table error naming the file and field.
 */
#include "platform/bde/paradox/ParadoxBlobFile.h"

#include <algorithm>
#include <cstring>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/DBErrors.h"
#include "platform/bde/paradox/ParadoxCrypt.h"

namespace bde::paradox {

namespace {
constexpr uint8_t kSingleBlob = 2;
constexpr uint8_t kSubAllocated = 3;
// Bound for a sub-allocated entry: its start plus size must stay within one 4 KiB block.
constexpr uint64_t kSubBlockSize = 4096;
}  // namespace

ParadoxBlobFile::ParadoxBlobFile(std::unique_ptr<IRandomAccessFile> file, uint32_t key)
    : file_(std::move(file)), key_(key) {}

void ParadoxBlobFile::ReadBytes(uint64_t offset, void* buffer, size_t count) {
  // With no key the bytes are read straight through, with no chunk alignment.
  if (key_ == 0) {
    file_->ReadAt(offset, buffer, count);
    return;
  }
  auto* out = static_cast<uint8_t*>(buffer);
  uint8_t chunk[256];
  while (count > 0) {
    // Example: offset 300 rounds down to chunk start 256, so skip is 44 and at most 212 bytes come
    // from this chunk before the loop moves on to chunk 512.
    const uint64_t chunkStart = offset & ~uint64_t{255};
    file_->ReadAt(chunkStart, chunk, sizeof chunk);
    DecryptBlobChunk(chunk, key_);
    const size_t skip = static_cast<size_t>(offset - chunkStart);
    const size_t n = std::min(count, sizeof chunk - skip);
    std::memcpy(out, chunk + skip, n);
    out += n;
    offset += n;
    count -= n;
  }
}

std::string ParadoxBlobFile::Read(uint32_t pointer, uint32_t length, std::string_view field) {
  // Example: pointer 0x00012305 gives entry index 5 in the block at offset 0x12300.
  const uint32_t index = pointer & 0xFF;
  const uint64_t blockOffset = pointer & 0xFFFFFF00u;
  std::string where = "blob at offset " + std::to_string(blockOffset);
  if (!field.empty()) where += " of " + FieldForMessage(field, 0);
  // A block offset of 0 would read the file header as a blob block.
  if (blockOffset == 0) RaiseTableError(Name(), "Corrupt " + where + ": it points into the file header");
  if (blockOffset + 12 > file_->Size()) RaiseTableError(Name(), "Corrupt " + where + ": outside the file");
  uint8_t head[12];
  ReadBytes(blockOffset, head, sizeof head);
  std::string data;
  if (index == 0xFF) {
    if (head[0] != kSingleBlob)
      RaiseTableError(
          Name(), "Corrupt " + where + ": block type " + std::to_string(head[0]) + " is not a blob block");
    // The single block stores its own length at byte 3, and it must equal the record's length.
    if (LoadLE32(head + 3) != length)
      RaiseTableError(Name(), "Corrupt " + where + ": length differs from the record's");
    if (length > file_->Size() - blockOffset - 9)
      RaiseTableError(Name(), "Corrupt " + where + ": runs past the end of the file");
    data.resize(length);
    ReadBytes(blockOffset + 9, data.data(), length);
    return data;
  }
  if (head[0] != kSubAllocated)
    RaiseTableError(Name(), "Corrupt " + where + ": block type " + std::to_string(head[0]) +
                                " is not a sub-allocated block");
  if (index >= 64)
    RaiseTableError(Name(), "Corrupt " + where + ": entry " + std::to_string(index) + " out of range");
  uint8_t entry[5];
  // Entries start right after the 12-byte block head, at 5 bytes each, so entry 63 ends at byte
  // 332.
  ReadBytes(blockOffset + 12 + 5 * index, entry, sizeof entry);
  if (entry[1] == 0 || entry[4] == 0 || entry[4] > 16)
    RaiseTableError(Name(), "Corrupt " + where + ": entry " + std::to_string(index) + " is empty");
  // Start and size are counted in 16-byte units, with entry[4] bytes used in the last unit.
  // Example: entry {2, 3, ., ., 5} starts at byte 32 and holds 16*2+5 = 37 bytes.
  const uint64_t start = uint64_t{16} * entry[0];
  const uint64_t size = uint64_t{16} * (entry[1] - 1) + entry[4];
  if (size != length) RaiseTableError(Name(), "Corrupt " + where + ": length differs from the record's");
  if (start + size > kSubBlockSize || blockOffset + start + size > file_->Size())
    RaiseTableError(Name(), "Corrupt " + where + ": entry runs past its block");
  data.resize(length);
  ReadBytes(blockOffset + start, data.data(), length);
  return data;
}

}  // namespace bde::paradox
