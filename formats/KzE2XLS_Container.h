#pragma once
// KzE2XLS_Container: the compound document (OLE2 structured storage, sectors
// of 512 bytes) around the workbook stream, written straight into the output
// file while the workbook is built.
//
// Parts of the stream that grow during the run (cell records, the string
// table) go to the file as whole sectors as soon as they are full; the parts
// known only at the end (the workbook globals) follow when the file ends, and
// the sector table then links every part in stream order. So the cells are
// written once, never copied through a temporary file. A stream shorter than
// 4096 bytes goes into the mini stream, as readers expect.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kz::xls {

inline constexpr std::size_t kSectorSize = 512;

// Sectors of the file holding one part of the stream, in order: runs of
// consecutive sectors as (first sector, count).
using TSectorChain = std::vector<std::pair<uint32_t, uint32_t>>;

class TXlsContainer {
 public:
  // Writes into the empty file open on `fd` (which stays open); errors name
  // `fileName`.
  TXlsContainer(int fd, std::string fileName);

  // Whole sectors (a multiple of kSectorSize bytes) at the end of the file;
  // they join `chain`.
  void PutSectors(std::string_view bytes, TSectorChain& chain);
  // The same for sectors whose bytes are `first` followed by `second`.
  void PutSectors(std::string_view first, std::string_view second, TSectorChain& chain);

  // One part of the stream: bytes not yet written, or sectors already in the
  // file (Chain). Every part but the last must be whole sectors long.
  struct TPart {
    std::string_view Bytes;
    const TSectorChain* Chain = nullptr;
  };
  // Ends the file: the stream "Workbook" made of `parts` in order, the
  // directory, the sector tables and the header.
  void Finish(const std::vector<TPart>& parts);

  // Stream bytes before which whole sectors must end for a part of sectors
  // already written: the size of a filler for a stream of `size` bytes, 0 or
  // at least `minimum`.
  static std::size_t FillerSize(uint64_t size, std::size_t minimum);

 private:
  void WriteAt(uint64_t offset, std::string_view bytes);
  // Bytes as new sectors (the last one filled up with zeros).
  void PutPadded(std::string_view bytes, TSectorChain& chain);
  [[noreturn]] void Fail(const std::string& what) const;

  int fd_;
  std::string fileName_;
  uint32_t sectors_ = 0;  // sectors written after the header
};

}  // namespace kz::xls
