// The automation layer's texts for Booleans and dates, and how an assigned
// value becomes the stored value of a field of each type.
#include <gtest/gtest.h>

#include "platform/dao/FieldValues.h"
#include "platform/dao/OleErrors.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

namespace {

using jet::ColumnType;
using jet::Value;

// Day 0 of the date scale is 12/30/1899, so a value's whole part picks the day and its fraction
// the time. A zero time is left out, a zero day with a time gives the time alone, and 0 itself
// gives the date.
TEST(OleTexts, DatesRoundToTheSecondAndDropAZeroPart) {
  // The tests run under the C locale: US-English Windows settings.
  EXPECT_EQ(dao::OleDateToText(rtl::EncodeDate(2002, 3, 5)), "3/5/2002");
  EXPECT_EQ(dao::OleDateToText(rtl::EncodeDateTime(2002, 3, 5, 14, 7, 30, 0)), "3/5/2002 2:07:30 PM");
  EXPECT_EQ(dao::OleDateToText(rtl::EncodeTime(14, 7, 30, 0)), "2:07:30 PM") << "day 0: the time alone";
  // 23:59:59.600 rounds up to 24:00:00, which is midnight of 3/6, so the time part becomes zero
  // and only the date is written.
  EXPECT_EQ(dao::OleDateToText(rtl::EncodeDateTime(2002, 3, 5, 23, 59, 59, 600)), "3/6/2002")
      << "rounded to the second, into the next day";
  // A day before day 0 has a negative serial, yet its date prints the same way.
  EXPECT_EQ(dao::OleDateToText(rtl::EncodeDate(1850, 7, 1)), "7/1/1850");
  EXPECT_EQ(dao::OleDateToText(0), "12/30/1899");
  EXPECT_EQ(dao::OleBoolToText(true), "True");
  EXPECT_EQ(dao::OleBoolToText(false), "False");
}

// The engine reads back every date text the automation layer writes.
TEST(FieldValues, DateTextsReadBack) {
  // Covers a date alone, a full moment, a time alone on day 0, a date before day 0 and the last
  // day of year 9999. All are whole seconds, so the text loses nothing.
  for (const rtl::TDateTime d :
       {rtl::EncodeDate(2002, 3, 5), rtl::EncodeDateTime(1999, 12, 31, 23, 59, 59, 0),
        rtl::EncodeTime(0, 0, 1, 0), rtl::EncodeDateTime(1850, 1, 2, 3, 4, 5, 0),
        rtl::EncodeDate(9999, 12, 31)}) {
    const Value v = dao::FieldValue(rtl::Variant(dao::OleDateToText(d)), ColumnType::DateTime);
    ASSERT_EQ(v.GetKind(), Value::Kind::Date) << dao::OleDateToText(d);
    EXPECT_NEAR(v.AsDouble(), d, 1e-9) << dao::OleDateToText(d);
  }
}

// One row of the table below: the assigned text, the type of the field it is stored into, and the
// value expected.
struct TextCase {
  const char* Text;
  ColumnType Type;
  Value Expected;
};

TEST(FieldValues, TextsUseTheRunsSeparators) {
  rtl::TFormatSettingsSaver saver;
  // The separators differ from the C locale's, so only parsing through the settings can pass. ','
  // is the decimal point, and '.' groups thousands and separates date parts.
  rtl::FormatSettings().DecimalSeparator = ',';
  rtl::FormatSettings().ThousandSeparator = '.';
  rtl::FormatSettings().CurrencyString = "EUR";
  rtl::FormatSettings().DateSeparator = '.';
  rtl::FormatSettings().ShortDateFormat = "dd.MM.yyyy";
  // Worked: "19,99" for Currency gives 199900, the amount times 10000, and "(5,00 EUR)" reads the
  // parentheses as a minus, giving -50000. "-1" is True and "0" is False.
  const TextCase cases[] = {
      {"1234,5", ColumnType::Double, Value::Double(1234.5)},
      {"-0,25", ColumnType::Double, Value::Double(-0.25)},
      {"1.234.567,75", ColumnType::Double, Value::Double(1234567.75)},
      {"1E20", ColumnType::Double, Value::Double(1e20)},
      {"12", ColumnType::Long, Value::Double(12)},
      {"19,99", ColumnType::Currency, Value::CurrencyScaled(199900)},
      {"1.234,5678 EUR", ColumnType::Currency, Value::CurrencyScaled(12345678)},
      {"(5,00 EUR)", ColumnType::Currency, Value::CurrencyScaled(-50000)},
      {"True", ColumnType::Boolean, Value::Bool(true)},
      {"no", ColumnType::Boolean, Value::Bool(false)},
      {"0", ColumnType::Boolean, Value::Bool(false)},
      {"-1", ColumnType::Boolean, Value::Bool(true)},
      {"05.03.2002", ColumnType::DateTime, Value::Date(rtl::EncodeDate(2002, 3, 5))},
      {"2002-03-05 14:07:30", ColumnType::DateTime,
       Value::Date(rtl::EncodeDateTime(2002, 3, 5, 14, 7, 30, 0))},
      {"M\xFCller", ColumnType::Text, Value::Ansi("M\xFCller")},
      {"a\r\nb", ColumnType::Memo, Value::Ansi("a\r\nb")},
      {"\x01\x00\xFF", ColumnType::LongBinary, Value::Binary(std::string("\x01\x00\xFF", 3))},
  };
  for (const TextCase& c : cases) {
    // The binary text holds a zero byte, which would end a C-string copy after one byte, so its
    // three bytes are taken by count.
    const std::string text = c.Type == ColumnType::LongBinary ? std::string(c.Text, 3) : std::string(c.Text);
    const Value v = dao::FieldValue(rtl::Variant(text), c.Type);
    // Dates are doubles and are compared within a tolerance; every other kind must match exactly.
    if (c.Expected.GetKind() == Value::Kind::Date) {
      ASSERT_EQ(v.GetKind(), Value::Kind::Date) << c.Text;
      EXPECT_NEAR(v.AsDouble(), c.Expected.AsDouble(), 1e-9) << c.Text;
    } else {
      EXPECT_EQ(v, c.Expected) << c.Text;
    }
  }
}

TEST(FieldValues, NullsBytesAndRefusals) {
  // An explicit Null and an empty variant both store Null.
  EXPECT_TRUE(dao::FieldValue(rtl::Variant::Null(), ColumnType::Long).IsNull());
  EXPECT_TRUE(dao::FieldValue(rtl::Variant(), ColumnType::Text).IsNull());
  // Byte variants keep their bytes: as binary in a Binary field, and as ANSI text in a Memo.
  EXPECT_EQ(dao::FieldValue(rtl::Variant::FromBytes("BM"), ColumnType::Binary), Value::Binary("BM"));
  EXPECT_EQ(dao::FieldValue(rtl::Variant::FromBytes("memo"), ColumnType::Memo), Value::Ansi("memo"));
  // None of these texts parses as its type. The empty string is refused rather than taken as zero
  // or Null.
  for (const auto& [text, type] :
       {std::pair{"abc", ColumnType::Double}, std::pair{"maybe", ColumnType::Boolean},
        std::pair{"31.02.2002x", ColumnType::DateTime}, std::pair{"", ColumnType::Long}}) {
    try {
      dao::FieldValue(rtl::Variant(text), type);
      // Reached only when nothing was thrown. Any exception other than EOleException escapes and
      // fails the test.
      ADD_FAILURE() << "converted " << text;
    } catch (const dao::EOleException& e) {
      EXPECT_EQ(e.Message(), "Data type conversion error.");
    }
  }
  EXPECT_THROW(dao::FieldValue(rtl::Variant::FromBytes("x"), ColumnType::Long), dao::EOleException);
}

// Values beyond what the field's type holds are overflows of their own kind
// (the writer's import keeps their rows); the values at the edges are taken.
TEST(FieldValues, ValuesBeyondTheTypesRangeOverflow) {
  const double firstDay = rtl::EncodeDate(100, 1, 1);
  const double lastMoment = rtl::EncodeDateTime(9999, 12, 31, 23, 59, 59, 0);
  // Worked: 255.4 for a Byte rounds to 255 and is kept, while 255.6 below rounds to 256 and
  // overflows. -32768 fits an Integer, but 32768 does not.
  const std::pair<rtl::Variant, ColumnType> taken[] = {
      {rtl::Variant(rtl::TDateTime(firstDay)), ColumnType::DateTime},
      {rtl::Variant(rtl::TDateTime(lastMoment)), ColumnType::DateTime},
      {rtl::Variant(922337203685477.0), ColumnType::Currency},
      {rtl::Variant(255.4), ColumnType::Byte},
      {rtl::Variant(int64_t{-32768}), ColumnType::Integer},
      {rtl::Variant(2147483647.0), ColumnType::Long},
  };
  for (const auto& [value, type] : taken) EXPECT_NO_THROW(dao::FieldValue(value, type)) << int(type);
  // Text beyond a range, such as a year-99 date or 3000000000 for a Long, overflows rather than
  // failing conversion. 1e39 exceeds the largest float a Single holds.
  const std::pair<rtl::Variant, ColumnType> refused[] = {
      {rtl::Variant(rtl::TDateTime(firstDay - 1)), ColumnType::DateTime},
      {rtl::Variant(rtl::TDateTime(lastMoment + 1)), ColumnType::DateTime},
      {rtl::Variant("0099-12-31"), ColumnType::DateTime},
      {rtl::Variant(1e300), ColumnType::Currency},
      {rtl::Variant(-1e16), ColumnType::Currency},
      {rtl::Variant(255.6), ColumnType::Byte},
      {rtl::Variant(int64_t{32768}), ColumnType::Integer},
      {rtl::Variant("3000000000"), ColumnType::Long},
      {rtl::Variant(1e39), ColumnType::Single},
  };
  for (const auto& [value, type] : refused)
    EXPECT_THROW(dao::FieldValue(value, type), dao::EFieldOverflow) << int(type) << " " << value.AsString();
}

}  // namespace
