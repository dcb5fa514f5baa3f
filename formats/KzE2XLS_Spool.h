#pragma once
// KzE2XLS_Spool: bytes kept in memory up to a limit, then in an unnamed
// temporary file, so that a workbook of any size is built in bounded memory.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace kz::xls {

class TXlsSpool {
 public:
  explicit TXlsSpool(std::size_t memoryLimit = 1 << 20);
  ~TXlsSpool();
  TXlsSpool(const TXlsSpool&) = delete;
  TXlsSpool& operator=(const TXlsSpool&) = delete;

  void Append(std::string_view bytes);
  uint64_t Size() const { return size_; }
  // Hands every byte, in order, to `sink` in pieces.
  void CopyTo(const std::function<void(std::string_view)>& sink);
  // Drops the content (and the file).
  void Clear();

 private:
  void Spill();

  std::size_t memoryLimit_;
  std::string memory_;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
};

}  // namespace kz::xls
