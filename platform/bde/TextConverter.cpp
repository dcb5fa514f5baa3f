#include "platform/bde/TextConverter.h"

#include <array>
#include <cstdint>

#include "platform/rtl/Iconv.h"

namespace bde {

std::string CharsetName(int codePage) {
  switch (codePage) {
    case CpUtf8: return "UTF-8";
    case CpHpRoman8: return "HP-ROMAN8";
    case 10000: return "MACINTOSH";
    default: return "CP" + std::to_string(codePage);
  }
}

namespace {

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The high half of the Mazovia code page as UTF-8: code page 437 except the
// Polish letters.
const std::array<std::string, 128>& MazoviaHighHalf() {
  static const std::array<std::string, 128> table = [] {
    std::array<std::string, 128> t;
    for (int b = 0x80; b < 0x100; ++b)
      t[b - 0x80] = rtl::IconvConvert(std::string(1, static_cast<char>(b)), "CP437", "UTF-8");
    const std::pair<int, const char*> polish[] = {
        {0x86, "ą"}, {0x8D, "ć"}, {0x8F, "Ą"}, {0x90, "Ę"}, {0x91, "ę"}, {0x92, "ł"},
        {0x95, "Ć"}, {0x98, "Ś"}, {0x9C, "Ł"}, {0x9E, "ś"}, {0xA0, "Ź"}, {0xA1, "Ż"},
        {0xA3, "Ó"}, {0xA4, "ń"}, {0xA5, "Ń"}, {0xA6, "ź"}, {0xA7, "ż"}};
    for (const auto& [b, text] : polish) t[b - 0x80] = text;
    return t;
  }();
  return table;
}

std::string MazoviaToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else
      out += MazoviaHighHalf()[b - 0x80];
  }
  return out;
}

bool Known(int codePage) {
  return codePage == CpMazovia || rtl::IconvAvailable(CharsetName(codePage), "UTF-8");
}

}  // namespace

TextConverter::TextConverter(int fromCodePage, int toCodePage)
    : from_(Known(fromCodePage) ? fromCodePage : 437), to_(Known(toCodePage) ? toCodePage : 1252) {}

std::string TextConverter::Convert(std::string_view bytes) const {
  if (from_ == to_ || IsAscii(bytes)) return std::string(bytes);
  if (from_ == CpMazovia) {
    const std::string utf8 = MazoviaToUtf8(bytes);
    return to_ == CpUtf8 ? utf8 : rtl::IconvConvert(utf8, "UTF-8", CharsetName(to_));
  }
  if (to_ == CpMazovia) return rtl::IconvConvert(std::string(bytes), CharsetName(from_), "CP437");
  return rtl::IconvConvert(std::string(bytes), CharsetName(from_), CharsetName(to_));
}

}  // namespace bde
