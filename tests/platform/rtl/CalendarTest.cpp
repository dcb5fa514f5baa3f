/*
 * Checks the civil-date functions against fixed day counts from 1970-01-01, including year 0 and
 * negative years, and checks how they treat dates that are invalid or lie outside the month. Each
 * known date must be valid, must convert to its day count, and must convert back to the same year,
 * month and day.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Calendar.h"

namespace {

TEST(Calendar, KnownDaysAndYearsBeforeOne) {
  struct Case {
    int year, month, day;
    int64_t days;  // from 1970-01-01
  } cases[] = {
      {1970, 1, 1, 0},     {1899, 12, 30, -25569}, {2000, 2, 29, 11016},    {1, 1, 1, -719162},
      {0, 2, 29, -719469}, {-1, 12, 31, -719529},  {9999, 12, 31, 2932896},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(rtl::IsValidCivilDate(c.year, c.month, c.day)) << c.year;
    EXPECT_EQ(rtl::DaysFromCivil(c.year, c.month, c.day), c.days) << c.year;
    const rtl::CivilDate back = rtl::CivilFromDays(c.days);
    EXPECT_EQ(back.Year, c.year);
    EXPECT_EQ(back.Month, c.month);
    EXPECT_EQ(back.Day, c.day);
  }
}

// DaysFromCivil does not reject a day past the month's end. It rolls into the next month, so
// 2023-02-29 counts as 03-01, and day 0 counts as the last day of the month before.
// CivilDaysInMonth gives 0 for month 13 instead of failing.
TEST(Calendar, InvalidDatesAndDaysPastTheMonthEnd) {
  EXPECT_FALSE(rtl::IsValidCivilDate(2023, 2, 29));
  EXPECT_FALSE(rtl::IsValidCivilDate(1900, 2, 29));
  EXPECT_FALSE(rtl::IsValidCivilDate(2023, 0, 1));
  EXPECT_FALSE(rtl::IsValidCivilDate(2023, 4, 31));
  EXPECT_FALSE(rtl::IsValidCivilDate(40000, 1, 1));
  EXPECT_EQ(rtl::DaysFromCivil(2023, 2, 29), rtl::DaysFromCivil(2023, 3, 1));
  EXPECT_EQ(rtl::DaysFromCivil(2023, 3, 0), rtl::DaysFromCivil(2023, 2, 28));
  EXPECT_EQ(rtl::CivilDaysInMonth(2024, 2), 29);
  EXPECT_EQ(rtl::CivilDaysInMonth(2024, 13), 0);
}

}  // namespace
