#include "formats/KzE2XLS_Spool.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/winapi/FileSystem.h"

namespace kz::xls {

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw rtl::EInOutError("Temporary file of the workbook: " + what + ": " + std::strerror(errno));
}

}  // namespace

TXlsSpool::TXlsSpool(std::size_t memoryLimit) : memoryLimit_(memoryLimit) {}

TXlsSpool::~TXlsSpool() { Clear(); }

void TXlsSpool::Append(std::string_view bytes) {
  size_ += bytes.size();
  if (file_ == nullptr && memory_.size() + bytes.size() <= memoryLimit_) {
    memory_.append(bytes);
    return;
  }
  if (file_ == nullptr) Spill();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("write");
}

void TXlsSpool::Spill() {
  // The file is named only between its creation and the removal of the name.
  const std::string name = winapi::TempFileName("", "KzX");
  file_ = std::fopen(name.c_str(), "w+b");
  std::error_code ignored;
  std::filesystem::remove(name, ignored);
  if (file_ == nullptr) Fail("open");
  if (std::fwrite(memory_.data(), 1, memory_.size(), file_) != memory_.size()) Fail("write");
  std::string().swap(memory_);
}

void TXlsSpool::CopyTo(const std::function<void(std::string_view)>& sink) {
  if (file_ == nullptr) {
    if (!memory_.empty()) sink(memory_);
    return;
  }
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail("read");
  std::string chunk(1 << 16, '\0');
  while (true) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file_);
    if (n > 0) sink(std::string_view(chunk.data(), n));
    if (n < chunk.size()) break;
  }
  if (std::ferror(file_)) Fail("read");
  std::fseek(file_, 0, SEEK_END);
}

void TXlsSpool::Clear() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  std::string().swap(memory_);
  size_ = 0;
}

}  // namespace kz::xls
