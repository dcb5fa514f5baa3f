#pragma once
// Proleptic Gregorian calendar arithmetic (also before year 1) on std::chrono's
// civil calendar: the one place that turns dates into day counts and back.

#include <chrono>
#include <cstdint>

namespace rtl {

struct CivilDate {
  int Year = 0;
  int Month = 0;
  int Day = 0;
};

// Years std::chrono can hold.
inline constexpr int64_t kMinCivilYear = -32767;
inline constexpr int64_t kMaxCivilYear = 32767;

// Whether year/month/day names a day of the calendar.
constexpr bool IsValidCivilDate(int64_t year, int month, int day) {
  if (year < kMinCivilYear || year > kMaxCivilYear || month < 1 || month > 12 || day < 1 || day > 31)
    return false;
  return std::chrono::year_month_day(std::chrono::year(static_cast<int>(year)),
                                     std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day)))
      .ok();
}

constexpr bool IsLeapCivilYear(int64_t year) { return std::chrono::year(static_cast<int>(year)).is_leap(); }

// Days in the month (0 for a month outside 1..12).
constexpr int CivilDaysInMonth(int64_t year, int month) {
  if (month < 1 || month > 12) return 0;
  const std::chrono::year_month_day_last last(std::chrono::year(static_cast<int>(year)),
                                              std::chrono::month_day_last(std::chrono::month(month)));
  return static_cast<int>(static_cast<unsigned>(last.day()));
}

// Days from 1970-01-01 to year/month/day; a day past the month's end counts on
// into the next months. The month must be 1..12.
constexpr int64_t DaysFromCivil(int64_t year, int month, int day) {
  const std::chrono::year_month_day first(std::chrono::year(static_cast<int>(year)),
                                          std::chrono::month(static_cast<unsigned>(month)),
                                          std::chrono::day(1));
  return std::chrono::sys_days(first).time_since_epoch().count() + (day - 1);
}

// The date `days` days after 1970-01-01.
constexpr CivilDate CivilFromDays(int64_t days) {
  const std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(days))};
  return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

// 1899-12-30, the day 0 of TDateTime and of Jet dates, in days from 1970-01-01.
inline constexpr int64_t kDateTimeEpochDays = -25569;
static_assert(DaysFromCivil(1899, 12, 30) == kDateTimeEpochDays);

}  // namespace rtl
