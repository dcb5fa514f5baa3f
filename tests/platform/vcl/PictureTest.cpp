// Bitmaps read from BMP bytes and graphic-field values, and the errors for
// everything else.
#include <gtest/gtest.h>

#include "platform/vcl/Graphics.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Streams.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/support/TestEnv.h"

namespace vcl {
namespace {

using kztest::MakeBmp;
using kztest::WithGraphicHeader;

// One bitmap to load: bits per pixel and the size passed to MakeBmp, where a negative height is
// kept as given.
struct DepthCase {
  int Bits;
  int Width;
  int Height;
};

class BitmapDepths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(BitmapDepths, LoadsAndGivesTheFileWithoutItsHeaderAsDib) {
  const auto [bits, w, h] = GetParam();
  const std::string bmp = MakeBmp(w, h, bits);
  TPicture pic;
  pic.LoadFromBytes(bmp);
  EXPECT_FALSE(pic.Empty());
  EXPECT_EQ(pic.Width(), w);
  // A negative height stores the rows top-down; Height() reports the magnitude, so -2 reads as 2.
  EXPECT_EQ(pic.Height(), h < 0 ? -h : h);
  EXPECT_EQ(pic.Graphic()->BitCount(), bits);
  // Dib() is the file without its 14-byte file header, and SaveToBytes() puts that header back so
  // the result matches the file exactly.
  EXPECT_EQ(pic.Graphic()->Dib(), bmp.substr(14));
  EXPECT_EQ(pic.Graphic()->SaveToBytes(), bmp);
}

// Covers depths 1, 4, 8, 24 and 32, plus one 24-bit image with a negative height.
INSTANTIATE_TEST_SUITE_P(Depths, BitmapDepths,
                         ::testing::Values(DepthCase{1, 9, 3}, DepthCase{4, 5, 2}, DepthCase{8, 3, 3},
                                           DepthCase{24, 4, 4}, DepthCase{32, 2, 5}, DepthCase{24, 3, -2}));

TEST(Bitmap, CoreHeaderIsWidenedToTheInfoHeader) {
  TBitmap bmp;
  bmp.LoadFromBytes(MakeBmp(3, 2, 8, /*core=*/true));
  EXPECT_EQ(bmp.Width(), 3);
  EXPECT_EQ(bmp.Height(), 2);
  const std::string& dib = bmp.Dib();
  // A 40-byte info header, a table of 256 four-byte colours, then two rows of three 8-bit pixels,
  // each row padded to 4 bytes.
  ASSERT_EQ(dib.size(), 40u + 256 * 4 + 4 * 2);
  // The header-size field now reads 40, the size of the info header.
  EXPECT_EQ(static_cast<unsigned char>(dib[0]), 40);
  // Colour entry 1 was the triple 03 04 05; now a quad with a zero byte.
  EXPECT_EQ(dib.substr(44, 4), std::string("\x03\x04\x05\x00", 4));
  // The saved file reads back to the same bitmap.
  TBitmap again;
  again.LoadFromBytes(bmp.SaveToBytes());
  EXPECT_EQ(again.Dib(), dib);
}

TEST(Picture, GraphicBlobHeaderIsSkippedOnlyWhenItMatches) {
  const std::string bmp = MakeBmp(2, 2, 24);
  TPicture pic;
  // The matching prefix is dropped, leaving the same DIB as the bare file.
  pic.LoadFromGraphicBlob(WithGraphicHeader(bmp));
  EXPECT_EQ(pic.Graphic()->Dib(), bmp.substr(14));

  pic.LoadFromGraphicBlob(bmp);  // no header: the bytes as they are
  EXPECT_EQ(pic.Width(), 2);

  std::string wrongSize = WithGraphicHeader(bmp);
  wrongSize[4] = 1;  // size no longer length - 8: not a graphic header
  // With the size field wrong, the prefix is read as part of the image bytes, which then are no
  // BMP, so the load throws.
  EXPECT_THROW(pic.LoadFromGraphicBlob(wrongSize), EInvalidGraphic);
}

TEST(Picture, EmptyBytesGiveAnEmptyPicture) {
  TPicture pic;
  pic.LoadFromBytes(MakeBmp(1, 1, 24));
  // Empty bytes clear a picture that held an image rather than throwing.
  pic.LoadFromGraphicBlob("");
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width(), 0);
  TBitmap bmp;
  bmp.LoadFromBytes("");
  EXPECT_TRUE(bmp.Empty());
  // An empty bitmap saves to no bytes at all.
  EXPECT_EQ(bmp.SaveToBytes(), "");
}

// Returns a copy of b with bytes written over it at offset at; the length stays the same because
// exactly as many bytes are replaced as are written.
std::string Patched(std::string b, std::size_t at, std::string_view bytes) {
  b.replace(at, bytes.size(), bytes);
  return b;
}

TEST(Picture, AnythingElseCannotBeLoaded) {
  const std::string good = MakeBmp(4, 4, 24);
  const std::string bad[] = {
      "GIF89a\x01\x00\x01\x00",                                           // another format
      "BM",                                                               // cut in the header
      good.substr(0, good.size() - 1),                                    // pixels cut short
      Patched(good, 14, std::string("\x40\x00\x00\x00", 4)),              // 64-byte OS/2 header
      Patched(good, 28, std::string("\x10\x00", 2)),                      // 16 bits per pixel
      Patched(good, 30, std::string("\x01\x00\x00\x00", 4)),              // RLE8 compression
      Patched(good, 18, std::string("\x00\x00\x00\x00", 4)),              // width 0
      Patched(good, 18, std::string("\xFF\xFF\xFF\x7F", 4)),              // absurd width
      Patched(MakeBmp(2, 2, 8), 46, std::string("\x01\x01\x00\x00", 4)),  // 257 colours
  };
  // Each bad input gets a fresh picture, so Empty() afterwards shows that a failed load leaves
  // nothing behind.
  for (const std::string& bytes : bad) {
    TPicture pic;
    try {
      pic.LoadFromBytes(bytes);
      ADD_FAILURE() << "loaded " << bytes.size() << " bytes";
    } catch (const EInvalidGraphic& e) {
      // rfind from position 0 can only match at the start, so this checks that the message begins
      // with that text.
      EXPECT_EQ(e.Message().rfind("Picture cannot be loaded: ", 0), 0u) << e.Message();
      EXPECT_STREQ(e.ClassName(), "EInvalidGraphic");
    }
    EXPECT_TRUE(pic.Empty());
  }
}

TEST(Picture, SavesAndLoadsFiles) {
  kztest::TempDir dir;
  TPicture pic;
  pic.LoadFromBytes(MakeBmp(3, 3, 4));
  pic.SaveToFile(dir / "p.bmp");
  EXPECT_EQ(kztest::ReadFile(dir / "p.bmp"), MakeBmp(3, 3, 4));
  TPicture back;
  back.LoadFromFile(dir / "p.bmp");
  EXPECT_EQ(back.Width(), 3);
  // A missing file and a missing directory both surface as rtl::EInOutError.
  EXPECT_THROW(back.LoadFromFile(dir / "missing.bmp"), rtl::EInOutError);
  EXPECT_THROW(pic.SaveToFile(dir / "no" / "such" / "dir.bmp"), rtl::EInOutError);
}

}  // namespace
}  // namespace vcl

namespace vcl {
namespace {

TEST(Picture, AssignCopiesAndStreamsLoad) {
  const std::string bmp = kztest::MakeBmp(2, 3, 8);
  TStringStream stream(bmp);
  TPicture a;
  a.LoadFromStream(stream);
  TPicture b;
  // Assign copies the graphic, so clearing a afterwards leaves b's bitmap intact; assigning a
  // TFont throws EConvertError.
  b.Assign(a);
  a.Clear();
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Graphic()->Dib(), bmp.substr(14));
  TFont font;
  EXPECT_THROW(b.Assign(font), EConvertError);
}

}  // namespace
}  // namespace vcl
