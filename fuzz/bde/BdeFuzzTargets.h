#pragma once
// The bodies of the table layer's fuzz harnesses, shared with the unit test
// that replays the inputs they once failed on. Each feeds bytes to a driver
// from memory, reads everything, and accepts the system's own errors
// (rtl::Exception and its kind); any other exception escapes and is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/DBErrors.h"
#include "platform/bde/TableDriver.h"
#include "platform/bde/dbase/DbfMemoFile.h"
#include "platform/bde/dbase/DbfTable.h"
#include "platform/bde/paradox/ParadoxBlobFile.h"
#include "platform/bde/paradox/ParadoxTable.h"
#include "platform/rtl/Exception.h"

namespace bdefuzz {

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Reads every field of every record, as the dataset does, then returns to the first.
inline void WalkTable(bde::TableDriver& table) {
  bde::FieldData value;
  (void)table.RecordCount();
  if (!table.First()) return;
  const uint64_t first = table.Position();
  do {
    for (size_t i = 0; i < table.Fields().size(); ++i) table.ReadField(i, value);
  } while (table.Next());
  table.GoTo(first);
}

// Length of the Paradox table at the start of the input, as its header gives
// it (header size + file blocks x block size), or the whole input when the
// header gives none shorter.
inline size_t ParadoxTableLength(const uint8_t* data, size_t size) {
  if (size < 0x0E) return size;
  const uint64_t length =
      bde::LoadLE16(data + 0x02) + uint64_t{bde::LoadLE16(data + 0x0C)} * data[0x05] * 1024;
  return length > 0 && length < size ? static_cast<size_t>(length) : size;
}

// A Paradox .db file followed by its .mb file (`cat t.db t.mb` makes one):
// the table's header tells where the .mb begins. An input that is the table
// alone gets a valid empty .mb.
inline void FuzzParadoxTable(const uint8_t* data, size_t size) {
  bde::DriverOptions options;
  options.TextCodePage = 1252;
  options.Passwords = {"rparadox"};
  const size_t tableLength = ParadoxTableLength(data, size);
  std::string mb = Bytes(data + tableLength, size - tableLength);
  if (mb.empty()) {
    mb.assign(4096, '\0');
    mb[1] = 1;
  }
  const bde::SiblingOpener siblings = [&mb](const std::string&) {
    return bde::MakeMemoryFile("fuzz.mb", mb);
  };
  try {
    bde::paradox::ParadoxTable table(bde::MakeMemoryFile("fuzz.db", Bytes(data, tableLength)), siblings,
                                     options);
    WalkTable(table);
  } catch (const rtl::Exception&) {
  }
}

// A Paradox .mb file; the first 10 bytes choose the record's blob pointer,
// its length and the encryption key.
inline void FuzzParadoxBlob(const uint8_t* data, size_t size) {
  if (size < 10) return;
  const uint32_t pointer = bde::LoadLE32(data);
  const uint32_t length = bde::LoadLE32(data + 4);
  const uint32_t key = bde::LoadLE16(data + 8);
  try {
    bde::paradox::ParadoxBlobFile blobs(bde::MakeMemoryFile("fuzz.mb", Bytes(data + 10, size - 10)), key);
    (void)blobs.Read(pointer, length);
    (void)blobs.Read(pointer | 0xFF, length);
  } catch (const rtl::Exception&) {
  }
}

// A dBase/FoxPro .dbf file, beside small valid memo files.
inline void FuzzDbfTable(const uint8_t* data, size_t size) {
  bde::DriverOptions options;
  options.TextCodePage = 1252;
  const bde::SiblingOpener siblings = [](const std::string& extension) {
    std::string memo(1024, 'x');
    if (extension == ".fpt") {
      memo.replace(0, 8, std::string("\0\0\0\x10\0\0\0\x40", 8));    // next block, block size 64
      memo.replace(512, 8, std::string("\0\0\0\x01\0\0\0\x05", 8));  // text, 5 bytes
    } else {
      memo.replace(0, 24, std::string(24, '\0'));
      memo.replace(512, 8, std::string("\xFF\xFF\x08\x00\x0D\x00\x00\x00", 8));  // 5 bytes
    }
    return bde::MakeMemoryFile("fuzz" + extension, memo);
  };
  try {
    bde::dbase::DbfTable table(bde::MakeMemoryFile("fuzz.dbf", Bytes(data, size)), siblings, options);
    WalkTable(table);
  } catch (const rtl::Exception&) {
  }
}

// A .dbt or .fpt memo file; the first 5 bytes choose the format and the block.
inline void FuzzDbfMemo(const uint8_t* data, size_t size) {
  if (size < 5) return;
  const auto format = static_cast<bde::dbase::MemoFormat>(data[0] % 3);
  const uint32_t block = bde::LoadLE32(data + 1);
  try {
    bde::dbase::DbfMemoFile memo(bde::MakeMemoryFile("fuzz.memo", Bytes(data + 5, size - 5)), format);
    (void)memo.Read(block);
    (void)memo.Read(1);
  } catch (const rtl::Exception&) {
  }
}

}  // namespace bdefuzz
