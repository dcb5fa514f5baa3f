// Images recognised by their bytes: each kind bare, behind the graphic header
// and inside a wrapper with bytes after it; what is no image stays none.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/ImageBytes.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/platform/vcl/ImageFiles.h"

namespace kztest {
namespace {

// One image kind under test: its bytes and the kind and size RecognizeImage must report for them.
struct ImageCase {
  const char* Name;
  std::string Bytes;
  vcl::TImageKind Kind;
  int Width;
  int Height;
};

TEST(RecognizeImage, FindsEachKindBareBehindTheGraphicHeaderAndInsideAWrapper) {
  const ImageCase cases[] = {
      {"bmp", MakeBmp(5, 3, 24), vcl::ikBmp, 5, 3},
      {"core bmp", MakeBmp(4, 2, 8, true), vcl::ikBmp, 4, 2},
      {"png", MakePng(640, 480), vcl::ikPng, 640, 480},
      {"gif", MakeGif(16, 9), vcl::ikGif, 16, 9},
      {"jpeg", MakeJpeg(300, 200), vcl::ikJpeg, 300, 200},
  };
  for (const ImageCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string header;
    // The header is three little-endian fields of 2, 2 and 4 bytes, the last holding the image's
    // length, so the image starts at offset 8.
    PutLe(header, 1, 2);
    PutLe(header, 0x0100, 2);
    PutLe(header, static_cast<uint32_t>(c.Bytes.size()), 4);
    // Bytes before the image that form no image header; the image is expected right after them,
    // with further bytes following it.
    const std::string wrapper = std::string(300, '\x01') + "OLE Package" + std::string(20, '\0');
    const struct {
      std::string Value;
      std::size_t Offset;
    } placements[] = {
        {c.Bytes, 0}, {header + c.Bytes, 8}, {wrapper + c.Bytes + "trailing bytes", wrapper.size()}};
    for (const auto& p : placements) {
      const vcl::TImageInfo info = vcl::RecognizeImage(p.Value);
      EXPECT_EQ(info.Kind, c.Kind);
      EXPECT_EQ(info.Offset, p.Offset);
      // Bytes() returns just the image out of the whole value, without the header, the wrapper or
      // the trailing bytes.
      EXPECT_EQ(info.Bytes(p.Value), c.Bytes);
      EXPECT_EQ(info.Width, c.Width);
      EXPECT_EQ(info.Height, c.Height);
    }
  }
}

TEST(RecognizeImage, TextAndBrokenHeadersAreNoImage) {
  // Neither stray signature text, a BMP start cut after four bytes, a PNG signature with nothing
  // after it, nor a long run of 'B' may count as an image.
  const std::string values[] = {"", "plain memo text with BM and GIF in it", std::string("BM\x10\x00", 4),
                                std::string("\x89PNG\r\n\x1a\n", 8), std::string(5000, 'B')};
  for (const std::string& value : values) EXPECT_FALSE(vcl::RecognizeImage(value).Found()) << value.size();
}

}  // namespace
}  // namespace kztest
