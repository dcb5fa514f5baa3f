#pragma once
// KzE2XLS_Spool: one growing part of the workbook stream (the cell records,
// the string table's CONTINUE records). Its bytes stay in memory until a
// chunk is full, then go into the workbook file as whole sectors, so a
// workbook of any size is built in bounded memory and written once. Without
// a container every byte stays in memory.

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/KzE2XLS_Container.h"

namespace kz::xls {

class TXlsSpool {
 public:
  explicit TXlsSpool(TXlsContainer* container = nullptr, std::size_t chunk = 1 << 16);

  void Append(std::string_view bytes);
  uint64_t Size() const { return size_; }
  // The sectors already in the file, in order, and the bytes after them.
  const TSectorChain& Chain() const { return chain_; }
  const std::string& Tail() const { return memory_; }

 private:
  TXlsContainer* container_;
  std::size_t chunk_;
  std::string memory_;
  TSectorChain chain_;
  uint64_t size_ = 0;
};

}  // namespace kz::xls
