/*
 * Maps the language-driver information stored in Paradox and dBase headers to code page numbers. A
 * result of 0 means unknown, so callers can fall back to another source. A name is first matched
 * against the kDrivers list without regard to case; a dBase-style name not in the list is read by
 * its prefix and digits. The two single-byte lookups are plain switches from a header byte to a
 * code page, and several bytes may share one code page.
 */
#include "platform/bde/LanguageDrivers.h"

#include <cctype>
#include <string>

#include "platform/bde/TextConverter.h"

namespace bde {

namespace {

// Lowers each byte with std::tolower, casting to unsigned char first so bytes above 127 are not
// passed as negative values.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One kDrivers entry: a lower-case name, its code page, and whether it is a Windows (ANSI) driver.
struct NamedDriver {
  const char* Name;
  int CodePage;
  bool Ansi;
};

// Paradox and dBase language drivers of the BDE (names compared without case).
constexpr NamedDriver kDrivers[] = {
    {"ascii", 437, false},
    {"intl", 437, false},
    {"intl850", 850, false},
    {"nordan", 865, false},
    {"nordan40", 865, false},
    {"swedfin", 437, false},
    {"cyrr", 866, false},
    {"czech", 852, false},
    {"polish", 852, false},
    {"slovene", 852, false},
    {"hun852dc", 852, false},
    {"turk", 857, false},
    {"iceland", 861, false},
    {"hebrew", 862, false},
    {"greek", 737, false},
    {"china", 936, false},
    {"japan", 932, false},
    {"korea", 949, false},
    {"taiwan", 950, false},
    {"thai", 874, false},
    {"spanish", 437, false},
    {"ansiintl", 1252, true},
    {"ansii850", 1252, true},
    {"ansinor4", 1252, true},
    {"ansiswfn", 1252, true},
    {"ansispan", 1252, true},
    {"ancyrr", 1251, true},
    {"anczech", 1250, true},
    {"anpolish", 1250, true},
    {"ansislov", 1250, true},
    {"anhundc", 1250, true},
    {"angreek1", 1253, true},
    {"anturk", 1254, true},
    {"anhebrew", 1255, true},
    {"blrom800", CpHpRoman8, false},
    {"dbhebrew", 1255, true},
};

}  // namespace

int CodePageOfLanguageDriver(std::string_view name) {
  const std::string n = Lower(name);
  // An empty name returns 0 before any prefix test.
  if (n.empty()) return 0;
  for (const auto& d : kDrivers)
    if (n == d.Name) return d.CodePage;
  // dBase-style names: "DBWIN..." and "FOX..WIN" are Windows drivers, else
  // "DBnnn..." / "FOXnnn..." carry the code page digits.
  if (n.rfind("dbwin", 0) == 0) return 1252;
  // Any "fox" name with "win" anywhere in it is taken as a Windows driver.
  if (n.rfind("fox", 0) == 0 && n.find("win") != std::string::npos) return 1252;
  // Digits are looked for after the "db" or "fox" prefix; any other name returns 0.
  size_t pos = n.rfind("db", 0) == 0 ? 2 : n.rfind("fox", 0) == 0 ? 3 : std::string::npos;
  if (pos == std::string::npos) return 0;
  while (pos < n.size() && !std::isdigit(static_cast<unsigned char>(n[pos]))) ++pos;
  int cp = 0;
  int digits = 0;
  // Reads at most four digits, and fewer than three yield 0. Example: "db437us0" reads 4, 3 and 7,
  // stops at 'u' and gives 437; "db85x" gives 0.
  while (pos < n.size() && std::isdigit(static_cast<unsigned char>(n[pos])) && digits < 4) {
    cp = cp * 10 + (n[pos] - '0');
    ++pos;
    ++digits;
  }
  return digits >= 3 ? cp : 0;
}

bool IsAnsiLanguageDriver(std::string_view name) {
  const std::string n = Lower(name);
  for (const auto& d : kDrivers)
    if (n == d.Name) return d.Ansi;
  // A name outside the list counts as ANSI only with the "dbwin" prefix; "fox...win" names return
  // false here.
  return n.rfind("dbwin", 0) == 0;
}

int CodePageOfParadoxSortOrder(uint8_t sortOrder) {
  // Maps the sort-order byte by exact value; an unlisted byte returns 0 so the caller can look
  // elsewhere.
  switch (sortOrder) {
    case 0x00:
    case 0xB7:
    case 0xF0:
      return 437;
    case 0x54:
      return 850;
    case 0x82:
    case 0xE6:
      return 865;
    case 0xC0:
      return 866;
    case 0x0D:
      return 852;
    case 0xC6:
      return 857;
    case 0xD0:
      return 861;
    case 0x62:
    case 0x11:
    case 0x4E:
    case 0x69:
    case 0x5D:
    case 0x4C:
    case 0x40:
      return 1252;
    case 0x8F:
      return 1251;
    case 0xDC:
      return 1250;
    default:
      return 0;
  }
}

int CodePageOfDbaseLanguageId(uint8_t id) {
  // Maps the dBase id by exact value in the same way; 0 and unlisted ids fall to the default and
  // return 0.
  switch (id) {
    case 0x01:
    case 0x09:
    case 0x0B:
    case 0x0D:
    case 0x0F:
    case 0x11:
    case 0x15:
    case 0x18:
    case 0x19:
    case 0x1B:
    case 0x5E:
    case 0x5F:
    case 0x86:
      return 437;
    case 0x02:
    case 0x0A:
    case 0x0C:
    case 0x0E:
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x1A:
    case 0x1D:
    case 0x25:
    case 0x37:
    case 0x60:
    case 0x9C:
      return 850;
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
    case 0x61:
    case 0x62:
      return 1252;
    case 0x04:
      return 10000;
    case 0x08:
    case 0x17:
    case 0x66:
      return 865;
    case 0x13:
    case 0x56:
    case 0x7B:
      return 932;
    case 0x1C:
      return 863;
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x64:
    case 0x87:
      return 852;
    case 0x20:
      return 867;
    case 0x24:
      return 860;
    case 0x26:
    case 0x65:
      return 866;
    case 0x4D:
    case 0x7A:
      return 936;
    case 0x4E:
    case 0x79:
      return 949;
    case 0x4F:
    case 0x78:
      return 950;
    case 0x50:
    case 0x7C:
      return 874;
    case 0x67:
      return 861;
    case 0x68:
      return 895;
    case 0x69:
      return CpMazovia;
    case 0x6A:
      return 737;
    case 0x6B:
    case 0x88:
      return 857;
    case 0x7D:
      return 1255;
    case 0x7E:
      return 1256;
    case 0x85:
      return 862;
    case 0x8E:
      return 868;
    case 0x96:
      return 10007;
    case 0x97:
      return 10029;
    case 0x98:
      return 10006;
    case 0x9B:
    case 0xC8:
      return 1250;
    case 0xC9:
      return 1251;
    case 0xCA:
      return 1254;
    case 0xCB:
      return 1253;
    default:
      return 0;
  }
}

}  // namespace bde
