#pragma once
// Little- and big-endian loads from byte buffers.

#include <cstdint>
#include <cstring>

namespace bde {

inline uint16_t LoadLE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t LoadLE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t LoadLE64(const unsigned char* p) {
  return static_cast<uint64_t>(LoadLE32(p)) | static_cast<uint64_t>(LoadLE32(p + 4)) << 32;
}
inline uint16_t LoadBE16(const unsigned char* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t LoadBE32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}
inline uint64_t LoadBE64(const unsigned char* p) {
  return static_cast<uint64_t>(LoadBE32(p)) << 32 | LoadBE32(p + 4);
}
inline double BitsToDouble(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Paradox-style sortable numbers: integers with the sign bit flipped,
// doubles with the top bit set when positive and all bits inverted when negative.
inline int64_t DecodeSortableInt(uint64_t stored, int bits) {
  const uint64_t sign = uint64_t{1} << (bits - 1);
  const uint64_t v = stored ^ sign;
  // sign-extend from `bits`
  const uint64_t mask = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  const uint64_t value = v & mask;
  return (value & sign) ? static_cast<int64_t>(value | ~mask) : static_cast<int64_t>(value);
}
inline double DecodeSortableDouble(uint64_t stored) {
  const uint64_t top = uint64_t{1} << 63;
  return BitsToDouble((stored & top) ? (stored & ~top) : ~stored);
}

}  // namespace bde
