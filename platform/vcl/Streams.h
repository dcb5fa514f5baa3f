#pragma once
// Byte streams: the abstract TStream, files (buffered) and memory.
//
// Errors, with the texts the system prints:
//   EFCreateError  Cannot create file "<name>". <reason>
//   EFOpenError    Cannot open file "<name>". <reason>
//   EWriteError    Cannot write to file "<name>". <reason>   (an OS write failure)
//                  Stream write error                        (a short WriteBuffer elsewhere)
//   EReadError     Cannot read file "<name>". <reason>       (an OS read failure)
//                  Stream read error                         (ReadBuffer hit the end)
// <reason> is the operating system's text for the error (strerror).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Classes.h"

namespace vcl {

RTL_DECLARE_EXCEPTION(EStreamError, Exception);
RTL_DECLARE_EXCEPTION(EFCreateError, EStreamError);
RTL_DECLARE_EXCEPTION(EFOpenError, EStreamError);
RTL_DECLARE_EXCEPTION(EFilerError, EStreamError);
RTL_DECLARE_EXCEPTION(EReadError, EFilerError);
RTL_DECLARE_EXCEPTION(EWriteError, EFilerError);

enum TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

// File open modes: one access mode, optionally or-ed with a share mode.
// fmCreate creates the file, or truncates an existing one, for reading and writing.
// Share modes are accepted and not enforced (Linux has no mandatory locks).
constexpr uint16_t fmCreate = 0xFF00;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;

class TStream : public TObject {
 public:
  VCL_CLASS_NAME(TStream)

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  // Writes count bytes; returns how many were written.
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  virtual int64_t Position() const = 0;
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size() const = 0;
  virtual void SetSize(int64_t size) = 0;

  // Exactly count bytes or EReadError "Stream read error".
  void ReadBuffer(void* buffer, int64_t count);
  // Exactly count bytes or EWriteError "Stream write error".
  void WriteBuffer(const void* buffer, int64_t count);
  // The bytes of text (WriteBuffer).
  void WriteString(std::string_view text) { WriteBuffer(text.data(), static_cast<int64_t>(text.size())); }
  // Copies count bytes from source's position; count 0 copies all of source
  // from its start. Returns the number copied.
  int64_t CopyFrom(TStream& source, int64_t count);
};

// A file. Reading and writing go through a 64 KiB buffer, so many small
// writes cost few system calls. Pending bytes reach the file at Flush, at a
// seek, read or size change, at Handle(), and at destruction. A write error
// may therefore surface at a later Write or at Flush: call Flush() before
// destroying a stream you wrote, since the destructor cannot report one.
class TFileStream : public TStream {
 public:
  static constexpr int64_t BufferSize = 64 * 1024;

  // EFCreateError (fmCreate) or EFOpenError naming the file and the reason.
  // Messages name `shownName` instead of fileName when one is given (a
  // temporary file is reported under the name it will get).
  TFileStream(const std::string& fileName, uint16_t mode, const std::string& shownName = {});
  ~TFileStream() override;  // flushes (errors lost: see above) and closes
  VCL_CLASS_NAME(TFileStream)

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override;
  void SetSize(int64_t size) override;

  // Hands the buffered bytes to the operating system (EWriteError on failure).
  void Flush();
  // The file descriptor, after Flush(), so that fdatasync(Handle()) covers
  // every byte written so far.
  int Handle();
  const std::string& FileName() const { return fileName_; }

 private:
  void WriteAt(const char* data, size_t count, int64_t offset);
  void FillReadBuffer();
  void DropReadBuffer();
  [[noreturn]] void RaiseWriteError(int err) const;
  [[noreturn]] void RaiseReadError(int err) const;

  std::string fileName_;
  int fd_ = -1;
  bool writable_ = true;
  int64_t position_ = 0;  // logical position of the stream
  // Pending writes: bytes for the file from writeStart_ onwards.
  std::vector<char> writeBuffer_;
  int64_t writeStart_ = 0;
  // Read-ahead: readBuffer_[readIndex_..] are the file's bytes at position_.
  std::vector<char> readBuffer_;
  size_t readIndex_ = 0;
};

// A stream in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  VCL_CLASS_NAME(TMemoryStream)

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Position() const override { return position_; }
  int64_t Size() const override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t size) override;  // new bytes are zero; the position stays within the size

  const char* Memory() const { return data_.data(); }
  char* Memory() { return data_.data(); }
  const std::string& Bytes() const { return data_; }
  void Clear();  // size and position 0

  // Replaces the content with the whole of stream (from its start) / the file
  // (EFOpenError / EReadError); position 0 afterwards.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  // Writes the whole content (EFCreateError / EWriteError).
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::string& fileName) const;

 private:
  std::string data_;
  int64_t position_ = 0;
};

// A memory stream over a string of bytes.
class TStringStream : public TMemoryStream {
 public:
  explicit TStringStream(std::string_view data = {});
  VCL_CLASS_NAME(TStringStream)
  const std::string& DataString() const { return Bytes(); }
};

}  // namespace vcl
