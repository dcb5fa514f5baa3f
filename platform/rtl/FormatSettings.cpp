/*
 * Builds the process's TFormatSettings from the C locale. FormatSettingsFromLocaleFacts starts
 * from the US Windows defaults and replaces the numeric, monetary and date/time fields only for
 * categories whose locale name is not a US Windows one, passing each locale string through
 * AnsiConverter into the ANSI code page. FormatSettingsFromLocale then applies Name=Value
 * overrides from the kFormatOverridesEnv environment variable. FormatSettings caches that result
 * in a function-local static on first use, so the locale and the environment are read only once.
 */
#include "platform/rtl/FormatSettings.h"

#include <cstdlib>
#include <string_view>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"

namespace rtl {

TFormatSettings TFormatSettings::USWindows() { return TFormatSettings{}; }

namespace {

// Converts locale text to the ANSI code page.
class AnsiConverter {
 public:
  // The target charset name is "CP" plus the number, e.g. 1252 gives "CP1252".
  AnsiConverter(const std::string& codeset, int ansiCodePage)
      : codeset_(codeset), target_("CP" + std::to_string(ansiCodePage)) {}

  // The converted text, or nothing when a character is not representable.
  bool Convert(const std::string& text, std::string& out) const {
    // ASCII text is returned unchanged without calling iconv, so it succeeds whatever the codeset
    // is.
    if (IsAscii(text)) {
      out = text;
      return true;
    }
    // The result is the flag IconvConvert writes through &lossless; starting it false means the
    // text counts as unconvertible unless the call sets it, even though out was already assigned.
    bool lossless = false;
    try {
      out = IconvConvert(text, SourceCharset(), target_, "?", &lossless);
    } catch (const EConvertError&) {
      // A conversion error becomes a false result instead of propagating to the caller.
      return false;
    }
    return lossless;
  }

  // The fallback is used both when conversion fails and when it yields an empty string, e.g. an
  // empty AmStr gives the fallback.
  std::string ConvertOr(const std::string& text, const std::string& fallback) const {
    std::string out;
    return Convert(text, out) && !out.empty() ? out : fallback;
  }

 private:
  static bool IsAscii(const std::string& s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
  }
  // An ASCII codeset cannot hold non-ASCII text: it then comes from a
  // category in another (UTF-8) locale.
  std::string SourceCharset() const {
    if (codeset_.empty() || codeset_ == "ANSI_X3.4-1968" || codeset_ == "ASCII") return "UTF-8";
    return codeset_;
  }

  std::string codeset_;
  std::string target_;
};

// An empty category name falls back to the overall locale name in facts.Name.
bool IsUSCategory(const std::string& categoryName, const TLocaleFacts& facts) {
  return IsUSWindowsLocaleName(categoryName.empty() ? facts.Name : categoryName);
}

bool IsSpaceLike(const std::string& utf8) {
  return utf8 == "\xC2\xA0" || utf8 == "\xE2\x80\xAF" || utf8 == "\xE2\x80\x89" || utf8 == " ";
}

// The decimal separator must convert to exactly one byte, otherwise '.' is used. A thousands
// separator that converts to more than one byte is kept only when it is one of the space-like
// sequences, as '\xA0'; any other becomes 0, meaning no separator.
void DeriveNumeric(const TLocaleFacts& f, const AnsiConverter& conv, TFormatSettings& s) {
  std::string dec;
  s.DecimalSeparator = conv.Convert(f.DecimalPoint, dec) && dec.size() == 1 ? dec[0] : '.';
  std::string th;
  if (f.ThousandsSep.empty()) {
    s.ThousandSeparator = 0;
  } else if (conv.Convert(f.ThousandsSep, th) && th.size() == 1) {
    s.ThousandSeparator = th[0];
  } else {
    s.ThousandSeparator = IsSpaceLike(f.ThousandsSep) ? '\xA0' : 0;
  }
  // Equal separators would make numbers ambiguous, so the thousands separator is dropped.
  if (s.ThousandSeparator == s.DecimalSeparator) s.ThousandSeparator = 0;
}

// Values outside 0..max count as unknown, and the caller then keeps the US default.
bool Known(int v, int max) { return v >= 0 && v <= max; }

void DeriveMonetary(const TLocaleFacts& f, const AnsiConverter& conv, TFormatSettings& s) {
  std::string symbol;
  // The converted CurrencySymbol is preferred, then the trimmed IntCurrSymbol; if both fail, the
  // default currency string stays.
  if (!f.CurrencySymbol.empty() && conv.Convert(f.CurrencySymbol, symbol) && !symbol.empty())
    s.CurrencyString = symbol;
  else if (!Trim(f.IntCurrSymbol).empty())
    s.CurrencyString = Trim(f.IntCurrSymbol);
  // Symbol before the amount with PSepBySpace 1 gives 2, before without a space gives 0, after
  // with a space 3, after without 1; PSepBySpace 2 is treated like 0.
  if (Known(f.PCsPrecedes, 1) && Known(f.PSepBySpace, 2)) {
    const int sep = f.PSepBySpace == 1 ? 1 : 0;
    s.CurrencyFormat = static_cast<uint8_t>(f.PCsPrecedes ? (sep ? 2 : 0) : (sep ? 3 : 1));
  }
  if (Known(f.NCsPrecedes, 1) && Known(f.NSepBySpace, 2) && Known(f.NSignPosn, 4)) {
    // Indexed as [NCsPrecedes][space][NSignPosn]; e.g. NCsPrecedes 1, NSepBySpace 0, NSignPosn 1
    // selects kNeg[1][0][1] = 1.
    static constexpr uint8_t kNeg[2][2][5] = {{{4, 5, 7, 6, 7}, {15, 8, 10, 13, 10}},
                                              {{0, 1, 3, 1, 2}, {14, 9, 11, 9, 12}}};
    const int sep = f.NSepBySpace == 1 ? 1 : 0;
    s.NegCurrFormat = kNeg[f.NCsPrecedes][sep][f.NSignPosn];
  }
  // FracDigits outside 0..18 falls back to 2 decimals.
  s.CurrencyDecimals = static_cast<uint8_t>(Known(f.FracDigits, 18) ? f.FracDigits : 2);
}

// The conversion letter and flags of a "%..." directive starting at i.
struct Directive {
  char Letter = 0;
  bool NoPad = false;
  size_t Length = 0;
};

// Flag characters after '%' are skipped, and only '-' is recorded. Length runs from '%' through
// the letter: "%-d" gives Letter 'd', NoPad true, Length 3. A trailing "%" gives Letter 0 and
// Length 1.
Directive ReadDirective(std::string_view fmt, size_t i) {
  Directive d;
  size_t j = i + 1;
  while (j < fmt.size() && std::string_view("-_0^#EO").find(fmt[j]) != std::string_view::npos) {
    if (fmt[j] == '-') d.NoPad = true;
    ++j;
  }
  if (j < fmt.size()) d.Letter = fmt[j++];
  d.Length = j - i;
  return d;
}

struct TimeShape {
  bool TwelveHour = false;
  bool LeadingZero = true;
  bool MarkerFirst = false;
  char Separator = ':';
};

// A format of exactly "%r" is analysed through tfmtAmPm and forced to twelve-hour. LeadingZero
// comes from the last hour directive seen, while hourPos keeps the first. The separator is the
// first '.' or ':' after the hour. For "%p %I:%M", MarkerFirst becomes true.
TimeShape AnalyseTime(const std::string& tfmt, const std::string& tfmtAmPm) {
  TimeShape t;
  const bool isR = tfmt == "%r";
  const std::string fmt = isR ? tfmtAmPm : tfmt;
  size_t hourPos = std::string::npos, markPos = std::string::npos;
  bool sepFound = false;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      if (!sepFound && hourPos != std::string::npos && (fmt[i] == '.' || fmt[i] == ':')) {
        t.Separator = fmt[i];
        sepFound = true;
      }
      continue;
    }
    const Directive d = ReadDirective(fmt, i);
    switch (d.Letter) {
      case 'H':
      case 'T':
      case 'R':
        if (hourPos == std::string::npos) hourPos = i;
        t.LeadingZero = !d.NoPad;
        break;
      case 'I':
        if (hourPos == std::string::npos) hourPos = i;
        t.TwelveHour = true;
        t.LeadingZero = !d.NoPad;
        break;
      case 'k':
        if (hourPos == std::string::npos) hourPos = i;
        t.LeadingZero = false;
        break;
      case 'l':
        if (hourPos == std::string::npos) hourPos = i;
        t.TwelveHour = true;
        t.LeadingZero = false;
        break;
      case 'p':
      case 'P':
        t.TwelveHour = true;
        if (markPos == std::string::npos) markPos = i;
        break;
      case 'r':
        t.TwelveHour = true;
        if (hourPos == std::string::npos) hourPos = i;
        break;
      default:
        break;
    }
    // Moves i to the directive's last character; the loop's ++i then steps past it. Length is at
    // least 1 here.
    i += d.Length - 1;
  }
  if (isR) t.TwelveHour = true;
  t.MarkerFirst =
      t.TwelveHour && markPos != std::string::npos && hourPos != std::string::npos && markPos < hourPos;
  return t;
}

void DeriveTime(const TLocaleFacts& f, const AnsiConverter& conv, TFormatSettings& s) {
  std::string shortDate;
  // The short date keeps the US default when conversion fails or yields nothing.
  if (conv.Convert(DelphiDateFormatFromPosix(f.DFmt), shortDate) && !shortDate.empty())
    s.ShortDateFormat = shortDate;
  // The date separator is the first '/', '.' or '-' in the short date format, or '/' if none
  // occurs.
  s.DateSeparator = '/';
  for (char c : s.ShortDateFormat)
    if (c == '/' || c == '.' || c == '-') {
      s.DateSeparator = c;
      break;
    }
  // Long date: weekday, day, month name and year in the short format's order.
  const std::string order = [&] {
    std::string o;
    for (char c : LowerCase(s.ShortDateFormat))
      if ((c == 'd' || c == 'm' || c == 'y') && o.find(c) == std::string::npos) o += c;
    return o;
  }();
  if (order.rfind("y", 0) == 0)
    s.LongDateFormat = "yyyy mmmm d, dddd";
  else if (order.rfind("d", 0) == 0)
    s.LongDateFormat = s.DateSeparator == '.' ? "dddd, d. mmmm yyyy" : "dddd, d mmmm yyyy";
  else
    s.LongDateFormat = "dddd, mmmm d, yyyy";

  // The formats always write ':' between fields, and the locale's actual separator goes to
  // TimeSeparator. E.g. twelve-hour, no leading zero, marker after gives "h:mm:ss AMPM".
  const TimeShape t = AnalyseTime(f.TFmt, f.TFmtAmPm);
  const std::string hour = t.LeadingZero ? "hh" : "h";
  auto build = [&](const std::string& rest) {
    if (!t.TwelveHour) return hour + rest;
    return t.MarkerFirst ? "AMPM " + hour + rest : hour + rest + " AMPM";
  };
  s.ShortTimeFormat = build(":mm");
  s.LongTimeFormat = build(":mm:ss");
  s.TimeSeparator = t.Separator;
  // The locale's AM/PM strings are kept even in 24-hour locales; "AM" and "PM" are filled in only
  // for twelve-hour formats that lack them.
  s.TimeAMString = conv.ConvertOr(f.AmStr, "");
  s.TimePMString = conv.ConvertOr(f.PmStr, "");
  if (t.TwelveHour && s.TimeAMString.empty()) s.TimeAMString = "AM";
  if (t.TwelveHour && s.TimePMString.empty()) s.TimePMString = "PM";
  const TFormatSettings us;
  // Each month and day name falls back on its own to the US name at the same index.
  for (size_t i = 0; i < 12; ++i) {
    s.ShortMonthNames[i] = conv.ConvertOr(f.AbMon[i], us.ShortMonthNames[i]);
    s.LongMonthNames[i] = conv.ConvertOr(f.Mon[i], us.LongMonthNames[i]);
  }
  for (size_t i = 0; i < 7; ++i) {
    s.ShortDayNames[i] = conv.ConvertOr(f.AbDay[i], us.ShortDayNames[i]);
    s.LongDayNames[i] = conv.ConvertOr(f.Day[i], us.LongDayNames[i]);
  }
}

bool TryStrToIntInRange(const std::string& text, int& value, int max) {
  // The text is trimmed first, and negative numbers are rejected.
  return TryStrToInt(Trim(text), value) && value >= 0 && value <= max;
}

}  // namespace

// Literal runs are collected and flushed before each converted directive. A run holding an ASCII
// letter is double-quoted so its letters are not read as format codes: "%d de %B" gives dd" de
// "mmmm.
std::string DelphiDateFormatFromPosix(const std::string& posixFormat) {
  std::string out;
  std::string literal;
  auto flushLiteral = [&] {
    if (literal.empty()) return;
    bool hasLetter = false;
    for (char c : literal)
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) hasLetter = true;
    out += hasLetter ? "\"" + literal + "\"" : literal;
    literal.clear();
  };
  for (size_t i = 0; i < posixFormat.size(); ++i) {
    if (posixFormat[i] != '%') {
      literal += posixFormat[i];
      continue;
    }
    const Directive d = ReadDirective(posixFormat, i);
    i += d.Length - 1;
    const char* text = nullptr;
    switch (d.Letter) {
      case 'd':
        text = d.NoPad ? "d" : "dd";
        break;
      case 'e':
        text = "d";
        break;
      case 'm':
        text = d.NoPad ? "m" : "mm";
        break;
      case 'y':
        text = "yy";
        break;
      case 'Y':
        text = "yyyy";
        break;
      case 'b':
      case 'h':
        text = "mmm";
        break;
      case 'B':
        text = "mmmm";
        break;
      case 'a':
        text = "ddd";
        break;
      case 'A':
        text = "dddd";
        break;
      case 'D':
        text = "mm/dd/yy";
        break;
      case 'F':
        text = "yyyy-mm-dd";
        break;
      // "%%" becomes a literal percent sign in the current literal run.
      case '%':
        literal += '%';
        continue;
      default:
        // Unknown directives are copied verbatim, flags included, from the '%' at i + 1 - Length;
        // e.g. "%j" stays "%j" in the literal run.
        literal += posixFormat.substr(i + 1 - d.Length, d.Length);
        continue;
    }
    flushLiteral();
    out += text;
  }
  flushLiteral();
  return out;
}

TFormatSettings FormatSettingsFromLocaleFacts(const TLocaleFacts& facts, int ansiCodePage) {
  TFormatSettings s = TFormatSettings::USWindows();
  const AnsiConverter conv(facts.Codeset, ansiCodePage);
  // A category whose name is a US Windows locale keeps the defaults set above.
  if (!IsUSCategory(facts.NumericName, facts)) DeriveNumeric(facts, conv, s);
  if (!IsUSCategory(facts.MonetaryName, facts)) DeriveMonetary(facts, conv, s);
  if (!IsUSCategory(facts.TimeName, facts)) DeriveTime(facts, conv, s);
  return s;
}

// Items are split on ';'. The <= bound processes the item after the last ';', and blank items are
// skipped. Names are trimmed and matched with SameText, but values are not trimmed. A value may
// contain '=', so "CurrencyString=a=b" sets "a=b". Overrides applied before a thrown EConvertError
// stay in s.
void ApplyFormatOverrides(TFormatSettings& s, const std::string& overrides) {
  size_t start = 0;
  while (start <= overrides.size()) {
    size_t end = overrides.find(';', start);
    if (end == std::string::npos) end = overrides.size();
    const std::string item = overrides.substr(start, end - start);
    start = end + 1;
    if (Trim(item).empty()) continue;
    const size_t eq = item.find('=');
    if (eq == std::string::npos)
      throw EConvertError("Format setting '" + item + "' has no value (expected Name=Value)");
    const std::string name = Trim(item.substr(0, eq));
    const std::string value = item.substr(eq + 1);
    auto separator = [&](char& field) {
      if (value.size() > 1)
        throw EConvertError("Format setting " + name + " must be one character or empty, not '" + value +
                            "'");
      // An empty value sets the separator to '\0'.
      field = value.empty() ? '\0' : value[0];
    };
    auto number = [&](uint8_t& field, int max) {
      int v;
      if (!TryStrToIntInRange(value, v, max))
        throw EConvertError("Format setting " + name + " must be a number from 0 to " + std::to_string(max) +
                            ", not '" + value + "'");
      field = static_cast<uint8_t>(v);
    };
    if (SameText(name, "DecimalSeparator"))
      separator(s.DecimalSeparator);
    else if (SameText(name, "ThousandSeparator"))
      separator(s.ThousandSeparator);
    else if (SameText(name, "DateSeparator"))
      separator(s.DateSeparator);
    else if (SameText(name, "TimeSeparator"))
      separator(s.TimeSeparator);
    else if (SameText(name, "CurrencyString"))
      s.CurrencyString = value;
    else if (SameText(name, "CurrencyFormat"))
      number(s.CurrencyFormat, 3);
    else if (SameText(name, "NegCurrFormat"))
      number(s.NegCurrFormat, 15);
    else if (SameText(name, "CurrencyDecimals"))
      number(s.CurrencyDecimals, 18);
    else if (SameText(name, "ShortDateFormat"))
      s.ShortDateFormat = value;
    else if (SameText(name, "LongDateFormat"))
      s.LongDateFormat = value;
    else if (SameText(name, "ShortTimeFormat"))
      s.ShortTimeFormat = value;
    else if (SameText(name, "LongTimeFormat"))
      s.LongTimeFormat = value;
    else if (SameText(name, "TimeAMString"))
      s.TimeAMString = value;
    else if (SameText(name, "TimePMString"))
      s.TimePMString = value;
    else if (SameText(name, "TwoDigitYearCenturyWindow")) {
      uint8_t w;
      // Read into a temporary uint8_t through number() and then assigned to the field.
      number(w, 99);
      s.TwoDigitYearCenturyWindow = w;
    } else
      throw EConvertError("Unknown format setting '" + name + "'");
  }
  // Only the decimal separator is restored to '.' when emptied; the other separators may stay
  // '\0'.
  if (s.DecimalSeparator == 0) s.DecimalSeparator = '.';
}

TFormatSettings FormatSettingsFromLocale() {
  const TLocaleFacts facts = ReadLocaleFacts();
  const int ansi = LocaleCodePages().Ansi;
  TFormatSettings s = FormatSettingsFromLocaleFacts(facts, ansi);
  if (const char* env = std::getenv(kFormatOverridesEnv); env && *env) {
    std::string overrides;
    // Override text is converted like locale text; if that fails, the raw environment bytes are
    // used.
    if (!AnsiConverter(facts.Codeset, ansi).Convert(env, overrides)) overrides = env;
    try {
      ApplyFormatOverrides(s, overrides);
    } catch (const EConvertError& e) {
      // The message is prefixed with the variable name so the reported error points to the
      // environment.
      throw EConvertError(std::string(kFormatOverridesEnv) + ": " + e.Message());
    }
  }
  return s;
}

TFormatSettings& FormatSettings() {
  // Initialised once on the first call; if construction throws, the next call tries again. The
  // non-const reference lets changes reach every later default argument.
  static TFormatSettings settings = FormatSettingsFromLocale();
  return settings;
}

}  // namespace rtl
