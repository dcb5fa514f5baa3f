#include "platform/winapi/CodePages.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/winapi/CharTable.h"

namespace winapi {

using detail::kNoChar;

namespace {

// A single-byte code page: its decode table and the reverse map.
struct SingleBytePage {
  std::array<char32_t, 256> Decode{};
  std::unordered_map<char32_t, uint8_t> Encode;
};

template <typename Key, typename Value>
class Cache {
 public:
  // The cached value for key, built by make() on first use (nullptr when make() fails).
  template <typename Make>
  const Value* Get(const Key& key, Make make) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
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

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes UTF-8; an invalid sequence gives kNoChar for its first byte.
std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80                   ? 1
                 : (b >= 0xC2 && b <= 0xDF) ? 2
                 : (b >= 0xE0 && b <= 0xEF) ? 3
                 : (b >= 0xF0 && b <= 0xF4) ? 4
                                            : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= s.size();
    for (size_t k = 1; ok && k < len; ++k) {
      const auto cb = static_cast<unsigned char>(s[i + k]);
      if ((cb & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (cb & 0x3F);
    }
    // Reject overlong forms and surrogates.
    if (ok && ((len == 3 && c < 0x800) || (len == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c <= 0xDFFF)))
      ok = false;
    if (ok) {
      out += c;
      i += len;
    } else {
      out += kNoChar;
      ++i;
    }
  }
  return out;
}

std::string DecodeToUtf8(const std::string& bytes, const SingleBytePage& page) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const char32_t c = page.Decode[static_cast<unsigned char>(ch)];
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
    const auto it = c == kNoChar ? page.Encode.end() : page.Encode.find(c);
    out += it == page.Encode.end() ? '?' : static_cast<char>(it->second);
  }
  return out;
}

// One-byte-per-character table (high half) for a pair, built in or computed.
const std::array<uint8_t, 128>* CharTable(int from, int to) {
  if (const auto* builtIn = detail::BuiltInCharTable(from, to)) return builtIn;
  static Cache<std::pair<int, int>, std::array<uint8_t, 128>> cache;
  return cache.Get({from, to}, [from, to]() -> std::unique_ptr<const std::array<uint8_t, 128>> {
    auto table = detail::BuildCharTable(from, to);
    if (!table) return nullptr;
    return std::make_unique<std::array<uint8_t, 128>>(*table);
  });
}

std::string MapBytes(const std::string& text, int from, int to) {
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
  if (fromCp == toCp || bytes.empty()) return bytes;
  const bool fromSingle = detail::IsSingleByteCodePage(fromCp);
  const bool toSingle = detail::IsSingleByteCodePage(toCp);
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
  if (toCp == 65001) return utf8;
  if (toSingle) return EncodeFromUtf8(utf8, RequirePage(toCp));
  return rtl::IconvConvert(utf8, "UTF-8", detail::CharsetName(toCp));
}

std::string CharToOem(const std::string& ansi) { return CharToOem(ansi, AnsiCodePage(), OemCodePage()); }

std::string CharToOem(const std::string& ansi, int ansiCp, int oemCp) {
  if (detail::IsSingleByteCodePage(ansiCp) && detail::IsSingleByteCodePage(oemCp))
    return MapBytes(ansi, ansiCp, oemCp);
  const SingleBytePage* oem = detail::IsSingleByteCodePage(oemCp) ? &RequirePage(oemCp) : nullptr;
  std::string out;
  out.reserve(ansi.size());
  for (const char32_t c : Characters(ansi, ansiCp)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (oem != nullptr) {
      const auto it = oem->Encode.find(c);
      const char fit = detail::BestFitAscii(c);
      out += it != oem->Encode.end() ? static_cast<char>(it->second) : fit != 0 ? fit : '?';
    } else {
      std::string utf8;
      AppendUtf8(utf8, c);
      bool lossless = false;
      const std::string bytes = rtl::IconvConvert(utf8, "UTF-8", detail::CharsetName(oemCp), "?", &lossless);
      out += lossless ? bytes : "?";
    }
  }
  return out;
}

std::u32string Characters(const std::string& text, int cp) {
  std::u32string chars = DecodeUtf8(detail::IsSingleByteCodePage(cp) ? DecodeToUtf8(text, RequirePage(cp))
                                                                     : ConvertCodePage(text, cp, 65001));
  for (char32_t& c : chars)
    if (c == kNoChar) c = 0xFFFD;
  return chars;
}

std::string OemToChar(const std::string& oem) { return OemToChar(oem, OemCodePage(), AnsiCodePage()); }

std::string OemToChar(const std::string& oem, int oemCp, int ansiCp) { return MapBytes(oem, oemCp, ansiCp); }

std::string ToUtf8(const std::string& text, int cp) { return ConvertCodePage(text, cp, 65001); }

std::string FromUtf8(const std::string& utf8, int cp) { return ConvertCodePage(utf8, 65001, cp); }

}  // namespace winapi
