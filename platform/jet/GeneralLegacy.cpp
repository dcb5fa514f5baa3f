/*
 * Builds Jet 4 "General Legacy" text sort keys from a code for each UTF-16 code unit. A table of
 * 65536 SortCode entries is built once, on first lookup: entries below 256 come from the compiled
 * kLatin1Codes array, and the rest are parsed from an embedded text table. EncodeGeneralLegacyKey
 * walks the text and appends inline bytes directly to the key. At the same time it collects extra
 * codes, kana flags and unprintable-character records in side buffers. Those buffers are appended
 * after 01 separators, before a closing 00.
 */
#include "platform/jet/GeneralLegacy.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/jet/Error.h"

namespace jet {

// Read through a string_view of exactly kGeneralLegacyCodesSize bytes, so no terminator is relied
// on.
extern const unsigned char kGeneralLegacyCodes[];
extern const size_t kGeneralLegacyCodesSize;

namespace {

// Layout of the compiled Latin-1 entries; BuildCodes casts `kind` straight to Kind, so values 0 to
// 3 must match the first four enumerators.
struct CharCode {
  uint8_t kind;   // 0 ignored, 1 simple, 2 international, 3 unprintable
  uint8_t n;      // inline byte count
  uint8_t b[2];   // inline bytes, or the unprintable code
  uint8_t extra;  // international extra byte
};

#include "platform/jet/IndexCodes.inc"

// kModifier and kKana come only from the text table; compiled entries use the first four kinds.
enum Kind : uint8_t { kIgnored, kSimple, kInternational, kUnprintable, kModifier, kKana };

// The code of one character.
struct SortCode {
  Kind kind = kIgnored;
  // Text-table entries may carry up to 4 inline bytes; compiled entries carry at most 2.
  uint8_t inlineN = 0;
  uint8_t inlineBytes[4] = {};
  uint8_t extraN = 0;
  uint8_t extra[2] = {};
  uint8_t flag = 0;  // the unprintable code, the extra-code modifier or the kana flag
};

// Reads at most the first two characters as hex; with "^5", substr(1) gives "5" and the result is
// 0x05.
uint8_t HexByte(std::string_view s) {
  return static_cast<uint8_t>(std::strtoul(std::string(s.substr(0, 2)).c_str(), nullptr, 16));
}

// Hex digits into at most `max` bytes.
uint8_t HexBytes(std::string_view hex, uint8_t* out, size_t max) {
  // Rejects an odd digit count or more than `max` bytes; "41A2" yields the two bytes 0x41 and
  // 0xA2, and an empty string yields none.
  if (hex.size() % 2 != 0 || hex.size() / 2 > max) throw CorruptError("malformed sort code table");
  for (size_t i = 0; i < hex.size(); i += 2) out[i / 2] = HexByte(hex.substr(i));
  return static_cast<uint8_t>(hex.size() / 2);
}

// Field forms: "-" ignored; "^HH" unprintable; "+HH" modifier; bare hex simple; "hex/hex"
// international (inline bytes, then up to 2 extra bytes); "hex/hex/N" kana. Callers must pass a
// non-empty field, because f[0] is read.
SortCode ParseField(std::string_view f) {
  SortCode c;
  if (f == "-") return c;
  if (f[0] == '^' || f[0] == '+') {
    c.kind = f[0] == '^' ? kUnprintable : kModifier;
    c.flag = HexByte(f.substr(1));
    return c;
  }
  const size_t slash = f.find('/');
  if (slash == std::string_view::npos) {
    c.kind = kSimple;
    c.inlineN = HexBytes(f, c.inlineBytes, 4);
    return c;
  }
  c.inlineN = HexBytes(f.substr(0, slash), c.inlineBytes, 4);
  std::string_view rest = f.substr(slash + 1);
  const size_t second = rest.find('/');
  // With no second slash, substr(0, npos) below takes the whole rest as extra bytes.
  c.kind = second == std::string_view::npos ? kInternational : kKana;
  c.extraN = HexBytes(rest.substr(0, second), c.extra, 2);
  // A kana flag is 02 only for a literal "2"; any other suffix gives 03.
  if (c.kind == kKana) c.flag = rest.substr(second + 1) == "2" ? 0x02 : 0x03;
  return c;
}

// Latin-1 from the compiled table, the rest from the embedded text table
// (data/general_legacy_codes.txt: lines "HHHH field field ...").
std::vector<SortCode> BuildCodes() {
  // One slot per char16_t lets Code index directly; code units never listed keep the default
  // kIgnored with no bytes.
  std::vector<SortCode> codes(0x10000);
  for (size_t c = 0; c < 256; ++c) {
    const CharCode& l = kLatin1Codes[c];
    SortCode& s = codes[c];
    s.kind = Kind(l.kind);
    // Compiled unprintable entries carry only their code, in b[0], and no inline bytes.
    if (l.kind == 3) {
      s.flag = l.b[0];
      continue;
    }
    s.inlineN = l.n;
    s.inlineBytes[0] = l.b[0];
    s.inlineBytes[1] = l.b[1];
    // A compiled international entry always has exactly one extra byte.
    if (l.kind == 2) {
      s.extraN = 1;
      s.extra[0] = l.extra;
    }
  }
  std::string_view text(reinterpret_cast<const char*>(kGeneralLegacyCodes), kGeneralLegacyCodesSize);
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.empty() || line[0] == '#') continue;
    size_t at = line.find(' ');
    // The first token is a hex code unit, and each later field fills the next unit: "0100 41 42"
    // sets U+0100 and U+0101.
    unsigned long c = std::strtoul(std::string(line.substr(0, at)).c_str(), nullptr, 16);
    while (at != std::string_view::npos) {
      const size_t next = line.find(' ', at + 1);
      std::string_view f = line.substr(at + 1, next == std::string_view::npos ? next : next - at - 1);
      // The text table may not redefine Latin-1 or run past U+FFFF, and it may not hold empty
      // fields such as double or trailing spaces.
      if (c < 256 || c > 0xFFFF || f.empty()) throw CorruptError("malformed sort code table");
      codes[c++] = ParseField(f);
      at = next;
    }
  }
  return codes;
}

const SortCode& Code(char16_t c) {
  // A function-local static is built once, with thread-safe initialization; if BuildCodes throws,
  // construction is attempted again on the next call.
  static const std::vector<SortCode> codes = BuildCodes();
  return codes[c];
}

// Kana flags, two bits each, three to a byte under 0x80; trailing 3s are
// left out. Then a fixed suffix.
void AppendKanaFlags(Bytes& out, std::vector<uint8_t> flags) {
  while (!flags.empty() && flags.back() == 0x03) flags.pop_back();
  // Flags {2,3,2,3,3} lose their trailing 3s and become {2,3,2}, packed as 0x80|0x20|0x0C|0x02 =
  // 0xAE. A short last group leaves its low bits 0.
  for (size_t i = 0; i < flags.size(); i += 3) {
    uint8_t b = 0x80;
    for (size_t k = 0; k < 3 && i + k < flags.size(); ++k)
      b |= static_cast<uint8_t>(flags[i + k] << ((2 - k) * 2));
    out.push_back(b);
  }
  for (uint8_t b : {0xFF, 0x02, 0x80, 0xFF, 0x80}) out.push_back(b);
}

}  // namespace

Bytes EncodeGeneralLegacyKey(std::u16string_view text) {
  Bytes out;
  Bytes extra;  // extra codes, 02 standing for each character before one without
  bool haveExtra = false;
  uint32_t extraChars = 0;    // characters the extra codes account for
  uint32_t modifierLead = 0;  // a modifier that came before any extra code
  Bytes unprint;
  std::vector<uint8_t> kana;
  uint32_t charOffset = 0;  // characters with inline codes so far
  for (char16_t ch : text) {
    const SortCode& code = Code(ch);
    // cur counts the inline-coded characters before this one and serves as this character's
    // position.
    const uint32_t cur = charOffset;
    if (code.inlineN > 0) {
      out.insert(out.end(), code.inlineBytes, code.inlineBytes + code.inlineN);
      ++charOffset;
    }
    if (code.kind == kIgnored || code.kind == kSimple) continue;
    if (code.extraN > 0 || code.kind == kModifier) {
      haveExtra = true;
      // Pads with one 02 for each inline-coded character since the last extra code: an accented
      // character at cur 2 with extraChars 0 adds 02 02, then its own bytes.
      if (extraChars < cur) {
        extra.insert(extra.end(), cur - extraChars, 0x02);
        extraChars = cur;
      }
      if (code.extraN > 0) {
        extra.insert(extra.end(), code.extra, code.extra + code.extraN);
        ++extraChars;
      } else if (!extra.empty()) {
        // A modifier adds its flag to the preceding extra byte instead of taking a slot of its
        // own.
        extra.back() = static_cast<uint8_t>(extra.back() + code.flag);
      } else {
        extra.push_back(code.flag);
        // With no extra byte yet, the modifier stands alone, and modifierLead removes that byte
        // from the position count below.
        modifierLead = 1;
      }
    }
    if (code.kind == kUnprintable) {
      // Position counted through the extra bytes when there are any. For pos 2: 7+8 = 15, which
      // gives 0x800F, written high byte first, then 06 and the code.
      const uint32_t pos =
          haveExtra ? static_cast<uint32_t>(extra.size()) + (cur - extraChars) - modifierLead : cur;
      const uint32_t off = (7 + 4 * pos) | 0x8000;
      for (uint8_t b :
           {static_cast<uint8_t>(off >> 8), static_cast<uint8_t>(off), static_cast<uint8_t>(0x06), code.flag})
        unprint.push_back(b);
    }
    if (code.kind == kKana) kana.push_back(code.flag);
  }
  out.push_back(0x01);
  while (!extra.empty() && extra.back() <= 0x02) extra.pop_back();
  AppendBytes(out, extra);
  // The double 01 and the sections after it appear only when there are kana flags or unprintable
  // characters; FF separates the two sections when both exist.
  if (!kana.empty() || !unprint.empty()) {
    out.push_back(0x01);
    out.push_back(0x01);
    if (!kana.empty()) {
      AppendKanaFlags(out, kana);
      if (!unprint.empty()) out.push_back(0xFF);
    }
    if (!unprint.empty()) {
      out.push_back(0x01);
      AppendBytes(out, unprint);
    }
  }
  out.push_back(0x00);
  return out;
}

}  // namespace jet
