#pragma once
// Facts of the POSIX locale that the regional settings and the Windows code
// page numbers are derived from.

#include <array>
#include <string>

namespace rtl {

// Raw values as glibc reports them (texts in Codeset; CHAR_MAX = 127 for
// "not available" in the numeric members, as localeconv() gives them).
struct TLocaleFacts {
  std::string Name = "C";                  // setlocale(LC_ALL/LC_CTYPE) result, e.g. "de_DE.UTF-8"
  std::string Codeset = "ANSI_X3.4-1968";  // nl_langinfo(CODESET)
  std::string NumericName;                 // LC_NUMERIC locale name (empty = Name)
  std::string MonetaryName;                // LC_MONETARY locale name (empty = Name)
  std::string TimeName;                    // LC_TIME locale name (empty = Name)
  // LC_NUMERIC
  std::string DecimalPoint = ".";
  std::string ThousandsSep;
  // LC_MONETARY
  std::string CurrencySymbol;
  std::string IntCurrSymbol;
  int PCsPrecedes = 127, PSepBySpace = 127, NCsPrecedes = 127, NSepBySpace = 127;
  int NSignPosn = 127, FracDigits = 127;
  // LC_TIME
  std::string DFmt = "%m/%d/%y";
  std::string TFmt = "%H:%M:%S";
  std::string TFmtAmPm = "%I:%M:%S %p";
  std::string AmStr = "AM", PmStr = "PM";
  std::array<std::string, 12> AbMon, Mon;
  std::array<std::string, 7> AbDay, Day;  // index 0 = Sunday
};

// Reads the facts of the user's locale as setlocale(LC_ALL, "") would select
// it from LC_ALL / LC_<category> / LANG, without changing the process-wide
// locale. A category whose locale is not installed stays at C.
TLocaleFacts ReadLocaleFacts();

// True for the C and POSIX locales (with or without codeset, e.g. "C.UTF-8").
bool IsCLocaleName(const std::string& name);

// True when the locale should use the US-Windows table: C, POSIX and en_US*.
bool IsUSWindowsLocaleName(const std::string& name);

struct TCodePagePair {
  int Ansi = 1252;
  int Oem = 437;
  bool operator==(const TCodePagePair&) const = default;
};

// The Windows ANSI/OEM pair a locale name implies by its language (and for a
// few languages its territory): "de_DE.UTF-8" -> 1252/850, "ru_RU" -> 1251/866,
// C/POSIX/en_US/unknown -> 1252/437.
TCodePagePair CodePagesForLocaleName(const std::string& name);

// True when the locale name's character set is UTF-8 ("C.UTF-8",
// "ru_RU.utf8", "de_DE.UTF-8@euro").
bool IsUtf8LocaleName(const std::string& name);

// The pair a locale uses: the ANSI page is UTF-8 (65001) when the locale's
// character set is, otherwise CodePagesForLocaleName(name).Ansi; the OEM page
// always follows the language.
TCodePagePair CodePagesForLocale(const std::string& name);

// The process-wide pair: CodePagesForLocale of the LC_CTYPE locale,
// overridden by the environment variables KZ_ANSI_CP and KZ_OEM_CP when they
// hold a number, else by SetRunAnsiCodePage for the ANSI page.
TCodePagePair LocaleCodePages();

// The pair of the locale alone (CodePagesForLocale of LC_CTYPE with the
// environment variables), whatever the run chose: the page of messages on
// the terminal.
TCodePagePair TerminalCodePages();

// True when KZ_ANSI_CP names the ANSI page explicitly.
bool AnsiCodePageFromEnvironment();

// The ANSI page of this run when the environment names none (0 = follow the
// locale): a program whose output holds Unicode sets 65001 before it reads
// any text, so that no character depends on the locale.
void SetRunAnsiCodePage(int codePage);

}  // namespace rtl
