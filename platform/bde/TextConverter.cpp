#include "platform/bde/TextConverter.h"

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Iconv.h"

namespace bde {

std::string CharsetName(int codePage) {
  switch (codePage) {
    case CpMazovia: return "CP437";  // as a target: the nearest page iconv knows
    default: return rtl::CodePageCharset(codePage);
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

bool Known(int codePage) {
  return codePage == CpMazovia || rtl::IconvAvailable(CharsetName(codePage), "UTF-8");
}

bool IsMultiByte(int codePage) { return rtl::IsMultiByteCodePage(codePage); }

// One source byte in the target code page.
std::string ConvertByte(unsigned char b, int from, int to) {
  if (from == CpMazovia) {
    const std::string& utf8 = MazoviaHighHalf()[b - 0x80];
    return to == CpUtf8 ? utf8 : rtl::IconvConvert(utf8, "UTF-8", CharsetName(to));
  }
  return rtl::IconvConvert(std::string(1, static_cast<char>(b)), CharsetName(from), CharsetName(to));
}

}  // namespace

TextConverter::TextConverter(int fromCodePage, int toCodePage)
    : from_(Known(fromCodePage) ? fromCodePage : 437), to_(Known(toCodePage) ? toCodePage : 1252) {
  if (from_ == to_ || IsMultiByte(from_)) return;
  // Tables are built once per pair of code pages and shared.
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::shared_ptr<const std::array<std::string, 128>>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& shared = tables[{from_, to_}];
  if (!shared) {
    auto table = std::make_shared<std::array<std::string, 128>>();
    for (int b = 0x80; b < 0x100; ++b) (*table)[b - 0x80] = ConvertByte(static_cast<unsigned char>(b), from_, to_);
    shared = std::move(table);
  }
  highHalf_ = shared;
}

std::string TextConverter::Convert(std::string_view bytes) const {
  if (from_ == to_ || IsAscii(bytes)) return std::string(bytes);
  if (highHalf_) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
      const auto b = static_cast<unsigned char>(c);
      if (b < 0x80)
        out += c;
      else
        out += (*highHalf_)[b - 0x80];
    }
    return out;
  }
  return rtl::IconvConvert(std::string(bytes), CharsetName(from_), CharsetName(to_));
}

}  // namespace bde
