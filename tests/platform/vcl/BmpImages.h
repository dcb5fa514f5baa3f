#pragma once
// Small BMP file images for tests of pictures and of the writers that store them.
#include <cstdint>
#include <string>

namespace kztest {

inline void PutLe(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A BMP file of width x height pixels at bitCount bits; a 40-byte header, or
// the 12-byte core header when core is set. Pixel bytes count up from 0.
inline std::string MakeBmp(int width, int height, int bitCount, bool core = false) {
  const uint32_t headerSize = core ? 12 : 40;
  const uint32_t colors = bitCount <= 8 ? (1u << bitCount) : 0;
  const uint32_t table = colors * (core ? 3 : 4);
  const uint32_t stride = ((static_cast<uint32_t>(width) * bitCount + 31) / 32) * 4;
  const uint32_t pixels = stride * static_cast<uint32_t>(height < 0 ? -height : height);
  const uint32_t offBits = 14 + headerSize + table;
  std::string b = "BM";
  PutLe(b, offBits + pixels, 4);
  PutLe(b, 0, 4);
  PutLe(b, offBits, 4);
  PutLe(b, headerSize, 4);
  if (core) {
    PutLe(b, static_cast<uint32_t>(width), 2);
    PutLe(b, static_cast<uint32_t>(height), 2);
    PutLe(b, 1, 2);
    PutLe(b, static_cast<uint32_t>(bitCount), 2);
  } else {
    PutLe(b, static_cast<uint32_t>(width), 4);
    PutLe(b, static_cast<uint32_t>(height), 4);
    PutLe(b, 1, 2);
    PutLe(b, static_cast<uint32_t>(bitCount), 2);
    PutLe(b, 0, 4);  // BI_RGB
    PutLe(b, pixels, 4);
    PutLe(b, 2835, 4);
    PutLe(b, 2835, 4);
    PutLe(b, 0, 4);
    PutLe(b, 0, 4);
  }
  for (uint32_t i = 0; i < table; ++i) b.push_back(static_cast<char>(i));
  for (uint32_t i = 0; i < pixels; ++i) b.push_back(static_cast<char>(i * 3 + 1));
  return b;
}

// The 8-byte header a graphic field puts before its BMP.
inline std::string WithGraphicHeader(const std::string& bmp) {
  std::string out;
  PutLe(out, 1, 2);
  PutLe(out, 0x0100, 2);
  PutLe(out, static_cast<uint32_t>(bmp.size()), 4);
  return out + bmp;
}

}  // namespace kztest
