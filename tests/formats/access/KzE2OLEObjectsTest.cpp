// Pictures packed as Access's OLE objects, byte for byte: the Access OLE
// header, the OLE 1.0 embedded object, and for other images than bitmaps
// the Packager's native data around the file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "formats/KzE2OLE_Objects.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/support/DBaseParadoxWriter.h"

namespace kz {
namespace {

std::string Le32(uint32_t v) {
  std::string out;
  kztest::PutLe(out, v, 4);
  return out;
}

TEST(AccessPictureObject, ABitmapBecomesAPaintbrushObject) {
  const std::string bmp = kztest::MakeBmp(2, 1, 24);
  const std::string want =
      std::string("\x15\x1C\x2E\x00\x02\x00\x00\x00\x13\x00\x07\x00\x14\x00\x27\x00", 16) +
      std::string("\xFF\xFF\xFF\xFF", 4) + std::string("Paintbrush Picture\0PBrush\0", 26) + Le32(0x501) +
      Le32(2) + Le32(7) + std::string("PBrush\0", 7) + Le32(0) + Le32(0) +
      Le32(static_cast<uint32_t>(bmp.size())) + bmp + Le32(0x501) + Le32(0);
  EXPECT_EQ(AccessPictureObject(bmp), want);
  EXPECT_EQ(AccessPictureObject(kztest::GraphicBlob(bmp)), want) << "the graphic header is no part of it";
}

TEST(AccessPictureObject, OtherImagesBecomePackagesHoldingTheFile) {
  // A GIF of one pixel, then bytes that are no part of it.
  const std::string gif = std::string("GIF87a\x01\x00\x01\x00\x00\x00\x00", 13) +
                          std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B", 16);
  const std::string native = std::string("\x02\x00", 2) + std::string("Picture.gif\0Picture.gif\0", 24) +
                             std::string("\x00\x00\x03\x00", 4) + Le32(12) +
                             std::string("Picture.gif\0", 12) + Le32(static_cast<uint32_t>(gif.size())) + gif;
  const std::string want =
      std::string("\x15\x1C\x24\x00\x02\x00\x00\x00\x08\x00\x08\x00\x14\x00\x1C\x00", 16) +
      std::string("\xFF\xFF\xFF\xFF", 4) + std::string("Package\0Package\0", 16) + Le32(0x501) + Le32(2) +
      Le32(8) + std::string("Package\0", 8) + Le32(0) + Le32(0) + Le32(static_cast<uint32_t>(native.size())) +
      native + Le32(0x501) + Le32(0);
  EXPECT_EQ(AccessPictureObject(gif + "trailing"), want);
}

TEST(AccessPictureObject, BytesWithoutAPictureStayAsTheyAre) {
  for (const std::string& bytes :
       {std::string("BMxxxx"), std::string("plain text"), std::string(600, '\0'), std::string("GIF87a")})
    EXPECT_EQ(AccessPictureObject(bytes), "") << bytes;
}

}  // namespace
}  // namespace kz
