/*
 * Tests conversions between code pages. CharToOem maps each byte of an ANSI page to an OEM page:
 * the 128 low bytes and the length are kept, and a missing character falls back to a best-fit
 * letter or '?'. The built-in tables must equal those BuildCharTable makes at run time. The
 * current pair comes from LC_ALL unless KZ_ANSI_CP and KZ_OEM_CP override it. ConvertCodePage also
 * reaches UTF-8 and multibyte pages and throws EConvertError for a page it cannot use.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/winapi/CharTable.h"
#include "platform/winapi/CodePages.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace winapi;

// Each of the 256 byte values once, in order, so byte b sits at index b; the zero byte at index 0
// is kept because the string is built with +=, not from a C string.
std::string AllBytes() {
  std::string s;
  for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

TEST(CharToOem, KeepsLengthAndAsciiForEveryPair) {
  const std::string all = AllBytes();
  const std::pair<int, int> pairs[] = {{1252, 437}, {1252, 850}, {1250, 852}, {1251, 866},
                                       {1253, 737}, {437, 1252}, {850, 1252}, {1256, 720}};
  // Every pair must give one output byte per input byte, whatever the pages, and the bytes below
  // 0x80 must pass through unchanged.
  for (const auto& [from, to] : pairs) {
    const std::string out = CharToOem(all, from, to);
    ASSERT_EQ(out.size(), all.size()) << from << "->" << to;
    // Only the upper 128 bytes may differ between the input and the output.
    EXPECT_EQ(out.substr(0, 0x80), all.substr(0, 0x80)) << from << "->" << to;
  }
}

TEST(CharToOem, SameCharacterOrBestFitOrQuestionMark) {
  struct Case {
    int ansi, oem;
    const char* in;
    const char* out;
  } cases[] = {
      {1252, 437, "\xE9\xC4\xDF\xFC", "\x82\x8E\xE1\x81"},       // é Ä ß ü exist in 437
      {1252, 437, "\xC0\xD5\x8A\x9F\xFD", "AOSYy"},              // À Õ Š Ÿ ý: base letters
      {1252, 437, "\x93\x94\x91\x92\x96\x97\x85", "\"\"''--."},  // quotes, dashes, ellipsis
      {1252, 437, "\x80\x86\x87\x89\x99\x81\xA9", "???????"},    // € † ‡ ‰ ™, undefined 0x81, ©
      {1252, 850, "\xC0\xD5\xA9\xA7", "\xB7\xE5\xB8\xF5"},       // À Õ © § exist in 850
      {1250, 852, "\x8A\xE8", "\xE6\x9F"},                       // Š č
      {1251, 866, "\xC0\xDF\xE0\xFF", "\x80\x9F\xA0\xEF"},       // А Я а я
      {437, 1252, "\x82\xC4\xB3\xDA\xB0", "\xE9-|+?"},           // é, box drawing, shade
      {1256, 720, "\xC7", "?"},                                  // no iconv data for 720
  };
  // The in and out fields are C strings, so no case can hold a zero byte; each output must match
  // byte for byte, with the pair and input in the failure message.
  for (const Case& c : cases)
    EXPECT_EQ(CharToOem(c.in, c.ansi, c.oem), c.out) << c.ansi << "->" << c.oem << " " << c.in;
}

TEST(CharToOem, BuiltInTablesMatchIconv) {
  for (const auto& [from, to] : {std::pair{1252, 437}, {1252, 850}, {437, 1252}, {850, 1252}}) {
    // A pair without a built-in table gives nullptr, and ASSERT_NE stops the test before the
    // dereference below.
    const auto* builtIn = detail::BuiltInCharTable(from, to);
    ASSERT_NE(builtIn, nullptr);
    // value() throws when no table could be built, which also fails the test.
    EXPECT_EQ(*builtIn, detail::BuildCharTable(from, to).value()) << from << "->" << to;
  }
  // 1252 -> 437 needs a substitute for 74 of the 128 high bytes, 1252 -> 850 for 31.
  auto substitutes = [](const std::array<uint8_t, 128>& t) {
    int n = 0;
    // An entry below 0x80 means the high byte has no equal in the target page and maps to an ASCII
    // substitute (a base letter, punctuation or '?'), so counting such entries counts the
    // substitutes.
    for (uint8_t b : t) n += b < 0x80;
    return n;
  };
  EXPECT_EQ(substitutes(*detail::BuiltInCharTable(1252, 437)), 74);
  EXPECT_EQ(substitutes(*detail::BuiltInCharTable(1252, 850)), 31);
}

TEST(CodePages, LocaleAndEnvironmentChooseThePair) {
  kztest::ScopedEnv env;
  env.Set("LC_ALL", "C");
  // With both overrides cleared only LC_ALL chooses, and the C locale gives the pair 1252 and 437.
  env.Set("KZ_ANSI_CP", nullptr);
  env.Set("KZ_OEM_CP", nullptr);
  EXPECT_EQ(AnsiCodePage(), 1252);
  EXPECT_EQ(OemCodePage(), 437);
  EXPECT_EQ(CharToOem("\xE9"), "\x82");
  env.Set("LC_ALL", "pl_PL.ISO-8859-2");  // need not be installed
  EXPECT_EQ(AnsiCodePage(), 1250);
  EXPECT_EQ(OemCodePage(), 852);
  env.Set("LC_ALL", "pl_PL.UTF-8");  // a UTF-8 charset: ANSI is UTF-8, OEM follows the language
  EXPECT_EQ(AnsiCodePage(), 65001);
  EXPECT_EQ(OemCodePage(), 852);
  // The overrides take precedence over the UTF-8 locale still set in LC_ALL, and the pair they
  // give is used in both directions.
  env.Set("KZ_OEM_CP", "850");
  env.Set("KZ_ANSI_CP", "1252");
  EXPECT_EQ(CharToOem("\xC0"), "\xB7");
  EXPECT_EQ(OemToChar("\xB7"), "\xC0");
}

TEST(ConvertCodePage, BetweenPagesAndUtf8) {
  struct Case {
    int from, to;
    std::string in, out;
  } cases[] = {
      {866, 1251, "\x80\x81\xAE\xEF", "\xC0\xC1\xEE\xFF"},            // АБоя
      {852, 1250, "\xB5", "\xC1"},                                    // Á
      {437, 1252, "\x82\x8E\xE1", "\xE9\xC4\xDF"},                    // éÄß
      {1252, 437, "\x80\xC0", "??"},                                  // no best fit here
      {1252, 65001, "\x80\xE9", "\xE2\x82\xAC\xC3\xA9"},              // € é
      {1252, 65001, std::string("\x81\x8D", 2), "\xC2\x81\xC2\x8D"},  // undefined bytes: C1
      {65001, 1252, "\xC2\x81", "\x81"},
      {65001, 1252, "a\xE2\x82\xAC\xD0\x96\xFF", "a\x80??"},         // Ж unmappable, bad byte
      {932, 65001, "\x93\xFA\x96\x7B", "\xE6\x97\xA5\xE6\x9C\xAC"},  // 日本
      {65001, 932, "\xE6\x97\xA5x", "\x93\xFAx"},
      {1251, 1251, "\xFF", "\xFF"},
  };
  // From 65001 to 1252, each unmappable character or invalid byte gives one '?', however many
  // bytes it takes: "a", the euro sign, the two-byte Ж and a lone 0xFF give "a", 0x80 and two '?'.
  for (const Case& c : cases)
    EXPECT_EQ(ConvertCodePage(c.in, c.from, c.to), c.out) << c.from << "->" << c.to << " " << c.in;
  EXPECT_EQ(ToUtf8("\xE9", 1252), "\xC3\xA9");
  EXPECT_EQ(FromUtf8("\xC3\xA9", 850), "\x82");
  // An unusable source page and an unknown target page both throw instead of producing '?'.
  EXPECT_THROW(ConvertCodePage("x", 720, 1252), rtl::EConvertError);
  EXPECT_THROW(ConvertCodePage("x", 1252, 99999), rtl::EConvertError);
}

}  // namespace
