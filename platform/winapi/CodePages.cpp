/*
 * Converts text between Windows code pages. Single-byte pages are read through a per-page decode
 * table and its reverse map, built once and kept in a locked cache. Other pages go through UTF-8
 * with iconv. The CharToOem and OemToChar family maps bytes one for one through high-half tables.
 * Those tables are built in or computed and cached per page pair. Cached entries are never
 * removed, so the pointers the caches hand out stay valid for the rest of the process.
 */
#include "platform/winapi/CodePages.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/Utf8.h"
#include "platform/winapi/CharTable.h"

namespace winapi {

using detail::kNoChar;

namespace {

// A single-byte code page: its decode table and the reverse map.
struct SingleBytePage {
  std::array<char32_t, 256> Decode{};
  // Reverse of Decode: character -> the byte that encodes it, with kNoChar entries left out.
  std::unordered_map<char32_t, uint8_t> Encode;
};

// Thread-safe, build-once map. A failed build is stored as nullptr too, so a key that cannot be
// built is not tried again.
template <typename Key, typename Value>
class Cache {
 public:
  // The cached value for key, built by make() on first use (nullptr when make() fails).
  template <typename Make>
  const Value* Get(const Key& key, Make make) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    // make() runs while the lock is held, so two threads that want the same key at once build it
    // only once.
    if (it == entries_.end()) it = entries_.emplace(key, make()).first;
    return it->second.get();
  }

 private:
  std::mutex mutex_;
  std::map<Key, std::unique_ptr<const Value>> entries_;
};

const SingleBytePage* Page(int cp) {
  static Cache<int, SingleBytePage> cache;
  return cache.Get(cp, [cp]() -> std::unique_ptr<const SingleBytePage> {
    auto decode = detail::DecodeTable(cp);
    if (!decode) return nullptr;
    auto page = std::make_unique<SingleBytePage>();
    page->Decode = *decode;
    // Going from 255 down to 0 lets a lower byte overwrite a higher one. If 0xA0 and 0xFF both
    // decoded to the same character, 0xFF would be written first and then 0xA0, which stays.
    for (int b = 255; b >= 0; --b)  // lowest byte wins for duplicates
      if ((*decode)[static_cast<size_t>(b)] != kNoChar)
        page->Encode[(*decode)[static_cast<size_t>(b)]] = static_cast<uint8_t>(b);
    return page;
  });
}

[[noreturn]] void UnknownCodePage(int cp) {
  throw rtl::EConvertError("Code page " + std::to_string(cp) + " is not supported");
}

const SingleBytePage& RequirePage(int cp) {
  const SingleBytePage* page = Page(cp);
  if (!page) UnknownCodePage(cp);
  return *page;
}

using rtl::AppendUtf8;

// Decodes UTF-8; an invalid sequence gives kNoChar for its first byte.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    const char32_t c = rtl::NextUtf8(in, s.size(), i);
    // U+FFFD turns into kNoChar only when the sequence at its start is invalid (length 0); a
    // correctly encoded U+FFFD in the input is kept.
    out += c == rtl::kReplacementCharacter && rtl::Utf8SequenceLength(in, s.size(), at) == 0 ? kNoChar : c;
  }
  return out;
}

std::string DecodeToUtf8(const std::string& bytes, const SingleBytePage& page) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const char32_t c = page.Decode[static_cast<unsigned char>(ch)];
    // A byte the page leaves undefined becomes '?'.
    if (c == kNoChar)
      out += '?';
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::string EncodeFromUtf8(const std::string& utf8, const SingleBytePage& page) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : DecodeUtf8(utf8)) {
    // kNoChar never reaches the map lookup and always becomes '?'.
    const auto it = c == kNoChar ? page.Encode.end() : page.Encode.find(c);
    out += it == page.Encode.end() ? '?' : static_cast<char>(it->second);
  }
  return out;
}

// One-byte-per-character table (high half) for a pair, built in or computed.
const std::array<uint8_t, 128>* CharTable(int from, int to) {
  // A built-in table wins, so those pairs need no iconv at run time.
  if (const auto* builtIn = detail::BuiltInCharTable(from, to)) return builtIn;
  static Cache<std::pair<int, int>, std::array<uint8_t, 128>> cache;
  return cache.Get({from, to}, [from, to]() -> std::unique_ptr<const std::array<uint8_t, 128>> {
    auto table = detail::BuildCharTable(from, to);
    if (!table) return nullptr;
    return std::make_unique<std::array<uint8_t, 128>>(*table);
  });
}

std::string MapBytes(const std::string& text, int from, int to) {
  // With no table (a pair iconv cannot build), every byte from 0x80 up becomes '?', and ASCII
  // passes through unchanged.
  const auto* table = from == to ? nullptr : CharTable(from, to);
  std::string out(text);
  if (from == to) return out;
  for (char& ch : out) {
    const auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80) ch = table ? static_cast<char>((*table)[b - 0x80]) : '?';
  }
  return out;
}

}  // namespace

int AnsiCodePage() { return rtl::LocaleCodePages().Ansi; }
int OemCodePage() { return rtl::LocaleCodePages().Oem; }

std::string ConvertCodePage(const std::string& bytes, int fromCp, int toCp) {
  // Equal pages and empty input return at once, without checking that the page is known.
  if (fromCp == toCp || bytes.empty()) return bytes;
  const bool fromSingle = detail::IsSingleByteCodePage(fromCp);
  const bool toSingle = detail::IsSingleByteCodePage(toCp);
  // Two single-byte pages map byte to byte through their tables, with no UTF-8 step; RequirePage
  // throws for a page iconv lacks.
  if (fromSingle && toSingle) {
    const SingleBytePage& from = RequirePage(fromCp);
    const SingleBytePage& to = RequirePage(toCp);
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
      const char32_t c = from.Decode[static_cast<unsigned char>(ch)];
      const auto it = c == kNoChar ? to.Encode.end() : to.Encode.find(c);
      out += it == to.Encode.end() ? '?' : static_cast<char>(it->second);
    }
    return out;
  }
  const std::string utf8 = fromSingle ? DecodeToUtf8(bytes, RequirePage(fromCp))
                                      : rtl::IconvConvert(bytes, detail::CharsetName(fromCp), "UTF-8");
  // When the target is UTF-8, the intermediate UTF-8 text is already the result.
  if (toCp == rtl::CpUtf8) return utf8;
  if (toSingle) return EncodeFromUtf8(utf8, RequirePage(toCp));
  return rtl::IconvConvert(utf8, "UTF-8", detail::CharsetName(toCp));
}

std::string CharToOem(const std::string& ansi) { return CharToOem(ansi, AnsiCodePage(), OemCodePage()); }

std::string CharToOem(const std::string& ansi, int ansiCp, int oemCp) {
  // Two single-byte pages take the byte table path, which gives '?' for an unknown pair rather
  // than throwing.
  if (detail::IsSingleByteCodePage(ansiCp) && detail::IsSingleByteCodePage(oemCp))
    return MapBytes(ansi, ansiCp, oemCp);
  const SingleBytePage* oem = detail::IsSingleByteCodePage(oemCp) ? &RequirePage(oemCp) : nullptr;
  std::string out;
  out.reserve(ansi.size());
  for (const char32_t c : Characters(ansi, ansiCp)) {
    // ASCII is copied as is, whatever the OEM page.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (oem != nullptr) {
      const auto it = oem->Encode.find(c);
      const char fit = detail::BestFitAscii(c);
      // The exact byte of the OEM page is preferred, then the best-fit ASCII letter, then '?'.
      out += it != oem->Encode.end() ? static_cast<char>(it->second) : fit != 0 ? fit : '?';
    } else {
      std::string utf8;
      AppendUtf8(utf8, c);
      bool lossless = false;
      const std::string bytes = rtl::IconvConvert(utf8, "UTF-8", detail::CharsetName(oemCp), "?", &lossless);
      // A character that iconv cannot convert without loss becomes a single '?'.
      out += lossless ? bytes : "?";
    }
  }
  return out;
}

std::u32string Characters(const std::string& text, int cp) {
  std::u32string chars =
      DecodeUtf8(detail::IsSingleByteCodePage(cp) ? DecodeToUtf8(text, RequirePage(cp))
                                                  : ConvertCodePage(text, cp, rtl::CpUtf8));
  for (char32_t& c : chars)
    if (c == kNoChar) c = 0xFFFD;
  return chars;
}

std::string OemToChar(const std::string& oem) { return OemToChar(oem, OemCodePage(), AnsiCodePage()); }

// Uses the same byte table path as CharToOem, so a multi-byte page on either side gets no table,
// and its high bytes become '?'.
std::string OemToChar(const std::string& oem, int oemCp, int ansiCp) { return MapBytes(oem, oemCp, ansiCp); }

std::string ToUtf8(const std::string& text, int cp) { return ConvertCodePage(text, cp, rtl::CpUtf8); }

std::string FromUtf8(const std::string& utf8, int cp) { return ConvertCodePage(utf8, rtl::CpUtf8, cp); }

}  // namespace winapi
