// Character-set conversion of cell text.

#include "cellfile/CharacterSets.h"

#include "engine/ExportDS.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

// The printable ASCII range 0x20..0x7E, in the order of the bytes.
constexpr std::array<std::uint8_t, 0x5F> PrintableToEbcdic = {
    // 0x20
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    // 0x30
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    // 0x40
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    // 0x50
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x5F, 0x6D,
    // 0x60 (the grave accent shares 0x7D with the apostrophe)
    0x7D, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    // 0x70..0x7E (the vertical bar is 0x6A)
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x6A, 0xD0, 0xA1};

constexpr std::array<std::uint8_t, 256> BuildEbcdicTable() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20)
      table[b] = static_cast<std::uint8_t>(b);
    else if (b <= 0x7E)
      table[b] = PrintableToEbcdic[b - 0x20];
    else
      table[b] = 0x4B;
  }
  return table;
}

}  // namespace

const std::array<std::uint8_t, 256> EbcdicTable = BuildEbcdicTable();

namespace {

bool IsAscii(const std::string& text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether the ANSI page may give a character several bytes (UTF-8, 936, ...).
bool MultiByteAnsi() { return rtl::IsMultiByteCodePage(winapi::AnsiCodePage()); }

}  // namespace

std::string ConvertToOem(const std::string& text) {
  if (text.empty()) return {};
  const int ansi = winapi::AnsiCodePage();
  const int oem = winapi::OemCodePage();
  std::string result = winapi::CharToOem(text, ansi, oem);
  // CharToOemA writes exactly one byte per character of a single-byte page;
  // hold to that even if the platform conversion ever answered otherwise.
  if (!rtl::IsMultiByteCodePage(ansi) && !rtl::IsMultiByteCodePage(oem)) result.resize(text.size(), '?');
  return result;
}

std::string ConvertToEbcdic(const std::string& text) {
  if (IsAscii(text) || !MultiByteAnsi()) {
    std::string result(text.size(), '\0');
    for (std::size_t k = 0; k < text.size(); ++k)
      result[k] = static_cast<char>(EbcdicTable[static_cast<unsigned char>(text[k])]);
    return result;
  }
  std::string result;
  for (const char32_t c : winapi::Characters(text, winapi::AnsiCodePage()))
    result += static_cast<char>(c < 0x80 ? EbcdicTable[c] : 0x4B);
  return result;
}

std::string ConvertCharacterSet(const std::string& text, TCharacterSet characterSet) {
  switch (characterSet) {
    case csASCII_MSDOS:
      return ConvertToOem(text);
    case csEBCDIC:
      return ConvertToEbcdic(text);
    default:
      return text;
  }
}

}  // namespace kz
