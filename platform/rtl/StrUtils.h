#pragma once
// Text helpers of Delphi's SysUtils (ASCII case folding, as Delphi's
// UpperCase/LowerCase/SameText/CompareText).

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace rtl {

std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
// <0, 0, >0 after ASCII upper-casing both.
int CompareText(std::string_view a, std::string_view b);
// Byte-wise <0, 0, >0.
int CompareStr(std::string_view a, std::string_view b);

// Blanks are bytes <= ' ' (control characters too), as in Delphi.
std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

enum TReplaceFlag : uint8_t { rfNone = 0, rfReplaceAll = 1, rfIgnoreCase = 2 };
std::string StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                          int flags = rfReplaceAll);

// 1-based position of sub in s, 0 when absent (Delphi's Pos).
int Pos(std::string_view sub, std::string_view s);
std::string QuotedStr(std::string_view s);  // 'it''s'

// Paths. The plain forms split at '/' only (Linux); the ...Dos forms also at
// '\' and ':' (Windows-style arguments), as where the system splits a path.
std::string ExtractFilePath(std::string_view path);  // with trailing '/'
std::string ExtractFileDir(std::string_view path);   // without it
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);  // ".db" or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string ExtractFilePathDos(std::string_view path);
std::string ExtractFileNameDos(std::string_view path);
std::string ExtractFileExtDos(std::string_view path);
std::string ChangeFileExtDos(std::string_view path, std::string_view ext);
std::string IncludeTrailingPathDelimiter(std::string_view path);
std::string ExcludeTrailingPathDelimiter(std::string_view path);
bool DirectoryExists(const std::string& path);

// An argument of Format: integer, double, text.
class TFormatArg {
 public:
  template <typename T>
  requires std::is_integral_v<T> TFormatArg(T v) : value_(static_cast<int64_t>(v)) {}
  TFormatArg(double v) : value_(v) {}
  TFormatArg(const char* v) : value_(std::string(v)) {}
  TFormatArg(std::string v) : value_(std::move(v)) {}
  TFormatArg(std::string_view v) : value_(std::string(v)) {}
  const std::variant<int64_t, double, std::string>& Value() const { return value_; }

 private:
  std::variant<int64_t, double, std::string> value_;
};

// Delphi's Format for message templates: %s %d %u %x %X %f %g %e %n %%, with
// optional index ("%0:s"), '-' (left justify), width and ".precision"
// ("%5.2f", "%.3d", "%-10s"). %f/%g/%e/%n use the process-wide DecimalSeparator
// (and %n its ThousandSeparator).
// Throws EConvertError "Format 'x' invalid or incompatible with argument".
std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);

}  // namespace rtl
