// Date and time patterns built from the data formats.
#include <gtest/gtest.h>

#include "engine/ExportDS.h"

namespace kz {
namespace {

// Each case fills a fresh formats object, so no setting carries over between cases. For example,
// doDMY with '.', leading zeros and a four-digit year gives "DD.MM.YYYY". The '\0' separator case
// joins the parts with nothing between them.
TEST(DataFormatPatterns, DatePatternFollowsOrderSeparatorAndDigits) {
  struct Case {
    TKzEDateOrder order;
    char separator;
    bool leadingZeros, fourDigitYear;
    const char* expected;
  } cases[] = {
      {doMDY, '/', false, false, "M/D/Y"},    {doMDY, '/', false, true, "M/D/YYYY"},
      {doDMY, '.', true, true, "DD.MM.YYYY"}, {doDMY, '.', true, false, "DD.MM.YY"},
      {doYMD, '\0', true, true, "YYYYMMDD"},  {doYDM, '-', false, false, "Y-D-M"},
      {doDYM, '-', false, false, "D-Y-M"},    {doMYD, '-', false, false, "M-Y-D"},
  };
  for (const Case& c : cases) {
    TKzEDataFormats formats;
    formats.SetDateOrder(c.order);
    formats.SetDateSeparator(c.separator);
    formats.SetLeadingZerosInDate(c.leadingZeros);
    formats.SetFourDigitYear(c.fourDigitYear);
    // Streaming the order as an int makes a failing case name the order that broke.
    EXPECT_EQ(formats.DatePattern(), c.expected) << "order " << int(c.order);
  }
}

TEST(DataFormatPatterns, TimeAndDateTimePatterns) {
  TKzEDataFormats formats;
  formats.SetDateOrder(doMDY);
  formats.SetDateSeparator('/');
  formats.SetTimeSeparator(':');
  EXPECT_EQ(formats.TimePattern(), "HH:NN:SS");
  EXPECT_EQ(formats.DateTimePattern(), "M/D/Y HH:NN:SS");
  // A '\0' time separator drops the separators entirely instead of placing a NUL character in the
  // text, which SeparatorText('\0') returning "" confirms.
  formats.SetTimeSeparator('\0');
  EXPECT_EQ(formats.TimePattern(), "HHNNSS");
  EXPECT_EQ(formats.SeparatorText('\0'), "");
  EXPECT_EQ(formats.SeparatorText('.'), ".");
}

TEST(DataFormatPatterns, CustomFormatReplacesDatePatternsButNotTimePattern) {
  TKzEDataFormats formats;
  formats.SetTimeSeparator(':');
  // The custom format is given in lower case, and the date patterns come back upper case.
  // DateTimePattern is then just the custom text with no time part, while TimePattern still uses
  // the time separator.
  formats.SetCustomDateTimeFormat("dd-mmm-yy");
  EXPECT_EQ(formats.DatePattern(), "DD-MMM-YY");
  EXPECT_EQ(formats.DateTimePattern(), "DD-MMM-YY");
  EXPECT_EQ(formats.TimePattern(), "HH:NN:SS");
}

}  // namespace
}  // namespace kz
