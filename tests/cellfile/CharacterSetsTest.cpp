#include "cellfile/CharacterSets.h"

#include "platform/winapi/CodePages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kz::ConvertToEbcdic;
using kz::ConvertToOem;

TEST(ConvertToEbcdic, MapsTextByteByByte) {
  EXPECT_EQ(ConvertToEbcdic("A1"), "\xC1\xF1");
  EXPECT_EQ(ConvertToEbcdic(""), "");
  EXPECT_EQ(ConvertToEbcdic("az Z9"), "\x81\xA9\x40\xE9\xF9");
  // Apostrophe and grave accent share one code; the vertical bar is 0x6A.
  EXPECT_EQ(ConvertToEbcdic("'`|"), "\x7D\x7D\x6A");
}

TEST(ConvertToEbcdic, ControlsPassAndHighBytesBecomeFullStop) {
  EXPECT_EQ(ConvertToEbcdic(std::string("\t\r\n\0", 4)), std::string("\t\r\n\0", 4));
  for (int b = 0x7F; b <= 0xFF; ++b) {
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(ConvertToEbcdic(one), "\x4B") << "byte " << b;
  }
}

TEST(ConvertToEbcdic, EveryPrintableByteHasItsOwnCodeExceptTheGraveAccent) {
  // The printable range maps into distinct codes, except 0x60 which shares
  // the apostrophe's: a slip in the table shows up as another collision.
  int seen[256] = {};
  for (int b = 0x20; b <= 0x7E; ++b) ++seen[kz::EbcdicTable[b]];
  int collisions = 0;
  for (int c : seen) collisions += c > 1 ? c - 1 : 0;
  EXPECT_EQ(collisions, 1);
  EXPECT_EQ(kz::EbcdicTable[0x27], kz::EbcdicTable[0x60]);
}

TEST(ConvertToOem, KeepsLengthAndAscii) {
  EXPECT_EQ(ConvertToOem(""), "");
  std::string ascii;
  for (int b = 0x20; b <= 0x7E; ++b) ascii += static_cast<char>(b);
  EXPECT_EQ(ConvertToOem(ascii), ascii);
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  EXPECT_EQ(ConvertToOem(high).size(), high.size());
}

TEST(ConvertToOem, ConvertsAnsiLettersToTheOemCodePage) {
  // Under the default pair 1252/437: e acute is 0xE9 in 1252 and 0x82 in 437.
  if (winapi::AnsiCodePage() != 1252 || winapi::OemCodePage() != 437)
    GTEST_SKIP() << "locale selects another code page pair";
  EXPECT_EQ(ConvertToOem("caf\xE9"), "caf\x82");
}

}  // namespace
