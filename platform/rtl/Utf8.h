#pragma once
// UTF-8: the one decoder and encoder of the tree. A well-formed sequence is
// one of Unicode's (no overlong forms, no surrogates, nothing past U+10FFFF);
// a byte that starts none decodes as U+FFFD and is passed by alone.

#include <cstddef>
#include <string>
#include <string_view>

namespace rtl {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The length of the sequence a lead byte announces (1 for ASCII and for a
// byte that leads none).
inline std::size_t Utf8LeadLength(unsigned char b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 1;
}

// The length of the well-formed sequence that starts at in[i] (1 for ASCII),
// or 0 when the bytes there start none.
inline std::size_t Utf8SequenceLength(const unsigned char* in, std::size_t size, std::size_t i) {
  const unsigned char b = in[i];
  if (b < 0x80) return 1;
  const std::size_t length = Utf8LeadLength(b);
  if (length == 1 || length > size - i) return 0;
  char32_t c = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = in[i + k];
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  return length;
}

// The code point of the sequence at in[i], with i moved past it; U+FFFD and
// one byte for a byte that starts no well-formed sequence.
inline char32_t NextUtf8(const unsigned char* in, std::size_t size, std::size_t& i) {
  const unsigned char b = in[i];
  if (b < 0x80) {
    ++i;
    return b;
  }
  const std::size_t length = Utf8LeadLength(b);
  if (length == 1 || length > size - i) {
    ++i;
    return kReplacementCharacter;
  }
  char32_t c = length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char next = in[i + k];
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kReplacementCharacter;
    }
    c = (c << 6) | (next & 0x3F);
  }
  if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
    ++i;
    return kReplacementCharacter;
  }
  i += length;
  return c;
}

inline char32_t NextUtf8(std::string_view text, std::size_t& i) {
  return NextUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), i);
}

// The characters of UTF-8 text: the bytes that are no continuation byte.
inline std::size_t Utf8CharacterCount(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Appends the UTF-8 form of c (a Unicode scalar value).
inline void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace rtl
