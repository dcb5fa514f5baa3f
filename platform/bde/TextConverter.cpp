#include "platform/bde/TextConverter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/rtl/AsciiRuns.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Iconv.h"

namespace bde {

std::string CharsetName(int codePage) {
  switch (codePage) {
    case CpMazovia:
      return "CP437";  // as a target: the nearest page iconv knows
    default:
      return rtl::CodePageCharset(codePage);
  }
}

namespace {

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

std::atomic<int64_t> replacedCharacters{0};

size_t CountQuestionMarks(std::string_view text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '?'));
}

// UTF-8 text in code page `to`; `replaced` counts the characters `to` lacks.
std::string FromUtf8(const std::string& utf8, int to, int64_t& replaced) {
  if (to == rtl::CpUtf8) return utf8;
  bool lossless = true;
  std::string out = rtl::IconvConvert(utf8, "UTF-8", CharsetName(to), "?", &lossless);
  if (!lossless) {
    const size_t before = CountQuestionMarks(utf8);
    const size_t after = CountQuestionMarks(out);
    replaced += after > before ? static_cast<int64_t>(after - before) : 1;
  }
  return out;
}

// Text of a source page as UTF-8; bytes the page leaves undefined become '?'.
std::string ToUtf8(std::string_view bytes, int from) {
  if (from == rtl::CpUtf8) return rtl::IconvConvert(bytes, "UTF-8", "UTF-8");
  return rtl::IconvConvert(bytes, CharsetName(from), "UTF-8");
}

// One source byte in the target code page.
TextConverter::HighByte ConvertByte(unsigned char b, int from, int to) {
  const std::string utf8 = from == CpMazovia
                               ? MazoviaHighHalf()[b - 0x80]
                               : ToUtf8(std::string_view(reinterpret_cast<const char*>(&b), 1), from);
  int64_t replaced = 0;
  TextConverter::HighByte out;
  out.Text = FromUtf8(utf8, to, replaced);
  out.Replaced = replaced > 0;
  return out;
}

}  // namespace

struct TextConverter::HighTable {
  struct Entry {
    char Bytes[8] = {};
    uint8_t Length = 0;
    bool Replaced = false;  // the target page has no such character
  };
  std::array<Entry, 128> Entries;
  size_t Widest = 1;  // the longest entry, for sizing the output
};

TextConverter::TextConverter(int fromCodePage, int toCodePage)
    : from_(Known(fromCodePage) ? fromCodePage : 437), to_(Known(toCodePage) ? toCodePage : 1252) {
  if (from_ == to_ || IsMultiByte(from_)) return;
  // Tables are built once per pair of code pages and shared.
  static std::mutex mutex;
  static std::map<std::pair<int, int>, std::shared_ptr<const HighTable>> tables;
  const std::lock_guard<std::mutex> lock(mutex);
  auto& shared = tables[{from_, to_}];
  if (!shared) {
    auto table = std::make_shared<HighTable>();
    for (int b = 0x80; b < 0x100; ++b) {
      const HighByte high = ConvertByte(static_cast<unsigned char>(b), from_, to_);
      HighTable::Entry& entry = table->Entries[b - 0x80];
      // One character of any code page fits; anything longer would be no character.
      const std::string_view text =
          high.Text.size() <= sizeof entry.Bytes ? std::string_view(high.Text) : "?";
      std::memcpy(entry.Bytes, text.data(), text.size());
      entry.Length = static_cast<uint8_t>(text.size());
      entry.Replaced = high.Replaced;
      table->Widest = std::max<size_t>(table->Widest, text.size());
    }
    shared = std::move(table);
  }
  highHalf_ = shared;
}

std::string TextConverter::Convert(std::string_view bytes) const {
  std::string out;
  ConvertInto(bytes, out);
  return out;
}

void TextConverter::ConvertInto(std::string_view bytes, std::string& out) const {
  if (from_ == to_) {
    out.assign(bytes);
    return;
  }
  const size_t ascii = rtl::AsciiPrefix(bytes);
  if (ascii == bytes.size()) {
    out.assign(bytes);
    return;
  }
  if (highHalf_) {
    const HighTable& table = *highHalf_;
    // Room for every byte at its widest, and for the eight-byte copies at the end.
    out.resize(ascii + (bytes.size() - ascii) * table.Widest + sizeof(HighTable::Entry::Bytes));
    char* const start = out.data();
    std::memcpy(start, bytes.data(), ascii);
    char* o = start + ascii;
    int64_t replaced = 0;
    const char* const in = bytes.data();
    const size_t size = bytes.size();
    for (size_t i = ascii; i < size;) {
      if (i + 8 <= size) {
        // Eight bytes copied as they are; kept up to the first byte over 0x7F.
        const uint64_t word = rtl::LoadWord(in + i);
        std::memcpy(o, &word, 8);
        const size_t plain = rtl::LeadingAsciiBytes(word);
        o += plain;
        i += plain;
        if (plain == 8) continue;
      } else if (static_cast<unsigned char>(in[i]) < 0x80) {
        *o++ = in[i++];
        continue;
      }
      const HighTable::Entry& high = table.Entries[static_cast<unsigned char>(in[i]) - 0x80];
      std::memcpy(o, high.Bytes, sizeof high.Bytes);
      o += high.Length;
      replaced += high.Replaced ? 1 : 0;
      ++i;
    }
    out.resize(static_cast<size_t>(o - start));
    if (replaced > 0) replacedCharacters += replaced;
    return;
  }
  int64_t replaced = 0;
  out = FromUtf8(ToUtf8(bytes, from_), to_, replaced);
  if (replaced > 0) replacedCharacters += replaced;
}

int64_t ReplacedCharacters() { return replacedCharacters.load(); }
void ResetReplacedCharacters() { replacedCharacters = 0; }
void ForgetReplacedCharacters(int64_t count) { replacedCharacters -= count; }

}  // namespace bde
