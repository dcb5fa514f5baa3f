#pragma once
// Runs of ASCII bytes in text, found eight bytes a step.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace rtl {

// The eight bytes at `p` as one word, in memory order.
inline uint64_t LoadWord(const void* p) {
  uint64_t word = 0;
  std::memcpy(&word, p, 8);
  return word;
}

// How many bytes of `word` (eight bytes in memory order) come before the
// first one above 0x7F; 8 when none is.
inline std::size_t LeadingAsciiBytes(uint64_t word) {
  const uint64_t high = word & 0x8080808080808080ULL;
  if (high == 0) return 8;
  const int zeros =
      std::endian::native == std::endian::little ? std::countr_zero(high) : std::countl_zero(high);
  return static_cast<std::size_t>(zeros / 8);
}

// The length of the run of ASCII bytes at the start of `bytes`.
inline std::size_t AsciiPrefix(std::string_view bytes) {
  std::size_t i = 0;
  while (i + 8 <= bytes.size()) {
    const std::size_t ascii = LeadingAsciiBytes(LoadWord(bytes.data() + i));
    i += ascii;
    if (ascii < 8) return i;
  }
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  return i;
}

}  // namespace rtl
