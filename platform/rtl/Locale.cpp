/*
 * Reads the user's locale from the environment as setlocale(LC_ALL, "") would choose it, without
 * changing the process-wide locale, and maps locale names to Windows ANSI/OEM code page pairs. The
 * pair comes from the language (sometimes territory) of the LC_CTYPE name, with the ANSI page
 * turned into 65001 when the name's codeset is UTF-8. KZ_ANSI_CP and KZ_OEM_CP override the pair;
 * a run-wide ANSI page set through SetRunAnsiCodePage applies only when KZ_ANSI_CP is absent.
 * ReadLocaleFacts builds a locale_t category by category and copies its nl_langinfo_l values into
 * a TLocaleFacts.
 */
#include "platform/rtl/Locale.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/rtl/StrUtils.h"

namespace rtl {

namespace {

// The locale name a category takes from the environment: LC_ALL, then
// LC_<category>, then LANG (empty values ignored), else "C".
std::string EnvLocaleName(const char* categoryVar) {
  // LC_ALL outranks the category variable, which outranks LANG; a variable set to "" is skipped,
  // so an empty LC_ALL falls through to the next one.
  for (const char* var : {"LC_ALL", categoryVar, "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

std::string Item(nl_item item, locale_t loc) {
  const char* s = nl_langinfo_l(item, loc);
  return s ? s : "";
}

int CharItem(nl_item item, locale_t loc) {
  const char* s = nl_langinfo_l(item, loc);
  // A null answer becomes 127, the "not available" value localeconv uses; otherwise the first byte
  // is the value, read unsigned.
  return s ? static_cast<unsigned char>(*s) : 127;
}

// Language ("de"), territory ("DE") and modifier ("latin") of "de_DE.UTF-8@latin".
struct LocaleParts {
  std::string Language, Territory, Modifier;
};

// Example: "sr_RS@latin" gives modifier "latin", language "sr", territory "RS"; the codeset after
// '.' is dropped, and a name without '_' such as "de" leaves the territory empty.
LocaleParts SplitName(const std::string& name) {
  LocaleParts p;
  std::string_view s(name);
  if (const size_t at = s.find('@'); at != std::string_view::npos) {
    p.Modifier = LowerCase(s.substr(at + 1));
    s = s.substr(0, at);
  }
  if (const size_t dot = s.find('.'); dot != std::string_view::npos) s = s.substr(0, dot);
  const size_t us = s.find('_');
  p.Language = LowerCase(s.substr(0, us));
  if (us != std::string_view::npos) p.Territory = UpperCase(s.substr(us + 1));
  return p;
}

bool OneOf(const std::string& v, std::initializer_list<std::string_view> list) {
  for (auto x : list)
    if (v == x) return true;
  return false;
}

// Only all-digit values count; a sign, blank or other character gives 0, meaning unset. The check
// before each multiply refuses a seventh digit, keeping cp within int range.
int EnvCodePage(const char* var) {
  const char* v = std::getenv(var);
  if (!v || !*v) return 0;
  int cp = 0;
  for (const char* p = v; *p; ++p) {
    if (*p < '0' || *p > '9' || cp > 99999) return 0;
    cp = cp * 10 + (*p - '0');
  }
  return cp;
}

}  // namespace

bool IsCLocaleName(const std::string& name) {
  if (name.empty()) return true;
  // Only the part before '.' is compared, so "C.UTF-8" and "POSIX.utf8" count as C; an empty name
  // counts as C too.
  const std::string base = name.substr(0, name.find('.'));
  return base == "C" || base == "POSIX";
}

bool IsUSWindowsLocaleName(const std::string& name) {
  if (IsCLocaleName(name)) return true;
  const LocaleParts p = SplitName(name);
  return p.Language == "en" && p.Territory == "US";
}

TCodePagePair CodePagesForLocaleName(const std::string& name) {
  if (IsCLocaleName(name)) return {1252, 437};
  const LocaleParts p = SplitName(name);
  const std::string& l = p.Language;
  // Serbian Latin is tested before the Cyrillic list, which also holds "sr", so "sr_RS@latin"
  // gives 1250/852 while "sr_RS" gives 1251/866.
  if (OneOf(l, {"cs", "hu", "pl", "ro", "hr", "sk", "sl", "sq", "bs", "hsb", "dsb"}) ||
      (l == "sr" && p.Modifier == "latin"))
    return {1250, 852};
  if (OneOf(l, {"ru", "uk", "be", "bg", "mk", "sr", "kk", "ky", "tt", "mn", "ba", "sah", "tg"}))
    return {1251, 866};
  if (l == "el") return {1253, 737};
  if (OneOf(l, {"tr", "az", "uz"})) return {1254, 857};
  if (OneOf(l, {"he", "iw", "yi"})) return {1255, 862};
  if (OneOf(l, {"ar", "fa", "ur", "ps"})) return {1256, 720};
  if (OneOf(l, {"lt", "lv", "et"})) return {1257, 775};
  if (l == "vi") return {1258, 1258};
  if (l == "th") return {874, 874};
  if (l == "ja") return {932, 932};
  if (l == "ko") return {949, 949};
  if (l == "zh") {
    if (OneOf(p.Territory, {"TW", "HK", "MO"})) return {950, 950};
    return {936, 936};
  }
  // en_US and a bare "en" keep OEM 437; other English territories fall through to the next list,
  // which holds "en", so "en_GB" gives 1252/850.
  if (l == "en" && (p.Territory == "US" || p.Territory.empty())) return {1252, 437};
  if (OneOf(l,
            {"af", "br", "ca", "cy", "da", "de", "en", "es", "eu", "fi", "fo", "fr", "fy", "ga", "gd", "gl",
             "id", "is", "it", "lb", "ms", "nb", "nl", "nn", "no", "oc", "pt", "rm", "sv", "sw", "wa"}))
    return {1252, 850};
  // Languages in no list get the US pair.
  return {1252, 437};
}

bool IsUtf8LocaleName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  std::string codeset;
  // find('@') may give npos; the resulting huge count is clamped by substr to the end of the name.
  // Example: "de_DE.UTF-8@euro" takes "UTF-8", drops '-' and lower-cases it to "utf8".
  for (const char c : std::string_view(name).substr(dot + 1, name.find('@', dot) - dot - 1))
    if (c != '-' && c != '_') codeset += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return codeset == "utf8";
}

TCodePagePair CodePagesForLocale(const std::string& name) {
  TCodePagePair pair = CodePagesForLocaleName(name);
  if (IsUtf8LocaleName(name)) pair.Ansi = 65001;
  return pair;
}

namespace {
// 0 means no run-wide page has been set; atomic because any thread may set or read it.
std::atomic<int> runAnsiCodePage{0};
}  // namespace

TCodePagePair TerminalCodePages() {
  TCodePagePair pair = CodePagesForLocale(EnvLocaleName("LC_CTYPE"));
  if (const int a = EnvCodePage("KZ_ANSI_CP")) pair.Ansi = a;
  if (const int o = EnvCodePage("KZ_OEM_CP")) pair.Oem = o;
  return pair;
}

bool AnsiCodePageFromEnvironment() { return EnvCodePage("KZ_ANSI_CP") != 0; }

void SetRunAnsiCodePage(int codePage) { runAnsiCodePage = codePage; }

TCodePagePair LocaleCodePages() {
  TCodePagePair pair = TerminalCodePages();
  // An explicit KZ_ANSI_CP beats the run's choice, and the run's page replaces only the ANSI half;
  // the OEM page stays as TerminalCodePages gives it.
  if (const int run = runAnsiCodePage.load(); run != 0 && !AnsiCodePageFromEnvironment()) pair.Ansi = run;
  return pair;
}

TLocaleFacts ReadLocaleFacts() {
  // Build the user's locale category by category (a missing locale leaves
  // that category at C) without touching the process-wide locale.
  locale_t loc = newlocale(LC_ALL_MASK, "C", nullptr);
  if (!loc) return {};
  TLocaleFacts f;
  struct Category {
    int Mask;
    const char* Var;
    std::string* Name;
  };
  // LC_CTYPE's name is kept apart because it becomes f.Name rather than a per-category field.
  std::string ctypeName;
  const Category categories[] = {{LC_CTYPE_MASK, "LC_CTYPE", &ctypeName},
                                 {LC_NUMERIC_MASK, "LC_NUMERIC", &f.NumericName},
                                 {LC_MONETARY_MASK, "LC_MONETARY", &f.MonetaryName},
                                 {LC_TIME_MASK, "LC_TIME", &f.TimeName}};
  for (const Category& c : categories) {
    const std::string name = EnvLocaleName(c.Var);
    locale_t next = newlocale(c.Mask, name.c_str(), loc);
    if (next) {
      loc = next;
      *c.Name = name;
    } else {
      *c.Name = std::string(1, 'C');
    }
  }
  f.Name = ctypeName;
  // The codeset is LC_CTYPE's, which is the encoding every text item below is reported in.
  f.Codeset = Item(CODESET, loc);
  f.DecimalPoint = Item(RADIXCHAR, loc);
  f.ThousandsSep = Item(THOUSEP, loc);
  // These double-underscore items are glibc's nl_langinfo names for the LC_MONETARY fields
  // localeconv also reports.
  f.CurrencySymbol = Item(__CURRENCY_SYMBOL, loc);
  f.IntCurrSymbol = Item(__INT_CURR_SYMBOL, loc);
  f.PCsPrecedes = CharItem(__P_CS_PRECEDES, loc);
  f.PSepBySpace = CharItem(__P_SEP_BY_SPACE, loc);
  f.NCsPrecedes = CharItem(__N_CS_PRECEDES, loc);
  f.NSepBySpace = CharItem(__N_SEP_BY_SPACE, loc);
  f.NSignPosn = CharItem(__N_SIGN_POSN, loc);
  f.FracDigits = CharItem(__FRAC_DIGITS, loc);
  f.DFmt = Item(D_FMT, loc);
  f.TFmt = Item(T_FMT, loc);
  f.TFmtAmPm = Item(T_FMT_AMPM, loc);
  f.AmStr = Item(AM_STR, loc);
  f.PmStr = Item(PM_STR, loc);
  // The ABMON/MON items are consecutive; ABDAY_1 and DAY_1 are Sunday, matching index 0 in
  // TLocaleFacts.
  for (int i = 0; i < 12; ++i) {
    f.AbMon[static_cast<size_t>(i)] = Item(static_cast<nl_item>(ABMON_1 + i), loc);
    f.Mon[static_cast<size_t>(i)] = Item(static_cast<nl_item>(MON_1 + i), loc);
  }
  for (int i = 0; i < 7; ++i) {
    f.AbDay[static_cast<size_t>(i)] = Item(static_cast<nl_item>(ABDAY_1 + i), loc);
    f.Day[static_cast<size_t>(i)] = Item(static_cast<nl_item>(DAY_1 + i), loc);
  }
  // Item copied every string first, so nothing read from loc outlives this call.
  freelocale(loc);
  return f;
}

}  // namespace rtl
