/*
 * Maps Windows code page numbers to iconv character-set names and parses the names users write for
 * them. kNamedPages lists the pages whose iconv name is not "CP<n>"; every other number maps to
 * "CP<n>". ParseCodePage first folds the text, then tries a number with an optional prefix, then
 * the aliases in the table. It accepts the result only when iconv can convert from that charset to
 * UTF-8.
 */
#include "platform/rtl/CodePageNames.h"

#include <cctype>
#include <string_view>

#include "platform/rtl/Iconv.h"

namespace rtl {

namespace {

// Code pages whose iconv name is not "CP<n>", with the names users write
// for them (first name: the one given to iconv).
struct NamedPage {
  int CodePage;
  // Up to four names; unused slots are empty string_views, which ParseCodePage skips.
  std::string_view Names[4];
};

// The first name of each entry is passed to iconv; user input is matched against the folded form
// of every name.
constexpr NamedPage kNamedPages[] = {
    {65001, {"UTF-8", "utf8"}},
    {20127, {"ASCII", "usascii"}},
    {20866, {"KOI8-R", "koi8r"}},
    {21866, {"KOI8-U", "koi8u"}},
    {28591, {"ISO-8859-1", "iso88591", "latin1"}},
    {28592, {"ISO-8859-2", "iso88592", "latin2"}},
    {28593, {"ISO-8859-3", "iso88593"}},
    {28594, {"ISO-8859-4", "iso88594"}},
    {28595, {"ISO-8859-5", "iso88595"}},
    {28596, {"ISO-8859-6", "iso88596"}},
    {28597, {"ISO-8859-7", "iso88597"}},
    {28598, {"ISO-8859-8", "iso88598"}},
    {28599, {"ISO-8859-9", "iso88599", "latin5"}},
    {28603, {"ISO-8859-13", "iso885913"}},
    {28605, {"ISO-8859-15", "iso885915", "latin9"}},
    {936, {"CP936", "gbk", "gb2312"}},
    {950, {"CP950", "big5"}},
    {932, {"CP932", "shiftjis", "sjis"}},
    {949, {"CP949", "euckr", "uhc"}},
    {874, {"CP874", "tis620"}},
    {51932, {"EUC-JP", "eucjp"}},
    {54936, {"GB18030", "gb18030"}},
    {52936, {"HZ", "hzgb2312"}},
    {1051, {"HP-ROMAN8", "roman8", "hproman8"}},
    {10000, {"MACINTOSH", "macintosh", "macroman", "mac"}},
    {10007, {"MAC-CYRILLIC", "maccyrillic"}},
};

// Lower case without '-', '_' and blanks: "Windows-1251" -> "windows1251".
std::string Folded(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (c != '-' && c != '_' && c != ' ')
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The number of "1251", "cp1251", "windows1251", "ibm850", "ms936"; 0 otherwise.
int NumberOf(const std::string& folded) {
  std::string_view digits(folded);
  // Only the first matching prefix is removed, so "windows1251" gives 1251, "ibm850" gives 850 and
  // "ms936" gives 936.
  for (const std::string_view prefix : {"windows", "cp", "ibm", "ms"})
    if (digits.substr(0, prefix.size()) == prefix) {
      digits.remove_prefix(prefix.size());
      break;
    }
  // At most five digits, enough for 65001, which keeps n well inside int; a bare prefix such as
  // "cp" leaves no digits and gives 0.
  if (digits.empty() || digits.size() > 5) return 0;
  int n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::string CodePageCharset(int codePage) {
  for (const NamedPage& page : kNamedPages)
    if (page.CodePage == codePage) return std::string(page.Names[0]);
  return "CP" + std::to_string(codePage);
}

bool IsMultiByteCodePage(int codePage) {
  switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    // 1200 and 1201 count as multi-byte even though kNamedPages has no entry for them, so
    // CodePageCharset names them "CP1200" and "CP1201".
    case 1200:
    case 1201:
    case 51932:
    case 52936:
    case 54936:
    case CpUtf8:
      return true;
    default:
      return false;
  }
}

int ParseCodePage(const std::string& text) {
  const std::string folded = Folded(text);
  int codePage = NumberOf(folded);
  for (const NamedPage& page : kNamedPages) {
    // The table is searched only when the text was not a number. For example, "koi8-r" folds to
    // "koi8r", is not all digits, and matches 20866 by name; "UTF-8" folds to "utf8" and gives
    // 65001.
    if (codePage != 0) break;
    for (const std::string_view name : page.Names)
      if (!name.empty() && Folded(name) == folded) codePage = page.CodePage;
  }
  // Numbers and names alike must pass the iconv check, so a well-formed number such as "99999"
  // still yields 0.
  if (codePage <= 0 || !IconvAvailable(CodePageCharset(codePage), "UTF-8")) return 0;
  return codePage;
}

}  // namespace rtl
