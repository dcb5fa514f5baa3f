#pragma once
// Pictures: TBitmap reads Windows bitmaps (BMP) of 1, 4, 8, 24 and 32 bits per
// pixel, TPicture holds one graphic. The writers use them for graphic fields:
// the spreadsheet stores the bitmap's device-independent form (the BMP
// without its 14-byte file header), the HTML page saves it as a .bmp file.
//
// Anything that is not such a bitmap raises EInvalidGraphic ("Picture cannot
// be loaded: ..."); nothing is read past the given bytes.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/vcl/Classes.h"

namespace vcl {

class EInvalidGraphic : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EInvalidGraphic"; }
};

class TBitmap {
public:
  // Loads a BMP file image (starting "BM"). Empty bytes give an empty bitmap.
  void LoadFromBytes(std::string_view bytes);
  void LoadFromFile(const std::filesystem::path& path);

  bool Empty() const { return FDib.empty(); }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int BitCount() const { return FBitCount; }

  // The device-independent bitmap: information header (a core header is
  // widened to the 40-byte form), colour table or masks, pixel rows. Empty
  // for an empty bitmap.
  const std::string& Dib() const { return FDib; }
  // The whole BMP file image (14-byte file header + Dib()); empty when Empty().
  std::string SaveToBytes() const;
  void SaveToFile(const std::filesystem::path& path) const;

private:
  std::string FDib;
  uint32_t FPixelOffset = 0;  // offset of the pixel rows within FDib
  int FWidth = 0;
  int FHeight = 0;
  int FBitCount = 0;
};

class TStream;

class TPicture : public TPersistent {
public:
  TPicture() = default;
  VCL_CLASS_NAME(TPicture)

  // From another TPicture: a copy of its graphic. Other sources hand over to
  // their AssignTo (a graphic blob field loads through LoadFromGraphicBlob).
  void Assign(const TPersistent& source) override;

  // A BMP file image; empty bytes clear the picture.
  void LoadFromBytes(std::string_view bytes);
  // A graphic field's stored value: the 8-byte graphic header (count 1, type
  // 0x0100, size = length - 8) is skipped when present, then the BMP follows.
  // Empty bytes (a null field) clear the picture.
  void LoadFromGraphicBlob(std::string_view bytes);
  // The rest of stream from its position, as LoadFromBytes.
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::filesystem::path& path);
  void SaveToFile(const std::filesystem::path& path) const;

  // The bitmap, created empty on first use.
  TBitmap& Bitmap();
  // The graphic, or none while nothing was loaded.
  const TBitmap* Graphic() const { return FBitmap.get(); }
  bool Empty() const { return !FBitmap || FBitmap->Empty(); }
  int Width() const { return FBitmap ? FBitmap->Width() : 0; }
  int Height() const { return FBitmap ? FBitmap->Height() : 0; }
  void Clear() { FBitmap.reset(); }

private:
  std::unique_ptr<TBitmap> FBitmap;
};

// The bytes of a graphic field's value without the 8-byte graphic header, or
// the bytes unchanged when the header is not there.
std::string_view StripGraphicHeader(std::string_view bytes);

}  // namespace vcl
