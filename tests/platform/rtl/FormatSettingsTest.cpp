/*
 * Tests how TFormatSettings are derived from locale data. FormatSettingsFromLocaleFacts maps a
 * TLocaleFacts record, filled by hand or read by ReadLocaleFacts, to separators, currency formats,
 * date and time patterns and names in a given ANSI code page. Other tests cover KZ_FORMAT_SETTINGS
 * overrides, translating POSIX date formats, and choosing ANSI and OEM code pages from locale
 * names and environment variables. ScopedEnv sets and clears variables inside a test, so the
 * results do not rest on the host's environment.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Locale.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace rtl;

// Locale facts as glibc reports them for a few locales (UTF-8 texts).
TLocaleFacts GermanFacts() {
  TLocaleFacts f;
  f.Name = "de_DE.UTF-8";
  f.Codeset = "UTF-8";
  f.DecimalPoint = ",";
  f.ThousandsSep = ".";
  f.CurrencySymbol = "\xE2\x82\xAC";  // €
  f.IntCurrSymbol = "EUR ";
  // p_cs_precedes 0 with p_sep_by_space 1 puts the symbol after the amount with a space. The
  // German test expects that as CurrencyFormat 3.
  f.PCsPrecedes = 0;
  f.PSepBySpace = 1;
  f.NCsPrecedes = 0;
  f.NSepBySpace = 1;
  f.NSignPosn = 1;
  f.FracDigits = 2;
  f.DFmt = "%d.%m.%Y";
  f.TFmt = "%T";
  f.TFmtAmPm = "";
  f.AmStr = "";
  f.PmStr = "";
  f.AbMon = {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  f.Mon = {"Januar", "Februar", "M\xC3\xA4rz", "April",   "Mai",      "Juni",
           "Juli",   "August",  "September",   "Oktober", "November", "Dezember"};
  f.AbDay = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  f.Day = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
  return f;
}

TLocaleFacts RussianFacts() {
  // Copies the German facts and changes only the thousands separator, the currency and the first
  // month name. The tests can then see which of these fall back when the code page lacks them.
  TLocaleFacts f = GermanFacts();
  f.Name = "ru_RU.UTF-8";
  f.ThousandsSep = "\xE2\x80\xAF";    // U+202F narrow no-break space
  f.CurrencySymbol = "\xE2\x82\xBD";  // ₽, not in 1251
  f.IntCurrSymbol = "RUB ";
  f.Mon[0] = "\xD1\x8F\xD0\xBD\xD0\xB2\xD0\xB0\xD1\x80\xD1\x8F";  // января
  return f;
}

TLocaleFacts BritishFacts() {
  TLocaleFacts f;
  f.Name = "en_GB.UTF-8";
  f.Codeset = "UTF-8";
  f.DecimalPoint = ".";
  f.ThousandsSep = ",";
  f.CurrencySymbol = "\xC2\xA3";  // £
  // A symbol before the amount with no space gives CurrencyFormat 0. With NSignPosn 1 it gives
  // NegCurrFormat 1, the "-$1.00" form.
  f.PCsPrecedes = 1;
  f.PSepBySpace = 0;
  f.NCsPrecedes = 1;
  f.NSepBySpace = 0;
  f.NSignPosn = 1;
  f.FracDigits = 2;
  f.DFmt = "%d/%m/%y";
  f.TFmt = "%T";
  f.AmStr = "am";
  f.PmStr = "pm";
  return f;
}

TEST(FormatSettingsFromLocale, CAndUSLocalesGiveTheUSWindowsTable) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "en_US.UTF-8", "en_US"}) {
    // Even with C's own facts, such as the %m/%d/%y date, these names must give exactly the
    // USWindows table and not a table derived field by field.
    TLocaleFacts f;  // glibc's C values, which must not leak through
    f.Name = name;
    EXPECT_EQ(FormatSettingsFromLocaleFacts(f, 1252), TFormatSettings::USWindows()) << name;
  }
  const TFormatSettings us = TFormatSettings::USWindows();
  EXPECT_EQ(us.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(us.LongTimeFormat, "h:mm:ss AMPM");
  EXPECT_EQ(us.CurrencyString, "$");
  EXPECT_EQ(us.ThousandSeparator, ',');
}

TEST(FormatSettingsFromLocale, GermanLocaleIsDerived) {
  // "%d.%m.%Y" becomes "dd.mm.yyyy", and the '.' between its parts becomes DateSeparator. "%T"
  // gives hh:mm:ss, and the short time drops the seconds. Month names are converted from UTF-8
  // into 1252.
  const TFormatSettings s = FormatSettingsFromLocaleFacts(GermanFacts(), 1252);
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, '.');
  EXPECT_EQ(s.CurrencyString, "\x80");  // € in 1252
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 8);
  EXPECT_EQ(s.CurrencyDecimals, 2);
  EXPECT_EQ(s.ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm");
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.TimeAMString, "");
  EXPECT_EQ(s.LongMonthNames[2], "M\xE4rz");
  EXPECT_EQ(s.ShortDayNames[0], "So");
}

TEST(FormatSettingsFromLocale, UnrepresentableTextFallsBack) {
  const TFormatSettings s = FormatSettingsFromLocaleFacts(RussianFacts(), 1251);
  // The narrow no-break space has no byte in 1251, so the thousands separator falls back. The
  // currency symbol also has none, so it is replaced as noted.
  EXPECT_EQ(s.ThousandSeparator, '\xA0');                      // NBSP, as Windows ru-RU
  EXPECT_EQ(s.CurrencyString, "RUB");                          // int_curr_symbol, trimmed
  EXPECT_EQ(s.LongMonthNames[0], "\xFF\xED\xE2\xE0\xF0\xFF");  // января in 1251
  // The same facts under 1252: Cyrillic names cannot be shown, English stays.
  EXPECT_EQ(FormatSettingsFromLocaleFacts(RussianFacts(), 1252).LongMonthNames[0], "January");
}

TEST(FormatSettingsFromLocale, BritishAndTwelveHourLocales) {
  TFormatSettings s = FormatSettingsFromLocaleFacts(BritishFacts(), 1252);
  EXPECT_EQ(s.ShortDateFormat, "dd/mm/yy");
  EXPECT_EQ(s.CurrencyString, "\xA3");
  EXPECT_EQ(s.CurrencyFormat, 0);
  EXPECT_EQ(s.NegCurrFormat, 1);
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss");

  TLocaleFacts f = BritishFacts();
  f.Name = "en_AU.UTF-8";
  f.TFmt = "%r";
  f.TFmtAmPm = "%I:%M:%S %p";
  s = FormatSettingsFromLocaleFacts(f, 1252);
  EXPECT_EQ(s.LongTimeFormat, "hh:mm:ss AMPM");
  EXPECT_EQ(s.ShortTimeFormat, "hh:mm AMPM");
  EXPECT_EQ(s.TimeAMString, "am");

  f.TFmt = "%p %l.%M.%S";  // marker first, no leading zero, '.' separator
  s = FormatSettingsFromLocaleFacts(f, 1252);
  // %l is the hour without a leading zero, so it becomes h. The marker keeps its place in front,
  // and '.' becomes TimeSeparator.
  EXPECT_EQ(s.LongTimeFormat, "AMPM h:mm:ss");
  EXPECT_EQ(s.TimeSeparator, '.');
}

TEST(FormatSettingsFromLocale, CategoriesAreDerivedSeparately) {
  TLocaleFacts f = GermanFacts();
  // TimeName alone set to C changes only the date and time fields; the decimal separator stays
  // German.
  f.TimeName = std::string("C");  // LC_TIME=C, the rest German
  const TFormatSettings s = FormatSettingsFromLocaleFacts(f, 1252);
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ShortDateFormat, "M/d/yyyy");
}

TEST(FormatSettingsFromLocale, PosixDateFormatTranslation) {
  struct Case {
    const char* posix;
    const char* delphi;
  } cases[] = {{"%d.%m.%Y", "dd.mm.yyyy"},
               {"%m/%d/%y", "mm/dd/yy"},
               {"%Y-%m-%d", "yyyy-mm-dd"},
               {"%e. %B %Y", "d. mmmm yyyy"},
               {"%D", "mm/dd/yy"},
               {"%a %b %-d", "ddd mmm d"},
               {"%d.%m.%Y г.", "dd.mm.yyyy г."},
               {"%d de %b", "dd\" de \"mmm"},
               {"%Y年%m月%d日", "yyyy年mm月dd日"},
               {"%F", "yyyy-mm-dd"},
               {"%d%%", "dd%"}};
  // Each conversion maps to Delphi letters: %e and %-d give d, %B gives mmmm, and %D and %F expand
  // to whole dates. Literal text passes through, but text holding a format letter, such as the d
  // in " de ", is put in double quotes. %% gives a single %.
  for (const Case& c : cases) EXPECT_EQ(DelphiDateFormatFromPosix(c.posix), c.delphi) << c.posix;
}

TEST(FormatSettingsOverrides, EveryValueCanBeOverridden) {
  TFormatSettings s = TFormatSettings::USWindows();
  // Entries are Name=Value, separated by ';', with spaces allowed after a ';'. An empty value, as
  // for ThousandSeparator, sets the separator to 0.
  ApplyFormatOverrides(s,
                       "ShortDateFormat=M/d/yy; DecimalSeparator=,;ThousandSeparator=;"
                       "CurrencyString=EUR;CurrencyFormat=3;NegCurrFormat=15;TimeAMString=vorm.");
  EXPECT_EQ(s.ShortDateFormat, "M/d/yy");
  EXPECT_EQ(s.DecimalSeparator, ',');
  EXPECT_EQ(s.ThousandSeparator, 0);
  EXPECT_EQ(s.CurrencyString, "EUR");
  EXPECT_EQ(s.CurrencyFormat, 3);
  EXPECT_EQ(s.NegCurrFormat, 15);
  EXPECT_EQ(s.TimeAMString, "vorm.");
  // Each of these throws: an unknown name, CurrencyFormat above 3, a separator of two characters,
  // and an entry with no '='.
  for (const char* bad : {"Nonsense=1", "CurrencyFormat=4", "DateSeparator=ab", "ShortDateFormat"})
    EXPECT_THROW(ApplyFormatOverrides(s, bad), EConvertError) << bad;
}

TEST(FormatSettingsFromLocale, ProcessLocaleAndEnvironmentOverride) {
  kztest::ScopedEnv env;
  env.Set("LC_ALL", "C.UTF-8");
  env.Set("KZ_FORMAT_SETTINGS", nullptr);
  EXPECT_EQ(FormatSettingsFromLocale(), TFormatSettings::USWindows());
  env.Set("KZ_FORMAT_SETTINGS", "ShortDateFormat=M/d/yy");
  EXPECT_EQ(FormatSettingsFromLocale().ShortDateFormat, "M/d/yy");
  env.Set("KZ_FORMAT_SETTINGS", "Bogus=1");
  try {
    FormatSettingsFromLocale();
    FAIL();
  } catch (const EConvertError& e) {
    // The override's error keeps EConvertError and gains the variable name as a prefix.
    EXPECT_EQ(e.Message(), "KZ_FORMAT_SETTINGS: Unknown format setting 'Bogus'");
  }
  // A locale that is not installed leaves the C values.
  env.Set("LC_ALL", "xx_YY.UTF-8");
  env.Set("KZ_FORMAT_SETTINGS", nullptr);
  EXPECT_EQ(FormatSettingsFromLocale(), TFormatSettings::USWindows());
}

TEST(ReadLocaleFacts, ReadsTheInstalledLocaleAndFallsBackToC) {
  kztest::ScopedEnv env;
  env.Set("LC_ALL", "C.UTF-8");
  TLocaleFacts f = ReadLocaleFacts();
  EXPECT_EQ(f.Name, "C.UTF-8");
  EXPECT_EQ(f.Codeset, "UTF-8");
  EXPECT_EQ(f.DecimalPoint, ".");
  EXPECT_EQ(f.DFmt, "%m/%d/%y");
  EXPECT_EQ(f.Mon[0], "January");
  EXPECT_EQ(f.Day[6], "Saturday");
  env.Set("LC_ALL", nullptr);
  env.Set("LANG", "xx_YY.UTF-8");
  env.Set("LC_TIME", "C.UTF-8");
  f = ReadLocaleFacts();
  // LANG names a locale that is not installed, so the overall and numeric names fall back to C.
  // LC_TIME still reports its own category's name.
  EXPECT_EQ(f.Name, "C");
  EXPECT_EQ(f.NumericName, "C");
  EXPECT_EQ(f.TimeName, "C.UTF-8");
}

TEST(LocaleCodePages, LanguageGivesTheWindowsPair) {
  struct Case {
    const char* name;
    int ansi, oem;
  } cases[] = {{"C", 1252, 437},           {"POSIX", 1252, 437},      {"en_US.UTF-8", 1252, 437},
               {"de_DE.UTF-8", 1252, 850}, {"en_GB", 1252, 850},      {"pl_PL.UTF-8", 1250, 852},
               {"ru_RU.UTF-8", 1251, 866}, {"el_GR", 1253, 737},      {"tr_TR", 1254, 857},
               {"he_IL", 1255, 862},       {"ar_EG", 1256, 720},      {"lt_LT", 1257, 775},
               {"th_TH", 874, 874},        {"ja_JP.UTF-8", 932, 932}, {"zh_CN", 936, 936},
               {"zh_TW.UTF-8", 950, 950},  {"ko_KR", 949, 949},       {"sr_RS@latin", 1250, 852},
               {"xx_YY", 1252, 437}};
  // The pair follows the language, and @latin moves Serbian to 1250/852. The charset part is not
  // looked at, and an unknown language gets C's 1252/437.
  for (const Case& c : cases)
    EXPECT_EQ(CodePagesForLocaleName(c.name), (TCodePagePair{c.ansi, c.oem})) << c.name;

  kztest::ScopedEnv env;
  env.Set("LC_ALL", nullptr);
  env.Set("LC_CTYPE", "ru_RU.CP1251");
  env.Set("KZ_ANSI_CP", nullptr);
  env.Set("KZ_OEM_CP", "855");
  // With LC_ALL unset, LC_CTYPE decides the ANSI page. KZ_OEM_CP replaces only the OEM page.
  EXPECT_EQ(LocaleCodePages(), (TCodePagePair{1251, 855}));
  env.Set("KZ_ANSI_CP", "12x");  // not a number: ignored
  EXPECT_EQ(LocaleCodePages().Ansi, 1251);
}

// The ANSI page follows the locale's character set: UTF-8 whatever the
// language; a legacy charset gives the language's Windows page; the OEM page
// always follows the language.
TEST(LocaleCodePages, UnicodeCharsetGivesUtf8) {
  struct Case {
    const char* name;
    int ansi, oem;
  } cases[] = {{"C", 1252, 437},
               {"POSIX", 1252, 437},
               {"C.UTF-8", 65001, 437},
               {"C.utf8", 65001, 437},
               {"en_US.UTF-8", 65001, 437},
               {"ru_RU.UTF-8", 65001, 866},
               {"ru_RU.KOI8-R", 1251, 866},
               {"ru_RU", 1251, 866},
               {"de_DE.utf8@euro", 65001, 850},
               {"de_DE@euro", 1252, 850},
               {"zh_CN.GB18030", 936, 936},
               {"th_TH.TIS-620", 874, 874}};
  // The charset is matched whatever its case and is read before any @modifier. So "utf8@euro" is
  // UTF-8, while "@euro" alone has no charset and takes the language's 1252. KOI8-R and TIS-620
  // are legacy charsets.
  for (const Case& c : cases) EXPECT_EQ(CodePagesForLocale(c.name), (TCodePagePair{c.ansi, c.oem})) << c.name;

  kztest::ScopedEnv env;
  env.Set("LC_ALL", nullptr);
  env.Set("LC_CTYPE", nullptr);
  env.Set("KZ_OEM_CP", nullptr);
  env.Set("KZ_ANSI_CP", nullptr);
  env.Set("LANG", "C.UTF-8");
  EXPECT_EQ(LocaleCodePages().Ansi, 65001);
  env.Set("LC_ALL", "C");  // LC_ALL wins over LANG
  EXPECT_EQ(LocaleCodePages().Ansi, 1252);
  env.Set("LC_ALL", nullptr);
  env.Set("LANG", nullptr);
  EXPECT_EQ(LocaleCodePages().Ansi, 1252) << "nothing set is the C locale";
  env.Set("KZ_ANSI_CP", "65001");
  EXPECT_EQ(LocaleCodePages().Ansi, 65001);
}

// A run whose output holds Unicode sets its ANSI page to 65001: it wins over
// the locale, not over KZ_ANSI_CP; the terminal keeps the locale's page.
TEST(LocaleCodePages, TheRunsPageWinsOverTheLocaleOnly) {
  kztest::ScopedEnv env;
  env.Set("LC_ALL", "C");
  env.Set("KZ_ANSI_CP", nullptr);
  // The run's page is process-wide state, so the test sets it back to 0 before ending. Without
  // that, later tests expecting 1252 under LC_ALL=C would see 65001.
  SetRunAnsiCodePage(65001);
  EXPECT_EQ(LocaleCodePages().Ansi, 65001);
  // The terminal pair ignores the run's page and keeps the locale's 1252.
  EXPECT_EQ(TerminalCodePages().Ansi, 1252);
  env.Set("KZ_ANSI_CP", "1251");
  EXPECT_EQ(LocaleCodePages().Ansi, 1251);
  SetRunAnsiCodePage(0);
  env.Set("KZ_ANSI_CP", nullptr);
  EXPECT_EQ(LocaleCodePages().Ansi, 1252);
}

}  // namespace
