// Images recognised by their bytes: signature, dimensions and extent of BMP,
// GIF, JPEG and PNG file images.

#include "platform/vcl/ImageBytes.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace vcl {

namespace {

// How far into a value a wrapper may put its image.
constexpr std::size_t kWrapperScanLength = 4096;
// The graphic header of a Paradox graphic field: count 1, type 0x0100, size.
constexpr std::size_t kGraphicHeaderSize = 8;

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);

uint32_t Le16(std::string_view b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Le32(std::string_view b, std::size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }
uint32_t Be16(std::string_view b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1]));
}
uint32_t Be32(std::string_view b, std::size_t at) { return Be16(b, at) << 16 | Be16(b, at + 2); }
uint8_t Byte(std::string_view b, std::size_t at) { return static_cast<uint8_t>(b[at]); }

// A BMP file image: "BM", a file size that fits, a known information header
// and pixels that start inside the file.
bool ReadBmp(std::string_view b, TImageInfo& info) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t fileSize = Le32(b, 2);
  const uint32_t pixelOffset = Le32(b, 10);
  const uint32_t headerSize = Le32(b, 14);
  static constexpr std::array<uint32_t, 6> kHeaderSizes = {12, 40, 52, 56, 108, 124};
  bool knownHeader = false;
  for (uint32_t size : kHeaderSizes) knownHeader = knownHeader || size == headerSize;
  if (!knownHeader || b.size() < 14 + static_cast<std::size_t>(headerSize)) return false;
  // Some writers leave the file size 0 or short: the bytes that follow count then.
  std::size_t size = fileSize >= 14 + headerSize && fileSize <= b.size() ? fileSize : b.size();
  if (pixelOffset < 14 + headerSize || pixelOffset >= size) return false;
  if (headerSize == 12) {
    info.Width = static_cast<int>(Le16(b, 18));
    info.Height = static_cast<int>(Le16(b, 20));
  } else {
    info.Width = static_cast<int>(static_cast<int32_t>(Le32(b, 18)));
    info.Height = std::abs(static_cast<int>(static_cast<int32_t>(Le32(b, 22))));
  }
  if (info.Width <= 0 || info.Height <= 0) return false;
  info.Kind = ikBmp;
  info.Size = size;
  return true;
}

// A PNG file image: signature, IHDR first, chunks up to IEND.
bool ReadPng(std::string_view b, TImageInfo& info) {
  if (b.size() < 33 || b.substr(0, 8) != kPngSignature || b.substr(12, 4) != "IHDR") return false;
  info.Width = static_cast<int>(Be32(b, 16));
  info.Height = static_cast<int>(Be32(b, 20));
  std::size_t at = 8;
  while (at + 12 <= b.size()) {
    const std::size_t length = Be32(b, at);
    if (length > b.size() - at - 12) break;
    const std::string_view type = b.substr(at + 4, 4);
    at += 12 + length;
    if (type == "IEND") {
      info.Kind = ikPng;
      info.Size = at;
      return true;
    }
  }
  // A cut-off PNG still shows in most readers as far as it goes.
  info.Kind = ikPng;
  info.Size = b.size();
  return true;
}

// Skips the data sub-blocks starting at At; false when they run past the end.
bool SkipGifSubBlocks(std::string_view b, std::size_t& at) {
  while (at < b.size()) {
    const uint8_t length = Byte(b, at);
    at += 1 + static_cast<std::size_t>(length);
    if (length == 0) return at <= b.size();
  }
  return false;
}

// A GIF file image: signature, logical screen, blocks up to the trailer.
bool ReadGif(std::string_view b, TImageInfo& info) {
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return false;
  info.Width = static_cast<int>(Le16(b, 6));
  info.Height = static_cast<int>(Le16(b, 8));
  std::size_t at = 13;
  const uint8_t screenFlags = Byte(b, 10);
  if (screenFlags & 0x80) at += 3u * (2u << (screenFlags & 7));
  info.Kind = ikGif;
  info.Size = b.size();
  while (at < b.size()) {
    const uint8_t block = Byte(b, at);
    if (block == 0x3B) {
      info.Size = at + 1;
      break;
    }
    if (block == 0x21) {  // extension: label, then sub-blocks
      at += 2;
    } else if (block == 0x2C) {  // image: descriptor, colour table, code size, sub-blocks
      if (at + 10 > b.size()) break;
      const uint8_t imageFlags = Byte(b, at + 9);
      at += 10;
      if (imageFlags & 0x80) at += 3u * (2u << (imageFlags & 7));
      at += 1;
    } else {
      break;
    }
    if (!SkipGifSubBlocks(b, at)) break;
  }
  return true;
}

// A JPEG file image: SOI, markers up to a frame header for the size, the end
// of image after the scan.
bool ReadJpeg(std::string_view b, TImageInfo& info) {
  if (b.size() < 4 || Byte(b, 0) != 0xFF || Byte(b, 1) != 0xD8 || Byte(b, 2) != 0xFF) return false;
  std::size_t at = 2;
  while (at + 4 <= b.size() && Byte(b, at) == 0xFF) {
    const uint8_t marker = Byte(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const std::size_t length = Be16(b, at + 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame && at + 9 <= b.size()) {
      info.Height = static_cast<int>(Be16(b, at + 5));
      info.Width = static_cast<int>(Be16(b, at + 7));
    }
    at += 2 + length;
    if (marker == 0xDA) break;  // the scan's entropy-coded data follow
  }
  info.Kind = ikJpeg;
  info.Size = b.size();
  for (std::size_t i = at; i + 1 < b.size(); ++i) {
    if (Byte(b, i) == 0xFF && Byte(b, i + 1) == 0xD9) {
      info.Size = i + 2;
      break;
    }
  }
  return true;
}

bool ReadImageAt(std::string_view value, std::size_t offset, TImageInfo& info) {
  const std::string_view b = value.substr(offset);
  info = TImageInfo();
  if (!ReadPng(b, info) && !ReadGif(b, info) && !ReadJpeg(b, info) && !ReadBmp(b, info)) {
    info = TImageInfo();
    return false;
  }
  info.Offset = offset;
  return true;
}

bool HasGraphicHeader(std::string_view b) {
  return b.size() >= kGraphicHeaderSize && Le16(b, 0) == 1 && Le16(b, 2) == 0x0100;
}

}  // namespace

TImageInfo RecognizeImage(std::string_view bytes) {
  TImageInfo info;
  if (ReadImageAt(bytes, 0, info)) return info;
  if (HasGraphicHeader(bytes) && ReadImageAt(bytes, kGraphicHeaderSize, info)) return info;
  const std::size_t end = std::min(bytes.size(), kWrapperScanLength);
  for (std::size_t at = 1; at < end; ++at) {
    const char c = bytes[at];
    if ((c == 'B' || c == 'G' || c == '\x89' || c == '\xFF') && ReadImageAt(bytes, at, info)) return info;
  }
  return TImageInfo();
}

const char* ImageExtension(TImageKind kind) {
  switch (kind) {
    case ikBmp:
      return ".bmp";
    case ikGif:
      return ".gif";
    case ikJpeg:
      return ".jpg";
    case ikPng:
      return ".png";
    default:
      return "";
  }
}

const char* ImageMediaType(TImageKind kind) {
  switch (kind) {
    case ikBmp:
      return "image/bmp";
    case ikGif:
      return "image/gif";
    case ikJpeg:
      return "image/jpeg";
    case ikPng:
      return "image/png";
    default:
      return "";
  }
}

}  // namespace vcl
