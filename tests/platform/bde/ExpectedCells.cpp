/*
 * Turns a field's current value into the exact text that a cell of the expected-content CSV files
 * holds, so that tests can compare strings instead of typed values. ExpectedCellText chooses a
 * form by DataType. Integers go through to_string and floats through fixed notation. BCD is built
 * from its scaled Currency value, and dates and times from the day count and its fraction. Bytes
 * become hex, and the remaining blob kinds become a length plus a SHA-256 prefix. The helpers in
 * the anonymous namespace are pure string builders with no shared state. RoundToFourDecimals
 * brings an expected BCD cell down to the precision the field keeps before the two texts are
 * compared.
 */
#include "tests/platform/bde/ExpectedCells.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/bde/CivilDate.h"
#include "tests/platform/bde/Sha256.h"

namespace bdetest {

namespace {

// to_chars with chars_format::fixed and no precision writes the shortest digits that round-trip,
// never in exponent form. For example 1234.5 gives "1234.5" and 1e20 gives
// "100000000000000000000". Negative zero would print "-0", so it is folded to "0".
std::string ShortestDecimal(double v) {
  char buf[400];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  std::string s(buf, end);
  if (s == "-0") s = "0";
  return s;
}

// Trailing zeros are dropped only when there is a point, so "100" stays as it is. "12.3400"
// becomes "12.34", "5.0000" becomes "5", and "-0.0000" ends as "0".
std::string StripZeros(std::string s) {
  if (s.find('.') == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// Civil date from days since 1970-01-01 (Howard Hinnant's civil_from_days).
void CivilFromDays(int64_t z, int64_t& y, int& m, int& d) {
  // The day count is shifted so that it counts from a March-based epoch. Years then run March to
  // February, which is why m <= 2 adds one to the year at the end.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = yoe + era * 400 + (m <= 2);
}

std::string DatePart(double dt) {
  int64_t y;
  int m, d;
  // dt counts days from 25569 days before 1970-01-01. So 25569.75 truncates to 25569, which
  // becomes day 0, which prints 1970-01-01. Truncation goes toward zero, so the time of day never
  // moves the date.
  CivilFromDays(static_cast<int64_t>(std::trunc(dt)) - 25569, y, m, d);
  char buf[32];
  // Years before year 0 keep a leading minus, and their magnitude is padded to four digits, for
  // example -0044-03-15.
  if (y < 0)
    std::snprintf(buf, sizeof buf, "-%04lld-%02d-%02d", static_cast<long long>(-y), m, d);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d", static_cast<long long>(y), m, d);
  return buf;
}

std::string TimePart(double dt) {
  // fabs takes the clock from the fraction's magnitude, so a negative dt shows the same time as
  // its positive twin. A fraction that rounds to 3723004 ms prints 01:02:03.004.
  const double fraction = std::fabs(dt - std::trunc(dt));
  auto ms = static_cast<int64_t>(std::llround(fraction * bde::kMSecsPerDay));
  const int msec = static_cast<int>(ms % 1000);
  ms /= 1000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(ms / 3600),
                static_cast<int>(ms / 60 % 60), static_cast<int>(ms % 60));
  std::string s = buf;
  // Milliseconds are appended only when they are non-zero, so whole seconds stay in HH:MM:SS form.
  if (msec != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", msec);
    s += buf;
  }
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    // The high nibble comes first, in lowercase, so byte 0xA5 gives "a5". The unsigned char loop
    // variable keeps bytes above 0x7F from becoming negative indexes.
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

}  // namespace

// The rounding is done on the digits, not on a double, so no binary error creeps in. The whole
// part is multiplied by 10000, the first four fraction digits are added, and the fifth digit
// rounds half away from zero. A fifth digit always exists, because more than four decimals were
// seen. For example "13.123457" gives 131234 + 1 = 131235, which prints "13.1235". "-0.00001" ends
// as "0". Text with four decimals or fewer is returned unchanged.
std::string RoundToFourDecimals(const std::string& decimal) {
  const size_t point = decimal.find('.');
  if (point == std::string::npos || decimal.size() - point - 1 <= 4) return decimal;
  const bool negative = decimal[0] == '-';
  const std::string whole = decimal.substr(negative ? 1 : 0, point - (negative ? 1 : 0));
  unsigned long long scaled =
      std::stoull(whole.empty() ? "0" : whole) * 10000 + std::stoull(decimal.substr(point + 1, 4));
  if (decimal[point + 5] >= '5') ++scaled;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "", scaled / 10000, scaled % 10000);
  return StripZeros(buf);
}

std::string ExpectedCellText(const bde::TField& field) {
  using namespace bde;
  if (field.IsNull()) return std::string();
  switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
      return std::to_string(field.AsInteger());
    case ftFloat:
    case ftCurrency:
      return ShortestDecimal(field.AsFloat());
    case ftBCD: {
      // Currency holds the value times 10000. The magnitude is taken in uint64 so that the most
      // negative value negates without overflow. For example -123400 prints "-12.3400", which is
      // stripped to "-12.34".
      const int64_t scaled = field.AsCurrency().Value;
      const uint64_t magnitude =
          scaled < 0 ? 0 - static_cast<uint64_t>(scaled) : static_cast<uint64_t>(scaled);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s%llu.%04llu", scaled < 0 ? "-" : "",
                    static_cast<unsigned long long>(magnitude / 10000),
                    static_cast<unsigned long long>(magnitude % 10000));
      return StripZeros(buf);
    }
    case ftBoolean:
      return field.AsBoolean() ? "true" : "false";
    case ftDate:
      return DatePart(field.AsDateTime());
    case ftTime:
      return TimePart(field.AsDateTime());
    case ftDateTime:
      // A DateTime is shown as its date and its clock joined by one space, for example "1995-02-02
      // 01:05:03".
      return DatePart(field.AsDateTime()) + " " + TimePart(field.AsDateTime());
    case ftBytes:
    case ftVarBytes:
      return "hex:" + Hex(field.AsString());
    case ftString:
    case ftMemo:
      return field.AsString();
    default: {
      std::string bytes = field.AsString();
      // Only ftGraphic passes through StripGraphicHeader before it is measured and hashed. Every
      // other unlisted type hashes its AsString bytes as they are.
      if (field.DataType() == ftGraphic) bytes = std::string(StripGraphicHeader(bytes));
      // The cell holds the byte length and the first 16 hex digits of the SHA-256 digest, for
      // example bin:5000: followed by 16 hex digits.
      return "bin:" + std::to_string(bytes.size()) + ":" + Sha256Hex(bytes).substr(0, 16);
    }
  }
}

}  // namespace bdetest
