/*
 * Turns BMP file images into one normalised device-independent bitmap and writes it back out as a
 * BMP file. TBitmap::LoadFromBytes checks the header size, colour depth, compression and
 * dimensions, widens a 12-byte core header to the 40-byte form, and copies the colour table and
 * pixel rows into dib_. It records pixelOffset_ so SaveToBytes can rebuild the 14-byte file
 * header. TPicture owns at most one TBitmap and swaps in a new one only after it has loaded
 * without throwing.
 */
#include "platform/vcl/Picture.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/vcl/Streams.h"
#include "platform/winapi/ReplacingFile.h"

namespace vcl {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
// Beyond this many pixels per side a bitmap is taken as damaged.
constexpr int64_t kMaxSide = 1 << 16;

// Every load failure becomes EInvalidGraphic with this common prefix; TBitmap::LoadFromFile
// appends the path to it.
[[noreturn]] void Fail(const std::string& reason) {
  throw EInvalidGraphic("Picture cannot be loaded: " + reason);
}

// Little-endian reads with no bounds check: callers must first prove that at + 1 (or at + 3) lies
// inside b.
uint32_t U16(std::string_view b, std::size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
uint32_t U32(std::string_view b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

void Put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The whole file goes into memory; a failed open reports errno's text and code through
// EInOutError.
std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw rtl::EInOutError("Cannot open file \"" + path.string() + "\". " + std::strerror(errno), errno);
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  // The picture takes its name only when complete: TFileStream names the
  // file and the reason of a failure, and the temporary file goes with it.
  winapi::TReplacingFile file(path.string());
  {
    TFileStream out(file.Path(), fmOpenWrite, path.string());
    out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    out.Flush();
  }
  file.Commit();
}

}  // namespace

void TBitmap::LoadFromBytes(std::string_view b) {
  if (b.empty()) {
    *this = TBitmap();
    return;
  }
  // The minimum of 18 bytes covers the 14-byte file header plus the 4-byte header-size field read
  // on the next lines.
  if (b.size() < kFileHeaderSize + 4 || b[0] != 'B' || b[1] != 'M') Fail("not a BMP image");
  const uint32_t offBits = U32(b, 10);
  const uint32_t headerSize = U32(b, kFileHeaderSize);
  // A core header holds 16-bit width and height, and has no compression or colours-used fields, so
  // those keep their defaults.
  const bool core = headerSize == kCoreHeaderSize;
  if (!core && headerSize != kInfoHeaderSize && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
      headerSize != 124) {
    Fail("unknown bitmap header of " + std::to_string(headerSize) + " bytes");
  }
  if (b.size() < kFileHeaderSize + headerSize) Fail("bitmap header is cut short");
  const std::string_view h = b.substr(kFileHeaderSize, headerSize);

  int64_t width, height;
  uint32_t bitCount, compression = kBiRgb, colorsUsed = 0;
  if (core) {
    width = U16(h, 4);
    height = U16(h, 6);
    bitCount = U16(h, 10);
  } else {
    // Info headers store signed sizes: a negative height means top-down rows. rows takes the
    // absolute value, while the copied header keeps the sign.
    width = static_cast<int32_t>(U32(h, 4));
    height = static_cast<int32_t>(U32(h, 8));
    bitCount = U16(h, 14);
    compression = U32(h, 16);
    colorsUsed = U32(h, 32);
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32) {
    Fail("unsupported colour depth of " + std::to_string(bitCount) + " bits");
  }
  if (!(compression == kBiRgb || (compression == kBiBitfields && bitCount == 32))) {
    Fail("unsupported compression " + std::to_string(compression));
  }
  const int64_t rows = height < 0 ? -height : height;
  // The side limit keeps later sums in range: 65536 pixels at 32 bits gives a 262144-byte stride,
  // times 65536 rows is 16 GiB, which still fits in uint64 before the size check.
  if (width <= 0 || rows == 0 || width > kMaxSide || rows > kMaxSide) {
    Fail("bad dimensions " + std::to_string(width) + " x " + std::to_string(height));
  }

  // Colour table (or the three masks after a 40-byte header).
  uint64_t colors = 0;
  // Up to 8 bits, a colours-used of 0 means a full table: 8 bits gives 256 entries, 1024 bytes
  // with 4-byte entries.
  if (bitCount <= 8) {
    const uint64_t maxColors = uint64_t{1} << bitCount;
    colors = colorsUsed == 0 ? maxColors : colorsUsed;
    if (colors > maxColors) Fail("colour table larger than the colour depth allows");
  } else if (!core) {
    colors = colorsUsed;
    if (colors > 256) Fail("colour table too large");
  }
  const uint64_t entrySize = core ? 3 : 4;
  uint64_t tableSize = colors * entrySize;
  // With bit fields and a 40-byte header, three 4-byte masks follow the header. Larger headers
  // carry the masks inside themselves.
  if (compression == kBiBitfields && headerSize == kInfoHeaderSize) tableSize += 12;
  const uint64_t tableStart = kFileHeaderSize + headerSize;
  if (tableStart + tableSize > b.size()) Fail("colour table is cut short");

  // Rows are padded to 4 bytes. For example, 3 pixels at 24 bits is 72 bits, (72 + 31) / 32 = 3
  // words, so 12 bytes per row, 9 of them pixels.
  const uint64_t stride = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  const uint64_t pixelSize = stride * static_cast<uint64_t>(rows);
  uint64_t pixelStart = tableStart + tableSize;
  // offBits is used only when it lies at or past the table and leaves room for every row.
  // Otherwise the rows are taken to follow the table directly.
  if (offBits >= pixelStart && offBits + pixelSize <= b.size()) pixelStart = offBits;
  if (pixelStart + pixelSize > b.size()) Fail("pixel data is cut short");

  // The bitmap is built in a local object and moved into *this only at the end, so a Fail part way
  // through leaves the current bitmap as it was.
  TBitmap result;
  std::string& dib = result.dib_;
  if (core) {
    // The core header is widened field by field: size, width, height, one plane, depth, no
    // compression, image size, two zero resolutions, colours used, zero important.
    Put32(dib, kInfoHeaderSize);
    Put32(dib, static_cast<uint32_t>(width));
    Put32(dib, static_cast<uint32_t>(height));
    Put16(dib, 1);
    Put16(dib, bitCount);
    Put32(dib, kBiRgb);
    Put32(dib, static_cast<uint32_t>(pixelSize));
    Put32(dib, 0);
    Put32(dib, 0);
    Put32(dib, static_cast<uint32_t>(colors));
    Put32(dib, 0);
    // Core table entries are 3-byte triples; each is padded with a zero byte to the 4-byte entry
    // of the widened header.
    for (uint64_t i = 0; i < colors; ++i) {
      dib.append(b.substr(tableStart + i * 3, 3));
      dib.push_back('\0');
    }
  } else {
    dib.append(h);
    dib.append(b.substr(tableStart, tableSize));
  }
  // pixelOffset_ counts from the start of dib_, so SaveToBytes adds the 14-byte file header to it.
  result.pixelOffset_ = static_cast<uint32_t>(dib.size());
  dib.append(b.substr(pixelStart, pixelSize));
  result.width_ = static_cast<int>(width);
  result.height_ = static_cast<int>(rows);
  result.bitCount_ = static_cast<int>(bitCount);
  *this = std::move(result);
}

void TBitmap::LoadFromFile(const std::filesystem::path& path) {
  try {
    LoadFromBytes(ReadWholeFile(path));
  } catch (EInvalidGraphic& e) {
    e.SetMessage(e.Message() + " (" + path.string() + ")");
    throw;
  }
}

std::string TBitmap::SaveToBytes() const {
  if (Empty()) return {};
  std::string out;
  out.reserve(kFileHeaderSize + dib_.size());
  out += "BM";
  // File header: total length, two zero reserved words, then the pixel offset measured from the
  // file's start.
  Put32(out, static_cast<uint32_t>(kFileHeaderSize + dib_.size()));
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(kFileHeaderSize + pixelOffset_));
  out += dib_;
  return out;
}

void TBitmap::SaveToFile(const std::filesystem::path& path) const { WriteWholeFile(path, SaveToBytes()); }

void TPicture::Assign(const TPersistent& source) {
  // Copying another TPicture deep-copies its bitmap, or leaves none when it has none; assigning a
  // picture to itself changes nothing.
  if (const auto* other = dynamic_cast<const TPicture*>(&source)) {
    if (other != this) {
      bitmap_ = other->bitmap_ ? std::make_unique<TBitmap>(*other->bitmap_) : nullptr;
    }
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::LoadFromStream(TStream& stream) {
  std::string bytes;
  char chunk[16384];
  // The stream is read from its current position in 16 KiB chunks until Read returns 0.
  for (int64_t n; (n = stream.Read(chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  LoadFromBytes(bytes);
}

TBitmap& TPicture::Bitmap() {
  if (!bitmap_) bitmap_ = std::make_unique<TBitmap>();
  return *bitmap_;
}

void TPicture::LoadFromBytes(std::string_view bytes) {
  if (bytes.empty()) {
    Clear();
    return;
  }
  // Loading into a temporary means a throwing load keeps the previous bitmap.
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromBytes(bytes);
  bitmap_ = std::move(bitmap);
}

void TPicture::LoadFromGraphicBlob(std::string_view bytes) { LoadFromBytes(StripGraphicHeader(bytes)); }

void TPicture::LoadFromFile(const std::filesystem::path& path) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromFile(path);
  bitmap_ = std::move(bitmap);
}

void TPicture::SaveToFile(const std::filesystem::path& path) const {
  // A picture with no bitmap writes an empty file.
  WriteWholeFile(path, bitmap_ ? bitmap_->SaveToBytes() : std::string());
}

std::string_view StripGraphicHeader(std::string_view bytes) {
  // The header counts only when the stored size matches the rest exactly: a 1000-byte value needs
  // a size of 992. Otherwise the bytes are returned unchanged.
  if (bytes.size() >= 8 && U16(bytes, 0) == 1 && U16(bytes, 2) == 0x0100 &&
      U32(bytes, 4) == bytes.size() - 8) {
    return bytes.substr(8);
  }
  return bytes;
}

}  // namespace vcl
