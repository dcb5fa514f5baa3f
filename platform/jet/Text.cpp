#include "platform/jet/Text.h"

#include <algorithm>
#include <map>

#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Utf8.h"

namespace jet {

namespace {

// UTF-8 to UTF-16; each invalid sequence becomes U+FFFD and clears *valid.
std::u16string DecodeUtf8(std::string_view s, bool* valid) {
  // A byte gives at most one UTF-16 unit (four give two): the units are
  // written into place, and ASCII, the common case, is its own UTF-16.
  std::u16string out(s.size(), u'\0');
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  char16_t* units = out.data();
  size_t n = 0;
  size_t i = 0;
  while (i < s.size()) {
    if (in[i] < 0x80) {
      // A run of ASCII widened at once.
      size_t end = i + 1;
      while (end < s.size() && in[end] < 0x80) ++end;
      std::copy(in + i, in + end, units + n);
      n += end - i;
      i = end;
      continue;
    }
    const size_t at = i;
    char32_t cp = rtl::NextUtf8(in, s.size(), i);
    // One byte of 0x80 or above is a byte that starts no character.
    if (i == at + 1) *valid = false;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      units[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      units[n++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      units[n++] = static_cast<char16_t>(cp);
    }
  }
  out.resize(n);
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view s) {
  bool valid = true;
  return DecodeUtf8(s, &valid);
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    rtl::AppendUtf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

namespace {

std::string IconvName(int codePage) { return rtl::CodePageCharset(codePage); }

// Converts through rtl's iconv wrapper; a code page iconv does not know is
// the caller's mistake.
std::string Convert(std::string_view in, const std::string& from, const std::string& to,
                    std::string_view replacement, int codePageForError) {
  try {
    return rtl::IconvConvert(in, from, to, replacement);
  } catch (const rtl::EConvertError&) {
    throw UsageError("code page " + std::to_string(codePageForError) + " is not supported by iconv");
  }
}

std::u16string AnsiToUtf16ByIconv(std::string_view bytes, int codePage) {
  static const char kRepl[2] = {static_cast<char>(0xFD), static_cast<char>(0xFF)};
  std::string u = Convert(bytes, IconvName(codePage), "UTF-16LE", std::string_view(kRepl, 2), codePage);
  std::u16string out(u.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] =
        static_cast<char16_t>(static_cast<uint8_t>(u[2 * i]) | (static_cast<uint8_t>(u[2 * i + 1]) << 8));
  return out;
}

constexpr char16_t kUnmapped = 0;

// The character of each byte that a code page maps on its own, as iconv
// decodes it; kUnmapped where the byte alone is invalid (a lead byte of a
// double-byte code page, an undefined byte), so text holding one is left to
// iconv. Any: whether some byte at or above 0x80 is mapped.
struct SingleByteChars {
  char16_t Of[256] = {};
  bool Any = false;
};

const SingleByteChars& SingleByteCharsOf(int codePage) {
  thread_local std::map<int, SingleByteChars> known;
  auto [at, added] = known.try_emplace(codePage);
  SingleByteChars& chars = at->second;
  if (!added) return chars;
  for (int b = 1; b < 0x80; ++b) chars.Of[b] = static_cast<char16_t>(b);
  for (int b = 0x80; b < 0x100; ++b) {
    const std::string one(1, static_cast<char>(b));
    bool lossless = true;
    std::string u;
    try {
      u = rtl::IconvConvert(one, IconvName(codePage), "UTF-16LE", {}, &lossless);
    } catch (const rtl::EConvertError&) {
      known.erase(at);
      throw UsageError("code page " + std::to_string(codePage) + " is not supported by iconv");
    }
    if (!lossless || u.size() != 2) continue;
    chars.Of[b] = static_cast<char16_t>(static_cast<uint8_t>(u[0]) | (static_cast<uint8_t>(u[1]) << 8));
    chars.Any = chars.Any || chars.Of[b] != kUnmapped;
  }
  return chars;
}

}  // namespace

std::u16string AnsiToUtf16(std::string_view bytes, int codePage) {
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  // Text of every row passes here: valid UTF-8 and the bytes a code page maps
  // one to one are decoded here; anything else goes through iconv.
  if (codePage == rtl::CpUtf8) {
    bool valid = true;
    std::u16string out = DecodeUtf8(bytes, &valid);
    if (valid) return out;
  } else if (const SingleByteChars& chars = SingleByteCharsOf(codePage); chars.Any) {
    std::u16string out(bytes.size(), u'\0');
    size_t i = 0;
    for (; i < bytes.size() && chars.Of[static_cast<uint8_t>(bytes[i])] != kUnmapped; ++i)
      out[i] = chars.Of[static_cast<uint8_t>(bytes[i])];
    if (i == bytes.size()) return out;
  }
  return AnsiToUtf16ByIconv(bytes, codePage);
}

std::string Utf16ToAnsi(std::u16string_view s, int codePage) {
  bool ascii = true;
  for (char16_t c : s)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(s.begin(), s.end());
  std::string in;
  in.reserve(s.size() * 2);
  for (char16_t c : s) {
    in.push_back(static_cast<char>(c & 0xFF));
    in.push_back(static_cast<char>(c >> 8));
  }
  std::string name = IconvName(codePage);
  return Convert(in, "UTF-16LE", name, "?", codePage);
}

bool CodePageSupported(int codePage) {
  // Asked for every row written: opening a conversion each time costs more
  // than the row, and a run asks of one page.
  thread_local int lastCodePage = -1;
  thread_local bool lastSupported = false;
  if (codePage == lastCodePage) return lastSupported;
  thread_local std::map<int, bool> known;
  auto [at, added] = known.try_emplace(codePage, false);
  if (added) at->second = rtl::IconvAvailable(IconvName(codePage), "UTF-16LE");
  lastCodePage = codePage;
  lastSupported = at->second;
  return lastSupported;
}

Bytes ToUcs2(std::u16string_view s) {
  Bytes b(s.size() * 2);
  for (size_t i = 0; i < s.size(); ++i) Put16(&b[2 * i], s[i]);
  return b;
}

std::u16string FromUcs2(const uint8_t* p, size_t n) {
  std::u16string s(n / 2, u'\0');
  for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(Get16(p + 2 * i));
  return s;
}

namespace {

uint16_t CodeUnit(char16_t c) { return c; }
uint16_t CodeUnit(char c) { return static_cast<uint8_t>(c); }

// Jet 4 text: "compressed" (FF FE, then one byte a character) when allowed and
// every character lies in U+0001..U+00FF, else UCS-2.
template <class Chars>
void EncodeJet4TextInto(const Chars& s, bool allowCompression, size_t maxCompressChars, Bytes& out) {
  bool compress = allowCompression && s.size() > 2 && s.size() <= maxCompressChars;
  if (compress) {
    for (const auto c : s)
      if (CodeUnit(c) == 0 || CodeUnit(c) > 0xFF) {
        compress = false;
        break;
      }
  }
  out.clear();
  if (!compress) {
    out.resize(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) Put16(&out[2 * i], CodeUnit(s[i]));
    return;
  }
  out.resize(s.size() + 2);
  uint8_t* bytes = out.data();
  bytes[0] = 0xFF;
  bytes[1] = 0xFE;
  for (size_t i = 0; i < s.size(); ++i) bytes[i + 2] = static_cast<uint8_t>(CodeUnit(s[i]));
}

}  // namespace

Bytes EncodeJet4Text(std::u16string_view s, bool allowCompression, size_t maxCompressChars) {
  Bytes b;
  EncodeJet4TextInto(s, allowCompression, maxCompressChars, b);
  return b;
}

void EncodeJet4Text(std::u16string_view s, bool allowCompression, size_t maxCompressChars, Bytes& out) {
  EncodeJet4TextInto(s, allowCompression, maxCompressChars, out);
}

void EncodeJet4Text(std::string_view ascii, bool allowCompression, size_t maxCompressChars, Bytes& out) {
  EncodeJet4TextInto(ascii, allowCompression, maxCompressChars, out);
}

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

std::u16string DecodeJet4Text(const uint8_t* p, size_t n) {
  if (n < 2 || p[0] != 0xFF || p[1] != 0xFE) return FromUcs2(p, n);
  std::u16string out;
  out.reserve(n);
  bool compressed = true;
  size_t i = 2;
  while (i < n) {
    if (p[i] == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      out.push_back(static_cast<char16_t>(p[i]));
      ++i;
    } else if (i + 1 < n) {
      out.push_back(static_cast<char16_t>(Get16(p + i)));
      i += 2;
    } else {
      break;
    }
  }
  return out;
}

std::u16string FoldName(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z')
      c = static_cast<char16_t>(c + 32);
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
      c = static_cast<char16_t>(c + 32);
  }
  return out;
}

bool NamesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  return FoldName(a) == FoldName(b);
}

}  // namespace jet
