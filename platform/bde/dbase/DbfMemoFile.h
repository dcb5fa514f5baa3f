#pragma once
// Memo files of dBase and FoxPro tables: .DBT (dBase III and dBase IV forms)
// and .FPT (FoxPro).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bde/RandomAccessFile.h"

namespace bde::dbase {

enum class MemoFormat : uint8_t { DbtIII, DbtIV, Fpt };

class DbfMemoFile {
 public:
  // Reads the memo file header; throws EDBEngineError naming the file when it is damaged.
  DbfMemoFile(std::unique_ptr<IRandomAccessFile> file, MemoFormat format);

  MemoFormat Format() const { return format_; }
  uint32_t BlockSize() const { return blockSize_; }
  const std::string& Name() const { return file_->Name(); }

  // The content of the memo that starts at `block` (terminators and block
  // headers removed). Throws EDBEngineError naming the file (and `field`, when
  // given) for a block outside the file.
  std::string Read(uint64_t block, std::string_view field = {});

 private:
  std::string ReadUntilTerminator(uint64_t offset);

  std::unique_ptr<IRandomAccessFile> file_;
  MemoFormat format_;
  uint32_t blockSize_ = 512;
};

}  // namespace bde::dbase
