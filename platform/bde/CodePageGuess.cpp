#include "platform/bde/CodePageGuess.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/rtl/AsciiRuns.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Utf8.h"
#include "platform/winapi/CodePages.h"

namespace bde {

namespace {

// Single-byte candidates first (437 heads the list: the page an unmarked
// dBase table has always been read in), then the double-byte pages.
constexpr std::array<int, 14> kSingleBytePages = {437,  850,  852,  866,  1252, 1250, 1251,
                                                  1253, 1254, 1255, 1256, 1257, 874,  20866};
constexpr std::array<int, 4> kDoubleBytePages = {936, 950, 932, 949};

// Points per byte: a letter of the text's main script earns the most; a
// character no text holds costs more than any letter earns.
constexpr double kMainScriptLetter = 2;
constexpr double kOtherScriptLetter = -1;
constexpr double kOddCharacter = -2;
constexpr double kInvalid = -4;
constexpr double kWordAnomaly = -2;
constexpr double kAccentRun = -1.5;

enum class Script : uint8_t { None, Latin, Greek, Cyrillic, Hebrew, Arabic, Thai };
enum class Kind : uint8_t { Ascii, Letter, Neutral, Odd, Invalid };

struct CharInfo {
  Kind Type = Kind::Odd;
  Script Writing = Script::None;
  bool Upper = false;
  bool Lower = false;
};

bool In(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

CharInfo LatinExtended(char32_t c) {
  CharInfo info{Kind::Letter, Script::Latin};
  if (c == 0x138 || c == 0x149 || c == 0x17F) {
    info.Lower = true;
  } else if (c == 0x178) {
    info.Upper = true;
  } else if (c <= 0x17F) {
    // Pairs: upper case on even code points up to U+0137 and from U+014A,
    // on odd ones between them and from U+0179.
    const bool evenUpper = c <= 0x137 || (c >= 0x14A && c <= 0x177);
    info.Upper = ((c % 2) == 0) == evenUpper;
    info.Lower = !info.Upper;
  }
  return info;
}

CharInfo Classify(char32_t c) {
  if (c < 0x80) {
    CharInfo info{Kind::Ascii};
    if (In(c, 'A', 'Z')) info = {Kind::Ascii, Script::Latin, true, false};
    if (In(c, 'a', 'z')) info = {Kind::Ascii, Script::Latin, false, true};
    if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') info.Type = Kind::Invalid;
    return info;
  }
  if (c == 0xFFFD || c < 0xA0) return {Kind::Invalid};
  if (c == 0xD7 || c == 0xF7 || c < 0xC0) return {Kind::Neutral};
  if (c <= 0xDE) return {Kind::Letter, Script::Latin, true, false};
  if (c <= 0xFF) return {Kind::Letter, Script::Latin, false, true};
  if (c <= 0x24F) return LatinExtended(c);
  if (In(c, 0x2B0, 0x36F)) return {Kind::Neutral};  // modifier letters, accents
  if (In(c, 0x386, 0x3AB) && c != 0x387) return {Kind::Letter, Script::Greek, true, false};
  if (In(c, 0x3AC, 0x3CE)) return {Kind::Letter, Script::Greek, false, true};
  if (In(c, 0x400, 0x42F)) return {Kind::Letter, Script::Cyrillic, true, false};
  if (In(c, 0x430, 0x45F)) return {Kind::Letter, Script::Cyrillic, false, true};
  if (In(c, 0x460, 0x4FF)) return {Kind::Letter, Script::Cyrillic, c % 2 == 0, c % 2 == 1};
  if (In(c, 0x591, 0x5C7)) return {Kind::Neutral};  // Hebrew points
  if (In(c, 0x5D0, 0x5F4)) return {Kind::Letter, Script::Hebrew};
  if (In(c, 0x60C, 0x6FF)) return {Kind::Letter, Script::Arabic};
  if (In(c, 0xE01, 0xE5B)) return {Kind::Letter, Script::Thai};
  if (In(c, 0x200C, 0x206F) || In(c, 0x20A0, 0x20CF) || c == 0x2116 || c == 0x2122) return {Kind::Neutral};
  return {Kind::Odd};
}

double SingleBytePlausibility(std::string_view sample, int codePage) {
  const std::u32string chars = winapi::Characters(std::string(sample), codePage);
  std::vector<CharInfo> infos;
  infos.reserve(chars.size());
  std::map<Script, int> letters;
  for (const char32_t c : chars) {
    infos.push_back(Classify(c));
    if (infos.back().Type == Kind::Letter) ++letters[infos.back().Writing];
  }
  Script main = Script::None;
  int most = 0;
  for (const auto& [script, count] : letters)
    if (count > most) {
      main = script;
      most = count;
    }
  double score = 0;
  const CharInfo* previous = nullptr;
  for (const CharInfo& info : infos) {
    switch (info.Type) {
      case Kind::Letter:
        score += info.Writing == main ? kMainScriptLetter : kOtherScriptLetter;
        break;
      case Kind::Odd:
        score += kOddCharacter;
        break;
      case Kind::Invalid:
        score += kInvalid;
        break;
      default:
        break;
    }
    // Inside a word that is not all ASCII: one script, no capital after a
    // small letter, and (in Latin script) accented letters between plain
    // ones, not in runs: a word of accented letters only is another
    // script read in the wrong page.
    const bool letter = info.Writing != Script::None;
    if (letter && previous != nullptr && previous->Writing != Script::None &&
        (info.Type == Kind::Letter || previous->Type == Kind::Letter)) {
      if (previous->Writing != info.Writing) score += kWordAnomaly;
      if (previous->Lower && info.Upper) score += kWordAnomaly;
      if (info.Type == Kind::Letter && previous->Type == Kind::Letter && info.Writing == Script::Latin)
        score += kAccentRun;
    }
    previous = letter ? &info : nullptr;
  }
  return score;
}

// A double-byte page: which bytes lead a character, which may follow, and
// how common the character at a lead and trail byte is.
struct DoubleBytePage {
  int CodePage;
  bool (*Lead)(uint8_t);
  bool (*Trail)(uint8_t);
  // Points for the two bytes of one character.
  double (*Weight)(uint8_t lead, uint8_t trail);
  // Points for a byte above 0x7F that is no lead byte (0 when it is invalid).
  double SingleHigh;
};

bool Range(uint8_t b, uint8_t first, uint8_t last) { return b >= first && b <= last; }

constexpr double kCommon = 2 * kMainScriptLetter;  // per character of two bytes
constexpr double kRarer = kMainScriptLetter;
constexpr double kSymbol = 0;

const DoubleBytePage kPages[] = {
    {936, [](uint8_t b) { return Range(b, 0x81, 0xFE); },
     [](uint8_t b) { return Range(b, 0x40, 0xFE) && b != 0x7F; },
     [](uint8_t lead, uint8_t trail) {
       if (!Range(trail, 0xA1, 0xFE)) return kSymbol;  // GBK's additions
       if (Range(lead, 0xB0, 0xD7)) return kCommon;    // GB2312 level 1
       if (Range(lead, 0xD8, 0xF7)) return kRarer;     // GB2312 level 2
       return kSymbol;
     },
     kInvalid},
    {950, [](uint8_t b) { return Range(b, 0x81, 0xFE); },
     [](uint8_t b) { return Range(b, 0x40, 0x7E) || Range(b, 0xA1, 0xFE); },
     [](uint8_t lead, uint8_t trail) {
       if (Range(lead, 0xA4, 0xC5) || (lead == 0xC6 && trail <= 0x7E)) return kCommon;  // level 1
       if (Range(lead, 0xC9, 0xF9)) return kRarer;                                      // level 2
       if (Range(lead, 0xA1, 0xA3)) return kSymbol;
       return kOddCharacter * 2;  // user-defined and reserved rows
     },
     kInvalid},
    {932, [](uint8_t b) { return Range(b, 0x81, 0x9F) || Range(b, 0xE0, 0xFC); },
     [](uint8_t b) { return Range(b, 0x40, 0x7E) || Range(b, 0x80, 0xFC); },
     [](uint8_t lead, uint8_t trail) {
       if ((lead == 0x82 && trail >= 0x9F) || (lead == 0x83 && trail <= 0x96)) return kCommon;  // kana
       if (Range(lead, 0x88, 0x98)) return kCommon;                                             // JIS level 1
       if (Range(lead, 0x99, 0x9F) || Range(lead, 0xE0, 0xEA)) return kRarer;
       if (lead == 0x81) return kSymbol;
       return kOddCharacter * 2;
     },
     kOddCharacter},  // half-width katakana
    {949, [](uint8_t b) { return Range(b, 0x81, 0xFE); },
     [](uint8_t b) { return Range(b, 0x41, 0x5A) || Range(b, 0x61, 0x7A) || Range(b, 0x81, 0xFE); },
     [](uint8_t lead, uint8_t trail) {
       if (Range(lead, 0xB0, 0xC8) && Range(trail, 0xA1, 0xFE)) return kCommon;  // Hangul
       if (Range(lead, 0xCA, 0xFD) && Range(trail, 0xA1, 0xFE)) return kRarer;   // Hanja
       if (Range(lead, 0xA1, 0xAF)) return kSymbol;
       return kRarer / 2;  // the extended Hangul of code page 949
     },
     kInvalid},
};

double DoubleBytePlausibility(std::string_view sample, const DoubleBytePage& page) {
  double score = 0;
  for (size_t i = 0; i < sample.size();) {
    const auto b = static_cast<uint8_t>(sample[i]);
    if (b < 0x80) {
      if (b < 0x20 && b != '\t' && b != '\r' && b != '\n') score += kInvalid;
      ++i;
      continue;
    }
    if (page.Lead(b) && i + 1 < sample.size() && page.Trail(static_cast<uint8_t>(sample[i + 1]))) {
      score += page.Weight(b, static_cast<uint8_t>(sample[i + 1]));
      i += 2;
      continue;
    }
    score += page.SingleHigh;
    ++i;
  }
  return score;
}

// Valid UTF-8 with at least one character beyond ASCII.
bool IsUtf8Text(std::string_view sample) {
  const auto* in = reinterpret_cast<const unsigned char*>(sample.data());
  bool beyondAscii = false;
  for (size_t i = 0; i < sample.size();) {
    const size_t length = rtl::Utf8SequenceLength(in, sample.size(), i);
    if (length == 0) return false;
    beyondAscii = beyondAscii || length > 1;
    i += length;
  }
  return beyondAscii;
}

}  // namespace

bool IsTextInCodePage(std::string_view bytes, int codePage) {
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b < 0x20 && b != '\t' && b != '\r' && b != '\n') || b == 0x7F) return false;
  }
  if (rtl::AsciiPrefix(bytes) == bytes.size()) return true;
  if (codePage == 65001) return IsUtf8Text(bytes);
  if (!rtl::IsMultiByteCodePage(codePage)) return true;
  const std::u32string chars = winapi::Characters(std::string(bytes), codePage);
  return std::find(chars.begin(), chars.end(), U'\uFFFD') == chars.end();
}

double CodePagePlausibility(std::string_view sample, int codePage) {
  for (const DoubleBytePage& page : kPages)
    if (page.CodePage == codePage) return DoubleBytePlausibility(sample, page);
  return SingleBytePlausibility(sample, codePage);
}

int GuessCodePage(std::string_view sample) {
  if (rtl::AsciiPrefix(sample) == sample.size()) return 0;
  if (IsUtf8Text(sample)) return 65001;
  int best = 0;
  double bestScore = 0;
  auto consider = [&](int codePage) {
    double score = 0;
    try {
      score = CodePagePlausibility(sample, codePage);
    } catch (const rtl::EConvertError&) {
      return;  // a page this system's iconv does not know is no candidate
    }
    if (best == 0 || score > bestScore) {
      best = codePage;
      bestScore = score;
    }
  };
  for (const int codePage : kSingleBytePages) consider(codePage);
  for (const int codePage : kDoubleBytePages) consider(codePage);
  return best;
}

}  // namespace bde
