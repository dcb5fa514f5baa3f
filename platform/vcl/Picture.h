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

  bool Empty() const { return dib_.empty(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int BitCount() const { return bitCount_; }

  // The device-independent bitmap: information header (a core header is
  // widened to the 40-byte form), colour table or masks, pixel rows. Empty
  // for an empty bitmap.
  const std::string& Dib() const { return dib_; }
  // The whole BMP file image (14-byte file header + Dib()); empty when Empty().
  std::string SaveToBytes() const;
  void SaveToFile(const std::filesystem::path& path) const;

 private:
  std::string dib_;
  uint32_t pixelOffset_ = 0;  // offset of the pixel rows within dib_
  int width_ = 0;
  int height_ = 0;
  int bitCount_ = 0;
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
  const TBitmap* Graphic() const { return bitmap_.get(); }
  bool Empty() const { return !bitmap_ || bitmap_->Empty(); }
  int Width() const { return bitmap_ ? bitmap_->Width() : 0; }
  int Height() const { return bitmap_ ? bitmap_->Height() : 0; }
  void Clear() { bitmap_.reset(); }

 private:
  std::unique_ptr<TBitmap> bitmap_;
};

// The bytes of a graphic field's value without the 8-byte graphic header, or
// the bytes unchanged when the header is not there.
std::string_view StripGraphicHeader(std::string_view bytes);

}  // namespace vcl
