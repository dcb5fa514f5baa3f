#pragma once
// Date values of the drivers as Delphi TDateTime day numbers (days since
// 1899-12-30), on rtl's calendar.

#include <cmath>
#include <cstdint>

#include "platform/rtl/Calendar.h"
#include "platform/rtl/DateTime.h"

namespace bde {

// TDateTime day number of a civil date.
inline double CivilToDateTime(int64_t y, int m, int d) {
  return static_cast<double>(rtl::DaysFromCivil(y, m, d) - rtl::kDateTimeEpochDays);
}

inline constexpr double kMSecsPerDay = 86400000.0;

// Delphi's TimeStampToDateTime: `day` counts from 0001-01-01 = 1, `msOfDay`
// the time; before 1899-12-30 the time fraction is subtracted, so that the
// integral part stays the day and the fraction's absolute value the time.
inline double TimeStampToDateTime(int64_t day, double msOfDay) {
  const double date = static_cast<double>(day - rtl::DateDelta);
  return date < 0 ? date - msOfDay / kMSecsPerDay : date + msOfDay / kMSecsPerDay;
}

// Day numbers (0001-01-01 = 1) the dataset can show: years -9999 to 9999.
inline constexpr int64_t kMaxDayNumber = 3652059;
inline bool IsShowableDayNumber(int64_t day) { return day >= -kMaxDayNumber && day <= kMaxDayNumber; }

// The same from milliseconds since 0001-01-01 00:00 minus one day (the
// Paradox timestamp scale: ms / 86,400,000 is the day number). False for a
// value outside the showable years (or not a number).
inline bool MillisecondsToDateTime(double ms, double& result) {
  if (!std::isfinite(ms)) return false;
  const double day = std::floor(ms / kMSecsPerDay);
  if (day < -kMaxDayNumber || day > kMaxDayNumber) return false;
  result = TimeStampToDateTime(static_cast<int64_t>(day), ms - day * kMSecsPerDay);
  return true;
}

}  // namespace bde
