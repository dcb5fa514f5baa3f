#include <gtest/gtest.h>

#include <string>

#include "platform/bde/TextConverter.h"

namespace bde {
namespace {

// Table text into the delivery code page, and how many characters the
// target page could not hold (bytes the source page leaves undefined are bad
// data, not a missing character, and are not counted).
TEST(TextConverter, ConvertsAndCountsWhatTheTargetCannotHold) {
  const struct {
    int From, To;
    std::string In, Out;
    int Replaced;
  } cases[] = {
      {1251, 65001, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8", 0},
      {1251, 1252, "\xCF\xF0\xE8 ok?", "??? ok?", 3},
      {936, 65001, "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87", 0},
      {936, 1252, "? \xD6\xD0\xCE\xC4", "? ??", 2},
      {65001, 1251, "\xD0\x9F\xE4\xB8\xAD", "\xCF?", 1},
      {1252, 65001, "\x81", "?", 0},  // a byte 1252 leaves undefined
      {CpMazovia, 65001, "\x86", "\xC4\x85", 0},
      {437, 437, "\xFF", "\xFF", 0},
  };
  for (const auto& c : cases) {
    ResetReplacedCharacters();
    EXPECT_EQ(TextConverter(c.From, c.To).Convert(c.In), c.Out) << c.From << "->" << c.To << " " << c.In;
    EXPECT_EQ(ReplacedCharacters(), c.Replaced) << c.From << "->" << c.To << " " << c.In;
  }
  ResetReplacedCharacters();
}

// A single-byte page is converted eight bytes a step: a character outside
// ASCII at every place of a word, and in the tail after the last whole word,
// comes out as the same text converted one byte at a time.
TEST(TextConverter, EveryPlaceOfAWordConvertsAlike) {
  const TextConverter toUtf8(1252, 65001);
  std::string oneByOne[256];
  for (int b = 0; b < 256; ++b) oneByOne[b] = toUtf8.Convert(std::string(1, static_cast<char>(b)));
  for (size_t length = 1; length <= 27; ++length) {
    for (size_t place = 0; place < length; ++place) {
      std::string in(length, 'a');
      in[place] = '\xE9';
      if (place + 9 < length) in[place + 9] = '\xFC';
      std::string expected;
      for (const char c : in) expected += oneByOne[static_cast<unsigned char>(c)];
      EXPECT_EQ(toUtf8.Convert(in), expected) << "length " << length << ", place " << place;
    }
  }
}

}  // namespace
}  // namespace bde
