#pragma once
// Date and time values as Delphi's TDateTime: days since 1899-12-30, the
// fraction is the time of day. Negative values: the integral part counts
// days before 1899-12-30 and the fraction's absolute value is the time.

#include <cstdint>
#include <string>

#include "platform/rtl/FormatSettings.h"

namespace rtl {

using TDateTime = double;

inline constexpr int DateDelta = 693594;  // days from 0001-01-01 to 1899-12-30
inline constexpr int MSecsPerDay = 86400000;

// Delphi's TTimeStamp: Date = days since 0001-01-01 plus one, Time = ms of the day.
struct TTimeStamp {
  int32_t Time = 0;
  int32_t Date = 0;
};

bool IsLeapYear(int year);

// Throws EConvertError "Invalid argument to date encode" on an invalid date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
void DecodeDate(TDateTime value, int& year, int& month, int& day);
// Throws EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
void DecodeTime(TDateTime value, int& hour, int& min, int& sec, int& msec);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec);
// 1 = Sunday ... 7 = Saturday, as in Delphi.
int DayOfWeek(TDateTime value);
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

TTimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(const TTimeStamp& value);

// Formats `value` with the format letters of Delphi's FormatDateTime
// (empty format = "c").
std::string FormatDateTime(const std::string& format, TDateTime value,
                           const TFormatSettings& settings = FormatSettings());
void DateTimeToString(std::string& result, const std::string& format, TDateTime value,
                      const TFormatSettings& settings = FormatSettings());

std::string DateToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
std::string TimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());
// Format "c": short date, then the long time unless it is midnight.
std::string DateTimeToStr(TDateTime value, const TFormatSettings& settings = FormatSettings());

// Text to date/time in the order of ShortDateFormat with DateSeparator (and
// TimeSeparator, AM/PM markers) as Delphi's StrToDate/StrToTime read it.
// The Str... forms throw EConvertError "'x' is not a valid date" / "time" /
// "date and time".
bool TryStrToDate(const std::string& text, TDateTime& result,
                  const TFormatSettings& settings = FormatSettings());
bool TryStrToTime(const std::string& text, TDateTime& result,
                  const TFormatSettings& settings = FormatSettings());
bool TryStrToDateTime(const std::string& text, TDateTime& result,
                      const TFormatSettings& settings = FormatSettings());
TDateTime StrToDate(const std::string& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToTime(const std::string& text, const TFormatSettings& settings = FormatSettings());
TDateTime StrToDateTime(const std::string& text, const TFormatSettings& settings = FormatSettings());

}  // namespace rtl
