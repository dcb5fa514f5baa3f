/*
 * Converts a value assigned through automation into the engine value that the field's column type
 * stores, and formats automation Booleans and dates as text. FieldValue runs ConvertedValue, which
 * dispatches on the variant's kind. For strings it dispatches on the column type through
 * ValueOfText to the Boolean, number, currency and date readers. FieldValue then runs CheckRange,
 * which rejects dates and numbers the type cannot hold. The text readers share PlainNumberText and
 * fall back from the process-wide format settings to plain C notation; a failed conversion throws
 * EOleException and an out-of-range value throws EFieldOverflow.
 */
#include "platform/dao/FieldValues.h"

#include <cmath>
#include <string_view>

#include "platform/dao/OleErrors.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"

namespace dao {

namespace {

// Every text or kind the readers below cannot convert ends here; being [[noreturn]] lets callers
// end a switch case or a non-void function with this call.
[[noreturn]] void ConversionError() {
  throw EOleException("Data type conversion error.", DISP_E_EXCEPTION, "DAO.Field");
}

// Strips spaces and tabs only, not other whitespace; text made only of those becomes empty.
std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Compares without case by setting bit 0x20 on A-Z only, so bytes outside ASCII must match
// exactly; "yes" equals "YES" but not "yes " (callers trim first).
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto la = static_cast<unsigned char>(a[i]) | ((a[i] >= 'A' && a[i] <= 'Z') ? 0x20 : 0);
    const auto lb = static_cast<unsigned char>(b[i]) | ((b[i] >= 'A' && b[i] <= 'Z') ? 0x20 : 0);
    if (la != lb) return false;
  }
  return true;
}

// A number's text with the currency string, thousand separators, an
// accounting bracket or a trailing minus taken off ("($1,234.50)" -> "-1234.50").
std::string PlainNumberText(const std::string& text, const rtl::TFormatSettings& fs) {
  std::string s = Trimmed(text);
  bool negative = false;
  // A bracket around the whole text marks a negative: "(12)" becomes "12" with negative set.
  if (s.size() >= 2 && s.front() == '(' && s.back() == ')') {
    negative = true;
    s = Trimmed(s.substr(1, s.size() - 2));
  }
  // Only the first occurrence of the currency string is removed, wherever it stands, so "$5" and
  // "5 $" both become "5".
  if (!fs.CurrencyString.empty()) {
    if (const auto pos = s.find(fs.CurrencyString); pos != std::string::npos)
      s = Trimmed(s.erase(pos, fs.CurrencyString.size()));
  }
  // A trailing minus flips the sign, so "(5-)" cancels out to "5"; a leading minus inside brackets
  // is refused instead.
  if (!s.empty() && s.back() == '-') {
    negative = !negative;
    s = Trimmed(s.substr(0, s.size() - 1));
  } else if (!s.empty() && s.front() == '-' && negative) {
    return {};  // "(-5)" is not a number
  }
  // Separators are dropped anywhere, not only between digit groups, so "1,2,3" reads as 123; a
  // separator equal to the decimal separator is kept so the decimal point survives.
  if (fs.ThousandSeparator != 0 && fs.ThousandSeparator != fs.DecimalSeparator) {
    std::string kept;
    for (char c : s)
      if (c != fs.ThousandSeparator) kept += c;
    s = kept;
  }
  // Empty means no number and sends callers to their fallbacks; a negative that still has its own
  // leading minus, such as "-5-", also gives empty.
  if (s.empty()) return {};
  return negative ? (s.front() == '-' ? std::string() : "-" + s) : s;
}

// Plain C notation: a point as decimal separator, no thousand separator and no currency string;
// used as the second try after the process-wide settings.
const rtl::TFormatSettings& CNumberSettings() {
  static const rtl::TFormatSettings settings = [] {
    rtl::TFormatSettings fs;
    fs.DecimalSeparator = '.';
    fs.ThousandSeparator = 0;
    fs.CurrencyString.clear();
    return fs;
  }();
  return settings;
}

// Tries the process-wide settings on the cleaned text, then C notation on the trimmed text, then
// the words True and False, which give the automation values -1 and 0. An infinite or NaN result
// falls through to the next try.
double NumberOfText(const std::string& text) {
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  double d = 0;
  const std::string plain = PlainNumberText(text, fs);
  if (!plain.empty() && rtl::TryStrToFloat(plain, d, fs) && std::isfinite(d)) return d;
  if (rtl::TryStrToFloat(Trimmed(text), d, CNumberSettings()) && std::isfinite(d)) return d;
  bool b = false;
  if (EqualsIgnoringCase(Trimmed(text), "True"))
    b = true;
  else if (!EqualsIgnoringCase(Trimmed(text), "False"))
    ConversionError();
  return b ? -1 : 0;
}

// Returns the amount scaled by 10000, the scale CurrencyScaled takes, so "1.5" gives 15000. When
// neither currency reading succeeds, the number reader's result is scaled, so "True" gives -10000.
int64_t CurrencyOfText(const std::string& text) {
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  rtl::Currency c;
  const std::string plain = PlainNumberText(text, fs);
  if (!plain.empty() && rtl::TryStrToCurr(plain, c, fs)) return c.Value;
  if (rtl::TryStrToCurr(Trimmed(text), c, CNumberSettings())) return c.Value;
  const double d = NumberOfText(text) * 10000.0;
  // A scaled value beyond about 9.22e18, the reach of int64_t, would make the cast undefined, so
  // it raises a conversion error instead.
  if (std::fabs(d) > 9.2233720368547e18) ConversionError();
  return static_cast<int64_t>(std::nearbyint(d));
}

// Boolean words are tried before numbers; any number other than zero is true, so "0" gives false
// and "-1" or "2" gives true.
bool BooleanOfText(const std::string& text) {
  const std::string s = Trimmed(text);
  for (const char* yes : {"True", "Yes", "On"})
    if (EqualsIgnoringCase(s, yes)) return true;
  for (const char* no : {"False", "No", "Off"})
    if (EqualsIgnoringCase(s, no)) return false;
  double d = 0;
  const std::string plain = PlainNumberText(s, rtl::FormatSettings());
  if ((!plain.empty() && rtl::TryStrToFloat(plain, d, rtl::FormatSettings())) ||
      rtl::TryStrToFloat(s, d, CNumberSettings()))
    return d != 0;
  ConversionError();
}

// Reads "2003-01-31", optionally followed by a time, on top of the US Windows settings.
const rtl::TFormatSettings& IsoDateSettings() {
  static const rtl::TFormatSettings settings = [] {
    rtl::TFormatSettings fs = rtl::TFormatSettings::USWindows();
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.DateSeparator = '-';
    fs.TimeSeparator = ':';
    return fs;
  }();
  return settings;
}

// The user's locale is tried first, then the process-wide settings, then ISO, so text valid in
// more than one, like "01/02/2003", takes the user locale's reading.
double DateOfText(const std::string& text) {
  const std::string s = Trimmed(text);
  rtl::TDateTime d = 0;
  if (rtl::TryStrToDateTime(s, d, UserLocaleSettings()) ||
      rtl::TryStrToDateTime(s, d, rtl::FormatSettings()) || rtl::TryStrToDateTime(s, d, IsoDateSettings()))
    return d;
  ConversionError();
}

// Whole-number and Single fields get a Double here; CheckRange later tests it against the type's
// range after rounding, but the value returned is not rounded.
jet::Value ValueOfText(const std::string& text, jet::ColumnType type) {
  using T = jet::ColumnType;
  switch (type) {
    case T::Text:
    case T::Memo:
      return jet::Value::Ansi(text);
    case T::Binary:
    case T::LongBinary:
      return jet::Value::Binary(text);
    case T::Boolean:
      return jet::Value::Bool(BooleanOfText(text));
    case T::Byte:
    case T::Integer:
    case T::Long:
    case T::Single:
    case T::Double:
      return jet::Value::Double(NumberOfText(text));
    case T::Currency:
      return jet::Value::CurrencyScaled(CurrencyOfText(text));
    case T::DateTime:
      return jet::Value::Date(DateOfText(text));
    default:
      return jet::Value::Ansi(text);  // GUID, decimal: the engine decides
  }
}

}  // namespace

// Built once, on the first call, from the user's default locale; later changes to that locale are
// not seen by this process.
const rtl::TFormatSettings& UserLocaleSettings() {
  static const rtl::TFormatSettings settings = rtl::FormatSettingsFromLocale();
  return settings;
}

std::string OleBoolToText(bool value) { return value ? "True" : "False"; }

std::string OleDateToText(rtl::TDateTime value) {
  // Round to the nearest second, keeping the day (the time is the fraction's
  // absolute value, also before 1899-12-30).
  double day = std::trunc(value);
  // The fraction is taken by absolute value, so -1.25 gives day -1 and 21600 seconds (06:00).
  double seconds = std::nearbyint(std::fabs(value - day) * 86400.0);
  // Rounding can reach a whole day: 2.99999999 rounds to 86400 seconds, so the day moves on to 3
  // and the text shows the date alone.
  if (seconds >= 86400.0) {
    seconds = 0;
    day += value < 0 ? -1 : 1;
  }
  const rtl::TFormatSettings& fs = UserLocaleSettings();
  const rtl::TDateTime time = seconds / 86400.0;
  // Rebuilds the rounded value with the same sign rule, so a negative day subtracts its time.
  const rtl::TDateTime rounded = day >= 0 ? day + time : day - time;
  // Day 0 with a time shows only the time; day 0 at midnight falls through to the next line and
  // shows the date.
  if (day == 0 && seconds != 0) return rtl::FormatDateTime(fs.LongTimeFormat, time, fs);
  if (seconds == 0) return rtl::FormatDateTime(fs.ShortDateFormat, rounded, fs);
  return rtl::FormatDateTime(fs.ShortDateFormat + " " + fs.LongTimeFormat, rounded, fs);
}

namespace {

// Jet dates run from 100-01-01 to 9999-12-31.
constexpr double kFirstDate = -657434.0;
constexpr double kAfterLastDate = 2958466.0;

// The value as a number, when it is one.
bool NumberOf(const jet::Value& value, double& number) {
  switch (value.GetKind()) {
    case jet::Value::Kind::Integer:
      number = static_cast<double>(value.AsInt());
      return true;
    case jet::Value::Kind::Double:
    case jet::Value::Kind::Date:
      number = value.AsDouble();
      return true;
    case jet::Value::Kind::Currency:
      // Currency is held scaled by 10000, so a stored 15000 is 1.5 here.
      number = static_cast<double>(value.AsInt()) / 10000.0;
      return true;
    default:
      return false;
  }
}

// Only numeric kinds are checked; Null, text and bytes pass untouched, leaving text lengths to the
// engine.
void CheckRange(const jet::Value& value, jet::ColumnType type) {
  using T = jet::ColumnType;
  double number = 0;
  if (!NumberOf(value, number)) return;
  if (type == T::DateTime) {
    // Written as a negated range test so that NaN fails as well.
    if (!(number >= kFirstDate && number < kAfterLastDate))
      throw EFieldOverflow(
          "The date lies outside the dates an Access field holds (100-01-01 to 9999-12-31).");
    return;
  }
  // Whole-number fields take the value rounded as the engine rounds it.
  const double whole = std::nearbyint(number);
  double low = 0;
  double high = 0;
  switch (type) {
    case T::Byte:
      number = whole, low = 0, high = 255;
      break;
    case T::Integer:
      number = whole, low = -32768, high = 32767;
      break;
    case T::Long:
      number = whole, low = -2147483648.0, high = 2147483647.0;
      break;
    case T::Single:
      // Single and Currency are checked unrounded: Single against the float limit, Currency
      // against the int64 range divided by 10000.
      low = -3.402823466e38, high = 3.402823466e38;
      break;
    case T::Currency:
      low = -922337203685477.5808, high = 922337203685477.5807;
      break;
    // Double and the non-numeric types have no range to check here.
    default:
      return;
  }
  if (!(number >= low && number <= high)) throw EFieldOverflow("Numeric field overflow.");
}

// Strings are read according to the column type; typed values keep their own kind and are only
// range-checked afterwards.
jet::Value ConvertedValue(const rtl::Variant& value, jet::ColumnType type) {
  using T = jet::ColumnType;
  switch (value.Kind()) {
    case rtl::vtEmpty:
    case rtl::vtNull:
      return jet::Value::Null();
    case rtl::vtBytes:
      // Byte arrays are accepted by binary and text fields only; text fields store the bytes
      // unchanged as ANSI text.
      if (type == T::Binary || type == T::LongBinary) return jet::Value::Binary(value.Bytes());
      if (type == T::Text || type == T::Memo) return jet::Value::Ansi(value.Bytes());
      ConversionError();
    case rtl::vtString:
      return ValueOfText(value.Bytes(), type);
    case rtl::vtBoolean:
      return jet::Value::Bool(value.AsBoolean());
    case rtl::vtInteger:
      return jet::Value::Int(value.AsInt64());
    case rtl::vtDouble:
      return jet::Value::Double(value.AsDouble());
    case rtl::vtCurrency:
      return jet::Value::CurrencyScaled(value.AsCurrency().Value);
    case rtl::vtDateTime:
      return jet::Value::Date(value.AsDateTime());
  }
  // Variant kinds not handled above end here.
  ConversionError();
}

}  // namespace

// The range check runs on the converted value, so the text "300" assigned to a Byte field becomes
// Double 300 and raises EFieldOverflow rather than a conversion error.
jet::Value FieldValue(const rtl::Variant& value, jet::ColumnType type) {
  jet::Value result = ConvertedValue(value, type);
  CheckRange(result, type);
  return result;
}

}  // namespace dao
