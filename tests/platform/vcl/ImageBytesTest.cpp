// Images recognised by their bytes: each kind bare, behind the graphic header
// and inside a wrapper with bytes after it; what is no image stays none.
#include <gtest/gtest.h>

#include <string>

#include "platform/vcl/ImageBytes.h"
#include "tests/platform/vcl/BmpImages.h"

namespace kztest {
namespace {

void PutBe(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string PngChunk(const std::string& type, const std::string& data) {
  std::string c;
  PutBe(c, static_cast<uint32_t>(data.size()), 4);
  c += type + data;
  PutBe(c, 0, 4);  // the check sum is not looked at
  return c;
}

std::string MakePng(int width, int height) {
  std::string ihdr;
  PutBe(ihdr, static_cast<uint32_t>(width), 4);
  PutBe(ihdr, static_cast<uint32_t>(height), 4);
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", "xyz") +
         PngChunk("IEND", "");
}

std::string MakeGif(int width, int height) {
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

std::string MakeJpeg(int width, int height) {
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
    PutLe(header, 1, 2);
    PutLe(header, 0x0100, 2);
    PutLe(header, static_cast<uint32_t>(c.Bytes.size()), 4);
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
      EXPECT_EQ(info.Bytes(p.Value), c.Bytes);
      EXPECT_EQ(info.Width, c.Width);
      EXPECT_EQ(info.Height, c.Height);
    }
  }
}

TEST(RecognizeImage, TextAndBrokenHeadersAreNoImage) {
  const std::string values[] = {"", "plain memo text with BM and GIF in it", std::string("BM\x10\x00", 4),
                                std::string("\x89PNG\r\n\x1a\n", 8), std::string(5000, 'B')};
  for (const std::string& value : values) EXPECT_FALSE(vcl::RecognizeImage(value).Found()) << value.size();
}

}  // namespace
}  // namespace kztest
