/*
 * Implements Delphi-style date and time routines on TDateTime, a count of days since 1899-12-30
 * with the time of day as the fraction. Encoding goes through Calendar's day counts. Decoding goes
 * through DateTimeToTimeStamp, which rounds to milliseconds and splits the value into a day number
 * and a millisecond count. FormatDateTime walks the format with DateTimeFormatter and expands
 * named formats from TFormatSettings. The parsers read text with Scanner through ScanDate and
 * ScanTime, taking separators, AM/PM strings and date order from the settings.
 */
#include "platform/rtl/DateTime.h"

#include <sys/time.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "platform/rtl/Calendar.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"

namespace rtl {

namespace {

// Milliseconds since 1899-12-30 00:00, rounded like the FPU store Delphi uses.
int64_t TotalMSecs(TDateTime value) {
  const double ms = value * MSecsPerDay;
  // Rejects non-finite values and magnitudes past 9e18 ms, which would overflow int64; llrint
  // rounds under the current mode, ties to even by default.
  if (!std::isfinite(ms) || std::fabs(ms) > 9.0e18) throw EConvertError("Invalid floating point operation");
  return std::llrint(ms);
}

int CurrentYear() {
  int y, m, d;
  // Reads the local clock; it serves the two-digit-year window and dates typed without a year.
  DecodeDate(Now(), y, m, d);
  return y;
}

}  // namespace

bool IsLeapYear(int year) { return IsLeapCivilYear(year); }

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  // Only years 1..9999 are accepted, though Calendar holds more. For example, 1900-01-01 gives
  // DaysFromCivil -25567, and -25567 - (-25569) = 2.
  if (year < 1 || year > 9999 || !IsValidCivilDate(year, month, day)) return false;
  result = static_cast<double>(DaysFromCivil(year, month, day) - kDateTimeEpochDays);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
    return false;
  result = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  const TDateTime d = EncodeDate(year, month, day);
  const TDateTime t = EncodeTime(hour, min, sec, msec);
  // Negative dates subtract the time, keeping Jet's sign rule: date -1 with time 0.25 gives -1.25.
  return d >= 0 ? d + t : d - t;
}

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  const int64_t total = TotalMSecs(value);
  TTimeStamp ts;
  // For negative totals the magnitude is split, so Time stays a positive millisecond count and
  // Date steps back from DateDelta. For example, -1.25 days gives Date = DateDelta - 1 and Time =
  // a quarter day.
  if (total < 0) {
    const int64_t a = -total;
    ts.Date = static_cast<int32_t>(DateDelta - a / MSecsPerDay);
    ts.Time = static_cast<int32_t>(a % MSecsPerDay);
  } else {
    ts.Date = static_cast<int32_t>(DateDelta + total / MSecsPerDay);
    ts.Time = static_cast<int32_t>(total % MSecsPerDay);
  }
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& value) {
  const double days = static_cast<double>(value.Date) - DateDelta;
  const double time = static_cast<double>(value.Time) / MSecsPerDay;
  return days < 0 ? days - time : days + time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  int64_t t = DateTimeToTimeStamp(value).Date;
  // Timestamp day numbers of zero or below decode to 0/0/0.
  if (t <= 0) {
    year = month = day = 0;
    return;
  }
  // t - DateDelta is the day offset from 1899-12-30; adding kDateTimeEpochDays turns it into days
  // since 1970 for CivilFromDays.
  const CivilDate date = CivilFromDays(t - DateDelta + kDateTimeEpochDays);
  year = date.Year;
  month = date.Month;
  day = date.Day;
}

void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec) {
  int t = DateTimeToTimeStamp(value).Time;
  hour = t / 3600000;
  t %= 3600000;
  min = t / 60000;
  t %= 60000;
  sec = t / 1000;
  msec = t % 1000;
}

int DayOfWeek(TDateTime value) {
  const int d = DateTimeToTimeStamp(value).Date;
  // C++ % can be negative for negative day numbers, so r is moved into 0..6 and the result is
  // 1..7.
  const int r = d % 7;
  return (r < 0 ? r + 7 : r) + 1;
}

// trunc rounds toward zero, so -1.25 gives -1, the day under the sign rule.
TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) {
  const TTimeStamp ts = DateTimeToTimeStamp(value);
  // The time of day is always the positive fraction: TimeOf(-1.25) is 0.25.
  return static_cast<double>(ts.Time) / MSecsPerDay;
}

TDateTime Now() {
  timeval tv{};
  ::gettimeofday(&tv, nullptr);
  std::tm local{};
  const time_t secs = tv.tv_sec;
  ::localtime_r(&secs, &local);
  // A leap second (tm_sec 60) is clamped to 59 because EncodeTime rejects 60.
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec < 60 ? local.tm_sec : 59,
                    static_cast<int>(tv.tv_usec / 1000));
}

TDateTime Date() { return DateOf(Now()); }
TDateTime Time() { return TimeOf(Now()); }

// ---- FormatDateTime ----------------------------------------------------------

namespace {

bool StartsWithNoCase(const char* p, const char* end, std::string_view token) {
  if (static_cast<size_t>(end - p) < token.size()) return false;
  return SameText(std::string_view(p, token.size()), token);
}

class DateTimeFormatter {
 public:
  DateTimeFormatter(TDateTime value, const TFormatSettings& fs, std::string& out)
      : value_(value), fs_(fs), out_(out) {}

  void Append(std::string_view format, int level) {
    // Level 0 is the caller's format; dddddd-style, t and c tokens expand settings formats at
    // level + 1, and any expansion asked for from within those yields nothing.
    if (level >= 2) return;  // a format nested in a nested format is ignored, as in Delphi
    const char* p = format.data();
    const char* end = p + format.size();
    char lastToken = ' ';
    bool use12Hour = false;
    while (p < end) {
      const char starter = *p++;
      char token = starter;
      // Letters are upper-cased only for matching; starter keeps the original case, so count()
      // joins only identical characters ("Mm" is two tokens).
      if (token >= 'a' && token <= 'z') token = static_cast<char>(token - 32);
      if (token >= 'A' && token <= 'Z') {
        // M after an H token means minutes. Non-letters do not reset lastToken, so in "hh:mm" the
        // M becomes N.
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      auto count = [&]() {
        int n = 1;
        while (p < end && *p == starter) {
          ++p;
          ++n;
        }
        return n;
      };
      switch (token) {
        case 'Y': {
          const int n = count();
          DecodeDateOnce();
          // One or two y give the last two digits, zero-padded (2024 → "24"); three or more give
          // at least four digits.
          if (n <= 2)
            AppendNumber(year_ % 100, 2);
          else
            AppendNumber(year_, 4);
          break;
        }
        case 'M': {
          const int n = count();
          DecodeDateOnce();
          // month_ - 1 can be -1 when DecodeDate returned zeros; AppendName then writes nothing.
          if (n <= 2)
            AppendNumber(month_, n);
          else if (n == 3)
            AppendName(fs_.ShortMonthNames, month_ - 1);
          else
            AppendName(fs_.LongMonthNames, month_ - 1);
          break;
        }
        case 'D': {
          const int n = count();
          if (n <= 2) {
            DecodeDateOnce();
            AppendNumber(day_, n);
          } else if (n == 3) {
            AppendName(fs_.ShortDayNames, DayOfWeek(value_) - 1);
          } else if (n == 4) {
            AppendName(fs_.LongDayNames, DayOfWeek(value_) - 1);
          } else if (n == 5) {
            Append(fs_.ShortDateFormat, level + 1);
          } else {
            Append(fs_.LongDateFormat, level + 1);
          }
          break;
        }
        case 'H': {
          int n = count();
          DecodeTimeOnce();
          bool quoted = false;
          // Looks ahead for an AM/PM marker before the next h, ignoring quoted text; the first
          // unquoted a or A decides. use12Hour then holds for the rest of this Append call.
          for (const char* q = p; q < end; ++q) {
            const char c = *q;
            if ((c == 'A' || c == 'a') && !quoted) {
              if (StartsWithNoCase(q, end, "AM/PM") || StartsWithNoCase(q, end, "A/P") ||
                  StartsWithNoCase(q, end, "AMPM"))
                use12Hour = true;
              break;
            }
            if (c == 'H' || c == 'h') break;
            if (c == '\'' || c == '"') quoted = !quoted;
          }
          int h = hour_;
          // 12-hour clock: 0 becomes 12, 13..23 become 1..11, and 12 stays 12.
          if (use12Hour) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          AppendNumber(h, n > 2 ? 2 : n);
          break;
        }
        case 'N': {
          const int n = count();
          DecodeTimeOnce();
          AppendNumber(min_, n > 2 ? 2 : n);
          break;
        }
        case 'S': {
          const int n = count();
          DecodeTimeOnce();
          AppendNumber(sec_, n > 2 ? 2 : n);
          break;
        }
        case 'Z': {
          const int n = count();
          DecodeTimeOnce();
          AppendNumber(msec_, n > 3 ? 3 : n);
          break;
        }
        case 'T': {
          const int n = count();
          Append(n == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        }
        case 'A': {
          DecodeTimeOnce();
          const char* a = p - 1;
          if (StartsWithNoCase(a, end, "AM/PM")) {
            // Copies the half of the marker written in the format that matches the hour, keeping
            // its case: "am/pm" at 15:00 gives "pm". p skips the marker's remaining characters.
            out_.append(hour_ >= 12 ? a + 3 : a, 2);
            p += 4;
            use12Hour = true;
          } else if (StartsWithNoCase(a, end, "A/P")) {
            out_.append(hour_ >= 12 ? a + 2 : a, 1);
            p += 2;
            use12Hour = true;
          } else if (StartsWithNoCase(a, end, "AMPM")) {
            out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            p += 3;
            use12Hour = true;
          } else if (StartsWithNoCase(a, end, "AAAA")) {
            AppendName(fs_.LongDayNames, DayOfWeek(value_) - 1);
            p += 3;
          } else if (StartsWithNoCase(a, end, "AAA")) {
            AppendName(fs_.ShortDayNames, DayOfWeek(value_) - 1);
            p += 2;
          } else {
            out_ += starter;
          }
          break;
        }
        case 'C': {
          count();
          Append(fs_.ShortDateFormat, level + 1);
          DecodeTimeOnce();
          // The time is appended only when it is non-zero to the second; milliseconds alone do not
          // count.
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {
            out_ += ' ';
            Append(fs_.LongTimeFormat, level + 1);
          }
          break;
        }
        case '/':
          // A zero separator in the settings means none is written.
          if (fs_.DateSeparator != 0) out_ += fs_.DateSeparator;
          break;
        case ':':
          if (fs_.TimeSeparator != 0) out_ += fs_.TimeSeparator;
          break;
        case '\'':
        case '"': {
          // Quoted text is copied without its quotes; an unclosed quote runs to the end of the
          // format.
          const char* start = p;
          while (p < end && *p != starter) ++p;
          out_.append(start, p);
          if (p < end) ++p;
          break;
        }
        default:
          // Any other character, including letters that are not tokens, is copied as written.
          out_ += starter;
      }
    }
  }

 private:
  // value_ never changes, so each decode runs at most once per formatter.
  void DecodeDateOnce() {
    if (!dateDecoded_) {
      DecodeDate(value_, year_, month_, day_);
      dateDecoded_ = true;
    }
  }
  void DecodeTimeOnce() {
    if (!timeDecoded_) {
      DecodeTime(value_, hour_, min_, sec_, msec_);
      timeDecoded_ = true;
    }
  }
  // The decimal text of value, zeros in front up to `digits` characters.
  void AppendNumber(int value, int digits) {
    char text[16];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    const int length = static_cast<int>(end - text);
    // Pads with zeros but never truncates: (5, 2) gives "05" and (2024, 2) gives "2024", which is
    // why short years are taken modulo 100 first.
    if (length < digits) out_.append(static_cast<size_t>(digits - length), '0');
    out_.append(text, static_cast<size_t>(length));
  }
  template <size_t N>
  void AppendName(const std::array<std::string, N>& names, int index) {
    if (index >= 0 && static_cast<size_t>(index) < N) out_ += names[static_cast<size_t>(index)];
  }

  TDateTime value_;
  const TFormatSettings& fs_;
  std::string& out_;
  bool dateDecoded_ = false, timeDecoded_ = false;
  int year_ = 0, month_ = 0, day_ = 0, hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;
};

}  // namespace

void DateTimeToString(std::string& result, const std::string& format, TDateTime value,
                      const TFormatSettings& settings) {
  result.clear();
  DateTimeFormatter formatter(value, settings, result);
  // An empty format means "C": the short date, plus the long time when the time is not midnight.
  formatter.Append(format.empty() ? std::string_view("C") : std::string_view(format), 0);
}

std::string FormatDateTime(const std::string& format, TDateTime value, const TFormatSettings& settings) {
  std::string result;
  DateTimeToString(result, format, value, settings);
  return result;
}

std::string DateToStr(TDateTime value, const TFormatSettings& settings) {
  // "ddddd" expands to ShortDateFormat; "tt" in TimeToStr expands to LongTimeFormat.
  return FormatDateTime("ddddd", value, settings);
}

std::string TimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("tt", value, settings);
}

std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime("", value, settings);
}

// ---- Text to date and time ----------------------------------------------------

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The first y, m or d letter in the short date format decides the order; with none of them, the
// order is month first.
DateOrder GetDateOrder(const std::string& format) {
  for (char c : format) {
    switch (c) {
      case 'y':
      case 'Y':
        return DateOrder::YMD;
      case 'm':
      case 'M':
        return DateOrder::MDY;
      case 'd':
      case 'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

class Scanner {
 public:
  explicit Scanner(const std::string& s) : s_(s) {}

  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }
  bool AtEnd() const { return pos_ >= s_.size(); }
  size_t Position() const { return pos_; }
  void SetPosition(size_t p) { pos_ = p; }

  bool Number(int& value, int& digits) {
    Blanks();
    const size_t start = pos_;
    value = 0;
    // Stops once the value reaches 1000, leaving further digits unread. For example, "12345" reads
    // 1234 and leaves "5", which later fails the end or separator check.
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9' && value < 1000)
      value = value * 10 + (s_[pos_++] - '0');
    digits = static_cast<int>(pos_ - start);
    return digits > 0;
  }

  bool Char(char c) {
    Blanks();
    // A zero character never matches, so a date or time separator of 0 in the settings cannot be
    // parsed.
    if (c != 0 && pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Text(const std::string& symbol) {
    // An empty AM/PM string never matches, so it cannot consume text.
    if (symbol.empty()) return false;
    Blanks();
    if (s_.size() - pos_ >= symbol.size() &&
        SameText(std::string_view(s_).substr(pos_, symbol.size()), symbol)) {
      pos_ += symbol.size();
      return true;
    }
    return false;
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

bool ScanDate(Scanner& sc, TDateTime& date, const TFormatSettings& fs) {
  const DateOrder order = GetDateOrder(fs.ShortDateFormat);
  int n1, n2, n3 = 0, l1, l2, l3 = 0;
  if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2))) return false;
  int y, m, d, yearDigits;
  if (sc.Char(fs.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    switch (order) {
      case DateOrder::MDY:
        y = n3;
        yearDigits = l3;
        m = n1;
        d = n2;
        break;
      case DateOrder::DMY:
        y = n3;
        yearDigits = l3;
        m = n2;
        d = n1;
        break;
      default:
        y = n1;
        yearDigits = l1;
        m = n2;
        d = n3;
        break;
    }
    if (yearDigits <= 2) {
      // Years of two digits or fewer go into a window. With a current year of 2024 and a window of
      // 50, base is 1974: 30 becomes 1930, which is below base, so 2030; 80 becomes 1980. With a
      // window of 0, base is 2024 and every short year lands in 2000..2099.
      const int base = CurrentYear() - fs.TwoDigitYearCenturyWindow;
      y += base / 100 * 100;
      if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
    }
  } else {
    // With only two numbers the year is the current one; YMD order is read as month then day.
    y = CurrentYear();
    if (order == DateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  // Trailing blanks are skipped so that a time can follow directly.
  sc.Blanks();
  return TryEncodeDate(y, m, d, date);
}

bool ScanTime(Scanner& sc, TDateTime& time, const TFormatSettings& fs) {
  int baseHour = -1;
  // The AM/PM marker may come before the time ("PM 3:15") or after it; the settings' strings are
  // tried before the plain "AM" and "PM".
  if (sc.Text(fs.TimeAMString) || sc.Text("AM"))
    baseHour = 0;
  else if (sc.Text(fs.TimePMString) || sc.Text("PM"))
    baseHour = 12;
  if (baseHour >= 0) sc.Blanks();
  int hour, min = 0, sec = 0, msec = 0, junk;
  if (!sc.Number(hour, junk)) return false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(min, junk)) return false;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(sec, junk)) return false;
      // The digits after the decimal separator are taken as a millisecond count as written: ".5"
      // gives 5, and more than three digits fail TryEncodeTime.
      if (sc.Char(fs.DecimalSeparator) && !sc.Number(msec, junk)) return false;
    }
  }
  if (baseHour < 0) {
    if (sc.Text(fs.TimeAMString) || sc.Text("AM"))
      baseHour = 0;
    else if (sc.Text(fs.TimePMString) || sc.Text("PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker, the hour must be 1..12: 12 AM gives 0, 12 PM gives 12, and 3 PM gives 15.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  sc.Blanks();
  return TryEncodeTime(hour, min, sec, msec, time);
}

}  // namespace

bool TryStrToDate(const std::string& text, TDateTime& result, const TFormatSettings& settings) {
  Scanner sc(text);
  TDateTime d;
  // The whole text must be used; a valid date followed by anything else fails.
  if (!ScanDate(sc, d, settings) || !sc.AtEnd()) return false;
  result = d;
  return true;
}

bool TryStrToTime(const std::string& text, TDateTime& result, const TFormatSettings& settings) {
  Scanner sc(text);
  TDateTime t;
  if (!ScanTime(sc, t, settings) || !sc.AtEnd()) return false;
  result = t;
  return true;
}

bool TryStrToDateTime(const std::string& text, TDateTime& result, const TFormatSettings& settings) {
  Scanner sc(text);
  TDateTime d, t = 0;
  // Accepts a date alone or a date followed by a time, joined under the negative-date rule.
  // Otherwise the text is parsed from the start as a time alone, such as "14:30".
  if (ScanDate(sc, d, settings) && (sc.AtEnd() || (ScanTime(sc, t, settings) && sc.AtEnd()))) {
    result = d >= 0 ? d + t : d - t;
    return true;
  }
  return TryStrToTime(text, result, settings);
}

TDateTime StrToDate(const std::string& text, const TFormatSettings& settings) {
  TDateTime r;
  // The message quotes the rejected text.
  if (!TryStrToDate(text, r, settings)) throw EConvertError("'" + text + "' is not a valid date");
  return r;
}

TDateTime StrToTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime r;
  if (!TryStrToTime(text, r, settings)) throw EConvertError("'" + text + "' is not a valid time");
  return r;
}

TDateTime StrToDateTime(const std::string& text, const TFormatSettings& settings) {
  TDateTime r;
  if (!TryStrToDateTime(text, r, settings))
    throw EConvertError("'" + text + "' is not a valid date and time");
  return r;
}

}  // namespace rtl
