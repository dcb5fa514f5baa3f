/*
 * Writes an OLE2 compound document holding one stream, "Workbook", directly into an open file.
 * PutSectors appends whole 512-byte sectors after the header slot as parts of the stream become
 * ready. It records each part's sectors as runs in a TSectorChain, while sectors_ counts them and
 * fixes each new sector's offset. Finish must come last. It writes the remaining bytes, or the
 * whole stream into the mini stream when it is under 4096 bytes, then the directory, the sector
 * table with its DIFAT, and finally the header at offset 0.
 */
#include "formats/KzE2XLS_Container.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/Exception.h"

namespace kz::xls {

namespace {

// These are the sector-table markers: free, end of chain, and sectors holding the table itself or
// its DIFAT. kNoEntry also marks an absent directory sibling or child.
constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr uint32_t kNoEntry = 0xFFFFFFFF;
// Each sector holds 128 four-byte sector numbers.
constexpr std::size_t kEntriesPerSector = kSectorSize / 4;
// The header lists the first 109 table sectors; any more need DIFAT sectors.
constexpr std::size_t kHeaderDifat = 109;
constexpr std::size_t kMiniSectorSize = 64;
// Streams shorter than this go into 64-byte mini sectors.
constexpr uint64_t kMiniStreamCutoff = 4096;

// Little-endian write over existing bytes; out must already hold at + 4 bytes.
void PutDwordAt(std::string& out, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Rounds up; for example, 513 bytes need 2 sectors.
uint32_t SectorCount(uint64_t bytes) {
  return static_cast<uint32_t>((bytes + kSectorSize - 1) / kSectorSize);
}

// Extends the last run when the new sectors follow it directly; for example, run (10, 3) plus
// first 13, count 2 becomes (10, 5). Otherwise a new run starts.
void Append(TSectorChain& chain, uint32_t first, uint32_t count) {
  if (count == 0) return;
  if (!chain.empty() && chain.back().first + chain.back().second == first) {
    chain.back().second += count;
  } else {
    chain.emplace_back(first, count);
  }
}

// One 128-byte directory entry.
std::string DirectoryEntry(std::u16string_view name, uint8_t type, uint32_t child, uint32_t start,
                           uint32_t size) {
  // The name is stored as UTF-16LE. Its length field counts bytes including the terminating zero:
  // "Workbook" gives 18, and an empty name gives 0.
  std::string e(128, '\0');
  for (std::size_t i = 0; i < name.size(); ++i) {
    e[2 * i] = static_cast<char>(name[i] & 0xFF);
    e[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  const auto nameBytes = static_cast<uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1));
  e[64] = static_cast<char>(nameBytes & 0xFF);
  e[65] = static_cast<char>(nameBytes >> 8);
  e[66] = static_cast<char>(type);
  e[67] = type == 0 ? 0 : 1;  // black
  // Left and right siblings are always absent. The child is passed in, and the root passes 1, the
  // Workbook entry.
  PutDwordAt(e, 68, kNoEntry);
  PutDwordAt(e, 72, kNoEntry);
  PutDwordAt(e, 76, child);
  PutDwordAt(e, 116, start);
  PutDwordAt(e, 120, size);
  return e;
}

}  // namespace

TXlsContainer::TXlsContainer(int fd, std::string fileName) : fd_(fd), fileName_(std::move(fileName)) {}

// Throws an EInOutError prefixed with the file name and never returns.
void TXlsContainer::Fail(const std::string& what) const {
  throw rtl::EInOutError(fileName_ + ": Excel workbook: " + what);
}

// Writes at an absolute offset, retrying after EINTR and continuing after short writes. A write of
// zero bytes is reported as EIO.
void TXlsContainer::WriteAt(uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(std::string("cannot write: ") + std::strerror(n < 0 ? errno : EIO));
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += static_cast<uint64_t>(n);
  }
}

void TXlsContainer::PutSectors(std::string_view bytes, TSectorChain& chain) { PutSectors(bytes, {}, chain); }

// Both views go out back to back as new sectors at the end of the file. Their combined size must
// be whole sectors, or a logic_error is thrown; an empty pair adds nothing.
void TXlsContainer::PutSectors(std::string_view first, std::string_view second, TSectorChain& chain) {
  const uint64_t size = uint64_t{first.size()} + second.size();
  if (size % kSectorSize != 0) throw std::logic_error("compound document: part of partial sectors");
  if (size == 0) return;
  const uint32_t count = SectorCount(size);
  // Keeps every sector number below the special table values.
  if (sectors_ > kDifatSector - 1 - count) Fail("the workbook is too large");
  // Sector n starts at (n + 1) * 512 because the header fills the first 512 bytes; for example,
  // sector 0 starts at 512.
  const uint64_t offset = (uint64_t{sectors_} + 1) * kSectorSize;
  WriteAt(offset, first);
  WriteAt(offset + first.size(), second);
  Append(chain, sectors_, count);
  sectors_ += count;
}

void TXlsContainer::PutPadded(std::string_view bytes, TSectorChain& chain) {
  // For example, 1300 bytes are written as 1024 bytes directly, plus 276 bytes padded to 512:
  // three consecutive sectors in one run.
  const std::size_t whole = bytes.size() / kSectorSize * kSectorSize;
  PutSectors(bytes.substr(0, whole), chain);
  if (whole == bytes.size()) return;
  std::string last(bytes.substr(whole));
  last.resize(kSectorSize, '\0');
  PutSectors(last, chain);
}

// Gives 0 on a sector boundary. Otherwise it gives the bytes to the next boundary, one sector more
// when that is below minimum. For example, size 1000 with minimum 20 gives 24; with minimum 30 it
// gives 536.
std::size_t TXlsContainer::FillerSize(uint64_t size, std::size_t minimum) {
  std::size_t filler = (kSectorSize - size % kSectorSize) % kSectorSize;
  if (filler != 0 && filler < minimum) filler += kSectorSize;
  return filler;
}

void TXlsContainer::Finish(const std::vector<TPart>& parts) {
  uint64_t size = 0;
  // The total counts unwritten bytes plus the whole sectors of written parts, and must fit the
  // directory's 32-bit size.
  for (const TPart& part : parts) size += part.Chain != nullptr ? 0 : part.Bytes.size();
  for (const TPart& part : parts)
    if (part.Chain != nullptr)
      for (const auto& run : *part.Chain) size += uint64_t{run.second} * kSectorSize;
  if (size > UINT32_MAX) Fail("the workbook is too large");

  // The stream's sectors, or the mini stream's for a short stream.
  TSectorChain stream;
  TSectorChain miniStream;
  TSectorChain miniFat;
  uint32_t miniBytes = 0;
  // A short stream may not include parts already written as sectors. Its bytes are padded to
  // 64-byte mini sectors, written as the mini stream, and chained by a one-sector mini table.
  if (size < kMiniStreamCutoff) {
    std::string bytes;
    for (const TPart& part : parts) {
      if (part.Chain != nullptr && !part.Chain->empty())
        throw std::logic_error("compound document: a short stream in sectors");
      bytes.append(part.Bytes);
    }
    const std::size_t miniSectors = (bytes.size() + kMiniSectorSize - 1) / kMiniSectorSize;
    bytes.resize(miniSectors * kMiniSectorSize, '\0');
    miniBytes = static_cast<uint32_t>(bytes.size());
    PutPadded(bytes, miniStream);
    // A stream under 4096 bytes has at most 64 mini sectors, which fits the 128 entries; unused
    // entries stay free.
    std::string table(kSectorSize, '\xFF');
    for (std::size_t i = 0; i < miniSectors; ++i)
      PutDwordAt(table, 4 * i, i + 1 < miniSectors ? static_cast<uint32_t>(i + 1) : kEndOfChain);
    PutSectors(table, miniFat);
  } else {
    // Unwritten bytes collect in pending and are flushed just before a written part, so the chain
    // keeps stream order. Pending must then be whole sectors.
    std::string pending;
    for (const TPart& part : parts) {
      if (part.Chain == nullptr) {
        pending.append(part.Bytes);
        continue;
      }
      if (part.Chain->empty()) continue;
      if (pending.size() % kSectorSize != 0)
        throw std::logic_error("compound document: part of partial sectors before written sectors");
      PutSectors(pending, stream);
      pending.clear();
      for (const auto& run : *part.Chain) Append(stream, run.first, run.second);
    }
    PutPadded(pending, stream);
  }

  // The directory: the root (holding the mini stream) and the stream.
  const bool mini = !miniStream.empty();
  // With a mini stream, the root starts it and carries its size, and Workbook starts at mini
  // sector 0. Otherwise Workbook starts at its first sector.
  std::string directory =
      DirectoryEntry(u"Root Entry", 5, 1, mini ? miniStream.front().first : kEndOfChain, miniBytes);
  directory +=
      DirectoryEntry(u"Workbook", 2, kNoEntry, mini ? 0 : stream.front().first, static_cast<uint32_t>(size));
  // Two empty entries fill the sector: 4 * 128 = 512 bytes.
  directory += DirectoryEntry(u"", 0, kNoEntry, 0, 0);
  directory += DirectoryEntry(u"", 0, kNoEntry, 0, 0);
  TSectorChain directoryChain;
  PutSectors(directory, directoryChain);

  // The sector table covers every sector, its own and those of the table of
  // its sectors (DIFAT) included.
  uint32_t fatSectors = 0;
  uint32_t difatSectors = 0;
  // The table must also cover its own sectors and the DIFAT's, so the loop repeats until both
  // counts settle. For example, 1000 sectors need 8 table sectors; 1008 still fit in 8.
  while (true) {
    const uint64_t total = uint64_t{sectors_} + fatSectors + difatSectors;
    const auto needFat = static_cast<uint32_t>((total + kEntriesPerSector - 1) / kEntriesPerSector);
    // Each DIFAT sector lists 127 table sectors beyond the header's 109, plus a link to the next
    // DIFAT sector.
    const uint32_t needDifat = needFat > kHeaderDifat
                                   ? static_cast<uint32_t>((needFat - kHeaderDifat + kEntriesPerSector - 2) /
                                                           (kEntriesPerSector - 1))
                                   : 0;
    if (needFat == fatSectors && needDifat == difatSectors) break;
    fatSectors = needFat;
    difatSectors = needDifat;
  }
  const uint32_t firstFat = sectors_;
  const uint32_t firstDifat = firstFat + fatSectors;
  std::vector<uint32_t> fat(std::size_t{fatSectors} * kEntriesPerSector, kFreeSector);
  // Chains a part's sectors in run order and ends the chain with kEndOfChain; an empty chain
  // changes nothing.
  auto link = [&fat](const TSectorChain& chain) {
    uint32_t previous = kNoEntry;
    for (const auto& run : chain) {
      for (uint32_t s = run.first; s < run.first + run.second; ++s) {
        if (previous != kNoEntry) fat[previous] = s;
        previous = s;
      }
    }
    if (previous != kNoEntry) fat[previous] = kEndOfChain;
  };
  link(stream);
  link(miniStream);
  link(miniFat);
  link(directoryChain);
  for (uint32_t i = 0; i < fatSectors; ++i) fat[firstFat + i] = kFatSector;
  for (uint32_t i = 0; i < difatSectors; ++i) fat[firstDifat + i] = kDifatSector;

  std::string tables(std::size_t{fatSectors + difatSectors} * kSectorSize, '\0');
  for (std::size_t i = 0; i < fat.size(); ++i) PutDwordAt(tables, 4 * i, fat[i]);
  // DIFAT sectors follow the table in the same write, listing table sectors from index 109 onward,
  // with unused slots free.
  std::size_t at = std::size_t{fatSectors} * kSectorSize;
  for (uint32_t d = 0; d < difatSectors; ++d) {
    for (std::size_t k = 0; k < kEntriesPerSector - 1; ++k) {
      const std::size_t index = kHeaderDifat + d * (kEntriesPerSector - 1) + k;
      PutDwordAt(tables, at + 4 * k,
                 index < fatSectors ? firstFat + static_cast<uint32_t>(index) : kFreeSector);
    }
    PutDwordAt(tables, at + kSectorSize - 4, d + 1 < difatSectors ? firstDifat + d + 1 : kEndOfChain);
    at += kSectorSize;
  }
  TSectorChain tableChain;
  // The tables land exactly at firstFat, which was taken from sectors_ just before this write.
  PutSectors(tables, tableChain);

  // The header goes last, at offset 0, since it points at sectors placed only now.
  std::string header(kSectorSize, '\0');
  const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(header.data(), signature, sizeof signature);
  std::string fields;
  PutWord(fields, 0x003E);  // minor version
  PutWord(fields, 0x0003);  // major version: 512-byte sectors
  PutWord(fields, 0xFFFE);  // little-endian
  PutWord(fields, 9);       // sector size 2^9
  PutWord(fields, 6);       // mini sector size 2^6
  header.replace(24, fields.size(), fields);
  PutDwordAt(header, 44, fatSectors);
  PutDwordAt(header, 48, directoryChain.front().first);
  PutDwordAt(header, 56, static_cast<uint32_t>(kMiniStreamCutoff));
  PutDwordAt(header, 60, mini ? miniFat.front().first : kEndOfChain);
  PutDwordAt(header, 64, mini ? 1 : 0);
  PutDwordAt(header, 68, difatSectors > 0 ? firstDifat : kEndOfChain);
  PutDwordAt(header, 72, difatSectors);
  for (std::size_t i = 0; i < kHeaderDifat; ++i)
    PutDwordAt(header, 76 + 4 * i, i < fatSectors ? firstFat + static_cast<uint32_t>(i) : kFreeSector);
  WriteAt(0, header);
}

}  // namespace kz::xls
