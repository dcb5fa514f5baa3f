#pragma once
// Small PNG, GIF and JPEG file images of a given size for the tests: the
// structure that tells kind and size is real, the pixel data a token.
#include <cstdint>
#include <string>

#include "tests/platform/vcl/BmpImages.h"

namespace kztest {

inline void PutBe(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline std::string PngChunk(const std::string& type, const std::string& data) {
  std::string c;
  PutBe(c, static_cast<uint32_t>(data.size()), 4);
  c += type + data;
  PutBe(c, 0, 4);  // the check sum is not looked at
  return c;
}

inline std::string MakePng(int width, int height) {
  std::string ihdr;
  PutBe(ihdr, static_cast<uint32_t>(width), 4);
  PutBe(ihdr, static_cast<uint32_t>(height), 4);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", "xyz") +
         PngChunk("IEND", "");
}

inline std::string MakeGif(int width, int height) {
  std::string g = "GIF89a";
  PutLe(g, static_cast<uint32_t>(width), 2);
  PutLe(g, static_cast<uint32_t>(height), 2);
  g += std::string("\x80\x00\x00", 3);                      // a global table of two colours
  g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);          // the two colours
  g += std::string("\x21\xF9\x04\x01\x00\x00\x00\x00", 8);  // a graphic control extension
  g += std::string("\x2C\x00\x00\x00\x00", 5);
  PutLe(g, static_cast<uint32_t>(width), 2);
  PutLe(g, static_cast<uint32_t>(height), 2);
  g += std::string("\x00\x02\x02\x44\x01\x00\x3B", 7);  // flags, code size, one sub-block, end, trailer
  return g;
}

inline std::string MakeJpeg(int width, int height) {
  std::string j("\xFF\xD8", 2);
  j += std::string("\xFF\xE0\x00\x04\x4A\x46", 6);  // an application segment
  j += std::string("\xFF\xC0\x00\x0B\x08", 5);
  PutBe(j, static_cast<uint32_t>(height), 2);
  PutBe(j, static_cast<uint32_t>(width), 2);
  j += std::string("\x01\x01\x11\x00", 4);
  j += std::string("\xFF\xDA\x00\x02", 4);
  j += std::string("\x12\xFF\x00\x34\xFF\xD0\x56", 7);  // scan data with a stuffed byte and a restart
  j += std::string("\xFF\xD9", 2);
  return j;
}

}  // namespace kztest
