/*
 * Names Jet column types, converts Jet dates to and from calendar parts, and renders a Value as
 * text. MakeDate and SplitDate shift rtl's day counts, which start at 1970-01-01, by
 * kDateTimeEpochDays so that day 0 is 1899-12-30. FormatDate is built on SplitDate.
 * Value::ToDisplay uses FormatDate for dates and the UTF-16 to UTF-8 conversion for text.
 */
#include "platform/jet/Value.h"

#include <cmath>
#include <cstdio>

#include "platform/jet/Text.h"
#include "platform/rtl/Calendar.h"

namespace jet {

// The names follow the ColumnType enumerators; a code cast from a byte outside the enum gets
// "Unknown".
const char* ColumnTypeName(ColumnType t) {
  switch (t) {
    case ColumnType::Boolean:
      return "Boolean";
    case ColumnType::Byte:
      return "Byte";
    case ColumnType::Integer:
      return "Integer";
    case ColumnType::Long:
      return "Long Integer";
    case ColumnType::Currency:
      return "Currency";
    case ColumnType::Single:
      return "Single";
    case ColumnType::Double:
      return "Double";
    case ColumnType::DateTime:
      return "DateTime";
    case ColumnType::Binary:
      return "Binary";
    case ColumnType::Text:
      return "Text";
    case ColumnType::LongBinary:
      return "OLE";
    case ColumnType::Memo:
      return "Memo/Hyperlink";
    case ColumnType::Guid:
      return "Replication ID";
    case ColumnType::Numeric:
      return "Numeric";
  }
  return "Unknown";
}

bool IsLongValueType(ColumnType t) { return t == ColumnType::Memo || t == ColumnType::LongBinary; }

// Accepts exactly the fourteen codes that ColumnType declares; 0x0D, 0x0E and anything above 0x10
// are rejected.
bool IsKnownColumnType(uint8_t code) {
  switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0F:
    case 0x10:
      return true;
    default:
      return false;
  }
}

// The conversion happens here, so the Value holds UTF-16 and reports Kind::Text, not AnsiText.
Value Value::Utf8(std::string_view s) { return Text(Utf8ToUtf16(s)); }

std::string Value::TextUtf8() const { return Utf16ToUtf8(AsText()); }

double MakeDate(int year, int month, int day, int hour, int minute, double second) {
  int64_t days = rtl::DaysFromCivil(year, month, day) - rtl::kDateTimeEpochDays;
  double frac = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Negative days subtract the fraction so the time of day keeps its sign apart from the date:
  // 1899-12-29 06:00 gives days -1 and frac 0.25, so the result is -1.25, not -0.75.
  return days < 0 ? static_cast<double>(days) - frac : static_cast<double>(days) + frac;
}

DateParts SplitDate(double v) {
  // Values that are not finite or lie more than three million days out become day 0, that is
  // 1899-12-30 00:00.
  if (!std::isfinite(v) || std::fabs(v) > 3.0e6) v = 0;  // out of any calendar Jet knows
  double whole = std::trunc(v);
  // The fraction is taken as a magnitude because negative dates carry their time with the day's
  // sign: -1.25 gives whole -1 and frac 0.25, which is 06:00.
  double frac = std::fabs(v - whole);
  int64_t days = static_cast<int64_t>(whole);
  int64_t secs = static_cast<int64_t>(std::llround(frac * 86400.0));
  // Rounding can reach a full day, for example a fraction of 0.999999 gives 86400 seconds; that
  // carries into the next day as 00:00:00.
  if (secs >= 86400) {
    secs -= 86400;
    days += 1;
  }
  DateParts p{};
  const rtl::CivilDate date = rtl::CivilFromDays(days + rtl::kDateTimeEpochDays);
  p.Year = date.Year;
  p.Month = date.Month;
  p.Day = date.Day;
  p.Hour = static_cast<int>(secs / 3600);
  p.Minute = static_cast<int>((secs / 60) % 60);
  p.Second = static_cast<int>(secs % 60);
  return p;
}

// The buffer has room for years wider than four digits.
std::string FormatDate(double jetDate) {
  DateParts p = SplitDate(jetDate);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second);
  return buf;
}

std::string Value::ToDisplay() const {
  char buf[64];
  switch (kind_) {
    case Kind::Null:
      return "";
    case Kind::Boolean:
      return AsBool() ? "1" : "0";
    case Kind::Integer:
      return std::to_string(AsInt());
    case Kind::Double:
      std::snprintf(buf, sizeof buf, "%.17g", AsDouble());
      return buf;
    case Kind::Currency: {
      int64_t v = AsInt();
      bool neg = v < 0;
      // The magnitude is taken in unsigned arithmetic, so even the most negative int64 negates
      // without overflow. For example, -12345 prints as "-1.2345".
      uint64_t a = neg ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", neg ? "-" : "", (unsigned long long)(a / 10000),
                    (unsigned long long)(a % 10000));
      return buf;
    }
    case Kind::Date:
      return FormatDate(AsDouble());
    case Kind::Text:
      return TextUtf8();
    case Kind::AnsiText:
      // ANSI text is returned as its raw bytes, without code page conversion.
      return AsBytes();
    case Kind::Bytes: {
      static const char* hex = "0123456789abcdef";
      std::string out;
      for (unsigned char c : AsBytes()) {
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
      }
      return out;
    }
  }
  // Reached only for a kind outside the enum.
  return "";
}

}  // namespace jet
