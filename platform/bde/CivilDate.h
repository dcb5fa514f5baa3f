#pragma once
// Proleptic Gregorian calendar arithmetic for the drivers (any year, also
// before year 1), giving Delphi TDateTime day numbers (days since 1899-12-30).

#include <cmath>
#include <cstdint>

namespace bde {

inline bool IsValidCivilDate(int64_t y, int m, int d) {
  if (m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Days from 1970-01-01 (Howard Hinnant's days_from_civil).
inline int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// TDateTime day number of a civil date.
inline double CivilToDateTime(int64_t y, int m, int d) {
  return static_cast<double>(DaysFromCivil(y, m, d) + 25569);
}

// Delphi's TTimeStamp day count (0001-01-01 = 1) to TDateTime days.
inline constexpr int kDateDelta = 693594;
inline constexpr double kMSecsPerDay = 86400000.0;

// Delphi's TimeStampToDateTime: `day` counts from 0001-01-01 = 1, `msOfDay`
// the time; before 1899-12-30 the time fraction is subtracted, so that the
// integral part stays the day and the fraction's absolute value the time.
inline double TimeStampToDateTime(int64_t day, double msOfDay) {
  const double date = static_cast<double>(day - kDateDelta);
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
