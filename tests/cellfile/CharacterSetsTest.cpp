#include <gtest/gtest.h>

#include <string>

#include "cellfile/CharacterSets.h"
#include "platform/winapi/CodePages.h"
#include "tests/support/ScopedEnv.h"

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

// Text in the ANSI page of the environment (KZ_ANSI_CP/KZ_OEM_CP) and what
// each option makes of it: one output byte per character.
TEST(CharacterSets, ConvertCharacterByCharacterThroughUnicode) {
  const struct {
    const char* Ansi;
    const char* Oem;
    std::string Text, ToOem, ToEbcdic;
  } cases[] = {
      // e acute is 0xE9 in 1252 and 0x82 in 437.
      {"1252", "437", "caf\xE9", "caf\x82", "\x83\x81\x86\x4B"},
      // UTF-8: Cyrillic letters go to their 866 bytes, e acute to its best
      // fit, the euro sign (no place in 866) to '?'.
      {"65001", "866", "\xD0\x9F\xD1\x8F \xC3\xA9\xE2\x82\xAC", "\x8F\xEF e?", "\x4B\x4B\x40\x4B\x4B"},
      // GBK: one double-byte character is one output byte.
      {"936", "437", "A\xD6\xD0", "A?", "\xC1\x4B"},
      // A byte that starts no UTF-8 character still gives one byte.
      {"65001", "437", "a\xFF", "a?", "\x81\x4B"},
  };
  for (const auto& c : cases) {
    kztest::ScopedEnv env;
    env.Set("KZ_ANSI_CP", c.Ansi);
    env.Set("KZ_OEM_CP", c.Oem);
    EXPECT_EQ(ConvertToOem(c.Text), c.ToOem) << c.Ansi << " " << c.Text;
    EXPECT_EQ(ConvertToEbcdic(c.Text), c.ToEbcdic) << c.Ansi << " " << c.Text;
  }
}

}  // namespace
