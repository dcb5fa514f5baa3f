/*
 * Checks the date serials, display strings, equality and column-type names of jet Values.
 */
#include <gtest/gtest.h>

#include "platform/jet/Value.h"

namespace {

using namespace jet;

// Dates count days from 1899-12-30, so 1900-01-01 is 2.
TEST(JetValue, JetDates) {
  EXPECT_EQ(MakeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(MakeDate(1900, 1, 1), 2.0);
  // -1.25 is one whole day back, with the quarter day added forward as 06:00.
  EXPECT_EQ(MakeDate(1899, 12, 29, 6), -1.25);  // negative day, positive time
  EXPECT_EQ(FormatDate(-1.25), "1899-12-29 06:00:00");
  // 36525.999988425923 is 36525 plus 86399/86400, one second before midnight.
  EXPECT_EQ(FormatDate(36525.999988425923), "1999-12-31 23:59:59");
  EXPECT_EQ(FormatDate(MakeDate(2024, 2, 29, 13, 14, 15)), "2024-02-29 13:14:15");
  EXPECT_EQ(FormatDate(MakeDate(100, 1, 1)), "0100-01-01 00:00:00");
  EXPECT_EQ(FormatDate(MakeDate(9999, 12, 31, 23, 59, 59)), "9999-12-31 23:59:59");
}

TEST(JetValue, Display) {
  EXPECT_EQ(Value::CurrencyScaled(12345).ToDisplay(), "1.2345");
  EXPECT_EQ(Value::CurrencyScaled(-5).ToDisplay(), "-0.0005");
  // INT64_MIN divided by 10000 shows that the most negative amount formats without overflow.
  EXPECT_EQ(Value::CurrencyScaled(INT64_MIN).ToDisplay(), "-922337203685477.5808");
  EXPECT_EQ(Value::Utf8("Grüße").ToDisplay(), "Grüße");
  EXPECT_EQ(Value::Binary("\x01\xAB").ToDisplay(), "01ab");
  EXPECT_EQ(Value::Bool(true).ToDisplay(), "1");
  EXPECT_TRUE(Value().IsNull());
  EXPECT_EQ(Value::Int(3), Value::Int(3));
  // Equality also compares the kind: Int 3 is not Currency 3.
  EXPECT_FALSE(Value::Int(3) == Value::CurrencyScaled(3));
}

TEST(JetValue, TypeNames) {
  EXPECT_STREQ(ColumnTypeName(ColumnType::Long), "Long Integer");
  EXPECT_STREQ(ColumnTypeName(ColumnType::Memo), "Memo/Hyperlink");
  EXPECT_TRUE(IsLongValueType(ColumnType::LongBinary));
  EXPECT_FALSE(IsLongValueType(ColumnType::Binary));
}

}  // namespace
