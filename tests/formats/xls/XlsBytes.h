#pragma once
// Helpers for byte-exact tests of worksheet files: hex literals and a walker
// over the BIFF record stream.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kztest::xls {

// "09 08 06 00" -> the bytes; spaces are ignored.
inline std::string Hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

// The bytes as "09 08 06 00" (for readable failure messages).
inline std::string ToHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

inline uint16_t Word(std::string_view b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b.at(at)) |
                               (static_cast<unsigned char>(b.at(at + 1)) << 8));
}

struct Record {
  uint16_t Id = 0;
  std::string Body;
};

// Splits a record stream; throws when a record runs past the end.
inline std::vector<Record> Records(std::string_view bytes) {
  std::vector<Record> out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 4) throw std::runtime_error("truncated record header");
    const uint16_t id = Word(bytes, pos);
    const uint16_t len = Word(bytes, pos + 2);
    if (bytes.size() - pos - 4 < len) throw std::runtime_error("record runs past the end");
    out.push_back({id, std::string(bytes.substr(pos + 4, len))});
    pos += 4 + std::size_t{len};
  }
  return out;
}

}  // namespace kztest::xls
