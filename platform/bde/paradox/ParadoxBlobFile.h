#pragma once
// The .MB file of a Paradox table: blobs too long for their in-record leader,
// in single blocks (type 2) or sub-allocated 4 KiB blocks (type 3).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bde/RandomAccessFile.h"

namespace bde::paradox {

class ParadoxBlobFile {
 public:
  // `key`: the table's encryption key, 0 for a plain file.
  ParadoxBlobFile(std::unique_ptr<IRandomAccessFile> file, uint32_t key);

  const std::string& Name() const { return file_->Name(); }

  // The blob a record points to: `pointer` is the record's offset word (block
  // offset with the entry index in the low byte), `length` the record's blob
  // length. Throws EDBEngineError naming the file (and `field`, when given)
  // when the blob is damaged.
  std::string Read(uint32_t pointer, uint32_t length, std::string_view field = {});

 private:
  // Reads (and decrypts) bytes at any offset.
  void ReadBytes(uint64_t offset, void* buffer, size_t count);

  std::unique_ptr<IRandomAccessFile> file_;
  uint32_t key_;
};

}  // namespace bde::paradox
