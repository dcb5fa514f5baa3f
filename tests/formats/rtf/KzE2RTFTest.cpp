// The RTF writer: its pieces (escapes in single-byte and UTF-8 code pages,
// creation time, font styles, table numbers and lines, margins, paper,
// column fitting, pictures, the body buffer), and whole runs (a small
// document byte for byte, a row definition per row, borders, widths that fit
// the page, colours and fonts, page setup, header lines, UTF-8 text,
// pictures from a graphic field, split runs, failures).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "formats/KzE2RTF.h"
#include "platform/bde/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/platform/vcl/ImageFiles.h"
#include "tests/support/DBaseParadoxWriter.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

// Counts matches that do not overlap, because each search resumes after the end of the previous
// match: "aaaa" holds "aa" twice, not three times.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

// ---- Pieces ----

TEST(RtfCodes, EscapesInEveryKindOfCodePage) {
  // One escape case: the code page that EscapeRTF is given, the raw bytes, and the RTF text it is
  // expected to return.
  const struct {
    int CodePage;
    std::string In, Out;
  } cases[] = {
      {1252, "a{b}\\c", "a\\{b\\}\\\\c"},
      {1252, "M\xFCller \x80 \xE9", "M\\'fcller \\'80 \\'e9"},
      {1252, "\xFF\xA0", "\\'ff\\'a0"},
      {1252, "Line1\r\nLine2", "Line1\\line Line2"},
      {1252, "a\rb\nc\n\rd", "a\\line b\\line c\\line \\line d"},
      {1252, "tab\there", "tab\\tab here"},
      // Control bytes are left out; DEL is no C0 byte and stays.
      {1252, std::string("nul\0end\x01\x1B\x1F\x7F", 11), "nulend\x7F"},
      {1252, "", ""},
      // A double-byte code page: every byte of a character as \'hh.
      {936, "\xD6\xD0{", "\\'d6\\'d0\\{"},
      // UTF-8: one \uN per UTF-16 unit, N signed, with a "?" after it.
      {65001, "M\xC3\xBCller", "M\\u252\\'3fller"},
      {65001, "\xE2\x82\xAC 5", "\\u8364\\'3f 5"},
      {65001, "\xE4\xB8\xAD\xE6\x96\x87", "\\u20013\\'3f\\u25991\\'3f"},
      {65001, "\xEF\xBF\xBD", "\\u-3\\'3f"},
      {65001, "\xF0\x9F\x98\x80!", "\\u-10179\\'3f\\u-8704\\'3f!"},  // U+1F600 as a surrogate pair
      {65001, "\xD0\x9C\xD0\xB8\xD1\x80\r\n{x}", "\\u1052\\'3f\\u1080\\'3f\\u1088\\'3f\\line \\{x\\}"},
      {65001, "a\xE9z", "a\\u-3\\'3fz"},            // a byte that is no UTF-8
      {65001, "\xE2\x82", "\\u-3\\'3f\\u-3\\'3f"},  // a sequence cut short
      {65001, "\xC0\xAF", "\\u-3\\'3f\\u-3\\'3f"},  // an overlong form
  };
  // The failure message names the code page and the input, so a failing case among the many can be
  // found.
  for (const auto& c : cases) EXPECT_EQ(EscapeRTF(c.In, c.CodePage), c.Out) << c.CodePage << " " << c.In;

  // The output starts as "x" to show that AppendEscapedRTF adds to the text already there rather
  // than replacing it.
  std::string out = "x";
  // The return value counts the control bytes that were dropped. NUL, 0x02 and 0x1F make 3, while
  // tab and CR LF become \tab and \line and are not counted.
  EXPECT_EQ(AppendEscapedRTF(out, std::string("\0a\x02\tb\x1F\r\n", 8), 1252), 3u) << "the count left out";
  EXPECT_EQ(out, "xa\\tab b\\line ");
}

TEST(RtfCodes, MarkupKeepsItsAsciiAndEncodesTheRest) {
  // Markup passes its ASCII through as RTF code, so braces, backslashes and even CR LF stay as
  // written. Only bytes above ASCII are escaped, here with the 1252 form \'e9.
  EXPECT_EQ(EncodeRTFMarkup("{\\b Caf\xE9}\r\n", 1252), "{\\b Caf\\'e9}\r\n");
  EXPECT_EQ(EncodeRTFMarkup("{\\b Caf\xC3\xA9}", 65001), "{\\b Caf\\u233\\'3f}");
}

// The day number counts whole days, and the fraction of a day gives the time. The minute is cut
// down, not rounded: 14:07:30 prints \min7.
TEST(RtfCodes, CreationTimes) {
  const double day = 37320;  // 5 March 2002
  EXPECT_EQ(CreationTimeText(day + (14 * 60 + 7.5) / 1440.0), "yr2002\\mo3\\dy5\\hr14\\min7");
  EXPECT_EQ(CreationTimeText(day), "yr2002\\mo3\\dy5") << "midnight: no hours and minutes";
  // Thirty seconds past midnight still prints \hr0\min0. Only a time of exactly zero leaves out
  // the hours and minutes.
  EXPECT_EQ(CreationTimeText(day + 30.0 / 86400), "yr2002\\mo3\\dy5\\hr0\\min0") << "not exactly midnight";
  // The last minute of the day: 23/24 plus 59/1440 is 23:59, which must not roll over into the
  // next day.
  EXPECT_EQ(CreationTimeText(day + 23.0 / 24 + 59.0 / 1440), "yr2002\\mo3\\dy5\\hr23\\min59");
}

TEST(RtfCodes, FontStylesAndAlignment) {
  using vcl::fsBold, vcl::fsItalic, vcl::fsUnderline, vcl::fsStrikeOut;
  // Italic is written before bold and underline comes last, whatever order the set lists them in.
  // Strike-out gives no code, as the fourth case shows.
  EXPECT_EQ(FontStyleCodes({}), "");
  EXPECT_EQ(FontStyleCodes({fsBold, fsItalic}), "\\i\\b");
  EXPECT_EQ(FontStyleCodes({fsUnderline, fsBold, fsItalic, fsStrikeOut}), "\\i\\b\\ul");
  EXPECT_EQ(FontStyleCodes({fsStrikeOut}), "");
  // Left alignment is the RTF default, so it needs no code. Only right and centre emit \qr and
  // \qc.
  EXPECT_EQ(AlignmentCode(vcl::taLeftJustify), "");
  EXPECT_EQ(AlignmentCode(vcl::taRightJustify), "\\qr");
  EXPECT_EQ(AlignmentCode(vcl::taCenter), "\\qc");
}

// TableIndex returns the entry's position as text and appends an entry only the first time a name
// is seen, comparing without case. The second argument is added to the position.
TEST(RtfCodes, TableIndexIgnoresCaseAndKeepsTheFirstSpelling) {
  std::vector<std::string> fonts;
  EXPECT_EQ(TableIndex(fonts, 0, "Arial"), "0");
  EXPECT_EQ(TableIndex(fonts, 0, "Courier"), "1");
  EXPECT_EQ(TableIndex(fonts, 0, "ARIAL"), "0");
  EXPECT_EQ(fonts, (std::vector<std::string>{"Arial", "Courier"}));
  std::vector<std::string> colors;
  // Colours begin at 1 because entry 0 of the colour table is the automatic colour, the bare ";"
  // after \colortbl.
  EXPECT_EQ(TableIndex(colors, 1, "255"), "1");
  EXPECT_EQ(TableIndex(colors, 1, "0"), "2");
  EXPECT_EQ(TableIndex(colors, 1, "255"), "1");
}

// Each margin is turned into twips before it is rounded. A centimetre counts 567 twips, so 2.5 cm
// makes 1417.5, which rounds to 1418. A point counts 20 twips, so 0.125 pt gives 2.5, which rounds
// to 2, and 0.375 pt gives 7.5, which rounds to 8: halves go to the even neighbour. A pica counts
// 240 twips. Values beyond the int range are clamped to its ends, and NaN gives 0.
TEST(RtfCodes, MarginsConvertFirstAndRoundAfter) {
  const struct {
    float Margin;
    TKzEMeasure Unit;
    int Twips;
  } cases[] = {
      {1.5f, emInch, 2160},
      {0.4f, emInch, 576},
      {1.0f, emInch, 1440},
      {2.5f, emCentimeters, 1418},
      {2.0f, emCentimeters, 1134},
      {36.0f, emPoint, 720},
      {0.5f, emPoint, 10},
      {0.125f, emPoint, 2},
      {0.375f, emPoint, 8},
      {3.0f, emPicas, 720},
      {0.0f, emInch, 0},
      {-1.0f, emInch, -1440},
      {1e30f, emInch, std::numeric_limits<int>::max()},
      {-1e30f, emInch, std::numeric_limits<int>::min()},
      {std::numeric_limits<float>::quiet_NaN(), emInch, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MarginTwips(c.Margin, c.Unit), c.Twips) << c.Margin << " unit " << int(c.Unit);
}

// The colour is read as $00BBGGRR, with red in the low byte: 0x563412 gives red 0x12 = 18, green
// 0x34 = 52 and blue 0x56 = 86.
TEST(RtfCodes, ColourEntries) {
  EXPECT_EQ(ColorEntry(0), "\\red0\\green0\\blue0;");
  EXPECT_EQ(ColorEntry(0x563412), "\\red18\\green52\\blue86;") << "$00BBGGRR";
  EXPECT_EQ(ColorEntry(0xFFFFFF), "\\red255\\green255\\blue255;");
}

// TableLines writes the opening text, then the entries, then "}" and CR LF. A line is broken only
// between two entries, and only when the next entry would take the line to 255 characters or more.
TEST(RtfCodes, TableLinesBreakBetweenEntriesBelow255Characters) {
  EXPECT_EQ(TableLines("{\\fonttbl", {}), "{\\fonttbl}\r\n");
  EXPECT_EQ(TableLines("{\\colortbl;", {"\\red0\\green0\\blue0;"}),
            "{\\colortbl;\\red0\\green0\\blue0;}\r\n");

  // Forty entries of about twenty characters each come to some 800 characters, enough to force
  // several breaks.
  std::vector<std::string> entries;
  for (int n = 0; n < 40; ++n)
    entries.push_back("{\\f" + std::to_string(n) + " Font number " + std::to_string(n) + "}");
  const std::string table = TableLines("{\\fonttbl", entries);
  std::vector<std::string> lines;
  // Splits the table at each CR LF. The assertion fails if the last line does not end in CR LF.
  for (std::size_t p = 0; p < table.size();) {
    const auto e = table.find("\r\n", p);
    ASSERT_NE(e, std::string::npos);
    lines.push_back(table.substr(p, e - p));
    p = e + 2;
  }
  ASSERT_GT(lines.size(), 3u);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // The closing "}" of the last line does not count toward the limit.
    const std::size_t body = i + 1 == lines.size() ? line.size() - 1 : line.size();  // less "}"
    EXPECT_LT(body, 255u) << line;
    if (i > 0) {
      EXPECT_EQ(line.rfind("{\\f", 0), 0u) << "a line starts with a whole entry";
    }
    joined += line;
  }
  // With the breaks taken out, the lines must give back exactly the opening, every entry in order,
  // and "}". The breaks add nothing else.
  EXPECT_EQ(
      joined, "{\\fonttbl" + [&] {
        std::string all;
        for (const auto& e : entries) all += e;
        return all;
      }() + "}");
  // Each line is as full as the rule allows: the next entry would not fit.
  std::size_t entry = 0;
  // Only the lines that were ended by the rule are checked, so the last line is left out.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    entry += static_cast<std::size_t>(Count(lines[i], "{\\f"));
    EXPECT_GE(lines[i].size() + entries[entry].size(), 255u) << "line " << i;
  }

  // An entry of exactly the room left joins only when the sum stays below 255.
  const std::string start(250, 's');
  // 250 + 4 = 254 characters stays below 255, so the entry joins the line. The closing "}" is not
  // counted.
  EXPECT_EQ(TableLines(start, {"1234"}), start + "1234}\r\n") << "254 characters";
  // 250 + 5 = 255 is not below 255, so the entry starts a new line.
  EXPECT_EQ(TableLines(start, {"12345"}), start + "\r\n12345}\r\n") << "255 characters";
  // Characters are counted, not bytes: four two-byte characters are four.
  const std::string four = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  // Eight bytes, but four characters: 254 counted characters, so the entry still joins.
  EXPECT_EQ(TableLines(start, {four}), start + four + "}\r\n");
}

// Each bit depth must give the same group layout. \picw and \pich give the size in pixels, and the
// goal sizes use 15 twips a pixel, so 3 × 2 pixels make 45 × 30 twips, below the 1000-twip limit.
TEST(RtfCodes, PictureGroupIsTheDibInUpperCaseHexSizedToFit) {
  for (const int bits : {24, 8, 1}) {
    SCOPED_TRACE(bits);
    const std::string bmp = kztest::MakeBmp(3, 2, bits);
    vcl::TBitmap bitmap;
    bitmap.LoadFromBytes(bmp);
    std::string hex;
    char digits[3];
    // The expected hex is the BMP file without its 14-byte file header, each byte as two
    // upper-case digits.
    for (std::size_t i = 14; i < bmp.size(); ++i) {  // the file less its 14-byte header
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bmp[i]));
      hex += digits;
    }
    EXPECT_EQ(PictureGroup(bitmap, 1000),
              "{\\pict\\dibitmap0\\picw3\\pich2\\picwgoal45\\pichgoal30 " + hex + " }");
  }
  // 200 × 50 pixels make 3000 × 750 twips. Capped at 1500, the width is halved, and the height
  // falls by the same ratio: 750 × 1500 / 3000 = 375.
  vcl::TBitmap wide;
  wide.LoadFromBytes(kztest::MakeBmp(200, 50, 24));
  const std::string group = PictureGroup(wide, 1500);
  // Only the control words before the first blank are compared. The hex that follows is left out.
  EXPECT_EQ(group.substr(0, group.find(' ')),
            "{\\pict\\dibitmap0\\picw200\\pich50\\picwgoal1500\\pichgoal375")
      << "3000 x 750 twips brought down to the width";
}

// Letter is 12240 × 15840 twips, that is 8.5 × 11 inches at 1440 twips an inch. It is used for C,
// POSIX and the listed American locales. Every other locale gets A4, 11907 × 16840, including a
// bare "en" that has no territory.
TEST(RtfPage, PaperOfTheLocale) {
  const struct {
    const char* Locale;
    int Width, Height;
  } cases[] = {
      {"C", 12240, 15840},
      {"POSIX", 12240, 15840},
      {"C.UTF-8", 12240, 15840},
      {"en_US.UTF-8", 12240, 15840},
      {"fr_CA.UTF-8", 12240, 15840},
      {"es_MX", 12240, 15840},
      {"en_GB.UTF-8", 11907, 16840},
      {"de_DE@euro", 11907, 16840},
      {"es_ES.UTF-8", 11907, 16840},
      {"ru_RU.KOI8-R", 11907, 16840},
      {"zh_CN.GB18030", 11907, 16840},
      {"en", 11907, 16840},
  };
  for (const auto& c : cases) {
    const TKzERTFPage page = PaperForLocale(c.Locale);
    EXPECT_EQ(page.Width, c.Width) << c.Locale;
    EXPECT_EQ(page.Height, c.Height) << c.Locale;
  }
  kztest::ScopedEnv env;
  // LC_ALL is cleared so that the lookup falls through to LC_PAPER, which must win over LANG.
  env.Set("LC_ALL", nullptr);
  env.Set("LC_PAPER", "de_DE.UTF-8");
  env.Set("LANG", "en_US.UTF-8");
  EXPECT_EQ(PaperLocaleName(), "de_DE.UTF-8") << "LC_PAPER before LANG";
  // Once LC_ALL is set, it overrides LC_PAPER.
  env.Set("LC_ALL", "en_CA.UTF-8");
  EXPECT_EQ(PaperLocaleName(), "en_CA.UTF-8") << "LC_ALL first";
}

TEST(RtfPage, MarginsAndOrientationOfThePageSetup) {
  TKzEPageSetup setup;
  // With the default setup, the page takes the paper of the locale it is given and 2 cm margins,
  // 1134 twips each.
  TKzERTFPage page = DocumentPage(setup, "de_DE");
  EXPECT_EQ(std::vector<int>({page.Width, page.Height, page.Left, page.Right, page.Top, page.Bottom}),
            std::vector<int>({11907, 16840, 1134, 1134, 1134, 1134}))
      << "A4 with 2 cm margins";
  EXPECT_EQ(page.PrintableWidth(), 11907 - 2268);

  setup.SetUseDefault(false);
  setup.SetOrientation(emLandscape);
  setup.SetMeasure(emInch);
  setup.SetLeftMargin(0.5f);
  // Margins are given in inches: 0.5 inch gives 720 twips and 1 inch gives 1440. The negative
  // right margin becomes 0, and the huge bottom margin is set but not checked.
  setup.SetRightMargin(-1);
  setup.SetTopMargin(1);
  setup.SetBottomMargin(1e30f);
  // Landscape swaps the paper's sides, so Letter becomes 15840 twips wide.
  page = DocumentPage(setup, "en_US");
  EXPECT_EQ(std::vector<int>({page.Width, page.Height, page.Left, page.Right, page.Top}),
            std::vector<int>({15840, 12240, 720, 0, 1440}))
      << "Letter on its side; a negative margin counts as none";
  EXPECT_EQ(page.PrintableWidth(), 15840 - 720);
  page.Left = page.Right = 10000;
  // Printable width is the width less both margins, and it stops at zero rather than going
  // negative.
  EXPECT_EQ(page.PrintableWidth(), 0) << "margins wider than the paper leave no room";
}

// The last argument, 600, is the least width the fitting may give a column. Natural is the display
// width, Words the longest word and Lines the longest line each column needs.
TEST(RtfPage, ColumnsFitThePrintableWidthFavouringLongText) {
  const struct {
    std::vector<int> Natural, Words, Lines;
    int Available;
    std::vector<int> Fitted;
  } cases[] = {
      {{1000, 2000}, {}, {}, 5000, {1000, 2000}},  // fits: as it is
      {{1000, 2000}, {}, {}, 3000, {1000, 2000}},  // exactly
      // Short values keep their width, the long text takes the rest.
      {{3000, 3000, 3000}, {800, 900, 1000}, {800, 900, 20000}, 6000, {800, 900, 4300}},
      // The room beyond the words in proportion to what the lines need.
      {{2600, 2600, 2600}, {1000, 1000, 1000}, {1000, 3000, 7000}, 5000, {1000, 1500, 2500}},
      // Not even the words fit: the longest are broken first.
      {{3000, 3000, 3000}, {800, 2000, 3000}, {}, 4800, {800, 2000, 2000}},
      // Too many columns for the page: all at the minimum, wider than the page.
      {{5000, 5000, 5000, 5000}, {5000, 5000, 5000, 5000}, {}, 1000, {600, 600, 600, 600}},
      // A column narrower than the minimum keeps its own width.
      {{300, 9000, 9000}, {0, 9000, 9000}, {}, 3300, {300, 1500, 1500}},
      // Room left once every line fits goes to the display widths, the
      // narrowest first.
      {{2000, 8000}, {700, 700}, {700, 700}, 5000, {2000, 3000}},
      {{2000, 4000, 6000}, {}, {}, 6000, {2000, 2000, 2000}},  // nothing measured
      {{}, {}, {}, 1000, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitColumnWidths(c.Natural, c.Words, c.Lines, c.Available, 600), c.Fitted) << c.Available;
  }
}

// The widths are estimates in units per point: a small letter 12, a capital 15, a digit 13, a
// point, blank or hyphen 7, and "w" 18. Each result also adds 120 twips of cell indents. Word is
// the longest run that cannot be broken, and Line is the longest line.
TEST(RtfPage, TextExtentIsTheLongestWordAndLine) {
  const struct {
    std::string Text;
    int Points, Word, Line;
  } cases[] = {
      {"", 12, 120, 120},                                             // only the indents
      {"abc", 12, 3 * 12 * 12 + 120, 3 * 12 * 12 + 120},              // small letters
      {"ABC", 12, 3 * 15 * 12 + 120, 3 * 15 * 12 + 120},              // capitals
      {"1.5", 12, (2 * 13 + 7) * 12 + 120, (2 * 13 + 7) * 12 + 120},  // digits and a sign
      {"ab", 10, 2 * 12 * 10 + 120, 2 * 12 * 10 + 120},               // a smaller font
      {"ab cde", 12, 3 * 12 * 12 + 120, (5 * 12 + 7) * 12 + 120},     // words and the blank
      {"abc\r\nABC\nab", 12, 3 * 15 * 12 + 120, 3 * 15 * 12 + 120},   // lines
      {"well-known", 12, (18 + 4 * 12) * 12 + 120,
       (2 * 18 + 7 * 12 + 7) * 12 + 120},                              // breaks after a hyphen
      {"\xD0\x96\xD0\xB6", 12, 2 * 15 * 12 + 120, 2 * 15 * 12 + 120},  // Cyrillic: characters
      {"\xE4\xB8\xAD\xE6\x96\x87", 12, 20 * 12 + 120, 40 * 12 + 120},  // Chinese breaks anywhere
  };
  for (const auto& c : cases) {
    const TKzERTFExtent extent = TextExtent(c.Text, c.Points);
    EXPECT_EQ(std::vector<int>({extent.Word, extent.Line}), std::vector<int>({c.Word, c.Line})) << c.Text;
  }
}

// The body keeps up to limit bytes in memory and then moves on to a temporary file. The 200 pieces
// come to 1890 bytes, so all three limits spill, limit 0 already on the first piece.
TEST(RtfBody, ContinuesInATemporaryFileBeyondTheLimitAndKeepsTheOrder) {
  for (const std::size_t limit : {std::size_t{0}, std::size_t{10}, std::size_t{1000}}) {
    SCOPED_TRACE(limit);
    TKzERTFBody body(limit);
    std::string expected;
    for (int i = 0; i < 200; ++i) {
      const std::string piece = "piece " + std::to_string(i) + ";";
      body.Append(piece);
      expected += piece;
    }
    EXPECT_EQ(body.Spilled(), limit < expected.size());
    EXPECT_EQ(body.Size(), static_cast<int64_t>(expected.size()));
    vcl::TMemoryStream out;
    // CopyTo must not consume the body: a later append and a second copy still see every byte, in
    // order.
    body.CopyTo(out);
    EXPECT_EQ(out.Bytes(), expected);
    body.Append("more");
    vcl::TMemoryStream again;
    body.CopyTo(again);
    EXPECT_EQ(again.Bytes(), expected + "more") << "copying leaves the body as it was";
    // Clear resets both the size and the spilled state, so the same body can be used for the next
    // file.
    body.Clear();
    EXPECT_FALSE(body.Spilled());
    EXPECT_EQ(body.Size(), 0);
  }
}

// TMPDIR points at an empty folder. After the spill, the folder must still hold no entry, so the
// spill file leaves no name behind.
TEST(RtfBody, TheTemporaryFileHasNoName) {
  kztest::TempDir dir;
  kztest::ScopedEnv env;
  env.Set("TMPDIR", dir.Path().c_str());
  TKzERTFBody body(4);
  body.Append("more than four bytes");
  EXPECT_TRUE(body.Spilled());
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// ---- Whole runs over an in-memory engine ----

class RtfRun : public ::testing::Test {
 protected:
  // Each run is made reproducible: a fixed ANSI code page, US format settings, a clock fixed at
  // 14:07:20 on day 37320, and Letter paper. The seconds never reach \creatim.
  RtfRun() {
    env_.Set("KZ_ANSI_CP", "1252");
    rtl::FormatSettings() = rtl::TFormatSettings::USWindows();
    x_.Clock = [] { return 37320 + (14 * 60 + 7) / 1440.0 + 20.0 / 86400; };  // 5 Mar 2002 14:07:20
    x_.PaperLocale = "en_US.UTF-8";
  }
  // Detail sources are cleared before the exporter is destroyed.
  ~RtfRun() override { x_.DetailSources()->Clear(); }

  // Replaces the data engine, points the exporter's columns at it and writes to doc.rtf in the
  // test's folder. Status animation is turned off for the run.
  void Use(std::vector<std::string> names, std::vector<kztest::TMemoryDataEngine::Row> rows) {
    engine_ = std::make_unique<kztest::TMemoryDataEngine>(std::move(names), std::move(rows));
    x_.SetDataEngine(engine_.get());
    x_.SetColumnSource(csDataEngine);
    x_.SetAnimatedStatus(false);
    x_.SetFileName(Path());
  }
  // The width counts characters; 0 leaves the column at the narrowest width. The caption repeats
  // the field name, so caption rows show it.
  TKzEColumn* AddColumn(const std::string& name, int width = 0) {
    TKzEColumn* column = x_.Columns()->Add();
    column->SetFieldName(name);
    column->Title()->SetCaption(name);
    column->SetWidth(width);
    return column;
  }
  // Runs the export and checks the result, printing the exporter's last error if it differs, then
  // returns the written file.
  std::string Run(TKzEResult expected = erCompleted) {
    x_.Execute();
    EXPECT_EQ(x_.Statistic()->Result(), expected) << x_.LastErrorMessage();
    return kztest::ReadFile(Path());
  }
  std::string Path(const std::string& name = "doc.rtf") const { return (dir_ / name).string(); }
  // The row definitions of the document, in order: each runs from "\\trowd"
  // to the first cell's "\\pard".
  // The row definitions' cells: the caption and keep-together flags, which
  // PageFlags checks, are left out.
  static std::vector<std::string> RawDefinitions(const std::string& doc) {
    // Each definition is cut from its \trowd up to the next \pard, where the row's first cell
    // begins.
    std::vector<std::string> found;
    for (auto p = doc.find("\\trowd"); p != std::string::npos; p = doc.find("\\trowd", p + 1))
      found.push_back(doc.substr(p, doc.find("\\pard", p) - p));
    return found;
  }
  static std::vector<std::string> Definitions(const std::string& doc) {
    std::vector<std::string> found;
    // Removes only the first \trhdr and the first \trkeep of each definition.
    for (std::string definition : RawDefinitions(doc)) {
      for (const std::string flag : {"\\trhdr", "\\trkeep"})
        if (const auto at = definition.find(flag); at != std::string::npos) definition.erase(at, flag.size());
      found.push_back(definition);
    }
    return found;
  }
  // The flags of each row definition: "h" for a caption row repeated on
  // every page, "k" for a row kept on one page.
  static std::string PageFlags(const std::string& doc) {
    // Looks only up to \trql, so a flag can be found only in front of the row's alignment code.
    std::string flags;
    for (auto p = doc.find("\\trowd"); p != std::string::npos; p = doc.find("\\trowd", p + 1)) {
      const std::string definition = doc.substr(p, doc.find("\\trql", p) - p);
      flags += definition.find("\\trhdr") != std::string::npos ? "h" : "";
      flags += definition.find("\\trkeep") != std::string::npos ? "k" : "-";
      flags += ' ';
    }
    return flags;
  }
  // The rows of the document's table without their row definitions.
  static std::string Rows(const std::string& doc) {
    // The rows run from the first \trowd to the last "\pard\r\n", which closes the document.
    // Without a table, the whole document is returned with a prefix, so the failing comparison
    // shows it.
    const auto first = doc.find("\\trowd");
    const auto e = doc.rfind("\\pard\r\n");
    if (first == std::string::npos || e == std::string::npos || e < first) return "no table: " + doc;
    std::string rows = doc.substr(first, e - first);
    // Each find takes the first copy that remains, so identical definitions are removed one per
    // row, in order.
    for (const std::string& definition : RawDefinitions(doc))
      rows.erase(rows.find(definition), definition.size());
    return rows;
  }
  // A row definition without borders, of cells with these right edges.
  static std::string Definition(std::vector<int> edges, const std::string& borders = "") {
    // Every row is expected to use left alignment, a 30-twip cell gap and a 36-twip indent. The
    // border codes are repeated before each \cellx.
    std::string text = "\\trowd\\trql\\trgaph30\\trleft36";
    for (const int x : edges) text += borders + "\\cellx" + std::to_string(x);
    text += "\r\n";
    return text;
  }

  kztest::ScopedEnv env_;
  rtl::TFormatSettingsSaver saver_;
  kztest::TempDir dir_;
  std::unique_ptr<kztest::TMemoryDataEngine> engine_;
  // Members are destroyed in reverse order of declaration, so the exporter goes before the engine
  // it points at, and the folder goes after both.
  TKzExportToRTF x_;
};

TEST_F(RtfRun, SmallDocumentByteForByte) {
  Use({"Name"}, {{rtl::Variant(std::string("Smith"))}});
  x_.SetAddTitle(true);
  x_.SetOptions(TKzOptions{soBlankRowAfterCaptions});
  AddColumn("Name", 10);
  // A 10-character column is 10 × 260 + 10 = 2610 twips, and its right edge is 36 + 2610 = 2646.
  // The caption row also carries \trhdr.
  const std::string caption = "\\trowd\\trhdr\\trkeep\\trql\\trgaph30\\trleft36\\cellx2646\r\n";
  const std::string record = "\\trowd\\trkeep\\trql\\trgaph30\\trleft36\\cellx2646\r\n";
  // Both tables are empty without soColorsFonts. The default header line and the \info group use
  // the generator name, and the blank row after the captions is an empty centred cell.
  EXPECT_EQ(Run(),
            "{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n"
            "{\\fonttbl}\r\n"
            "{\\colortbl;}\r\n"
            "{\\*\\generator KzExport 4.93;}{\\info{\\operator KzExport 4.93}{\\*\\company Quarnel "
            "Software}{\\creatim\\yr2002\\mo3\\dy5\\hr14\\min7}{\\title KzExport 4.93}}\r\n"
            "{\\header \\pard\\plain {KzExport 4.93 \\par }}\r\n"
            "\\paperw12240\\paperh15840\\margl1134\\margr1134\\margt1134\\margb1134\r\n"
            "\\par\r\n" +
                caption + "\\pard\\intbl{Name}\\cell\\row\r\n" + caption +
                "\\pard\\intbl\\qc{}\\cell\\row\r\n" + record +
                "\\pard\\intbl{Smith}\\cell\\row\r\n"
                "\\pard\r\n"
                "\\par}");
  EXPECT_EQ(x_.GetDefaultFileExt(), ".RTF");
  EXPECT_EQ(x_.TableType(), etRTF);
  EXPECT_FALSE(x_.CanMergeData());
  // After the run the body holds nothing, so no memory or spill file outlasts the document.
  EXPECT_EQ(x_.Body().Size(), 0) << "the body is released with the file";
}

TEST_F(RtfRun, DefaultsAndThePublishedPageSetup) {
  EXPECT_FALSE(x_.AddTitle());
  EXPECT_TRUE(x_.PageSetup()->UseDefault());
  EXPECT_EQ(x_.FileName().substr(x_.FileName().size() - 12), "KzExport.RTF");
  TKzEPageSetup page;
  page.SetUseDefault(false);
  page.SetLeftMargin(2);
  // Setting the published property copies the values into the exporter's own page setup instead of
  // keeping the pointer.
  vcl::SetObjectProp(&x_, "PageSetup", &page);
  EXPECT_NE(x_.PageSetup(), &page) << "the settings are copied";
  EXPECT_FALSE(x_.PageSetup()->UseDefault());
  EXPECT_EQ(x_.PageSetup()->LeftMargin(), 2);
  EXPECT_EQ(vcl::GetObjectProp(&x_, "PageSetup"), x_.PageSetup());
  // Options, inherited from the base class, are still reachable by name, as a bit set.
  EXPECT_EQ(vcl::GetOrdProp(&x_, "Options"), x_.Options().Bits()) << "inherited properties stay reachable";
}

TEST_F(RtfRun, EveryRowCarriesTheDefinitionOfItsCells) {
  Use({"a", "b", "c"}, kztest::TMemoryDataEngine::NumberedRows(2));
  x_.SetAddTitle(true);
  x_.SetOptions(TKzOptions{soBlankRowAfterCaptions});
  AddColumn("a", 10);
  AddColumn("b", 5);
  AddColumn("c", 0);
  const std::string doc = Run();
  // 10 characters of 260 twips and 10 more; then 5; a column without a
  // width takes the narrowest width, 576.
  EXPECT_EQ(Definitions(doc), std::vector<std::string>(4, Definition({2646, 3956, 4532})));
  // Column b takes 5 × 260 + 10 = 1310, so its edge is 2646 + 1310 = 3956, and c adds 576 to reach
  // 4532.
  EXPECT_EQ(x_.ColumnWidths(), (std::vector<int>{2610, 1310, 576, 0}));
  EXPECT_EQ(Count(doc, "\\row\r\n"), 4) << "caption row, blank row and two records";
  // "\cell" also matches each "\cellx", so 12 edges in the definitions are counted along with the
  // 12 cells.
  EXPECT_EQ(Count(doc, "\\cell"), 4 * 3 + 4 * 3) << "as many cells as edges in every row";
}

// Row lines give every cell a top and a bottom border, column lines give a left and a right, and
// both give all four. Each is single and 10 twips wide.
TEST_F(RtfRun, BordersFollowTheLineOptions) {
  const std::string top = "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string sides = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
  const struct {
    TKzOptions Options;
    std::string Borders;
  } cases[] = {
      {TKzOptions{}, ""},
      {TKzOptions{soRowLines}, top},
      {TKzOptions{soColLines}, sides},
      {TKzOptions{soColLines, soRowLines}, top + sides},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Borders);
    // AddColumn appends, so the columns are cleared before each case.
    x_.Columns()->Clear();
    Use({"a"}, {{rtl::Variant(1)}});
    x_.SetOptions(c.Options);
    AddColumn("a", 10);
    const std::string doc = Run();
    EXPECT_EQ(Definitions(doc), std::vector<std::string>{Definition({2646}, c.Borders)});
    // Borders carry no colour code, and the colour table stays empty.
    EXPECT_NE(doc.find("{\\colortbl;}"), std::string::npos) << "lines in the automatic colour, black";
  }
}

// Neighbouring cells would otherwise draw the same line twice. So only the first row has a top and
// only the first cell a left, while every cell draws its bottom and right. The second edge is 2646
// + 2610 = 5256.
TEST_F(RtfRun, CellsShareTheirLinesWithTheCellsAround) {
  Use({"a", "b"}, kztest::TMemoryDataEngine::NumberedRows(2));
  x_.SetOptions(TKzOptions{soColLines, soRowLines});
  AddColumn("a", 10);
  AddColumn("b", 10);
  const std::string line = "\\brdrs\\brdrw10";
  const std::string t = "\\clbrdrt" + line, b = "\\clbrdrb" + line, l = "\\clbrdrl" + line,
                    r = "\\clbrdrr" + line;
  const std::string head = "\\trowd\\trql\\trgaph30\\trleft36";
  // The first row draws the top, the first cell the left; every cell its
  // bottom and right.
  EXPECT_EQ(Definitions(Run()),
            (std::vector<std::string>{head + t + b + l + r + "\\cellx2646" + t + b + r + "\\cellx5256\r\n",
                                      head + b + l + r + "\\cellx2646" + b + r + "\\cellx5256\r\n"}));
}

TEST_F(RtfRun, WideTablesAreBroughtDownToThePrintableWidth) {
  const struct {
    int Columns;
    const char* Locale;
    TKzEOrientation Orientation;
    int Characters;  // of every column
    int Width;       // of every column on the page
  } cases[] = {
      // Letter less 2 x 1134 twips of margins less the row's indent of 36:
      // 9936 twips, for 6 columns 1656 each.
      {6, "en_US", emDefault, 40, 1656},
      {6, "de_DE", emDefault, 40, (11907 - 2268 - 36) / 6},    // A4
      {6, "de_DE", emLandscape, 40, (16840 - 2268 - 36) / 6},  // A4 on its side
      {2, "de_DE", emDefault, 10, 10 * 260 + 10},              // fits: as it is
      {30, "en_US", emDefault, 40, 576},                       // at the minimum, wider than the page
  };
  // Forty characters make 40 × 260 + 10 = 10410 twips a column, too wide for six columns on either
  // paper, so they are shared out equally.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Columns) + " " + c.Locale);
    x_.Columns()->Clear();
    std::vector<std::string> names;
    for (int i = 0; i < c.Columns; ++i) names.push_back("c" + std::to_string(i));
    Use(names, {});
    // With no records, only the caption row is written, and it needs the export of empty sets
    // turned on.
    x_.SetExportIfEmpty(true);
    x_.SetAddTitle(true);
    x_.SetOptions(TKzOptions{});
    x_.PaperLocale = c.Locale;
    TKzEPageSetup page;
    page.SetOrientation(c.Orientation);
    x_.SetPageSetup(page);
    std::vector<int> edges;
    for (int i = 0; i < c.Columns; ++i) {
      AddColumn(names[static_cast<std::size_t>(i)], c.Characters);
      // Edges add the fitted width of one column at a time to the 36-twip indent.
      edges.push_back(36 + (i + 1) * c.Width);
    }
    EXPECT_EQ(Definitions(Run()), std::vector<std::string>{Definition(edges)});
  }
}

TEST_F(RtfRun, ShortValuesKeepTheirWidthAndLongTextTakesTheRest) {
  // More records than are measured; a longer id after them changes nothing.
  std::vector<kztest::TMemoryDataEngine::Row> rows;
  // Only the first records are measured. Ids 31 to 40 have nine digits, but they come after the
  // measured ones and leave the width as it is.
  for (int i = 1; i <= 40; ++i)
    rows.push_back({rtl::Variant(i <= 30 ? i : 123456789), rtl::Variant(std::string(300, 'x'))});
  Use({"id", "note"}, rows);
  x_.SetAddTitle(true);
  x_.SetOptions(TKzOptions{});
  AddColumn("id", 40);
  AddColumn("note", 40);
  // 9936 twips between the margins: the id column as wide as its caption and
  // the measured values need (two digits and the indents), the notes the rest.
  EXPECT_EQ(Definitions(Run()), std::vector<std::string>(41, Definition({36 + 432, 36 + 9936})));
}

TEST_F(RtfRun, CaptionRowsRepeatAndRowsStayOnAPageUnlessTallerThanOne) {
  // Record 2 holds 400 lines: taller than a page, it may break.
  std::string tall;
  // 400 line breaks give a cell far taller than any page, so its row gets no \trkeep.
  for (int i = 0; i < 400; ++i) tall += "line\r\n";
  Use({"a"},
      {{rtl::Variant(std::string("one"))}, {rtl::Variant(tall)}, {rtl::Variant(std::string("three"))}});
  x_.SetAddTitle(true);
  x_.SetOptions(TKzOptions{soBlankRowAfterCaptions});
  AddColumn("a", 10);
  // Caption and blank rows are repeated and kept together. Records are kept together unless taller
  // than a page.
  EXPECT_EQ(PageFlags(Run()), "hk hk k - k ") << "caption row, blank row, three records";

  // A second run on the same exporter, this time without captions.
  x_.SetAddTitle(false);
  EXPECT_EQ(PageFlags(Run()), "k - k ") << "no captions: no caption rows";
}

TEST_F(RtfRun, WideTablesTurnThePaperThenTakeSmallerType) {
  // Columns of ten-digit numbers on Letter paper: at 12 points 5 fit upright
  // and 8 on its side; 9 need 10 points; 12 do not fit even at 8.
  const struct {
    int Columns;
    bool Landscape;
    int FontSize;
  } cases[] = {{5, false, 12}, {6, true, 12}, {8, true, 12}, {9, true, 10}, {12, true, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Columns);
    std::vector<std::string> names;
    kztest::TMemoryDataEngine::Row row;
    for (int i = 0; i < c.Columns; ++i) {
      names.push_back("c" + std::to_string(i));
      row.push_back(rtl::Variant(std::string("1234567890")));
    }
    x_.Columns()->Clear();
    Use(names, {row});
    x_.SetOptions(TKzOptions{});
    for (const std::string& name : names) AddColumn(name, 12);
    const std::string doc = Run();
    // The page turns first. Only when turning is not enough, as with 9 and 12 columns, does the
    // type shrink, from 12 points to 10 and then to 8.
    EXPECT_EQ(x_.Page().Width > x_.Page().Height, c.Landscape);
    EXPECT_EQ(x_.FontSize(), c.FontSize);
    EXPECT_EQ(doc.find("\\landscape") != std::string::npos, c.Landscape);
    // A font size is written in the body only when it differs from 12 points.
    EXPECT_EQ(doc.find("\r\n\\fs") != std::string::npos, c.FontSize != 12) << "the body's font size";
  }
  // A page turned by the caller stays as it is; only the type gets smaller.
  x_.PageSetup()->SetOrientation(emPortrait);
  Run();
  EXPECT_LT(x_.Page().Width, x_.Page().Height);
  EXPECT_EQ(x_.FontSize(), 8);
}

TEST_F(RtfRun, CellTextIsEscapedAlignedAndLineBroken) {
  Use({"a", "b", "c"}, {{rtl::Variant(std::string("a{b}\\c")), rtl::Variant(std::string(" Caf\xE9\r\nBar")),
                         rtl::Variant(12)}});
  x_.SetOptions(TKzOptions{});
  AddColumn("a");
  AddColumn("b")->SetAlignment(vcl::taCenter);
  AddColumn("c")->SetAlignment(vcl::taRightJustify);
  // Braces and backslash are escaped, CR LF becomes \line, and the 1252 letter becomes \'e9.
  // Alignment codes come from the column settings, and nothing is inserted before a value.
  EXPECT_EQ(Rows(Run()),
            "\\pard\\intbl{a\\{b\\}\\\\c}\\cell"
            "\\pard\\intbl\\qc{ Caf\\'e9\\line Bar}\\cell"
            "\\pard\\intbl\\qr{12}\\cell\\row\r\n")
      << "no blank in front of a value; the value's own blank stays";
}

TEST_F(RtfRun, Utf8TextAsUnicodeCharacters) {
  env_.Set("KZ_ANSI_CP", "65001");
  Use({"a"}, {{rtl::Variant(std::string("\xD0\x9C\xD0\xB8\xD1\x80 \xE4\xB8\xAD \xF0\x9F\x98\x80"))}});
  x_.SetOptions(TKzOptions{soColorsFonts});
  AddColumn("a")->Font()->SetName("\xE5\xAE\x8B\xE4\xBD\x93");  // SimSun's own name
  x_.Header()->Add(
      "{\\b \xC3\x9C"
      "bersicht}");
  const std::string doc = Run();
  EXPECT_EQ(
      doc.rfind("{\\rtf1\\ansi\\ansicpg65001\\uc1\r\n{\\fonttbl{\\f0 \\u23435\\'3f\\u20307\\'3f}}\r\n", 0),
      0u)
      << doc;
  EXPECT_NE(doc.find("{\\b \\u220\\'3fbersicht} \\par\r\n"), std::string::npos) << doc;
  EXPECT_NE(
      doc.find(" \\u1052\\'3f\\u1080\\'3f\\u1088\\'3f \\u20013\\'3f \\u-10179\\'3f\\u-8704\\'3f}\\cell"),
      std::string::npos)
      << doc;
  // Stops at the first byte at or above 0x80, so a single stray byte fails the test.
  for (const char ch : doc) ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << "the document is ASCII";
}

// The cell colour is written as \highlight and the font colour as \cf, and both index the colour
// table. Font sizes are written in half-points, so 8 points gives \fs16.
TEST_F(RtfRun, FontsAndColoursGoToTheirTables) {
  Use({"a", "b", "c", "d"}, {{rtl::Variant(1), rtl::Variant(2), rtl::Variant(3), rtl::Variant(4)}});
  x_.SetOptions(TKzOptions{soColorsFonts});
  TKzEColumn* a = AddColumn("a");
  a->Font()->SetName("Arial");
  a->Font()->SetSize(8);
  a->Font()->SetStyle({vcl::fsBold, vcl::fsItalic, vcl::fsUnderline});
  a->Font()->SetColor(vcl::clWhite);
  a->SetColor(vcl::clWhite);
  TKzEColumn* b = AddColumn("b");
  b->Font()->SetName("ARIAL");
  b->Font()->SetSize(10);
  b->Font()->SetColor(vcl::clBlack);
  b->SetColor(vcl::clRed);
  TKzEColumn* c = AddColumn("c");
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(12);
  c->Font()->SetColor(vcl::clRed);
  // clWindow is resolved first, so column c ends up with no highlight code, like white.
  c->SetColor(vcl::clWindow);  // a system colour that resolves to white
  TKzEColumn* d = AddColumn("d");
  d->Font()->SetName("Arial");
  d->Font()->SetSize(9);
  d->Font()->SetColor(0x563412);
  d->SetColor(vcl::clBlack);
  const std::string doc = Run();
  // Arial and ARIAL share \f0. White adds no code and no colour entry, whether as text or as cell
  // colour. Red is entered first, from b's cell colour, then black, then 0x563412.
  EXPECT_EQ(Rows(doc),
            "\\pard\\intbl{\\f0\\fs16\\i\\b\\ul 1}\\cell"
            "\\pard\\intbl{\\f0\\fs20\\highlight1\\cf2 2}\\cell"
            "\\pard\\intbl{\\f1\\fs24\\cf1 3}\\cell"
            "\\pard\\intbl{\\f0\\fs18\\highlight2\\cf3 4}\\cell\\row\r\n");
  EXPECT_NE(doc.find("\r\n{\\fonttbl{\\f0 Arial}{\\f1 Courier New}}\r\n"
                     "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue0;"
                     "\\red18\\green52\\blue86;}\r\n{\\*\\generator "),
            std::string::npos)
      << doc;
}

// Without soColorsFonts, a column colour that is set still produces no codes, and both tables stay
// empty.
TEST_F(RtfRun, WithoutColoursAndFontsNoCodesAndEmptyTables) {
  Use({"a"}, {{rtl::Variant(1)}});
  x_.SetOptions(TKzOptions{});
  AddColumn("a")->SetColor(vcl::clRed);
  const std::string doc = Run();
  EXPECT_EQ(Rows(doc), "\\pard\\intbl{1}\\cell\\row\r\n");
  EXPECT_NE(doc.find("\r\n{\\fonttbl}\r\n{\\colortbl;}\r\n"), std::string::npos);
}

TEST_F(RtfRun, ManyFontsBreakTheFontTableIntoLines) {
  std::vector<std::string> names;
  kztest::TMemoryDataEngine::Row row;
  for (int i = 0; i < 30; ++i) {
    names.push_back("f" + std::to_string(i));
    row.push_back(rtl::Variant(i));
  }
  Use(names, {row});
  x_.SetOptions(TKzOptions{soColorsFonts});
  for (int i = 0; i < 30; ++i)
    AddColumn(names[static_cast<std::size_t>(i)])->Font()->SetName("Font family " + std::to_string(i));
  const std::string doc = Run();
  const auto b = doc.find("{\\fonttbl");
  const auto e = doc.find("{\\colortbl");
  ASSERT_LT(b, e);
  std::vector<std::string> entries;
  for (int i = 0; i < 30; ++i)
    entries.push_back("{\\f" + std::to_string(i) + " Font family " + std::to_string(i) + "}");
  // The document's font table must be exactly what TableLines makes of the same 30 entries, breaks
  // included.
  EXPECT_EQ(doc.substr(b, e - b), TableLines("{\\fonttbl", entries));
  // At least two breaks plus the final CR LF, since 30 entries of 25 to 26 characters do not fit
  // on one line.
  EXPECT_GE(Count(doc.substr(b, e - b), "\r\n"), 3);
}

// At 567 twips a centimetre, 2.5 cm makes 1418 on every side. Landscape swaps A4 to 16840 × 11907
// and adds \landscape.
TEST_F(RtfRun, PageSetupMarginsAndOrientation) {
  Use({"a"}, {});
  x_.SetExportIfEmpty(true);
  x_.SetOptions(TKzOptions{});
  x_.PaperLocale = "de_DE.UTF-8";
  TKzEPageSetup page;
  page.SetUseDefault(false);
  page.SetMeasure(emCentimeters);
  page.SetLeftMargin(2.5f);
  page.SetRightMargin(2.5f);
  page.SetTopMargin(2.5f);
  page.SetBottomMargin(2.5f);
  page.SetOrientation(emLandscape);
  x_.SetPageSetup(page);
  EXPECT_NE(Run().find("{\\header \\pard\\plain {KzExport 4.93 \\par }}\r\n"
                       "\\paperw16840\\paperh11907\\margl1418\\margr1418\\margt1418\\margb1418"
                       "\\landscape\r\n\\par\r\n"),
            std::string::npos);

  // With the defaults in use again, the margins go back to 1134 and the A4 paper of the locale is
  // upright.
  page.SetUseDefault(true);
  page.SetOrientation(emPortrait);
  x_.SetPageSetup(page);
  EXPECT_NE(
      Run().find("\\par }}\r\n\\paperw11907\\paperh16840\\margl1134\\margr1134\\margt1134\\margb1134\r\n"
                 "\\par\r\n"),
      std::string::npos);
}

TEST_F(RtfRun, MidnightCreationTimeAndOwnGenerator) {
  Use({"a"}, {});
  x_.SetExportIfEmpty(true);
  x_.SetOptions(TKzOptions{});
  // A time of exactly midnight, so \creatim ends after the day.
  x_.Clock = [] { return 37320.0; };
  // The key generator's name takes the place of the default in the generator, operator and title
  // entries and in the default header line.
  x_.SetKeyGenerator("Stock list");
  const std::string doc = Run();
  EXPECT_NE(doc.find("{\\*\\generator Stock list;}{\\info{\\operator Stock list}{\\*\\company "
                     "Quarnel Software}{\\creatim\\yr2002\\mo3\\dy5}{\\title Stock list}}\r\n"
                     "{\\header \\pard\\plain {Stock list \\par }}\r\n"),
            std::string::npos)
      << doc;
}

// Header lines come after the page setup and are followed by an empty paragraph before the table.
// Footer lines come after the closing \pard. Each is followed by " \par".
TEST_F(RtfRun, HeaderAndFooterLinesAreParagraphsWrittenUnchanged) {
  Use({"a"}, {{rtl::Variant(std::string("{x}"))}});
  x_.SetOptions(TKzOptions{});
  x_.Header()->Add("{\\b Report}");
  x_.Footer()->Add("End \xE9");
  AddColumn("a", 4);
  const std::string doc = Run();
  EXPECT_NE(doc.find("\\margb1134\r\n{\\b Report} \\par\r\n\\par\r\n\\trowd"), std::string::npos) << doc;
  // The footer's 1252 letter becomes \'e9 while the header's braces stay as markup. The cell's
  // braces are escaped.
  EXPECT_NE(doc.find("{\\{x\\}}\\cell\\row\r\n\\pard\r\nEnd \\'e9 \\par\r\n\\par}"), std::string::npos)
      << "only the characters outside ASCII are encoded\n"
      << doc;
}

TEST_F(RtfRun, EveryFileOfASplitRunIsACompleteDocument) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(5));
  x_.SetOptions(TKzOptions{soColorsFonts});
  // Five records at two per file make three files. The first keeps the given name, and the others
  // get 001, 002 before the extension.
  x_.SetRowsPerFile(2);
  AddColumn("N")->Font()->SetName("Arial");
  Run();
  const char* names[] = {"doc.rtf", "doc001.rtf", "doc002.rtf"};
  const int records[] = {2, 2, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string doc = kztest::ReadFile(dir_ / names[i]);
    // Every file starts with its own RTF header and font table, and ends with the same closing as
    // a single document.
    EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n{\\fonttbl{\\f0 Arial}}\r\n", 0), 0u);
    EXPECT_EQ(doc.substr(doc.size() - 12), "\\pard\r\n\\par}");
    EXPECT_EQ(Count(doc, "{\\creatim"), 1);
    EXPECT_EQ(Count(doc, "\\trowd"), records[i]);
    EXPECT_EQ(Count(doc, "\\row\r\n"), records[i]);
  }
  // No fourth file is started once the records have run out.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "doc003.rtf"));
}

TEST_F(RtfRun, BandCaptionIsOneCellAsWideAsItsColumns) {
  Use({"a", "b", "c"}, {});
  x_.SetExportIfEmpty(true);
  x_.SetAddTitle(true);
  x_.SetOptions(TKzOptions{soExportBands});
  x_.Bands()->Add()->SetCaption("Band");
  for (const char* name : {"a", "b", "c"}) AddColumn(name)->SetBandIndex(0);
  // Column c is taken out of the band, so the band spans a and b only and c gets an empty caption
  // cell.
  x_.Columns()->Items(2)->SetBandIndex(-1);
  const std::string doc = Run();
  // The band cell ends at 36 + 2 × 576, the right edge of its two columns. The column captions'
  // row has one edge per column: 612, 1188 and 1764.
  EXPECT_EQ(Definitions(doc), (std::vector<std::string>{Definition({36 + 2 * 576, 36 + 3 * 576}),
                                                        Definition({612, 1188, 1764})}));
  EXPECT_EQ(Rows(doc),
            "\\pard\\intbl{Band}\\cell"
            "\\pard\\intbl{}\\cell\\row\r\n"
            "\\pard\\intbl{a}\\cell\\pard\\intbl{b}\\cell"
            "\\pard\\intbl{c}\\cell\\row\r\n");
}

TEST_F(RtfRun, GraphicTextThatIsNoBitmapFailsTheRunAndLeavesNoDocument) {
  // The column is constant, so its field name, not the engine's "BMx", is what becomes the
  // picture.
  Use({"a", "p"}, {{rtl::Variant(std::string("first")), rtl::Variant(std::string("BMx"))}});
  x_.SetOptions(TKzOptions{});
  AddColumn("a");
  AddColumn("p")->SetColumnKind(ckConstant);
  x_.Columns()->Items(1)->SetFieldName("not a bitmap");
  x_.Columns()->Items(1)->SetDataType(ctGraphic);
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_NE(x_.LastErrorMessage().find("Picture"), std::string::npos) << x_.LastErrorMessage();
  // The failure removes the half-written document, and the folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path())) << "no unfinished document";
}

TEST_F(RtfRun, GraphicTextHoldingABitmapBecomesAPictureAsWideAsItsCell) {
  const std::string bmp = kztest::MakeBmp(100, 20, 8);
  Use({"a"}, {{rtl::Variant(1)}});
  x_.SetOptions(TKzOptions{});
  TKzEColumn* column = AddColumn("pic", 10);
  column->SetColumnKind(ckConstant);
  // A constant graphic column reads the bitmap's bytes from its field name.
  column->SetFieldName(bmp);
  column->SetDataType(ctGraphic);
  vcl::TBitmap bitmap;
  bitmap.LoadFromBytes(bmp);
  // 1500 twips wide at 96 pixels an inch; the cell has 2610 less 60 of indents.
  EXPECT_EQ(Rows(Run()), "\\pard\\intbl" + PictureGroup(bitmap, 2550) + "\\cell\\row\r\n");
  EXPECT_NE(PictureGroup(bitmap, 2550).find("\\picwgoal1500\\pichgoal300 "), std::string::npos);
}

TEST_F(RtfRun, PngAndJpegPicturesGoInAsTheyAreAndGifIsNamed) {
  const std::string png = kztest::MakePng(50, 20), jpeg = kztest::MakeJpeg(300, 200);
  // AppendHex writes two upper-case digits a byte, keeping leading zeros, as the last check shows.
  auto hex = [](const std::string& bytes) {
    std::string out;
    AppendHex(out, bytes);
    return out;
  };
  const struct {
    const char* Name;
    std::string Bytes, Cell;
  } cases[] = {
      {"png", png, "{\\pict\\pngblip\\picw50\\pich20\\picwgoal750\\pichgoal300 " + hex(png) + " }\\cell"},
      // Wider than its cell (2610 twips less 60): brought down in proportion.
      {"jpeg", jpeg,
       "{\\pict\\jpegblip\\picw300\\pich200\\picwgoal2550\\pichgoal1700 " + hex(jpeg) + " }\\cell"},
      {"gif", kztest::MakeGif(4, 4), "{(GIF picture)}\\cell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    x_.Columns()->Clear();
    Use({"a"}, {{rtl::Variant(1)}});
    x_.SetOptions(TKzOptions{});
    TKzEColumn* column = AddColumn("pic", 10);
    column->SetColumnKind(ckConstant);
    column->SetFieldName(c.Bytes);
    column->SetDataType(ctGraphic);
    EXPECT_EQ(Rows(Run()), "\\pard\\intbl" + c.Cell + "\\row\r\n");
  }
  EXPECT_EQ(hex(std::string("\x00\x9F\xFF", 3)), "009FFF");
}

TEST_F(RtfRun, NothingIsWrittenOrKeptWithoutAFile) {
  // An empty name opens no file, and every write that follows must then do nothing.
  x_.CreateFileStream("");
  x_.WriteFileBegin();
  x_.WriteDimension(1, 2);
  x_.WriteTableBegin();
  x_.WriteData(nullptr, ctString, 0, 0, "x", vcl::taLeftJustify, nullptr, vcl::clWhite);
  x_.WriteRowEnd();
  // Without a file, the row reaches no body either.
  EXPECT_EQ(x_.Body().Size(), 0);
  x_.EndFile();
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

// ---- A run over a table with a graphic field ----

TEST_F(RtfRun, PictureCellsFromAGraphicField) {
  const std::string bmp = kztest::MakeBmp(400, 300, 24);
  using V = kztest::TableValue;
  {
    // The writer lives in its own block, so the table file is complete before the engine opens it.
    kztest::ParadoxWriter writer(dir_ / "pics.db", {{"Name", 'A', 10}, {"Photo", 'G', 10}});
    writer.Add({V::Str("one"), V::Blob(kztest::GraphicBlob(bmp))});
    // A missing graphic must give an empty cell, not a failure.
    writer.Add({V::Str("two"), V::Nil()});
  }
  bde::TTable table;
  table.SetDatabaseName(dir_.Path().string());
  table.SetTableName("pics.db");
  table.Open();
  x_.SetDataSet(&table);
  x_.SetColumnSource(csDataSet);
  x_.SetAnimatedStatus(false);
  x_.SetFileName(Path());
  x_.SetOptions(TKzOptions{});
  vcl::TBitmap bitmap;
  bitmap.LoadFromBytes(bmp);
  const std::string doc = Run();
  // The width fitted for the Photo column. The picture may take that width less the 60 twips of
  // cell gaps.
  const int cell = x_.FittedWidths().at(1);
  EXPECT_EQ(Rows(doc), "\\pard\\intbl{one}\\cell\\pard\\intbl" + PictureGroup(bitmap, cell - 60) +
                           "\\cell\\row\r\n"
                           "\\pard\\intbl{two}\\cell"
                           "\\pard\\intbl{}\\cell\\row\r\n")
      << "an empty graphic field gives an empty cell";
  // 400 pixels would be 6000 twips, so the picture must have been scaled down to fit the cell.
  EXPECT_LT(cell, 400 * 15) << "the picture is made smaller to fit";
  // The exporter still points at the table, a local that dies before the fixture does. It is
  // detached before the table is closed.
  x_.SetDataSet(nullptr);
  table.Close();
}

}  // namespace
}  // namespace kz
