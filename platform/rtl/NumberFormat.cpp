/*
 * Delphi-style number text: FloatToStr, FloatToStrF, FormatFloat, FormatCurr and CurrToStr turn
 * doubles and Currency values into text under a TFormatSettings, and the
 * StrToFloat/StrToCurr/StrToInt families parse text back, throwing EConvertError in the non-Try
 * forms. Formatting converts a value into a Decimal (digit string plus power of ten), rounds it
 * half away from zero and lays it out in general, exponent, fixed, number, currency or
 * picture-format form. FloatToStr first tries to write round-trip digits directly and falls back
 * to 15-digit rounding. Parsing tries an exact fast path for short plain decimals before
 * normalising the text for std::from_chars.
 */
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/rtl/Exception.h"

namespace rtl {

namespace {

// A decimal number: value = 0.d1d2d3... * 10^Exponent (digits without
// trailing zeros; no digits = zero), as Delphi's TFloatRec.
struct Decimal {
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
  // Zero is marked only by empty digits; its Negative flag may still be set, so callers test
  // IsZero before writing a sign.
  bool IsZero() const { return Digits.empty(); }
};

// Trailing zeros carry no value: digits "1200" with exponent 4 become "12" with exponent 4, still
// 1200; all zeros become zero with exponent 0.
Decimal StripZeros(Decimal d) {
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  if (d.Digits.empty()) d.Exponent = 0;
  return d;
}

// 18 significant digits of the exact binary value, as Delphi takes them from
// the extended value before rounding.
Decimal ToDecimal(double value) {
  Decimal d;
  d.Negative = std::signbit(value);
  if (value == 0) return d;
  char buf[64];
  // Scientific with 17 decimals gives 18 significant digits. Example: 0.1 gives
  // "1.00000000000000006e-01", so digits "100000000000000006" and exponent -1 + 1 = 0.
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
  const std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  const size_t e = s.find('e');
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') d.Digits += s[i];
  int exp = 0;
  // from_chars does not accept a leading '+', so it is stepped over; a '-' is parsed with the
  // number.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp);
  d.Exponent = exp + 1;
  return StripZeros(d);
}

Decimal ToDecimal(Currency value) {
  Decimal d;
  d.Negative = value.Value < 0;
  // Negating in unsigned arithmetic gives the magnitude even for the most negative int64.
  const uint64_t a = d.Negative ? 0 - static_cast<uint64_t>(value.Value) : static_cast<uint64_t>(value.Value);
  if (a == 0) return d;
  d.Digits = std::to_string(a);
  // Value is read as having four implied decimals: 12345 gives digits "12345", exponent 1, that is
  // 1.2345.
  d.Exponent = static_cast<int>(d.Digits.size()) - 4;
  return StripZeros(d);
}

// Rounds half away from zero to `count` significant digits.
void RoundDigits(Decimal& d, int count) {
  // Nothing to cut when count covers every digit. A negative count puts the rounding position left
  // of the first digit, below half a unit there, so the value becomes zero; for example 0.00006 to
  // 3 decimals gives count -1.
  if (d.IsZero() || count >= static_cast<int>(d.Digits.size())) return;
  if (count < 0) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  // count 0 can still round up: 0.0006 (digits "6", exponent -3) to 3 decimals keeps no digits,
  // then the carry inserts '1' and gives 0.001.
  const bool up = d.Digits[static_cast<size_t>(count)] >= '5';
  d.Digits.resize(static_cast<size_t>(count));
  if (up) {
    int i = count - 1;
    while (i >= 0 && d.Digits[static_cast<size_t>(i)] == '9') d.Digits[static_cast<size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.Digits[static_cast<size_t>(i)];
    } else {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exponent;
    }
  }
  d = StripZeros(d);
}

// Rounds to at most `precision` significant digits and `decimals` decimals.
void RoundTo(Decimal& d, int precision, int decimals) {
  // Exponent + decimals is the number of significant digits up to the decimals-th place: 123.456
  // (exponent 3) to 2 decimals rounds at 5 digits, giving 123.46.
  RoundDigits(d, std::min(precision, d.Exponent + decimals));
}

// Positions outside the stored digits read as '0', so callers pad integer and fraction parts
// freely.
char DigitAt(const Decimal& d, int index) {  // index 0 = first significant digit
  return index >= 0 && index < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<size_t>(index)] : '0';
}

// Integer digits of d (at least "0").
std::string IntegerDigits(const Decimal& d) {
  if (d.Exponent <= 0) return "0";
  std::string s;
  for (int i = 0; i < d.Exponent; ++i) s += DigitAt(d, i);
  return s;
}

std::string FractionDigits(const Decimal& d, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += DigitAt(d, d.Exponent + i);
  return s;
}

std::string GroupThousands(const std::string& digits, char separator) {
  if (separator == 0) return digits;
  std::string r;
  const size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    r += digits[i];
    const size_t rest = n - 1 - i;
    // A separator follows a digit when the digits still to come are a nonzero multiple of three:
    // "1234567" becomes "1,234,567".
    if (rest > 0 && rest % 3 == 0) r += separator;
  }
  return r;
}

// Pads the magnitude to minDigits: exponent 5 with minDigits 2 gives "05", or "+05" when
// alwaysSign is set.
std::string ExponentText(int exponent, bool alwaysSign, int minDigits) {
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<size_t>(minDigits) - digits.size(), '0');
  if (exponent < 0) return "-" + digits;
  return alwaysSign ? "+" + digits : digits;
}

// "d.dddE..." from a rounded decimal; `mantissaDigits` < 0 means as many as there are.
std::string ExponentForm(const Decimal& d, int mantissaDigits, bool alwaysSign, int expDigits,
                         const TFormatSettings& fs) {
  const int count = mantissaDigits < 0 ? std::max<int>(1, static_cast<int>(d.Digits.size())) : mantissaDigits;
  std::string s(1, DigitAt(d, 0));
  if (count > 1) {
    s += fs.DecimalSeparator;
    for (int i = 1; i < count; ++i) s += DigitAt(d, i);
  }
  s += 'E';
  // The Decimal is 0.d1d2... while the text is d1.d2..., so the exponent shown is one less.
  s += ExponentText(d.IsZero() ? 0 : d.Exponent - 1, alwaysSign, expDigits);
  return s;
}

std::string FixedForm(const Decimal& d, int decimals, bool thousands, const TFormatSettings& fs) {
  std::string s = IntegerDigits(d);
  if (thousands) s = GroupThousands(s, fs.ThousandSeparator);
  if (decimals > 0) {
    s += fs.DecimalSeparator;
    s += FractionDigits(d, decimals);
  }
  return s;
}

std::string GeneralForm(const Decimal& d, int precision, int expDigits, const TFormatSettings& fs) {
  if (d.IsZero()) return "0";
  // Exponent form when the integer part has more digits than precision or the value is below
  // 0.0001: 0.0001 (exponent -3) stays "0.0001", 0.00001 (exponent -4) becomes "1E-5".
  if (d.Exponent > precision || d.Exponent < -3) return ExponentForm(d, -1, false, expDigits, fs);
  // Shows exactly the stored digits after the point: digits "12345" with exponent 2 give 3
  // decimals, "12.345".
  const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
  return FixedForm(d, decimals, false, fs);
}

std::string CurrencyForm(const std::string& number, bool negative, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    // CurrencyFormat values above 3 fall to the default "$1" layout.
    switch (fs.CurrencyFormat) {
      case 1:
        return number + c;
      case 2:
        return c + " " + number;
      case 3:
        return number + " " + c;
      default:
        return c + number;
    }
  }
  switch (fs.NegCurrFormat) {
    case 1:
      return "-" + c + number;
    case 2:
      return c + "-" + number;
    case 3:
      return c + number + "-";
    case 4:
      return "(" + number + c + ")";
    case 5:
      return "-" + number + c;
    case 6:
      return number + "-" + c;
    case 7:
      return number + c + "-";
    case 8:
      return "-" + number + " " + c;
    case 9:
      return "-" + c + " " + number;
    case 10:
      return number + " " + c + "-";
    case 11:
      return c + " " + number + "-";
    case 12:
      return c + " -" + number;
    case 13:
      return number + "- " + c;
    case 14:
      return "(" + c + " " + number + ")";
    case 15:
      return "(" + number + " " + c + ")";
    // NegCurrFormat 0 and any value above 15 give "($1)".
    default:
      return "(" + c + number + ")";
  }
}

// "-" + text when negative (built by appending: GCC 12 warns falsely on
// const char* + std::string&&).
std::string WithSign(bool negative, const std::string& text) {
  std::string r;
  r.reserve(text.size() + 1);
  if (negative) r += '-';
  r += text;
  return r;
}

std::string SpecialText(double value) {
  if (std::isnan(value)) return "NAN";
  // NaN never carries a sign; infinities do.
  return value < 0 ? "-INF" : "INF";
}

std::string DecimalToText(Decimal d, TFloatFormat format, int precision, int digits,
                          const TFormatSettings& fs) {
  // Precision is clamped to 1..18, the most digits ToDecimal keeps for a double.
  precision = std::clamp(precision, 1, 18);
  switch (format) {
    case ffExponent: {
      RoundDigits(d, precision);
      // digits is the exponent's minimum width here and the sign is always shown: 1234.5 at
      // precision 4 and digits 2 rounds "12345" to "1235" and gives "1.235E+03".
      const std::string s = ExponentForm(d, precision, true, std::clamp(digits, 0, 4), fs);
      return WithSign(d.Negative && !d.IsZero(), s);
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp(digits, 0, 18);
      RoundTo(d, precision, digits);
      // A rounded integer part longer than precision is shown in general form instead: 1e20 at
      // precision 15 gives "1E20".
      if (d.Exponent > precision) {  // too many digits before the point
        const std::string s = GeneralForm(d, precision, 0, fs);
        return WithSign(d.Negative && !d.IsZero(), s);
      }
      // ffNumber and ffCurrency group thousands; ffFixed does not.
      const std::string s = FixedForm(d, digits, format != ffFixed, fs);
      const bool negative = d.Negative && !d.IsZero();
      if (format == ffCurrency) return CurrencyForm(s, negative, fs);
      return WithSign(negative, s);
    }
    default: {  // ffGeneral
      // For ffGeneral, digits is the exponent's minimum width, clamped to 0..4.
      RoundDigits(d, precision);
      const std::string s = GeneralForm(d, precision, std::clamp(digits, 0, 4), fs);
      return WithSign(d.Negative && !d.IsZero(), s);
    }
  }
}

// ---- FloatToStr from round-trip digits -------------------------------------

// The digits of a positive value that is an integer of at most 15 digits
// divided by 10^k, k <= 6 (most amounts and measures): the division of that
// integer by 10^k, correctly rounded, gives the value back, so the decimal is
// one whose nearest double is the value. Trailing zeros are dropped.
bool FewDecimalsDigits(double magnitude, char* digits, int& count, int& exp10) {
  // Tries k = 0..6 and takes the first scale whose rounded product divides back to the value
  // exactly. Example: 0.1 fails at k = 0 (product 0) and succeeds at k = 1 with integer 1.
  static constexpr double kScales[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  for (int k = 0; k < static_cast<int>(std::size(kScales)); ++k) {
    const double scaled = std::nearbyint(magnitude * kScales[k]);
    // Larger k only enlarge the product, so once it reaches 15 digits no later k can fit.
    if (scaled >= 1e15) return false;
    if (scaled < 1 || scaled / kScales[k] != magnitude) continue;
    const auto r = std::to_chars(digits, digits + 16, static_cast<uint64_t>(scaled));
    const int length = static_cast<int>(r.ptr - digits);
    count = length;
    while (count > 1 && digits[count - 1] == '0') --count;
    // exp10 is the power of ten of the first digit: 1200 at k = 0 gives "1200", count 2 after
    // trimming, exp10 3; 0.1 gives exp10 1 - 1 - 1 = -1.
    exp10 = length - 1 - k;
    return true;
  }
  return false;
}

// A normal double lies within half its spacing (under 1.2e-16 of its
// magnitude) of any decimal that converts to it, so when such a decimal has
// at most 15 significant digits the double and its 18 exact digits are
// within a ninth of a unit in the 15th digit of it: rounding them to 15
// digits gives that decimal back, and the general text is written straight
// from it. The decimal is one of few decimals, else the shortest round-trip
// form. Writes `text` and answers true then; false for zero, subnormals,
// non-finite values and forms of more than 15 digits.
bool RoundTripGeneralText(double value, const TFormatSettings& fs, std::string& text) {
  constexpr int kPrecision = 15;
  const double magnitude = std::fabs(value);
  // The negated test also rejects NaN, whose comparisons are false; values below the smallest
  // normal double, including zero, take the fallback.
  if (!(magnitude >= std::numeric_limits<double>::min()) || !std::isfinite(magnitude)) return false;
  char digits[24];  // value = d1.d2d3... * 10^exp10
  int count = 0;
  int exp10 = 0;
  if (!FewDecimalsDigits(magnitude, digits, count, exp10)) {
    char buf[32];
    // Shortest round-trip digits. More than 15 of them send FloatToStr to the 15-digit path: 0.1 +
    // 0.2 has 17 and comes out as "0.3".
    const auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
    // "d.ddde+XX" or "de+XX"
    const char* p = buf;
    for (; *p != 'e'; ++p)
      if (*p != '.') digits[count++] = *p;
    while (count > 1 && digits[count - 1] == '0') --count;
    if (count > kPrecision) return false;
    ++p;
    const bool negativeExponent = *p == '-';
    ++p;
    // Reads the exponent digits after its sign.
    for (; p < r.ptr; ++p) exp10 = exp10 * 10 + (*p - '0');
    if (negativeExponent) exp10 = -exp10;
  }
  const int exponent = exp10 + 1;  // value = 0.d1d2... * 10^exponent

  char out[48];
  int n = 0;
  if (value < 0) out[n++] = '-';
  // The same thresholds as GeneralForm at precision 15.
  if (exponent > kPrecision || exponent < -3) {
    out[n++] = digits[0];
    if (count > 1) {
      out[n++] = fs.DecimalSeparator;
      for (int i = 1; i < count; ++i) out[n++] = digits[i];
    }
    out[n++] = 'E';
    if (exp10 < 0) out[n++] = '-';
    // The exponent has no '+' and no padding: 1e20 gives "1E20".
    const auto e = std::to_chars(out + n, out + sizeof out, std::abs(exp10));
    n = static_cast<int>(e.ptr - out);
  } else {
    if (exponent <= 0) {
      out[n++] = '0';
    } else {
      // Integer positions past the digits are zeros: digits "12" with exponent 4 give "1200".
      for (int i = 0; i < exponent; ++i) out[n++] = i < count ? digits[i] : '0';
    }
    if (count > exponent) {
      out[n++] = fs.DecimalSeparator;
      // A value below 1 gets zeros after the separator: 0.001 (exponent -2) gives "0.", two zeros,
      // then "1".
      for (int i = exponent; i < 0; ++i) out[n++] = '0';
      for (int i = std::max(exponent, 0); i < count; ++i) out[n++] = digits[i];
    }
  }
  text.assign(out, static_cast<size_t>(n));
  return true;
}

// ---- FormatFloat -----------------------------------------------------------

// Splits a format into its sections at ';' outside quotes.
std::vector<std::string> Sections(const std::string& format) {
  // Quote characters stay in the section text so later passes still see quoted literals; a ';'
  // between quotes does not split.
  std::vector<std::string> sections(1);
  char quote = 0;
  for (char c : format) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.emplace_back();
      continue;
    }
    sections.back() += c;
  }
  return sections;
}

struct SectionLayout {
  int IntPlaceholders = 0;   // '0' and '#' before the point
  int IntMandatory = 0;      // placeholders from the first '0' to the point
  int FracMandatory = 0;     // up to the last '0' after the point
  int FracPlaceholders = 0;  // '0' and '#' after the point
  bool Thousands = false;
  bool Scientific = false;
  bool HasPlaceholders = false;
};

// Length of an exponent marker "E+00" at `i` (0 when there is none).
size_t ExponentMarker(const std::string& f, size_t i) {
  // Only 'E' or 'e' followed by a sign counts; the length covers letter, sign and the zeros after
  // it, so "E+00" gives 4. A lone 'E' is a literal.
  if ((f[i] == 'E' || f[i] == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-')) {
    size_t j = i + 2;
    while (j < f.size() && f[j] == '0') ++j;
    return j - i;
  }
  return 0;
}

SectionLayout Analyse(const std::string& f) {
  // Example: "#,##0.0#" gives 4 integer placeholders, 1 mandatory, 2 fraction placeholders, 1
  // mandatory, and thousands on.
  SectionLayout l;
  bool afterPoint = false, firstZeroSeen = false;
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#') {
      l.HasPlaceholders = true;
      if (afterPoint) {
        ++l.FracPlaceholders;
        if (c == '0') l.FracMandatory = l.FracPlaceholders;
      } else {
        ++l.IntPlaceholders;
        if (c == '0') firstZeroSeen = true;
        if (firstZeroSeen) ++l.IntMandatory;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      l.Thousands = true;
    } else if (const size_t n = ExponentMarker(f, i); n > 0) {
      l.Scientific = true;
      // Stopping here keeps placeholders after the exponent out of the counts.
      break;  // the exponent ends the number part
    }
  }
  return l;
}

std::string ApplySection(const std::string& f, const SectionLayout& l, const Decimal& d, int shownExponent,
                         const TFormatSettings& fs) {
  // Integer digits, padded with zeros to the mandatory count.
  std::string intDigits;
  // In scientific form the integer part is exactly the first IntPlaceholders significant digits,
  // with leading zeros removed before the mandatory padding below.
  if (l.Scientific) {
    for (int i = 0; i < l.IntPlaceholders; ++i) intDigits += DigitAt(d, i);
    const size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
  } else if (d.Exponent > 0) {
    intDigits = IntegerDigits(d);
  }
  if (static_cast<int>(intDigits.size()) < l.IntMandatory)
    intDigits.insert(0, static_cast<size_t>(l.IntMandatory) - intDigits.size(), '0');
  // Fraction digits, trailing zeros dropped down to the mandatory count.
  std::string frac;
  for (int i = 0; i < l.FracPlaceholders; ++i)
    frac += l.Scientific ? DigitAt(d, l.IntPlaceholders + i) : DigitAt(d, d.Exponent + i);
  while (static_cast<int>(frac.size()) > l.FracMandatory && frac.back() == '0') frac.pop_back();

  std::string out;
  const int n = static_cast<int>(intDigits.size());
  auto emitDigit = [&](int pos) {  // pos = digit position from the right, 0 = units
    out += intDigits[static_cast<size_t>(n - 1 - pos)];
    // Separators follow digit positions that are nonzero multiples of three, independent of where
    // ',' stands in the format.
    if (l.Thousands && pos > 0 && pos % 3 == 0 && fs.ThousandSeparator != 0) out += fs.ThousandSeparator;
  };
  int intIndex = 0, fracIndex = 0;
  bool afterPoint = false, afterExponent = false;
  // With format "0" and 1234, the first placeholder writes "123" through this and then "4" itself.
  auto emitIntegerRest = [&] {  // digits no placeholder took yet (none when there is no placeholder)
    if (intIndex == 0)
      for (int p = n - 1; p >= l.IntPlaceholders; --p) emitDigit(p);
  };
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote)
        quote = 0;
      else
        out += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '0' || c == '#') {
      if (afterExponent) {
        // placeholders after the exponent show nothing
      } else if (afterPoint) {
        if (fracIndex < static_cast<int>(frac.size())) out += frac[static_cast<size_t>(fracIndex)];
        ++fracIndex;
      } else {
        emitIntegerRest();
        const int pos = l.IntPlaceholders - 1 - intIndex;
        // A placeholder left of all digits shows nothing, which '#' relies on; padding for '0'
        // already happened in intDigits.
        if (pos >= 0 && pos < n) emitDigit(pos);
        ++intIndex;
      }
    } else if (c == '.') {
      if (!afterPoint && !afterExponent) {
        emitIntegerRest();
        intIndex = std::max(intIndex, 1);
        // A format with no integer placeholder still writes the integer digits here, so ".00" on
        // 12.5 gives "12.50"; the separator is left out when no fraction digit remains, so "0.##"
        // on 3 gives "3".
        if (!frac.empty()) out += fs.DecimalSeparator;
      }
      afterPoint = true;
    } else if (c == ',') {
      // thousand separators are placed with the digits
    } else if (const size_t m = afterExponent ? 0 : ExponentMarker(f, i); m > 0) {
      out += c;
      // "E+" always signs the exponent, "E-" only when negative; the zeros set its minimum width.
      // Example: 1234.5 with "0.00E+00" rounds to "123", shown exponent 4 - 1 = 3, giving
      // "1.23E+03".
      out += ExponentText(shownExponent, f[i + 1] == '+', static_cast<int>(m) - 2);
      // Steps past the rest of the marker so its zeros are not read as placeholders.
      i += m - 1;
      afterExponent = true;
    } else {
      out += c;
    }
  }
  return out;
}

std::string FormatDecimal(const std::string& format, const Decimal& value, bool isCurrency,
                          const TFormatSettings& fs) {
  const std::vector<std::string> sections = Sections(format);
  auto sectionAt = [&](size_t i) -> const std::string* {
    return i < sections.size() && !sections[i].empty() ? &sections[i] : nullptr;
  };
  // Currency values keep up to 19 significant digits, doubles 15.
  const int precision = isCurrency ? 19 : 15;
  auto render = [&](const std::string& f, bool withSign, bool allowZeroSection) -> std::string {
    const SectionLayout l = Analyse(f);
    Decimal d = value;
    int shownExponent = 0;
    if (l.Scientific) {
      RoundDigits(d, std::min(precision, std::max(1, l.IntPlaceholders + l.FracPlaceholders)));
      shownExponent = d.IsZero() ? 0 : d.Exponent - l.IntPlaceholders;
    } else {
      // Values of 10^18 and more leave the picture format and are written as 15-digit general
      // text.
      if (d.Exponent > 18) return DecimalToText(d, ffGeneral, 15, 0, fs);
      RoundTo(d, precision, l.FracPlaceholders);
    }
    // A nonzero value that rounds to zero (0.004 with "0.00") uses the zero section when there is
    // one.
    if (d.IsZero() && allowZeroSection) {
      if (const std::string* zero = sectionAt(2)) {
        Decimal z;
        const SectionLayout lz = Analyse(*zero);
        // The zero section is laid out from an empty Decimal.
        return ApplySection(*zero, lz, z, 0, fs);
      }
    }
    std::string s = ApplySection(f, l, d, shownExponent, fs);
    // The sign is dropped once the value rounds to zero, so -0.004 with "0.00" gives "0.00"; the
    // negative section is rendered without a sign, leaving the sign to its own text.
    return WithSign(withSign && !d.IsZero(), s);
  };
  if (value.IsZero()) {
    // An exact zero prefers the zero section, else the first one.
    if (const std::string* zero = sectionAt(2)) return render(*zero, false, false);
    return render(sections[0], false, false);
  }
  if (value.Negative) {
    if (const std::string* neg = sectionAt(1)) return render(*neg, false, true);
    return render(sections[0], true, true);
  }
  return render(sections[0], false, true);
}

[[noreturn]] void InvalidFloat(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid floating point value");
}

[[noreturn]] void InvalidInteger(const std::string& text) {
  throw EConvertError("'" + text + "' is not a valid integer value");
}

// Rewrites Delphi float text (blanks, sign, digits, DecimalSeparator,
// exponent) into the C form std::from_chars reads; false when malformed.
bool NormaliseFloatText(const std::string& text, char decimalSeparator, std::string& out) {
  // Example with ',' as separator: "  -1,5E3 " becomes "-1.5e3"; a '+' sign is dropped.
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  out.clear();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') out += '-';
    ++i;
  }
  int digits = 0;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    out += text[i++];
    ++digits;
  }
  if (i < n && text[i] == decimalSeparator && decimalSeparator != 0) {
    ++i;
    // A '.' is written only when digits follow, so "1," becomes "1".
    if (i < n && text[i] >= '0' && text[i] <= '9') out += '.';
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      out += text[i++];
      ++digits;
    }
  }
  // At least one digit before or after the separator is required.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) out += text[i++];
    int expDigits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      out += text[i++];
      ++expDigits;
    }
    // An exponent letter needs at least one digit after its optional sign.
    if (expDigits == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

bool ParseInteger(const std::string& text, int64_t& result, int64_t min, int64_t max, unsigned hexBits) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  // Hex is taken after the sign, as "$FF" or "0xFF".
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Text that ends after blanks, a sign or a hex prefix fails.
  if (i >= n) return false;
  uint64_t value = 0;
  const auto r = std::from_chars(text.data() + i, text.data() + n, value, hex ? 16 : 10);
  // The digits must reach the end of the text, so trailing blanks make parsing fail.
  if (r.ec != std::errc() || r.ptr != text.data() + n) return false;
  if (hex) {
    if (hexBits < 64 && value >> hexBits) return false;
    // Hex must fit hexBits bits; for 32 bits it is read as signed, so "$FFFFFFFF" gives -1.
    int64_t v = hexBits == 32 ? static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)))
                              : static_cast<int64_t>(value);
    result = negative ? -v : v;
    return true;
  }
  // The negative limit is |min| computed without overflow: 2147483648 for int32.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  if (value > limit) return false;
  // Subtracting in unsigned arithmetic gives the two's complement, so the magnitude 2^63 yields
  // the most negative int64.
  result = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return true;
}

}  // namespace

std::string FloatToStr(double value, const TFormatSettings& settings) {
  std::string text;
  // The round-trip text is used first; the 15-digit path covers the values it refuses.
  if (RoundTripGeneralText(value, settings, text)) return text;
  return FloatToStrF(value, ffGeneral, 15, 0, settings);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& settings) {
  // Non-finite values never reach the decimal conversion.
  if (!std::isfinite(value)) return SpecialText(value);
  return DecimalToText(ToDecimal(value), format, precision, digits, settings);
}

std::string FormatFloat(const std::string& format, double value, const TFormatSettings& settings) {
  if (!std::isfinite(value)) return SpecialText(value);
  if (format.empty()) return FloatToStr(value, settings);
  return FormatDecimal(format, ToDecimal(value), false, settings);
}

std::string FormatCurr(const std::string& format, Currency value, const TFormatSettings& settings) {
  if (format.empty()) return CurrToStr(value, settings);
  return FormatDecimal(format, ToDecimal(value), true, settings);
}

std::string CurrToStr(Currency value, const TFormatSettings& settings) {
  const Decimal d = ToDecimal(value);
  if (d.IsZero()) return "0";
  // Shows every stored decimal, at most four, without grouping: Value 12500 gives digits "125",
  // exponent 1, so "1.25".
  const int decimals = std::max(0, static_cast<int>(d.Digits.size()) - d.Exponent);
  return WithSign(d.Negative, FixedForm(d, decimals, false, settings));
}

std::string CurrToStrF(Currency value, TFloatFormat format, int digits, const TFormatSettings& settings) {
  if (format == ffGeneral) return CurrToStr(value, settings);
  // Precision 19 is clamped to 18 inside DecimalToText.
  return DecimalToText(ToDecimal(value), format, 19, digits, settings);
}

std::string IntToStr(int64_t value) { return std::to_string(value); }

std::string IntToHex(int64_t value, int digits) {
  char buf[32];
  // A negative value is shown as its 64-bit two's complement; digits only pads on the left and
  // never cuts.
  const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(value), 16);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  if (static_cast<int>(s.size()) < digits) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

namespace {

// Plain decimal text of at most 15 digits ("  -1234.56 "): its digits form
// an integer below 2^53 and its decimals a power of ten below 10^16, both
// exact doubles, so one correctly rounded division gives the nearest double,
// as the full conversion would. False (nothing read) for any other text.
bool TryPlainDecimal(const std::string& text, char decimalSeparator, double& result) {
  // Up to 15 digits allow up to 15 decimals, hence scales up to 1e15. Example: " -1234.56 " gives
  // mantissa 123456 and 2 decimals, so 123456 / 100.
  constexpr int kMaxDigits = 15;
  static constexpr double kScales[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (decimalSeparator == 0) return false;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end && *p == ' ') ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = 0;
  bool inFraction = false;
  for (; p < end; ++p) {
    if (*p >= '0' && *p <= '9') {
      // More digits than 15 could exceed an exact double, so the text goes to the full path.
      if (++digits > kMaxDigits) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      if (inFraction) ++decimals;
    } else if (*p == decimalSeparator && !inFraction) {
      inFraction = true;
    } else {
      // An exponent letter or second separator stops the scan and the end test then fails, leaving
      // the text to NormaliseFloatText.
      break;
    }
  }
  if (digits == 0) return false;
  while (p < end && *p == ' ') ++p;
  if (p != end) return false;
  const double magnitude = static_cast<double>(mantissa) / kScales[decimals];
  result = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

bool TryStrToFloat(const std::string& text, double& result, const TFormatSettings& settings) {
  // The fast path answers most plain amounts; other text goes through normalisation and
  // from_chars.
  if (TryPlainDecimal(text, settings.DecimalSeparator, result)) return true;
  std::string c;
  if (!NormaliseFloatText(text, settings.DecimalSeparator, c)) return false;
  double v = 0;
  const auto r = std::from_chars(c.data(), c.data() + c.size(), v);
  if (r.ec != std::errc() || r.ptr != c.data() + c.size()) return false;
  result = v;
  return true;
}

double StrToFloat(const std::string& text, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(text, v, settings)) InvalidFloat(text);
  return v;
}

bool TryStrToCurr(const std::string& text, Currency& result, const TFormatSettings& settings) {
  double v;
  if (!TryStrToFloat(text, v, settings)) return false;
  // Refuses magnitudes at or above about 9.2e14 whole units and NaN, whose comparison is false,
  // before FromDouble scales by Scale.
  if (!(std::fabs(v) < 922337203685477.0)) return false;
  result = Currency::FromDouble(v);
  return true;
}

Currency StrToCurr(const std::string& text, const TFormatSettings& settings) {
  Currency c;
  if (!TryStrToCurr(text, c, settings)) InvalidFloat(text);
  return c;
}

bool TryStrToInt(const std::string& text, int& result) {
  int64_t v;
  if (!ParseInteger(text, v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 32))
    return false;
  // ParseInteger already held the value within int32 range, so the narrowing keeps it.
  result = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const std::string& text, int64_t& result) {
  return ParseInteger(text, result, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                      64);
}

int StrToInt(const std::string& text) {
  int v;
  if (!TryStrToInt(text, v)) InvalidInteger(text);
  return v;
}

int64_t StrToInt64(const std::string& text) {
  int64_t v;
  if (!TryStrToInt64(text, v)) InvalidInteger(text);
  return v;
}

int StrToIntDef(const std::string& text, int defaultValue) {
  int v;
  return TryStrToInt(text, v) ? v : defaultValue;
}

Currency Currency::FromDouble(double value) {
  // Values are stored scaled by Scale and rounded by llrint under the current rounding mode.
  const double scaled = value * Scale;
  // 9.2233720368547758e18 is 2^63; scaled values at or above it do not fit in int64.
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
    throw EConvertError("Floating point overflow");
  return Currency{std::llrint(scaled)};
}

}  // namespace rtl
