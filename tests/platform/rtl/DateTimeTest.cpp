/*
 * Tests the Delphi-style date and time functions. A date is a serial day number with 0 at
 * 1899-12-30, and the time is the fraction of a day. The tests cover encoding and decoding, the
 * letters of FormatDateTime, and text conversion driven by TFormatSettings. Bad input makes the
 * Try functions return false and makes the others throw EConvertError. The text tests start from
 * the USWindows settings and change separators or formats on copies.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exception.h"

namespace {

using namespace rtl;

// Serial 0 is 1899-12-30, so 1900-01-01 is 2 and 1899-12-29 is -1. The serials -693593
// (0001-01-01) and 2958465 (9999-12-31) bound the range that the next test walks.
TEST(DateTime, EncodeDecodeRoundTripsKnownDays) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {{1899, 12, 30, 0},  {1900, 1, 1, 2},    {1970, 1, 1, 25569},     {2000, 2, 29, 36585},
               {1899, 12, 29, -1}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {2024, 12, 31, 45657}};
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.serial, y, m, d);
    // Packing the date as y*10000+m*100+d checks all three parts in one expectation; 2000-02-29
    // compares as 20000229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
  }
}

TEST(DateTime, EveryDayOfTheRangeRoundTrips) {
  int previousDay = 0;
  for (int serial = -693593; serial <= 2958465; ++serial) {
    int y, m, d;
    DecodeDate(serial, y, m, d);
    ASSERT_EQ(EncodeDate(y, m, d), serial) << serial;
    // Each decoded day must be one more than the day before it, or the first of a month. Over all
    // 3652059 serials this shows that no day is skipped or repeated.
    ASSERT_TRUE(d == previousDay + 1 || d == 1) << serial;
    previousDay = d;
  }
}

TEST(DateTime, InvalidDatesAndTimesThrowConvertError) {
  TDateTime r;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
  // Year 0 is rejected here, although the civil calendar functions accept it.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, r));
  EXPECT_FALSE(TryEncodeDate(2023, 13, 1, r));
  // 1900 is not a leap year, so its February 29 throws. An hour of 24 is also out of range.
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
}

TEST(DateTime, NegativeValuesKeepTheTimeAsAbsoluteFraction) {
  // -1.25 is 1899-12-29 06:00, as in Delphi.
  int y, m, d, h, n, s, ms;
  // The date comes from the integer part, -1, and the time from the absolute value of the
  // fraction, .25 of a day, which is 06:00.
  DecodeDate(-1.25, y, m, d);
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
  // A time that rounds up to the next millisecond day boundary moves the date.
  DecodeDate(0.99999999999, y, m, d);
  EXPECT_EQ(d, 31);
}

TEST(DateTime, TimeEncodeDecodeAndDayOfWeek) {
  const TDateTime t = EncodeTime(13, 45, 30, 250);
  int h, n, s, ms;
  DecodeTime(t, h, n, s, ms);
  EXPECT_EQ((std::array{h, n, s, ms}), (std::array{13, 45, 30, 250}));
  // DayOfWeek counts from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 6, 2)), 1);  // Sunday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30 was a Saturday
  const TTimeStamp ts = DateTimeToTimeStamp(EncodeDate(1, 1, 1));
  EXPECT_EQ(ts.Date, 1);
  // Timestamp dates count 0001-01-01 as day 1, and DateDelta + 1 is the timestamp date of serial
  // 1. Adding 43200000 ms, half a day, gives 1.5.
  EXPECT_EQ(TimeStampToDateTime({43200000, DateDelta + 1}), 1.5);
}

TEST(FormatDateTime, Letters) {
  const TFormatSettings us = TFormatSettings::USWindows();
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);  // Tuesday
  const TDateTime am = EncodeDateTime(2009, 11, 1, 0, 5, 0, 0);   // Sunday, just past midnight
  struct Case {
    const char* format;
    TDateTime value;
    const char* expected;
  } cases[] = {
      {"yyyy-mm-dd", dt, "2024-03-05"},
      {"y/m/d", dt, "24/3/5"},
      {"yyy", dt, "2024"},
      {"mmm mmmm", dt, "Mar March"},
      {"ddd dddd", dt, "Tue Tuesday"},
      {"ddddd", dt, "3/5/2024"},
      {"dddddd", dt, "Tuesday, March 5, 2024"},
      {"h:m:s", dt, "14:7:9"},
      {"hh:nn:ss.zzz", dt, "14:07:09.045"},
      {"hhh:mm", dt, "14:07"},  // m after h is minutes
      {"z zz", dt, "45 45"},
      {"h:mm am/pm", dt, "2:07 pm"},
      {"h:mm AM/PM", am, "12:05 AM"},
      {"h:mm a/p", dt, "2:07 p"},
      {"hh:mm AMPM", dt, "02:07 PM"},
      {"t", dt, "2:07 PM"},
      {"tt", dt, "2:07:09 PM"},
      {"c", dt, "3/5/2024 2:07:09 PM"},
      {"c", EncodeDate(2024, 3, 5), "3/5/2024"},
      {"", EncodeDate(2024, 3, 5), "3/5/2024"},
      {"'hh' \"mm\" hh", dt, "hh mm 14"},
      {"dd.mm.yyyy", dt, "05.03.2024"},
      {"aaa aaaa", am, "Sun Sunday"},
      {"x#", dt, "x#"},
      {"DD/MM/YYYY HH:NN:SS", dt, "05/03/2024 14:07:09"},
      {"M/D/Y", dt, "3/5/24"},
  };
  // Doubled letters that have no longer form behave like the longest one: yyy prints four digits
  // and hhh prints two. ddddd and dddddd print the short and long date, t and tt the short and
  // long time. c prints the date plus the long time, dropping the time when it is zero, and an
  // empty format acts as c. Quoted text and characters that are not format letters are copied as
  // they are.
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value, us), c.expected) << c.format;
}

TEST(FormatDateTime, SeparatorsComeFromTheSettings) {
  TFormatSettings fs = TFormatSettings::USWindows();
  fs.DateSeparator = '.';
  // A separator of 0 makes '/' or ':' in the format print nothing, as the expected "140709" shows.
  fs.TimeSeparator = 0;  // none
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn:ss", dt, fs), "05.03.2024 140709");
  fs.DateSeparator = 0;
  EXPECT_EQ(FormatDateTime("YYYY/MM/DD", dt, fs), "20240305");
}

// An h uses the 12-hour clock when an unquoted am/pm marker follows it before the next h, or when
// a marker was already printed before it.
TEST(FormatDateTime, TwelveHourClockIsChosenByLookingAhead) {
  const TFormatSettings us = TFormatSettings::USWindows();
  const TDateTime dt = EncodeTime(15, 0, 0, 0);
  EXPECT_EQ(FormatDateTime("h 'am/pm'", dt, us), "15 am/pm");  // quoted: not a marker
  EXPECT_EQ(FormatDateTime("h h ampm", dt, us), "15 3 PM");    // the scan stops at the next h
  EXPECT_EQ(FormatDateTime("ampm h", dt, us), "PM 3");         // marker already output
}

TEST(DateText, ConversionsFollowShortDateFormatBothWays) {
  TFormatSettings us = TFormatSettings::USWindows();
  TFormatSettings de = us;
  de.ShortDateFormat = "dd.mm.yyyy";
  de.DateSeparator = '.';
  de.LongTimeFormat = "hh:mm:ss";
  TFormatSettings iso = us;
  iso.ShortDateFormat = "yyyy-mm-dd";
  iso.DateSeparator = '-';
  const TDateTime d = EncodeDate(2024, 3, 5);
  const TDateTime dt = d + EncodeTime(14, 7, 9, 0);
  struct Case {
    const TFormatSettings* fs;
    TDateTime value;
    const char* text;
  } cases[] = {{&us, d, "3/5/2024"},
               {&de, d, "05.03.2024"},
               {&iso, d, "2024-03-05"},
               {&us, dt, "3/5/2024 2:07:09 PM"},
               {&de, dt, "05.03.2024 14:07:09"}};
  // Each text must come out of DateTimeToStr and parse back to the same value with StrToDateTime.
  // A zero time is left out of the text.
  for (const Case& c : cases) {
    EXPECT_EQ(DateTimeToStr(c.value, *c.fs), c.text);
    EXPECT_EQ(StrToDateTime(c.text, *c.fs), c.value) << c.text;
  }
  EXPECT_EQ(DateToStr(dt, de), "05.03.2024");
  EXPECT_EQ(TimeToStr(dt, us), "2:07:09 PM");
  // Parsing allows spaces around the fields and a lowercase pm. A lone hour, or text holding only
  // a time, gives a time with date 0.
  EXPECT_EQ(StrToDate(" 3 / 5 / 2024 ", us), d);
  EXPECT_EQ(StrToTime("2:07:09 pm", us), EncodeTime(14, 7, 9, 0));
  // 12 AM is hour 0, so "12:30 AM" is 00:30.
  EXPECT_EQ(StrToTime("12:30 AM", us), EncodeTime(0, 30, 0, 0));
  EXPECT_EQ(StrToTime("14", us), EncodeTime(14, 0, 0, 0));
  EXPECT_EQ(StrToDateTime("14:30", us), EncodeTime(14, 30, 0, 0));
}

TEST(DateText, TwoDigitYearsUseTheCenturyWindow) {
  const TFormatSettings us = TFormatSettings::USWindows();
  int thisYear, m, d;
  DecodeDate(Now(), thisYear, m, d);
  int y;
  DecodeDate(StrToDate("1/1/00", us), y, m, d);
  const int base = thisYear - 50;
  int expected = base / 100 * 100;
  if (expected < base) expected += 100;
  // A two-digit year falls in the 100-year window that starts 50 years before this year. If this
  // year is 2024, base is 1974, 1900 is below it, so 00 reads as 2000.
  EXPECT_EQ(y, expected);
  DecodeDate(StrToDate("1/1/0099", us), y, m, d);  // four digits given: taken as is
  EXPECT_EQ(y, 99);
}

TEST(DateText, BadTextIsRejected) {
  const TFormatSettings us = TFormatSettings::USWindows();
  TDateTime r;
  // Rejected dates: month 13, February 30, trailing text, '-' where the settings expect '/', and a
  // five-digit year.
  for (const char* text : {"", "13/1/2024", "2/30/2024", "1/2/2024x", "1-2-2024", "abc", "1/2/20245"})
    EXPECT_FALSE(TryStrToDate(text, r, us)) << text;
  // Rejected times: hour 25, hour 13 with PM, hour 0 with AM, missing minutes and minute 60.
  for (const char* text : {"25:00", "13:00 PM", "0:10 AM", "10:", "10:60"})
    EXPECT_FALSE(TryStrToTime(text, r, us)) << text;
  try {
    // Under the US M/d/yyyy order, 31 is read as the month, so this fails. The message quotes the
    // text it was given.
    StrToDate("31/12/2024", us);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'31/12/2024' is not a valid date");
  }
  EXPECT_THROW(StrToDateTime("1/2/2024 99:00", us), EConvertError);
}

}  // namespace
