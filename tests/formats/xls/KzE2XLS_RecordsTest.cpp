// The BIFF8 encoding: bytes of the small record builders, RK numbers, text
// conversion, the string table with its CONTINUE records, the compound
// document and its spools, and the drawing records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <stdexcept>

#include "formats/KzE2XLS_Container.h"
#include "formats/KzE2XLS_Drawing.h"
#include "formats/KzE2XLS_Records.h"
#include "formats/KzE2XLS_Spool.h"
#include "formats/KzE2XLS_Sst.h"
#include "tests/formats/xls/XlsBook.h"
#include "tests/support/TestEnv.h"

namespace kz::xls {
namespace {

using kztest::xls::Hex;
using kztest::xls::Records;
using kztest::xls::ToHex;

// One golden case: Name becomes the test's suffix, Write appends one record to an empty string,
// and Bytes holds the expected record as space-separated hex pairs that Hex turns back into bytes.
struct GoldenCase {
  const char* Name;
  std::function<void(std::string&)> Write;
  const char* Bytes;
};

// Parameterised over GoldenCase, so each record builder gets its own named test.
class RecordGolden : public ::testing::TestWithParam<GoldenCase> {};

// Both sides are compared as hex text, so a failing case prints readable byte pairs instead of raw
// binary.
TEST_P(RecordGolden, BytesAsLaidOut) {
  std::string out;
  GetParam().Write(out);
  // Each record opens with its id and body length as little-endian words. In FormatCompressed, 1E
  // 04 is id 0x041E and 09 00 is a 9-byte body: A4 00 is format 164, 04 00 is 4 characters, 00 is
  // the one-byte-per-character flag, and then the ASCII of "0.00".
  EXPECT_EQ(ToHex(out), ToHex(Hex(GetParam().Bytes)));
}

// The name generator uses GoldenCase::Name as the test name, so every Name must be unique and made
// only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Records, RecordGolden,
    ::testing::Values(
        GoldenCase{"WorksheetBof", [](std::string& o) { AppendBof(o, kBofWorksheet); },
                   "09 08 10 00 00 06 10 00 BB 0D CC 07 00 00 00 00 06 00 00 00"},
        GoldenCase{"FormatCompressed", [](std::string& o) { AppendFormat(o, 164, "0.00", 1252); },
                   "1E 04 09 00 A4 00 04 00 00 30 2E 30 30"},
        GoldenCase{"FormatUnicode",
                   [](std::string& o) {
                     // The literal is split so that "0" is not swallowed by the greedy \x escape.
                     // The UTF-8 euro sign becomes the one UTF-16 unit AC 20, which forces flag 01
                     // and two bytes for every character, so "0" is written as 30 00.
                     AppendFormat(o, 7,
                                  "\xE2\x82\xAC"
                                  "0",
                                  65001);
                   },
                   "1E 04 09 00 07 00 02 00 01 AC 20 30 00"},
        GoldenCase{"FormatInTheRunsCodePage",
                   [](std::string& o) {
                     // Byte 0x80 is the euro sign in code page 1252, so this case must give
                     // exactly the same record as the UTF-8 case above. The split literal keeps
                     // "\x800" from being read as one escape.
                     AppendFormat(o, 7,
                                  "\x80"
                                  "0",
                                  1252);
                   },
                   "1E 04 09 00 07 00 02 00 01 AC 20 30 00"},
        GoldenCase{"FontBoldItalicUnderlined",
                   [](std::string& o) { AppendFont(o, 240, 0x0007, 10, "Ab", 1252); },
                   "31 00 12 00 F0 00 03 00 0A 00 BC 02 00 00 01 00 00 00 02 00 41 62"},
        GoldenCase{"BooleanTrue", [](std::string& o) { AppendBoolean(o, 3, 2, 16, true); },
                   "05 02 08 00 03 00 02 00 10 00 01 00"},
        GoldenCase{"PaneOfTwoFrozenRows", [](std::string& o) { AppendPane(o, 2); },
                   "41 00 0A 00 00 00 02 00 02 00 00 00 02 00"},
        GoldenCase{"RowOfItsOwnHeight", [](std::string& o) { AppendRow(o, 5, 510); },
                   "08 02 10 00 05 00 00 00 00 00 FE 01 00 00 00 00 40 01 0F 00"},
        GoldenCase{"FontNamedInUtf8",
                   [](std::string& o) { AppendFont(o, 200, 0, 0x7FFF, "\xE5\xAE\x8B\xE4\xBD\x93", 65001); },
                   "31 00 14 00 C8 00 00 00 FF 7F 90 01 00 00 00 00 00 00 02 01 8B 5B 53 4F"},
        GoldenCase{"CellXfRightWithRedFill",
                   [](std::string& o) {
                     // Compare with StyleXf: passing true here gives 01 00 as the third body word,
                     // and the false case gives F5 FF there.
                     AppendXF(o, {5, 164, 3, 10, true});
                   },
                   "E0 00 14 00 05 00 A4 00 01 00 23 00 00 7C 00 00 00 00 00 00 00 04 8A 20"},
        GoldenCase{"StyleXf",
                   [](std::string& o) {
                     // An all-zero description with false gives the style form. Its last bytes, C0
                     // 20, differ from the 04 8A 20 of the cell case above.
                     AppendXF(o, {0, 0, 0, 0, false});
                   },
                   "E0 00 14 00 00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20"},
        GoldenCase{"Dimensions", [](std::string& o) { AppendDimensions(o, 70000, 4); },
                   "00 02 0E 00 00 00 00 00 70 11 01 00 00 00 04 00 00 00"},
        GoldenCase{"ColInfo", [](std::string& o) { AppendColInfo(o, 2, 3072); },
                   "7D 00 0C 00 02 00 02 00 00 0C 0F 00 00 00 00 00"},
        GoldenCase{"Blank", [](std::string& o) { AppendBlank(o, 1, 2, 16); },
                   "01 02 06 00 01 00 02 00 10 00"},
        GoldenCase{"IntegerAsRk", [](std::string& o) { AppendNumber(o, 258, 0, 17, -5.0); },
                   "7E 02 0A 00 02 01 00 00 11 00 EE FF FF FF"},
        GoldenCase{"NumberWithoutRkForm", [](std::string& o) { AppendNumber(o, 0, 1, 16, 1.0 / 3); },
                   "03 02 0E 00 00 00 01 00 10 00 55 55 55 55 55 55 D5 3F"},
        GoldenCase{"LabelSst", [](std::string& o) { AppendLabelSst(o, 3, 4, 16, 70000); },
                   "FD 00 0A 00 03 00 04 00 10 00 70 11 01 00"},
        GoldenCase{"Eof", [](std::string& o) { AppendEof(o); }, "0A 00 00 00"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.Name); });

// RK holds either a 30-bit signed integer or the top 30 bits of a double, either one optionally
// scaled by 1/100. -536870912 is -2^29, the smallest such integer. 536870912 (2^29) is one past
// the largest, so it must fit as a truncated double. 12.34 fits as 1234/100. 1/3 fits neither
// form.
TEST(RkValue, ExactFormsOnly) {
  struct {
    double Value;
    bool HasRk;
  } cases[] = {
      {0.0, true},          {1.0, true},    {-536870912.0, true},    {536870912.0, true}, {1.5, true},
      {12.34, true},        {0.01, true},   {38717.75, true},        {0.1, true},         {1.0 / 3, false},
      {1234567.891, false}, {1e300, false}, {35868.123456789, false}};
  // Every case with an RK form must also round-trip through AppendNumber.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Value);
    const auto rk = RkValue(c.Value);
    ASSERT_EQ(rk.has_value(), c.HasRk);
    if (!rk) continue;
    std::string out;
    AppendNumber(out, 0, 0, 0, c.Value);
    // The test reader decodes the number record back to a double.
    const auto book = kztest::xls::ReadBookStream(Hex("0A 00 00 00") + out);
    ASSERT_EQ(book.Cells.size(), 1u);
    // Exact equality is intended, because any loss in the RK encoding would show up here.
    EXPECT_EQ(book.Cells.begin()->second.Number, c.Value) << "the RK gives the same double back";
  }
}

// Code page 65001 means UTF-8. A byte that is not valid UTF-8 becomes U+FFFD, and a character
// outside the BMP, such as the emoji, becomes a surrogate pair of two units.
TEST(XlsText, ConvertedFromTheAnsiCodePage) {
  struct {
    const char* Name;
    std::string Ansi;
    int CodePage;
    std::u16string Units;
  } cases[] = {
      {"ascii", "Abc", 1252, u"Abc"},
      {"cp1252", "M\xFCller \x80", 1252, u"M\u00FCller \u20AC"},
      {"cp1251", "\xC4\xE0", 1251, u"\u0414\u0430"},
      {"utf8", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80", 65001,
       u"Gr\u00FC\u00DF \u20AC \U0001F600"},
      {"utf8 bad byte",
       "a\xFF"
       "b",
       65001,
       u"a\uFFFD"
       "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ToXlsText(c.Ansi, c.CodePage).Units(), c.Units);
  }
  // A text is compressed, one byte per character, only while every unit is below 0x100. "Müller"
  // qualifies, and the euro sign (U+20AC) does not.
  EXPECT_TRUE(ToXlsText("M\xFCller", 1252).Compressed());
  EXPECT_FALSE(ToXlsText("\x80", 1252).Compressed());
}

// Texts of every length up to a few words with a character outside ASCII at
// every place (read a word at a time, such a character ends a run): the
// characters come out whole, in the form they ask for.
TEST(XlsText, EveryPlaceOfACharacterOutsideAscii) {
  // Kind of character placed at one position. Last adds a euro sign at the end so that a Latin-1
  // character at the place is followed by a wide one.
  struct {
    const char* Name;
    char16_t Unit;       // at the place
    char16_t Last;       // at the end, 0 for none
    const char* Cp1252;  // the place's character in code page 1252
  } kinds[] = {
      {"latin-1", u'\u00E9', 0, "\xE9"},
      {"wide", u'\u20AC', 0, "\x80"},
      {"latin-1, then a wide end", u'\u00FC', u'\u20AC', "\xFC"},
  };
  for (const auto& kind : kinds) {
    for (std::size_t length = 1; length <= 20; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(std::string(kind.Name) + ", length " + std::to_string(length) + ", at " +
                     std::to_string(at));
        std::u16string units;
        std::string cp1252;
        for (std::size_t i = 0; i < length; ++i) {
          if (i == at) {
            units += kind.Unit;
            cp1252 += kind.Cp1252;
          } else if (kind.Last != 0 && i + 1 == length) {
            units += kind.Last;
            cp1252 += '\x80';
          } else {
            units += static_cast<char16_t>(u'a' + i % 26);
            cp1252 += static_cast<char>('a' + i % 26);
          }
        }
        // The expected form follows from every unit: a single unit of 0x100 or more anywhere makes
        // the whole text two bytes per unit.
        bool compressed = true;
        for (char16_t u : units) compressed = compressed && u < 0x100;
        // The same characters reach ToXlsText by two routes, UTF-8 and cp1252, and both must agree
        // on the units, the form and the byte count.
        for (const TXlsText& text :
             {ToXlsText(ToUtf8(TXlsText::FromUnits(units)), 65001), ToXlsText(cp1252, 1252)}) {
          EXPECT_EQ(text.Units(), units);
          EXPECT_EQ(text.Compressed(), compressed);
          // For example, length 5 with a euro sign gives 10 bytes, and length 5 of Latin-1 only
          // gives 5.
          EXPECT_EQ(text.Bytes().size(), compressed ? length : 2 * length);
        }
      }
    }
  }
}

TEST(XlsText, CutAtTheLimitWithoutSplittingACharacter) {
  // The 40000 characters are cut to kMaxCellText.
  EXPECT_EQ(ToXlsText(std::string(40000, 'x'), 1252).Length(), kMaxCellText);
  // 32766 ASCII characters and one outside the BMP: its pair does not fit.
  std::string utf8(kMaxCellText - 1, 'x');
  // A four-byte UTF-8 character needs two units, and only one is left below the limit.
  utf8 += "\xF0\x9F\x98\x80";
  const TXlsText text = ToXlsText(utf8, 65001);
  EXPECT_EQ(text.Length(), kMaxCellText - 1);
  EXPECT_TRUE(text.Compressed()) << "the pair left out does not change the form";
  // Two-byte characters count once each.
  EXPECT_EQ(ToXlsText(std::string(2 * 20000, '\xC3').replace(1, std::string::npos, "") + std::string(), 65001)
                .Length(),
            1u);
  std::string umlauts;
  // The input is 80000 bytes of two-byte UTF-8, which still yields kMaxCellText units, one per
  // character.
  for (int i = 0; i < 40000; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(ToXlsText(umlauts, 65001).Units(), std::u16string(kMaxCellText, u'\u00FC'));
  // A character past the limit does not change the form of those kept.
  for (const auto& [ansi, codePage] : {std::pair{std::string(kMaxCellText, 'x') + "\xE2\x82\xAC", 65001},
                                       std::pair{std::string(kMaxCellText, 'x') + "\x80", 1252}}) {
    // The character past the limit is wide in both code pages. It is dropped, and the text must
    // stay compressed rather than being widened for it.
    const TXlsText kept = ToXlsText(ansi, codePage);
    EXPECT_TRUE(kept.Compressed());
    EXPECT_EQ(kept.Length(), kMaxCellText);
  }
  // A wide character inside the limit makes the whole kept text uncompressed.
  const TXlsText wide = ToXlsText("\x80" + std::string(40000, 'x'), 1252);
  EXPECT_FALSE(wide.Compressed());
  EXPECT_EQ(wide.Units(), u"\u20AC" + std::u16string(kMaxCellText - 1, u'x'));
}

TEST(XlsSst, LongStringsContinueAndRepeatsAreShared) {
  TXlsSst sst;
  const std::string longAscii(20000, 'a');
  std::string longWide;
  // Each euro sign is 3 bytes of UTF-8 but one unit, so this gives 9000 units and 18000 bytes in
  // uncompressed form.
  for (int i = 0; i < 9000; ++i) longWide += "\xE2\x82\xAC";  // 9000 euro signs: uncompressed
  // Indexes follow first appearance, and a repeat returns the earlier index.
  EXPECT_EQ(sst.Add(ToXlsText("Name", 1252)), 0u);
  EXPECT_EQ(sst.Add(ToXlsText(longAscii, 1252)), 1u);
  EXPECT_EQ(sst.Add(ToXlsText("Name", 1252)), 0u) << "a short repeat is stored once";
  EXPECT_EQ(sst.Add(ToXlsText(longWide, 65001)), 2u);
  // "s0" through "s39" take indexes 3 to 42.
  for (int i = 0; i < 40; ++i) sst.Add(ToXlsText("s" + std::to_string(i), 1252));
  // Every Add counts toward the total: 4 + 40 = 44, with one repeat, so 43 are unique.
  EXPECT_EQ(sst.TotalCount(), 44u);
  EXPECT_EQ(sst.UniqueCount(), 43u);

  // Start is the stream offset at which the table is taken to begin. EXTSST positions are
  // absolute, so the test subtracts start again when reading them.
  const uint64_t start = 1000;
  const uint64_t size = sst.Size();
  std::string bytes;
  // Write hands its output to the callback in pieces, and together they must match Size().
  sst.Write(start, [&](std::string_view b) { bytes.append(b); });
  EXPECT_EQ(bytes.size(), size) << "Size() tells what Write writes";
  const auto recs = Records(bytes);
  ASSERT_GE(recs.size(), 4u);
  // The 20000-byte and 18000-byte strings exceed kMaxRecordBody, so they can only appear split
  // across CONTINUE records.
  for (const auto& r : recs) EXPECT_LE(r.Body.size(), kMaxRecordBody);
  EXPECT_EQ(recs.back().Id, kRecExtSst);

  // An EOF record is appended after the table for the test reader.
  const auto book = kztest::xls::ReadBookStream(bytes + Hex("0A 00 00 00"));
  ASSERT_EQ(book.Sst.size(), 43u);
  EXPECT_EQ(book.SstTotal, 44u);
  EXPECT_EQ(book.Sst[0], "Name");
  EXPECT_EQ(book.Sst[1], longAscii);
  EXPECT_EQ(book.Sst[2], longWide);
  EXPECT_EQ(book.Sst[42], "s39");

  // EXTSST: every 8th string, found at the stream position it names.
  const std::string& ext = recs.back().Body;
  EXPECT_EQ(kztest::xls::Word(ext, 0), 8);
  // 43 strings in buckets of 8 make 6 buckets of 8 bytes each, after the 2-byte count: 50 bytes.
  ASSERT_EQ(ext.size(), 2u + 8u * 6u);
  for (std::size_t b = 0; b < 6; ++b) {
    const uint32_t pos = kztest::xls::Dword(ext, 2 + 8 * b) - start;
    const uint16_t inRecord = kztest::xls::Word(ext, 6 + 8 * b);
    // A string starts at its record's stream position plus the offset within that record.
    std::size_t at = pos + inRecord;
    // Bucket b begins at index 8b. Index 0 is "Name", and the s-strings start at index 3, so
    // bucket 2, for example, is index 16, which is "s13".
    const std::string expected = b == 0 ? "Name" : "s" + std::to_string(8 * b - 3);
    EXPECT_EQ(kztest::xls::ReadString(bytes, {}, at, false), expected) << "bucket " << b;
  }
}

// Short strings are shared by their characters: not by their bytes alone
// (the same bytes in the other form are another string), and not by what a
// reused text held before.
TEST(XlsSst, RepeatsSharedByTheirCharacters) {
  TXlsSst sst;
  TXlsText reused;
  // The same TXlsText is refilled, first with 26 letters and then with "abc", so Add must key on
  // its current contents.
  ToXlsText("abcdefghijklmnopqrstuvwxyz", 1252, reused);
  EXPECT_EQ(sst.Add(reused), 0u);
  ToXlsText("abc", 1252, reused);
  EXPECT_EQ(sst.Add(reused), 1u);
  EXPECT_EQ(sst.Add(ToXlsText("abc", 1252)), 1u);
  // Uncompressed, this single unit has the same two bytes as compressed "AB", yet the two are
  // different strings.
  EXPECT_EQ(sst.Add(TXlsText::FromUnits(u"\u4241")), 2u) << "bytes 41 42, one character";
  EXPECT_EQ(sst.Add(ToXlsText("AB", 1252)), 3u);
  EXPECT_EQ(sst.Add(TXlsText::FromUnits(u"\u4241")), 2u);
  // Every length of a shareable string, each differing from the one before
  // only in its last byte.
  for (std::size_t length = 1; length <= 32; ++length) {
    SCOPED_TRACE(length);
    std::string s(length, 'q');
    // For every length, "qq…q" and "qq…z" must get different indexes, and each must return its own
    // index when added again.
    const uint32_t first = sst.Add(ToXlsText(s, 1252));
    s.back() = 'z';
    const uint32_t second = sst.Add(ToXlsText(s, 1252));
    EXPECT_NE(first, second);
    EXPECT_EQ(sst.Add(ToXlsText(s, 1252)), second);
    s.back() = 'q';
    EXPECT_EQ(sst.Add(ToXlsText(s, 1252)), first);
  }
  // 4 strings from before plus 2 new ones for each of the 32 lengths gives 68.
  EXPECT_EQ(sst.UniqueCount(), 4u + 2 * 32);
}

// Many strings, repeated or not, short and long, in both forms, across the
// CONTINUE records: the index each one gets reads back as that string.
TEST(XlsSst, EveryIndexReadsBackItsString) {
  // A fixed seed keeps the random strings the same on every run.
  std::mt19937 random(7);
  // The pieces span 1-, 2-, 3- and 4-byte UTF-8, so some strings stay compressed and others go
  // wide or hold surrogate pairs.
  const char* const pieces[] = {"a", "Zu", "\xC3\xBC", "\xE2\x82\xAC", "12345678", "\xF0\x9F\x98\x80", " "};
  TXlsSst sst;
  std::vector<std::pair<std::string, uint32_t>> added;
  for (int k = 0; k < 4000; ++k) {
    std::string utf8;
    // Every 50th string is 3000 pieces long, enough to run across record bodies. The rest have 0
    // to 11 pieces, which gives empty strings and many repeats.
    const int count = k % 50 == 0 ? 3000 : static_cast<int>(random() % 12);
    for (int p = 0; p < count; ++p) utf8 += pieces[random() % std::size(pieces)];
    added.emplace_back(utf8, sst.Add(ToXlsText(utf8, 65001)));
  }
  std::string bytes;
  sst.Write(0, [&](std::string_view b) { bytes.append(b); });
  const auto book = kztest::xls::ReadBookStream(bytes + Hex("0A 00 00 00"));
  ASSERT_EQ(book.Sst.size(), sst.UniqueCount());
  EXPECT_LT(sst.UniqueCount(), added.size()) << "repeats are shared";
  // at() throws for an index past the table, so an index that was never written fails the test
  // instead of reading past the end.
  for (const auto& [utf8, index] : added) ASSERT_EQ(book.Sst.at(index), utf8);
}

// Bytes that differ from sector to sector, so that a sector out of place shows.
std::string Pattern(std::size_t size, char seed) {
  std::string out(size, '\0');
  // Byte i is seed + 7i + i/512, wrapping in char. The i/512 term shifts the bytes by one every
  // 512 bytes, so equal offsets in different sectors hold different bytes.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>(seed + i * 7 + i / 512);
  return out;
}

// Two spools growing side by side into the file, parts in memory between
// them: the stream reads back whole in an outside reader (libgsf), from the
// mini stream of a short one to one large enough for the extra sector table.
TEST(XlsContainer, PartsWrittenAsTheyGrowReadBackAsOneStream) {
  struct {
    const char* Name;
    // Head is the in-memory start of the stream, First and Second are the sizes of the two spools,
    // and Chunk is passed to each spool.
    std::size_t Head, First, Second, Chunk;
  } cases[] = {
      {"short stream in the mini stream", 300, 700, 900, 1 << 16},
      {"spools in the file", 1024, 70000, 90001, 4096},
      {"past 109 table sectors", 512, 4'000'000, 4'500'000, 1 << 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    kztest::TempDir dir;
    const auto path = dir.Path() / "book.xls";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    TXlsContainer container(fd, path.string());
    // Both spools write into the same container, and their appends alternate 1000 bytes at a time.
    TXlsSpool first(&container, c.Chunk);
    TXlsSpool second(&container, c.Chunk);
    const std::string a = Pattern(c.First, 'a');
    const std::string b = Pattern(c.Second, 'b');
    for (std::size_t at = 0; at < std::max(a.size(), b.size()); at += 1000) {
      if (at < a.size()) first.Append(std::string_view(a).substr(at, 1000));
      if (at < b.size()) second.Append(std::string_view(b).substr(at, 1000));
    }
    const std::string head = Pattern(c.Head, 'h');
    // What lies between the two spools fills up the sector.
    std::string middle = first.Tail() + "middle";
    middle.append(
        TXlsContainer::FillerSize(head.size() + first.Size() - first.Tail().size() + middle.size(), 1), '.');
    // Finish takes the stream as ordered parts, each either bytes held in memory or a spool's
    // sector chain. The second spool's tail closes the stream.
    container.Finish({{head, nullptr},
                      {{}, &first.Chain()},
                      {middle, nullptr},
                      {{}, &second.Chain()},
                      {second.Tail(), nullptr}});
    ::close(fd);
    // The first spool's chain plus its tail rebuild a, so the tail is cut from middle to avoid
    // counting it twice. The second chain plus its tail give b.
    const std::string expected = head + a + middle.substr(first.Tail().size()) + b;
    const std::string stream = kztest::xls::WorkbookStream(path);
    ASSERT_EQ(stream.size(), expected.size());
    // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print megabytes of bytes.
    EXPECT_TRUE(stream == expected);
    EXPECT_EQ(std::filesystem::file_size(path) % kSectorSize, 0u);
  }
}

TEST(XlsContainer, FillerReachesTheNextSector) {
  EXPECT_EQ(TXlsContainer::FillerSize(1024, 4), 0u);
  // 1000 + 24 = 1024, two 512-byte sectors.
  EXPECT_EQ(TXlsContainer::FillerSize(1000, 4), 24u);
  // From 1022 only 2 bytes are left, too few for a 4-byte header, so the filler runs to 1536: 514
  // bytes.
  EXPECT_EQ(TXlsContainer::FillerSize(1022, 4), 514u)
      << "a filler shorter than a record header takes a sector more";
  std::string out;
  AppendFiller(out, 24);
  // The filler is a record with id 0x0098: a 4-byte header and a 20-byte zero body make 24 bytes.
  EXPECT_EQ(ToHex(out), ToHex(Hex("98 00 14 00") + std::string(20, '\0')));
}

// Walks OfficeArt records: every container's length covers its children.
struct ArtRecord {
  // An OfficeArt header packs the version into the low 4 bits and the instance into the high 12
  // bits of its first word. Then come a type word and a 32-bit body length.
  uint16_t Version, Instance, Type;
  std::string Body;
};

std::vector<ArtRecord> ArtRecords(std::string_view data) {
  std::vector<ArtRecord> out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    // Fewer than 8 bytes cannot hold a header.
    if (data.size() - pos < 8) throw std::runtime_error("truncated drawing record");
    const uint16_t vi = kztest::xls::Word(data, pos);
    const uint32_t len = kztest::xls::Dword(data, pos + 4);
    // Written as a subtraction so that a huge len cannot overflow pos + 8 + len. The check above
    // guarantees that pos + 8 does not exceed the size.
    if (data.size() - pos - 8 < len) throw std::runtime_error("drawing record runs past its container");
    out.push_back({static_cast<uint16_t>(vi & 0xF), static_cast<uint16_t>(vi >> 4),
                   kztest::xls::Word(data, pos + 2), std::string(data.substr(pos + 8, len))});
    pos += 8 + len;
  }
  return out;
}

TEST(XlsDrawing, GroupAndSheetRecordsHoldEveryPicture) {
  // 9088 bytes is more than one record body, so the drawing group must spill into CONTINUE
  // records.
  const std::string dib(40 + 3 * 4 * 4 + 9000, '\x11');  // big enough to continue
  const std::string small = dib.substr(0, 60);
  // Going by the anchor comment below, the third entry's 100 and 40 are its size in pixels and 5
  // and 0 its row and column. The second entry has no image.
  const std::vector<TPictureCell> pictures = {{dib, 4, 4, 2, 1}, {{}, 0, 0, 3, 1}, {small, 100, 40, 5, 0}};
  std::string group, sheet;
  AppendDrawings(pictures, {0, 256 * 10}, group, sheet);

  const auto groupRecs = Records(group);
  ASSERT_GE(groupRecs.size(), 2u);
  EXPECT_EQ(groupRecs[0].Id, kRecDrawingGroup);
  std::string groupData;
  // Joining the bodies of DRAWINGGROUP and its CONTINUE records gives back one OfficeArt stream.
  for (const auto& r : groupRecs) groupData += r.Body;
  const auto dgg = ArtRecords(groupData);
  ASSERT_EQ(dgg.size(), 1u);
  EXPECT_EQ(dgg[0].Type, 0xF000);
  const auto parts = ArtRecords(dgg[0].Body);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1].Type, 0xF001);
  // The store container's instance counts its entries, and the picture without an image adds none.
  EXPECT_EQ(parts[1].Instance, 2) << "two pictures with an image";
  const auto entries = ArtRecords(parts[1].Body);
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& e : entries) {
    EXPECT_EQ(e.Type, 0xF007);
    EXPECT_EQ(e.Instance, 7);
    // Each entry has a 36-byte fixed part, followed by the embedded blip record.
    const auto blip = ArtRecords(std::string_view(e.Body).substr(36));
    ASSERT_EQ(blip.size(), 1u);
    EXPECT_EQ(blip[0].Type, 0xF01F);
    // The dword at offset 20 counts the blip's 8-byte header plus its body.
    EXPECT_EQ(kztest::xls::Dword(e.Body, 20), 8 + blip[0].Body.size()) << "size of the blip record";
  }
  // 17 bytes come before the image data in the blip body: a 16-byte id and one tag byte.
  EXPECT_EQ(ArtRecords(entries[0].Body.substr(36))[0].Body.substr(17), dib);

  // The sheet: MSODRAWING + OBJ per picture; the drawing's length covers
  // the shapes of every MSODRAWING.
  const auto sheetRecs = Records(sheet);
  // Only the two pictures with an image get an MSODRAWING and OBJ pair.
  ASSERT_EQ(sheetRecs.size(), 4u);
  EXPECT_EQ(sheetRecs[0].Id, kRecDrawing);
  EXPECT_EQ(sheetRecs[1].Id, kRecObj);
  EXPECT_EQ(sheetRecs[2].Id, kRecDrawing);
  EXPECT_EQ(sheetRecs[3].Id, kRecObj);
  // The two MSODRAWING bodies together form one drawing container, whose length must cover both.
  const auto dg = ArtRecords(sheetRecs[0].Body + sheetRecs[2].Body);
  ASSERT_EQ(dg.size(), 1u);
  EXPECT_EQ(dg[0].Type, 0xF002);
  const auto dgParts = ArtRecords(dg[0].Body);
  ASSERT_EQ(dgParts.size(), 2u);
  const auto shapes = ArtRecords(dgParts[1].Body);
  ASSERT_EQ(shapes.size(), 3u) << "the group shape and two pictures";
  // Anchors: the second picture (100 x 40 px) starts at A6; column A is 64
  // px, column B 75 px, rows 17 px.
  const auto anchor = ArtRecords(shapes[2].Body)[2];
  ASSERT_EQ(anchor.Type, 0xF010);
  EXPECT_EQ(kztest::xls::Word(anchor.Body, 2), 0);
  EXPECT_EQ(kztest::xls::Word(anchor.Body, 6), 5);
  // 100 px starting in column A, which is 64 px wide, runs 36 px into column B (75 px), so it ends
  // in column index 1.
  EXPECT_EQ(kztest::xls::Word(anchor.Body, 10), 1) << "ends in column B";
  // 40 px starting at row index 5, with 17 px rows, fills rows 5 and 6 (34 px) and ends 6 px into
  // row index 7.
  EXPECT_EQ(kztest::xls::Word(anchor.Body, 14), 7) << "ends in row 8";
}

}  // namespace
}  // namespace kz::xls
