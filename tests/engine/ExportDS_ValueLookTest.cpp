// Value looks: the look of each kind of field, and its text under US and
// German regional settings.
#include <gtest/gtest.h>

#include "engine/ExportDS_ValueLook.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/MemoryDataSet.h"

namespace kz {
namespace {

using namespace kztest;

// The expected texts show the currency before the amount, a leading minus for negatives, two
// currency decimals and 12-hour times.
rtl::TFormatSettings UsSettings() {
  rtl::TFormatSettings s;
  s.CurrencyString = "$";
  s.CurrencyFormat = 0;
  s.NegCurrFormat = 1;
  s.CurrencyDecimals = 2;
  s.DecimalSeparator = '.';
  s.ThousandSeparator = ',';
  s.ShortDateFormat = "M/d/yyyy";
  s.DateSeparator = '/';
  s.ShortTimeFormat = "h:mm AMPM";
  s.LongTimeFormat = "h:mm:ss AMPM";
  s.TimeSeparator = ':';
  return s;
}

// Starts from the US settings and changes only the currency, separators and date and time formats.
// The expected texts show the currency after the amount with a space, and zero-padded 24-hour
// times.
rtl::TFormatSettings GermanSettings() {
  rtl::TFormatSettings s = UsSettings();
  s.CurrencyString = "\xE2\x82\xAC";
  s.CurrencyFormat = 3;
  s.NegCurrFormat = 8;
  s.DecimalSeparator = ',';
  s.ThousandSeparator = '.';
  s.ShortDateFormat = "dd.MM.yyyy";
  s.DateSeparator = '.';
  s.ShortTimeFormat = "hh:mm";
  s.LongTimeFormat = "hh:mm:ss";
  return s;
}

// A float declared with 0 decimals is read as an integer look. Other declared counts give a
// decimal look with that count, including BCD. A plain float, and the kinds other than integer and
// decimal, carry -1 decimals.
TEST(ValueLook, FollowsTheFieldTypeAndTheDeclaredDecimals) {
  auto table = std::make_shared<MemoryTable>();
  bde::FieldDesc whole{"Whole", bde::ftFloat, 8};
  whole.Decimals = 0;
  bde::FieldDesc twoPlaces{"Two", bde::ftFloat, 8};
  twoPlaces.Decimals = 2;
  bde::FieldDesc bcd{"Bcd", bde::ftBCD, 6};
  bcd.Decimals = 6;
  table->Fields = {whole,
                   twoPlaces,
                   bcd,
                   {"Plain", bde::ftFloat, 8},
                   {"Short", bde::ftSmallint, 2},
                   {"Money", bde::ftCurrency, 8},
                   {"Clock", bde::ftTime, 4},
                   {"Paid", bde::ftBoolean, 1},
                   {"Name", bde::ftString, 8}};
  // A single row of nulls is enough, since the look comes from the field description alone.
  table->Rows = {{Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null(), Null()}};
  TMemoryDataSet dataSet(table);
  dataSet.Open();
  const struct {
    const char* Field;
    TValueLookKind Kind;
    int Decimals;
  } cases[] = {{"Whole", vlInteger, 0},  {"Two", vlDecimal, 2},   {"Bcd", vlDecimal, 6},
               {"Plain", vlDecimal, -1}, {"Short", vlInteger, 0}, {"Money", vlMoney, -1},
               {"Clock", vlTime, -1},    {"Paid", vlBoolean, -1}, {"Name", vlText, -1}};
  for (const auto& c : cases) {
    const TValueLook look = ValueLookOf(dataSet.FindField(c.Field));
    EXPECT_EQ(look.Kind, c.Kind) << c.Field;
    EXPECT_EQ(look.Decimals, c.Decimals) << c.Field;
  }
}

// Money ignores the -1 decimals and uses two currency places. Integer looks print no thousand
// separator ("1001"). Two decimals round 19.685… to 19.69, and -1 prints the shortest text. A time
// drops zero seconds ("8:30 AM"), a date-time without a time part prints only the date, and null
// prints empty.
TEST(ValueLook, TextsUnderUsAndGermanSettings) {
  const rtl::TFormatSettings us = UsSettings();
  const rtl::TFormatSettings de = GermanSettings();
  // 999 milliseconds are not rounded up: the time prints as 8:29:59.
  const rtl::TDateTime lateTime = rtl::EncodeTime(8, 29, 59, 999);
  const struct {
    rtl::Variant Value;
    TValueLook Look;
    const char* Us;
    const char* German;
  } cases[] = {
      {rtl::Variant(1199.5), {vlMoney, -1}, "$1,199.50", "1.199,50 \xE2\x82\xAC"},
      {rtl::Variant(-40.0), {vlMoney, -1}, "-$40.00", "-40,00 \xE2\x82\xAC"},
      {rtl::Variant(1001.0), {vlInteger, 0}, "1001", "1001"},
      {rtl::Variant(int64_t{-7}), {vlInteger, 0}, "-7", "-7"},
      {rtl::Variant(19.6850393700787), {vlDecimal, 2}, "19.69", "19,69"},
      {rtl::Variant(13.123457), {vlDecimal, 6}, "13.123457", "13,123457"},
      {rtl::Variant(2.5), {vlDecimal, -1}, "2.5", "2,5"},
      {rtl::Variant::FromDateTime(lateTime), {vlTime, -1}, "8:29:59 AM", "08:29:59"},
      {rtl::Variant::FromDateTime(rtl::EncodeTime(8, 30, 0, 0)), {vlTime, -1}, "8:30 AM", "08:30"},
      {rtl::Variant::FromDateTime(rtl::EncodeDate(1988, 4, 3)), {vlDate, -1}, "4/3/1988", "03.04.1988"},
      {rtl::Variant::FromDateTime(rtl::EncodeDate(1988, 4, 3) + lateTime),
       {vlDateTime, -1},
       "4/3/1988 8:29:59 AM",
       "03.04.1988 08:29:59"},
      {rtl::Variant::FromDateTime(rtl::EncodeDate(1988, 4, 3)), {vlDateTime, -1}, "4/3/1988", "03.04.1988"},
      {rtl::Variant(true), {vlBoolean, -1}, "True", "True"},
      {rtl::Variant::Null(), {vlMoney, -1}, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatValue(c.Value, c.Look, us), c.Us);
    EXPECT_EQ(FormatValue(c.Value, c.Look, de), c.German);
  }
}

}  // namespace
}  // namespace kz
