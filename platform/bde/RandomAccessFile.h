#pragma once
// Positioned reads of a table file: the one way the drivers read bytes, so
// tests and fuzzers can hand them files held in memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bde {

class IRandomAccessFile {
 public:
  virtual ~IRandomAccessFile() = default;

  // The path (or the name given to a memory file), used in error messages.
  virtual const std::string& Name() const = 0;
  virtual uint64_t Size() const = 0;

  // Reads exactly `count` bytes at `offset`; throws EDBEngineError naming the
  // file when the file is shorter.
  void ReadAt(uint64_t offset, void* buffer, size_t count);
  std::string ReadString(uint64_t offset, size_t count);

 protected:
  // Reads bytes already known to lie inside the file.
  virtual void DoRead(uint64_t offset, void* buffer, size_t count) = 0;
};

// Opens a file for reading; throws EDBEngineError "Cannot open file: <reason>".
std::unique_ptr<IRandomAccessFile> OpenRandomAccessFile(const std::string& path);

// A file whose bytes are held in memory.
std::unique_ptr<IRandomAccessFile> MakeMemoryFile(std::string name, std::string bytes);

}  // namespace bde
