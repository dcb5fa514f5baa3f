/*
 * Delphi-style text helpers: ASCII case folding and comparison, blank trimming, pattern
 * replacement, 1-based search, quoting, path splitting, and a Format that expands % specifiers.
 * All path functions share NameStart and ExtStart; the plain and Dos forms differ only in the dos
 * flag passed to IsSeparator. Format reads the template once, parsing an optional index, '-',
 * width and precision for each specifier, then converts the argument by its type letter: integers
 * through FormatInteger, floats through FormatReal and FloatToStrF with the process-wide
 * FormatSettings, and strings cut to the precision. Justify pads each result, and a bad specifier
 * or an argument of the wrong kind throws EConvertError through FormatError.
 */
#include "platform/rtl/StrUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"

namespace rtl {

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
// The unsigned cast makes only bytes 0..32 blank, so tab, newline and NUL are trimmed but bytes
// from 0x80 up are kept.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// With dos set, ':' also ends a directory part, so "C:file.txt" gives the name "file.txt".
bool IsSeparator(char c, bool dos) { return c == '/' || (dos && (c == '\\' || c == ':')); }

// Index just after the last directory separator (0 when none).
size_t NameStart(std::string_view path, bool dos) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1], dos)) return i;
  return 0;
}

// Index of the extension's '.', or npos when the file name has none.
size_t ExtStart(std::string_view path, bool dos) {
  const size_t name = NameStart(path, dos);
  // The search stops at the start of the name, so "a.b/c" has no extension (npos), while
  // ".profile" returns 0 and its whole name counts as the extension.
  for (size_t i = path.size(); i > name; --i)
    if (path[i - 1] == '.') return i - 1;
  return std::string_view::npos;
}

std::string ChangeExt(std::string_view path, std::string_view ext, bool dos) {
  const size_t dot = ExtStart(path, dos);
  // With no extension, ext is appended to the whole path; "a.txt" with ".db" becomes "a.db".
  std::string result(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  result += ext;
  return result;
}

std::string ExtOf(std::string_view path, bool dos) {
  const size_t dot = ExtStart(path, dos);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

}  // namespace

std::string UpperCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), AsciiUpper);
  return r;
}

std::string LowerCase(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), AsciiLower);
  return r;
}

int CompareText(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto cb = static_cast<unsigned char>(AsciiUpper(b[i]));
    // Letters fold to 0x41..0x5A before the unsigned comparison, so '_' (0x5F) sorts after every
    // letter: "a_" against "aB" gives 1.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one string is a prefix of the other, the shorter one sorts first.
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareText(a, b) == 0;
}

int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return std::string(s.substr(0, n));
}

std::string Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          int flags) {
  // An empty pattern would match at every position, so the input is returned unchanged.
  if (oldPattern.empty()) return std::string(s);
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  const bool all = (flags & rfReplaceAll) != 0;
  std::string result;
  size_t i = 0;
  bool replaced = false;
  while (i < s.size()) {
    // Matches are taken left to right and never overlap: "aaa" with "aa"->"b" and rfReplaceAll
    // gives "ba". Without rfReplaceAll, match stays false after the first replacement and the rest
    // is copied as is.
    const bool match = (!replaced || all) && i + oldPattern.size() <= s.size() &&
                       (ignoreCase ? SameText(s.substr(i, oldPattern.size()), oldPattern)
                                   : s.substr(i, oldPattern.size()) == oldPattern);
    if (match) {
      result += newPattern;
      i += oldPattern.size();
      replaced = true;
    } else {
      result += s[i++];
    }
  }
  return result;
}

int Pos(std::string_view sub, std::string_view s) {
  // An empty sub gives 0 here, although find would report a match at index 0.
  if (sub.empty()) return 0;
  const size_t p = s.find(sub);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string QuotedStr(std::string_view s) {
  std::string r(1, '\'');
  // The default flags are rfReplaceAll, so every quote is doubled: it's becomes 'it''s'.
  r += StringReplace(s, "'", "''");
  r += '\'';
  return r;
}

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path, false)));
}
std::string ExtractFileDir(std::string_view path) {
  size_t n = NameStart(path, false);
  // "/a/b" has NameStart 3, so the result is "/a". "/b" has NameStart 1 and keeps "/". A bare "b"
  // gives "".
  if (n > 1) --n;  // keep "/" for a file in the root
  return std::string(path.substr(0, n));
}
std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path, false)));
}
std::string ExtractFileExt(std::string_view path) { return ExtOf(path, false); }
std::string ChangeFileExt(std::string_view path, std::string_view ext) { return ChangeExt(path, ext, false); }
std::string ExtractFilePathDos(std::string_view path) {
  return std::string(path.substr(0, NameStart(path, true)));
}
std::string ExtractFileNameDos(std::string_view path) {
  return std::string(path.substr(NameStart(path, true)));
}
std::string ExtractFileExtDos(std::string_view path) { return ExtOf(path, true); }
std::string ChangeFileExtDos(std::string_view path, std::string_view ext) {
  return ChangeExt(path, ext, true);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // An empty path becomes "/".
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

std::string ExcludeTrailingPathDelimiter(std::string_view path) {
  std::string r(path);
  // The size check keeps the root "/" as it is.
  if (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link to a directory counts as a directory.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- Format ----------------------------------------------------------------

namespace {

[[noreturn]] void FormatError(std::string_view format) {
  throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
}

std::string Justify(std::string text, int width, bool left) {
  // A width of zero or less, or text already as wide, leaves the text unchanged; text is never
  // truncated.
  if (width > 0 && static_cast<int>(text.size()) < width) {
    const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
    text = left ? text + pad : pad + text;
  }
  return text;
}

std::string FormatInteger(int64_t v, char conv, int precision) {
  char buf[32];
  std::to_chars_result r{};
  bool negative = false;
  if (conv == 'x' || conv == 'X') {
    // Hex uses the 64-bit two's complement, so -1 prints as FFFFFFFFFFFFFFFF.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(v), 16);
  } else if (conv == 'u') {
    // %u keeps only the low 32 bits: -1 prints as 4294967295.
    r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(static_cast<uint32_t>(v)));
  } else {
    negative = v < 0;
    r = std::to_chars(buf, buf + sizeof buf,
                      negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v));
  }
  std::string digits(buf, r.ptr);
  if (conv == 'x' || conv == 'X') digits = UpperCase(digits);  // Delphi's %x is upper case too
  // Zeros go between the sign and the digits: %.3d of -5 gives "-005".
  if (precision > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::string FormatReal(double v, char conv, int precision) {
  const TFormatSettings& fs = FormatSettings();
  switch (conv) {
    case 'f':
      // A precision of -1 means none was given. f and n then use 2 decimals, m uses
      // CurrencyDecimals, and e and g use 15 significant digits.
      return FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, fs);
    case 'n':
      return FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, fs);
    case 'm':
      return FloatToStrF(v, ffCurrency, 18, precision < 0 ? fs.CurrencyDecimals : precision, fs);
    case 'e':
      // The 3 is the digits argument of FloatToStrF, which for ffExponent and ffGeneral is the
      // exponent digit count.
      return FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs);
    default:
      return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 3, fs);  // 'g'
  }
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  const auto* argv = args.begin();
  while (i < format.size()) {
    const char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    // "%%" emits one '%' and consumes no argument.
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    auto readNumber = [&](int& value) {
      bool any = false;
      value = 0;
      // '*' takes the number from the next argument, which must be an integer, and advances
      // argIndex.
      if (i < format.size() && format[i] == '*') {
        if (argIndex >= args.size()) FormatError(format);
        const auto* n = std::get_if<int64_t>(&argv[argIndex++].Value());
        if (!n) FormatError(format);
        value = static_cast<int>(*n);
        ++i;
        return true;
      }
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i++] - '0');
        // Capping the value at 100000 keeps the digit accumulation from overflowing int.
        if (value > 100000) FormatError(format);
        any = true;
      }
      return any;
    };
    int number = 0;
    bool left = false;
    int width = -1, precision = -1;
    if (i < format.size() && format[i] == '-') {
      left = true;
      ++i;
    }
    if (readNumber(number)) {
      // A number followed by ':' is an argument index, but only when no '-' came before it. Later
      // specifiers continue from that index, so "%1:s %s" uses arguments 1 and 2.
      if (i < format.size() && format[i] == ':' && !left) {
        argIndex = static_cast<size_t>(number);
        ++i;
        if (i < format.size() && format[i] == '-') {
          left = true;
          ++i;
        }
        if (readNumber(number)) width = number;
      } else {
        width = number;
      }
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      // A '.' with no digits after it means precision 0.
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= format.size()) FormatError(format);
    // Every type letter except 'X' is lower-cased, so "%D" works like "%d".
    const char conv = format[i] == 'X' ? 'X' : AsciiLower(format[i]);
    ++i;
    // A missing argument throws instead of reading past the list.
    if (argIndex >= args.size()) FormatError(format);
    const auto& value = argv[argIndex++].Value();
    std::string text;
    switch (conv) {
      case 'd':
      case 'u':
      case 'x':
      case 'X': {
        const auto* n = std::get_if<int64_t>(&value);
        if (!n) FormatError(format);
        text = FormatInteger(*n, conv, precision);
        break;
      }
      case 'f':
      case 'g':
      case 'e':
      case 'n':
      case 'm': {
        double v = 0;
        // Integers are accepted for float conversions: "%.1f" of 3 gives "3.0" when
        // DecimalSeparator is '.'.
        if (const auto* d = std::get_if<double>(&value))
          v = *d;
        else if (const auto* n = std::get_if<int64_t>(&value))
          v = static_cast<double>(*n);
        else
          FormatError(format);
        text = FormatReal(v, conv, precision);
        break;
      }
      case 's': {
        const auto* s = std::get_if<std::string>(&value);
        if (!s) FormatError(format);
        // For %s the precision is a maximum length: "%.2s" of "abc" gives "ab".
        text = (precision >= 0 && static_cast<size_t>(precision) < s->size())
                   ? s->substr(0, static_cast<size_t>(precision))
                   : *s;
        break;
      }
      // An unknown type letter throws, even when an argument is left for it.
      default:
        FormatError(format);
    }
    out += Justify(std::move(text), width, left);
  }
  return out;
}

}  // namespace rtl
