#pragma once
// Process-wide regional format settings, as Delphi's SysUtils keeps them.
// All texts are bytes in the ANSI code page.

#include <array>
#include <cstdint>
#include <string>

namespace rtl {

struct TLocaleFacts;

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';  // 0 = none
  char DateSeparator = '/';      // 0 = none
  char TimeSeparator = ':';      // 0 = none
  std::string CurrencyString = "$";
  uint8_t CurrencyFormat = 0;  // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  uint8_t NegCurrFormat = 0;   // 0..15 as Delphi's NegCurrFormat
  uint8_t CurrencyDecimals = 2;
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM d, yyyy";
  std::string ShortTimeFormat = "h:mm AMPM";
  std::string LongTimeFormat = "h:mm:ss AMPM";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  // Index 0 is Sunday, as in Delphi.
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Delphi's TwoDigitYearCenturyWindow: a two-digit year read from text falls
  // within the century that starts this many years before the current year.
  int TwoDigitYearCenturyWindow = 50;

  // The settings of a US-English Windows machine (used under C/POSIX and en_US).
  static TFormatSettings USWindows();

  bool operator==(const TFormatSettings&) const = default;
};

// The process-wide settings; initialised from the locale on first use
// (FormatSettingsFromLocale). Callers may change fields and restore them.
TFormatSettings& FormatSettings();

// Settings from the user's locale (setlocale(LC_ALL, "") semantics):
// C/POSIX/en_US* give USWindows(); other locales are derived from LC_NUMERIC,
// LC_MONETARY and LC_TIME; the overrides in KZ_FORMAT_SETTINGS apply last.
TFormatSettings FormatSettingsFromLocale();

// Pure derivation from raw locale facts (testable without installed locales).
// Texts in `facts` are in facts.Codeset and are converted to ansiCodePage.
TFormatSettings FormatSettingsFromLocaleFacts(const TLocaleFacts& facts, int ansiCodePage);

// Translates a POSIX strftime date format (nl_langinfo(D_FMT)) into a Delphi
// date format: "%d.%m.%Y" -> "dd.mm.yyyy".
std::string DelphiDateFormatFromPosix(const std::string& posixFormat);

// Applies "Name=Value;Name=Value" overrides (field names as in TFormatSettings;
// one-character separators, "" for none; numbers for the uint8_t fields).
// Throws EConvertError for an unknown name or a bad value.
void ApplyFormatOverrides(TFormatSettings& settings, const std::string& overrides);

// Name of the environment variable read by FormatSettingsFromLocale.
inline constexpr const char* kFormatOverridesEnv = "KZ_FORMAT_SETTINGS";

// Saves the process-wide settings and restores them when destroyed.
class TFormatSettingsSaver {
 public:
  TFormatSettingsSaver() : saved_(FormatSettings()) {}
  ~TFormatSettingsSaver() { FormatSettings() = saved_; }
  TFormatSettingsSaver(const TFormatSettingsSaver&) = delete;
  TFormatSettingsSaver& operator=(const TFormatSettingsSaver&) = delete;

 private:
  TFormatSettings saved_;
};

}  // namespace rtl
