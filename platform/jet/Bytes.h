/*
 * Reads and writes little-endian integers and doubles in byte buffers. The Get and Put functions
 * work on raw pointers with no bounds checks, so callers must already have the bytes in range. The
 * Append functions grow a Bytes vector when building structures. ByteView pairs a non-owning
 * pointer with a size and sends every typed read through Need before decoding it with the Get
 * functions.
 */
#pragma once
// Little-endian access to byte buffers. ByteView checks every access against its
// bounds and raises CorruptError, so a damaged file never reads outside a page.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/jet/Error.h"

namespace jet {

using Bytes = std::vector<uint8_t>;

// p[1] is promoted to int before the shift, so the two bytes combine without overflow before the
// cast.
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}
// The bits are copied with memcpy rather than through a pointer cast, which keeps the
// reinterpretation well-defined.
inline double GetDouble(const uint8_t* p) {
  uint64_t v = Get64(p);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
// Takes a 32-bit value and keeps its low 16 bits; the caller must have two writable bytes at p.
inline void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put24(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
}
inline void Put32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
// Low half first, matching Get64, so a Put64 then Get64 returns the same value.
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutDouble(uint8_t* p, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  Put64(p, v);
}

// Appending writers for building structures.
inline void Append8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void Append16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Append32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Append64(Bytes& b, uint64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void AppendBytes(Bytes& b, const uint8_t* p, size_t n) { b.insert(b.end(), p, p + n); }
inline void AppendBytes(Bytes& b, const Bytes& src) { b.insert(b.end(), src.begin(), src.end()); }

// A bounds-checked read-only window on bytes.
class ByteView {
 public:
  ByteView() = default;
  // The view does not own its bytes; they must outlive it.
  ByteView(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Views the vector's current storage, which stops being valid when the vector grows, reallocates
  // or is destroyed.
  explicit ByteView(const Bytes& b) : data_(b.data()), size_(b.size()) {}

  const uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }
  // Tests off <= size_ first and then compares n with the remainder, so off + n is never computed
  // and cannot wrap; with size 10 and off 8, n 2 passes and n 3 fails.
  bool Has(size_t off, size_t n) const { return off <= size_ && n <= size_ - off; }
  // what names the structure in the CorruptError message; the typed readers leave it at
  // "structure".
  void Need(size_t off, size_t n, const char* what = "structure") const {
    if (!Has(off, n)) throw CorruptError(std::string("truncated or damaged ") + what);
  }
  uint8_t U8(size_t off) const {
    Need(off, 1);
    return data_[off];
  }
  uint16_t U16(size_t off) const {
    Need(off, 2);
    return Get16(data_ + off);
  }
  uint32_t U24(size_t off) const {
    Need(off, 3);
    return Get24(data_ + off);
  }
  uint32_t U32(size_t off) const {
    Need(off, 4);
    return Get32(data_ + off);
  }
  // Reinterprets the unsigned bits, so bytes FF FF FF FF read as -1.
  int32_t I32(size_t off) const { return static_cast<int32_t>(U32(off)); }
  uint64_t U64(size_t off) const {
    Need(off, 8);
    return Get64(data_ + off);
  }
  double F64(size_t off) const {
    Need(off, 8);
    return GetDouble(data_ + off);
  }
  // The sub-view shares the parent's bytes and checks its own reads relative to its own start and
  // size.
  ByteView Sub(size_t off, size_t n) const {
    Need(off, n);
    return ByteView(data_ + off, n);
  }
  // Copies the viewed bytes into an owning buffer that no longer depends on the viewed storage.
  Bytes Copy() const { return Bytes(data_, data_ + size_); }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace jet
