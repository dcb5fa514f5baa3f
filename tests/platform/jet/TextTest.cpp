#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/jet/Text.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Iconv.h"

namespace {

using namespace jet;

TEST(JetText, Utf8RoundTrip) {
  const std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
  std::u16string u = Utf8ToUtf16(s);
  ASSERT_EQ(u.size(), 6u);
  EXPECT_EQ(u[1], 0x00E9);
  EXPECT_EQ(u[2], 0x20AC);
  EXPECT_EQ(u[3], 0xD83D);
  EXPECT_EQ(Utf16ToUtf8(u), s);
}

TEST(JetText, InvalidUtf8BecomesReplacement) {
  std::u16string u = Utf8ToUtf16(std::string("a\xC3(b\xFF", 5));
  EXPECT_EQ(u, std::u16string(u"a\uFFFD(b\uFFFD"));
}

TEST(JetText, AnsiCodePages) {
  EXPECT_EQ(AnsiToUtf16("\x80\xE9", 1252), std::u16string(u"\u20AC\u00E9"));
  EXPECT_EQ(AnsiToUtf16("\xB9", 1250), std::u16string(u"\u0105"));  // ą
  EXPECT_EQ(AnsiToUtf16("\xC0", 1251), std::u16string(u"\u0410"));  // А
  EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u00E9", 1252), "\x80\xE9");
  EXPECT_EQ(Utf16ToAnsi(u"\u0410", 1252), "?");
  EXPECT_TRUE(CodePageSupported(1252));
  EXPECT_FALSE(CodePageSupported(99999));
  EXPECT_THROW(AnsiToUtf16("\xE9", 99999), UsageError);
}

// Text is decoded without iconv where that is safe; the result must be
// iconv's, byte for byte, in single-byte, double-byte and UTF-8 code pages.
TEST(JetText, AnsiTextDecodesAsIconvDoes) {
  std::vector<std::string> texts = {"\x82\xA0 \xB1\x81\x40", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC",
                                    "\xC3(\xFF\xF0\x9F\x98\x80", std::string("\xE9\0\xE9", 3)};
  for (int b = 0x80; b < 0x100; ++b) texts.push_back("a" + std::string(1, char(b)) + "z");
  for (int codePage : {1252, 1250, 1251, 1253, 1255, 437, 850, 866, 874, 932, 936, 949, 950, 65001}) {
    const std::string charset = rtl::CodePageCharset(codePage);
    for (const std::string& text : texts) {
      const std::string u = rtl::IconvConvert(text, charset, "UTF-16LE", std::string("\xFD\xFF", 2));
      std::u16string expected(u.size() / 2, u'\0');
      for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = char16_t(uint8_t(u[2 * i]) | (uint8_t(u[2 * i + 1]) << 8));
      // Twice: the first call may build what the second reuses.
      EXPECT_EQ(AnsiToUtf16(text, codePage), expected) << codePage << " " << text;
      EXPECT_EQ(AnsiToUtf16(text, codePage), expected) << codePage << " " << text;
    }
  }
}

TEST(JetText, Jet4CompressionOnlyWhereItApplies) {
  // Latin-1 text of 3+ characters: FF FE + one byte per character.
  Bytes c = EncodeJet4Text(u"Grüße", true, 1024);
  EXPECT_EQ(c, (Bytes{0xFF, 0xFE, 'G', 'r', 0xFC, 0xDF, 'e'}));
  EXPECT_EQ(DecodeJet4Text(c.data(), c.size()), u"Grüße");
  // Characters beyond Latin-1, short texts, long texts and columns without the
  // flag stay UCS-2.
  EXPECT_EQ(EncodeJet4Text(u"€uro", true, 1024).size(), 8u);
  EXPECT_EQ(EncodeJet4Text(u"ab", true, 1024).size(), 4u);
  EXPECT_EQ(EncodeJet4Text(std::u16string(1025, u'x'), true, 1024).size(), 2050u);
  EXPECT_EQ(EncodeJet4Text(u"abc", false, 1024).size(), 6u);
}

TEST(JetText, DecodesMixedCompressedText) {
  // Compressed "ab", switch to UCS-2 for "€", back for "c".
  Bytes b = {0xFF, 0xFE, 'a', 'b', 0x00, 0xAC, 0x20, 0x00, 'c'};
  EXPECT_EQ(DecodeJet4Text(b.data(), b.size()), u"ab€c");
}

TEST(JetText, NameFolding) {
  EXPECT_TRUE(NamesEqual(u"Orders", u"ORDERS"));
  EXPECT_TRUE(NamesEqual(u"Café", u"CAFÉ"));
  EXPECT_FALSE(NamesEqual(u"Cafe", u"Café"));
}

}  // namespace
