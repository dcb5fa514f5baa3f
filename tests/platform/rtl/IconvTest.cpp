#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"

namespace {

struct ConvertCase {
  const char* name;
  std::string bytes;
  const char* from;
  const char* to;
  std::string replacement;
  std::string expected;
  bool lossless;
};

class IconvConvertTest : public testing::TestWithParam<ConvertCase> {};

TEST_P(IconvConvertTest, ReplacesEachBadCharacterOnce) {
  const ConvertCase& c = GetParam();
  bool lossless = !c.lossless;
  EXPECT_EQ(rtl::IconvConvert(c.bytes, c.from, c.to, c.replacement, &lossless), c.expected);
  EXPECT_EQ(lossless, c.lossless);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IconvConvertTest,
    testing::Values(ConvertCase{"Cp1252ToUtf8", "caf\xE9", "CP1252", "UTF-8", "?", "caf\xC3\xA9", true},
                    // A character the target lacks: one replacement for the whole UTF-8 sequence.
                    ConvertCase{"Utf8MissingFromTarget", "a\xE2\x82\xACz\xE4\xB8\xADz", "UTF-8", "CP1250",
                                "?", "a\x80z?z", false},
                    // A bad lead byte and a sequence cut off at the end.
                    ConvertCase{"Utf8Undecodable", "a\xFFz\xC3", "UTF-8", "CP1252", "_", "a_z_", false},
                    // UTF-16 input skips a whole unit; the replacement is in the target charset.
                    ConvertCase{"Utf16Unmappable",
                                std::string("A\0\x00\x4E"
                                            "B\0",
                                            6),
                                "UTF-16LE", "CP1252", "?", "A?B", false},
                    ConvertCase{"ReplacementInUtf16", "x\x81y", "CP1252", "UTF-16LE",
                                std::string("\xFD\xFF", 2), std::string("x\0\xFD\xFFy\0", 6), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IconvConvert, UnknownCharsetIsAConvertError) {
  EXPECT_THROW(rtl::IconvConvert("x", "NO-SUCH-CHARSET", "UTF-8"), rtl::EConvertError);
  EXPECT_FALSE(rtl::IconvAvailable("NO-SUCH-CHARSET", "UTF-8"));
  EXPECT_TRUE(rtl::IconvAvailable("CP850", "UTF-8"));
}

TEST(Iconv, ConvertExactRefusesAnyLoss) {
  rtl::Iconv toLatin1("UTF-8", "CP1252");
  ASSERT_TRUE(toLatin1.Valid());
  EXPECT_EQ(toLatin1.ConvertExact("\xC3\xA9"), "\xE9");
  EXPECT_EQ(toLatin1.ConvertExact("\xE4\xB8\xAD"), std::nullopt);
  EXPECT_EQ(toLatin1.ConvertExact("\xC3"), std::nullopt);  // cut off
  EXPECT_EQ(toLatin1.ConvertExact("ok"), "ok");            // usable again after a failure
}

}  // namespace
