/*
 * Checks the Variant value type: the kind each constructor yields, text conversion under US format
 * settings, and numeric, boolean and date conversions with their errors. It also checks strict
 * equality against converting equality, and the blank-or-zero test. The fixture sets the global
 * format settings before each test. Its saver member restores them afterwards, so a test may
 * change separators freely.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

namespace {

using namespace rtl;

class VariantTest : public ::testing::Test {
 protected:
  void SetUp() override { FormatSettings() = TFormatSettings::USWindows(); }
  // Constructed with the fixture, before SetUp runs, so it captures the settings as they were and
  // puts them back when the fixture is destroyed.
  TFormatSettingsSaver saver_;
};

TEST_F(VariantTest, KindsFromConstructors) {
  EXPECT_EQ(Variant().Kind(), vtEmpty);
  EXPECT_EQ(Variant::Null().Kind(), vtNull);
  EXPECT_EQ(Variant(true).Kind(), vtBoolean);
  // Short, unsigned and 64-bit integers all map to the single vtInteger kind.
  EXPECT_EQ(Variant(short{3}).Kind(), vtInteger);
  EXPECT_EQ(Variant(3u).Kind(), vtInteger);
  EXPECT_EQ(Variant(int64_t{3}).Kind(), vtInteger);
  EXPECT_EQ(Variant(3.0).Kind(), vtDouble);
  EXPECT_EQ(Variant(Currency::FromScaled(1)).Kind(), vtCurrency);
  EXPECT_EQ(Variant::FromDateTime(1.5).Kind(), vtDateTime);
  EXPECT_EQ(Variant("x").Kind(), vtString);
  // The std::string is built with an explicit length of 2, so the leading zero byte is kept rather
  // than ending the text.
  EXPECT_EQ(Variant::FromBytes(std::string("\0\1", 2)).Bytes().size(), 2u);
}

TEST_F(VariantTest, AsStringFollowsDelphiConversions) {
  struct Case {
    Variant value;
    const char* text;
  } cases[] = {
      {Variant(), ""},
      {Variant::Null(), ""},
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(-42), "-42"},
      {Variant(0.1 + 0.2), "0.3"},
      {Variant(1e20), "1E20"},
      {Variant(Currency::FromScaled(125000)), "12.5"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 5)), "3/5/2024"},
      {Variant::FromDateTime(EncodeDate(2024, 3, 5) + 0.5), "3/5/2024 12:00:00 PM"},
      {Variant("abc"), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.AsString(), c.text);
  // The separator is read at each call, so the change applies at once; the fixture's saver undoes
  // it.
  FormatSettings().DecimalSeparator = ',';
  EXPECT_EQ(Variant(1.5).AsString(), "1,5");
}

TEST_F(VariantTest, NumericConversions) {
  EXPECT_EQ(Variant(2.5).AsInt64(), 2);  // banker's rounding as Delphi
  EXPECT_EQ(Variant(3.5).AsInt64(), 4);
  // A currency with Value 25000 is 2.5, and it rounds to the even 2 just like the double 2.5 does.
  EXPECT_EQ(Variant(Currency::FromScaled(25000)).AsInt64(), 2);
  // True converts to -1, not 1.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant("12").AsInt64(), 12);
  EXPECT_EQ(Variant("1.25").AsDouble(), 1.25);
  // The stored Value is scaled by 10000, so 7 becomes 70000.
  EXPECT_EQ(Variant(7).AsCurrency().Value, 70000);
  // The text is parsed as month/day/year by the current settings.
  EXPECT_EQ(Variant("3/5/2024").AsDateTime(), EncodeDate(2024, 3, 5));
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  // Empty converts to 0, whereas Null throws, as the next block checks.
  EXPECT_EQ(Variant().AsDouble(), 0);
  try {
    (void)Variant::Null().AsDouble();
    FAIL();
  } catch (const EVariantTypeCastError& e) {
    EXPECT_EQ(e.Message(), "Could not convert variant of type (Null) into type (Double)");
  }
  EXPECT_THROW((void)Variant("abc").AsInt64(), EVariantTypeCastError);
  // 1 shifted left by 40 fits in 64 bits but not in the 32-bit AsInteger, so the range failure
  // also raises EVariantTypeCastError.
  EXPECT_THROW((void)Variant(int64_t{1} << 40).AsInteger(), EVariantTypeCastError);
}

// operator== needs both the same kind and the same value, while VarEquals converts first. So Null
// equals only Null, Empty equals "", and 12.5 equals the text "12.5".
TEST_F(VariantTest, EqualityAndBlankIfZero) {
  EXPECT_EQ(Variant(1), Variant(1));
  EXPECT_NE(Variant(1), Variant(1.0));  // strict: kinds differ
  EXPECT_TRUE(VarEquals(Variant(1), Variant(1.0)));
  EXPECT_TRUE(VarEquals(Variant::Null(), Variant::Null()));
  EXPECT_FALSE(VarEquals(Variant::Null(), Variant(0)));
  EXPECT_TRUE(VarEquals(Variant(), Variant("")));
  EXPECT_TRUE(VarEquals(Variant(12.5), Variant("12.5")));

  // Blank means Empty, Null, any numeric or date zero, or the exact text "0".
  struct Case {
    Variant value;
    bool blank;
  } cases[] = {
      {Variant(), true},
      {Variant::Null(), true},
      {Variant(0), true},
      {Variant(0.0), true},
      {Variant(Currency::FromScaled(0)), true},
      {Variant::FromDateTime(0), true},
      {Variant(5), false},
      {Variant(12.5), false},
      {Variant::FromDateTime(0.5), false},
      {Variant("0"), true},
      {Variant("0.00"), false},  // a text matches only "0" itself
      {Variant(""), false},
      {Variant("abc"), false},
  };
  // AsString labels a failing row.
  for (const Case& c : cases) EXPECT_EQ(VarIsBlankOrZeroText(c.value), c.blank) << c.value.AsString();
}

}  // namespace
