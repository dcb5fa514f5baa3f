/*
 * Builds the tables behind the code page conversions. DecodeTable asks iconv for the Unicode
 * character of each single byte of a page. BuildCharTable decodes each high byte of the source
 * page through that table, then encodes the character into the target page one at a time through
 * iconv; when that fails it tries the C1 identity, then BestFitAscii, then '?'. Each call makes
 * its own iconv converters and returns its table by value, so nothing here is cached.
 */
#include "platform/winapi/CharTable.h"

#include <string_view>

#include "platform/rtl/Iconv.h"

namespace winapi::detail {

namespace {

// The byte of `to` that holds c, or nothing.
std::optional<uint8_t> EncodeOne(rtl::Iconv& encoder, char32_t c) {
  // Lays out c as the four UTF-32LE bytes the encoder expects, lowest byte first; for example
  // U+00E9 becomes E9 00 00 00.
  const char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                      static_cast<char>((c >> 16) & 0xFF), static_cast<char>((c >> 24) & 0xFF)};
  const auto out = encoder.ConvertExact(std::string_view(in, 4));
  // Only a conversion that succeeds and yields exactly one byte counts, so a character the page
  // spells with several bytes, or cannot spell at all, gives nothing.
  if (!out || out->size() != 1) return std::nullopt;
  return static_cast<uint8_t>((*out)[0]);
}

}  // namespace

std::string CharsetName(int codePage) {
  // Every other number is passed to iconv as "CP" plus the number, for example 850 -> "CP850".
  if (codePage == 65001) return "UTF-8";
  return "CP" + std::to_string(codePage);
}

bool IsSingleByteCodePage(int codePage) {
  return codePage != 932 && codePage != 936 && codePage != 949 && codePage != 950 && codePage != 65001 &&
         codePage != 1200 && codePage != 1201;
}

std::optional<std::array<char32_t, 256>> DecodeTable(int codePage) {
  if (!IsSingleByteCodePage(codePage)) return std::nullopt;
  rtl::Iconv decoder(CharsetName(codePage), "UTF-32LE");
  // A page that iconv does not know gives nothing rather than a table of undefined bytes.
  if (!decoder.Valid()) return std::nullopt;
  std::array<char32_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    const char in = static_cast<char>(b);
    const auto out = decoder.ConvertExact(std::string_view(&in, 1));
    if (out && out->size() == 4) {
      const auto* u = reinterpret_cast<const unsigned char*>(out->data());
      // Reassembles the little-endian UTF-32 output into one code point.
      table[static_cast<size_t>(b)] =
          static_cast<char32_t>(u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24));
    } else {
      // Bytes iconv rejects stay kNoChar, except 0x80..0x9F, which map to the C1 control of the
      // same value; for example 0x81 -> U+0081.
      table[static_cast<size_t>(b)] = (b >= 0x80 && b <= 0x9F) ? static_cast<char32_t>(b) : kNoChar;
    }
  }
  return table;
}

char BestFitAscii(char32_t c) {
  // Latin-1 Supplement letters with a canonical decomposition, 0xC0..0xFF.
  static constexpr char kLatin1[] =
      "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0\0aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0y";
  // Latin Extended-A, 0x100..0x17F (0 where there is no canonical decomposition).
  static constexpr char kLatinExtA[] =
      "AaAaAaCcCcCcCcDd\0\0EeEeEeEeEeGgGgGgGgHh\0\0IiIiIiIiI\0\0\0JjKk\0LlLlLl\0\0\0\0NnNnNn\0\0\0OoOoOo"
      "\0\0RrRrRrSsSsSsSsTtTt\0\0UuUuUuUuUuUuWwYyYZzZzZz\0";
  // Checks that each string is exactly as long as its range, 0xC0..0xFF and 0x100..0x17F, so the
  // subtractions below always index inside the string.
  static_assert(sizeof kLatin1 == 64 + 1 && sizeof kLatinExtA == 128 + 1);
  if (c >= 0xC0 && c <= 0xFF) return kLatin1[c - 0xC0];
  if (c >= 0x100 && c <= 0x17F) return kLatinExtA[c - 0x100];
  switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
      return '\'';
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x201F:
    case 0x2033:
      return '"';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x00AD:
      return '-';
    case 0x2026:
      return '.';
    case 0x02C6:
      return '^';
    case 0x02DC:
      return '~';
    case 0x2039:
      return '<';
    case 0x203A:
      return '>';
    default:
      break;
  }
  if (c >= 0x2500 && c <= 0x257F) {  // box drawing
    switch (c) {
      case 0x2500:
      case 0x2501:
      case 0x2504:
      case 0x2505:
      case 0x2508:
      case 0x2509:
      case 0x254C:
      case 0x254D:
      case 0x2550:
        return '-';
      case 0x2502:
      case 0x2503:
      case 0x2506:
      case 0x2507:
      case 0x250A:
      case 0x250B:
      case 0x254E:
      case 0x254F:
      case 0x2551:
        return '|';
      default:
        // Other box-drawing characters up to U+256C become '+', for example U+253C -> '+'; those
        // from U+256D to U+257F return 0.
        return c <= 0x256C ? '+' : 0;
    }
  }
  return 0;
}

std::optional<std::array<uint8_t, 128>> BuildCharTable(int from, int to) {
  const auto decode = DecodeTable(from);
  // Both pages must be single-byte, because the table maps one byte to one byte.
  if (!decode || !IsSingleByteCodePage(to)) return std::nullopt;
  rtl::Iconv encoder("UTF-32LE", CharsetName(to));
  if (!encoder.Valid()) return std::nullopt;
  // May be empty when iconv lacks the target; the C1 branch below then never applies.
  const auto toDecode = DecodeTable(to);  // for the C1 bytes the target leaves undefined
  std::array<uint8_t, 128> table{};
  // Only the high half is built; callers copy bytes below 0x80 unchanged.
  for (int b = 0x80; b < 0x100; ++b) {
    const char32_t c = (*decode)[static_cast<size_t>(b)];
    uint8_t result = '?';
    if (c != kNoChar) {
      // A direct result below 0x20 would turn a character into a control byte, so it is passed
      // over for the fallbacks below.
      if (auto direct = EncodeOne(encoder, c); direct && *direct >= 0x20) {
        result = *direct;
      } else if (c >= 0x80 && c <= 0x9F && toDecode && (*toDecode)[c] == c) {
        result = static_cast<uint8_t>(c);
      } else if (const char fit = BestFitAscii(c); fit != 0) {
        result = static_cast<uint8_t>(fit);
      }
    }
    table[static_cast<size_t>(b - 0x80)] = result;
  }
  return table;
}

}  // namespace winapi::detail
