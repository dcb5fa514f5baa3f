// The HTML writer: markup pieces (escapes, font sizes, colours, font markup,
// URL escaping), cells driven through the writer's operations, and whole runs
// (the worked example byte for byte, patterns, header lines, bands, detail
// tables, split runs, events).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/KzE2HTML.h"
#include "platform/bde/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"
#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/formats/html/HtmlText.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/platform/vcl/Fonts.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

using kztest::MakeFont;
using kztest::html::Count;
using kztest::html::CrLf;
using kztest::html::TableCells;

// ---- Markup pieces ----

TEST(HtmlMarkup, EscapeTable) {
  // Each case pairs a code page with input bytes and the escaped text expected. The code page
  // decides which bytes begin a character, so one byte can be escaped under one page and left
  // alone under another: 0xB6 becomes "&para;" under 1251 but stays a letter under 874, and inside
  // a GBK or UTF-8 sequence it is never touched.
  const struct {
    int CodePage;
    std::string In, Out;
  } cases[] = {
      {1252, "a<b>&\"c\"", "a&lt;b&gt;&amp;&quot;c&quot;"},
      {1252, "it's", "it&#39;s"},
      {1252, "a|b", "a|b"},
      {1252, "Line1\r\nLine2", "Line1<br>Line2"},
      {1252, "a\rb\nc\n\rd", "a<br>b<br>c<br><br>d"},
      {1252, "\x99\xA9\xB0\xB1\xB6", "&trade;&copy;&deg;&plusmn;&para;"},
      {1252, "M\xFCller \x80 \xA6", "M\xFCller \x80 \xA6"},
      // Control bytes are left out, tab stays; DEL is no C0 byte.
      {1252, std::string("nul\0end\x01\x1B\x1F\t\x7F", 12), "nulend\t\x7F"},
      {65001, std::string("\xD0\x9F\0\xD1\x8F", 5), "\xD0\x9F\xD1\x8F"},
      {1252, "", ""},
      // Symbols are characters of the page, not byte values: Thai 0xB6 and
      // 0xB0 are letters; 1251 has the symbols where 1252 has them.
      {874, "\xB6\xB0\xA1<", "\xB6\xB0\xA1&lt;"},
      {1251, "\xB6\x99\xB0\xC0", "&para;&trade;&deg;\xC0"},
      // UTF-8: bytes inside a character are never touched.
      {65001, "\xE0\xB8\xB6\xE5\x88\xB0\xC2\xB6<\xE2\x84\xA2", "\xE0\xB8\xB6\xE5\x88\xB0&para;&lt;&trade;"},
      {65001, "\xC2", "\xC2"},  // cut off at the end
      {65001, "\xD0\x9F\r\n\xD1\x8F", "\xD0\x9F<br>\xD1\x8F"},
      // GBK: 0xB6 0xB0 is one character; markup around it is still escaped.
      {936, "\xB6\xB0&\xA9\xB1", "\xB6\xB0&amp;\xA9\xB1"},
  };
  // All cases share one assertion, so the code page and the input go into the failure message to
  // show which case failed.
  for (const auto& c : cases) EXPECT_EQ(HTMLEscape(c.In, c.CodePage), c.Out) << c.CodePage << " " << c.In;

  // The escaped text is appended to what the string already holds, so "x" must survive at the
  // front.
  std::string out = "x";
  // The input is "\0", "a", "\x02", "<", "\x1F". The three control bytes are dropped and counted,
  // giving 3, and the output becomes "x" + "a" + "&lt;".
  EXPECT_EQ(AppendHTMLEscaped(out, std::string("\0a\x02<\x1F", 5), 1252), 3u) << "the count left out";
  EXPECT_EQ(out, "xa&lt;");
}

// Besides the name lookup, the default page must carry the same name as "charset=<name>" directly
// followed by the closing quote, so the name ends the attribute.
TEST(HtmlMarkup, CharsetNamesBrowsersKnow) {
  const std::pair<int, const char*> cases[] = {
      {1252, "windows-1252"}, {65001, "utf-8"}, {936, "gbk"}, {950, "big5"}, {874, "windows-874"}};
  for (const auto& [cp, name] : cases) {
    EXPECT_EQ(HTMLCharsetName(cp), name);
    EXPECT_NE(DefaultHTMLPage(cp, "t").find(std::string("charset=") + name + "\""), std::string::npos) << cp;
  }
}

TEST(HtmlMarkup, FontSizeCodes) {
  // The pairs test both sides of each range: 6-7 give 1, 8-9 give 2, 14-17 give 4, 18-23 give 5
  // and 24-35 give 6. Below 6, 10-13 and from 36 up the code is "-1", which FontTag below shows as
  // no size attribute (a 10-point font gets "<font >").
  const std::pair<int, const char*> cases[] = {{5, "-1"},  {6, "1"},   {7, "1"},  {8, "2"},  {9, "2"},
                                               {10, "-1"}, {13, "-1"}, {14, "4"}, {17, "4"}, {18, "5"},
                                               {23, "5"},  {24, "6"},  {35, "6"}, {36, "-1"}};
  for (const auto& [size, code] : cases) EXPECT_EQ(FontSizeCode(size), code) << size;
}

TEST(HtmlMarkup, ColourAndAlignmentAttributes) {
  // The flag picks "bgcolor" over "color"; clSilver gives C0C0C0.
  EXPECT_EQ(ColorAttribute(vcl::clSilver, true), "bgcolor=\"#C0C0C0\"");
  EXPECT_EQ(ColorAttribute(vcl::clRed, false), "color=\"#FF0000\"");
  // The colour value holds blue in its high byte and red in its low byte, so 0x563412 is written
  // with the bytes reversed as #123456.
  EXPECT_EQ(ColorAttribute(0x563412, false), "color=\"#123456\"") << "red, green, blue order";
  // Black gives no attribute at all, and clWindowText below counts as black once resolved.
  EXPECT_EQ(ColorAttribute(vcl::clBlack, true), "");
  EXPECT_EQ(ColorAttribute(vcl::clWindowText, false), "") << "system colour resolved to black";
  EXPECT_EQ(ColorAttribute(vcl::clWindow, true), "bgcolor=\"#FFFFFF\"");
  // Left alignment is the default and gets no attribute.
  EXPECT_EQ(AlignmentAttribute(vcl::taLeftJustify), "");
  EXPECT_EQ(AlignmentAttribute(vcl::taRightJustify), "align=\"right\"");
  EXPECT_EQ(AlignmentAttribute(vcl::taCenter), "align=\"center\"");
}

// FontTag leaves out the face for "MS Sans Serif", the size when FontSizeCode gives "-1", and the
// colour for black. The empty slots still keep their separating spaces ("face=\"Arial\"  color",
// "<font >"). Style tags nest b, then i, then u innermost.
TEST(HtmlMarkup, FontTags) {
  auto bold = MakeFont("MS Sans Serif", 8, vcl::clBlack, {vcl::fsBold});
  EXPECT_EQ(FontTag("x", bold.get()), "<font size=2><b>x</b></font>");
  auto red = MakeFont("Arial", 10, vcl::clRed);
  EXPECT_EQ(FontTag("x", red.get()), "<font face=\"Arial\"  color=\"#FF0000\">x</font>");
  auto plain = MakeFont("MS Sans Serif", 10, vcl::clBlack);
  EXPECT_EQ(FontTag("x", plain.get()), "<font >x</font>");
  auto all = MakeFont("Times", 14, vcl::clBlue, {vcl::fsBold, vcl::fsItalic, vcl::fsUnderline});
  EXPECT_EQ(FontTag("x", all.get()),
            "<font face=\"Times\" size=4 color=\"#0000FF\"><b><i><u>x</u></i></b></font>");
  EXPECT_EQ(FontTag("x", nullptr), "x");
}

// Space, '#', '%' and the byte 0xE9 become "%" plus two uppercase hex digits; letters, digits and
// '.' stay as they are.
TEST(HtmlMarkup, UrlEscape) {
  EXPECT_EQ(UrlEscape("img1.bmp"), "img1.bmp");
  EXPECT_EQ(UrlEscape("a b#c%41\xE9"), "a%20b%23c%2541%E9");
}

// Only the extension of the last path component is dropped before "_img<n>.bmp" is added. The dot
// in the directory "a.b" is kept, and "fish.x.htm" loses only ".htm".
TEST(HtmlMarkup, ImageFileNames) {
  vcl::TPicture picture;
  EXPECT_EQ(TKzExportToHTML::ImageFileName("/data/out/page.htm", 3, picture), "/data/out/page_img3.bmp");
  EXPECT_EQ(TKzExportToHTML::ImageFileName("page.htm", 1, picture), "page_img1.bmp");
  EXPECT_EQ(TKzExportToHTML::ImageFileName("a.b/list", 2, picture), "a.b/list_img2.bmp");
  EXPECT_EQ(TKzExportToHTML::ImageFileName("fish.x.htm", 1, picture), "fish.x_img1.bmp");
  // An empty page name gives a temporary name starting with "KzE"; the checks below require that
  // no file of that name is left on disk.
  const std::string temp = TKzExportToHTML::ImageFileName("", 1, picture);
  const std::string base = rtl::ExtractFileNameDos(temp);
  EXPECT_EQ(base.rfind("KzE", 0), 0u) << temp;
  EXPECT_EQ(base.substr(base.size() - 4), ".bmp");
  EXPECT_FALSE(std::filesystem::exists(temp)) << "the reserved name is released again";
}

// ---- Cells through the writer's operations ----

class HtmlCells : public ::testing::Test {
 protected:
  // saver_ is built before this body runs, so it holds the format settings as they were before US
  // Windows settings are imposed; that keeps dates and numbers in cell text predictable.
  HtmlCells() { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }

  // The lines that one cell gives inside an open table.
  std::string CellLines(const std::string& text, vcl::TAlignment align, vcl::TFont* font, vcl::TColor bg,
                        int width = 0) {
    x_.SetAddTitle(false);  // a record's cell, not a caption
    // The calls follow the writer's order: open the stream, write the page start, declare one
    // column and two rows, set the column width, open the table, write the single cell, end the
    // file.
    x_.CreateFileStream(Path());
    x_.WriteFileBegin();
    x_.WriteDimension(1, 2);
    // Widths are given in characters and written at 16 pixels each: 10 gives width="160", 20 gives
    // "320", 5 gives "80".
    x_.WriteColWidth(0, width);
    x_.WriteTableBegin();
    x_.WriteData(nullptr, ctString, 0, 0, text, align, font, bg);
    x_.EndFile();
    const std::string page = kztest::ReadFile(Path());
    // 20 is the length of "<table border=\"1\">" (18 characters) plus CR LF, so the result starts
    // at the first cell line.
    const auto begin = page.find("<table border=\"1\">\r\n") + 20;
    return page.substr(begin, page.find("</table>") - begin);
  }
  std::string Path() const { return (dir_ / "cells.htm").string(); }

  rtl::TFormatSettingsSaver saver_;
  kztest::TempDir dir_;
  TKzExportToHTML x_;
};

// The cell attributes follow a fixed layout: a bgcolor slot, then width, then align, with one
// space between slots even when a slot is empty.
TEST_F(HtmlCells, CellMarkup) {
  auto font = MakeFont("MS Sans Serif", 8, vcl::clBlack);
  x_.SetOptions(TKzOptions{soColLines, soColorsFonts});
  EXPECT_EQ(CellLines("", vcl::taLeftJustify, font.get(), vcl::clWhite),
            "  <td bgcolor=\"#FFFFFF\" ><font size=2>&nbsp</font></td>\r\n");
  EXPECT_EQ(CellLines("x", vcl::taLeftJustify, nullptr, vcl::clBlack), "  <td  >x</td>\r\n")
      << "black background: no attribute, still a blank";
  EXPECT_EQ(CellLines("1", vcl::taRightJustify, nullptr, vcl::clWhite, 10),
            "  <td bgcolor=\"#FFFFFF\" width=\"160\" align=\"right\">1</td>\r\n");
  // A background of -1 gives a shorter layout with no empty slots before align.
  EXPECT_EQ(CellLines("x", vcl::taCenter, nullptr, -1), "  <td align=\"center\">x</td>\r\n")
      << "background -1: no colour attribute";
  // 200000000 × 16 = 3200000000, which is above the 32-bit int maximum of 2147483647, so the width
  // must be computed in a wider type.
  EXPECT_EQ(CellLines("x", vcl::taLeftJustify, nullptr, vcl::clBlack, 200000000),
            "  <td  width=\"3200000000\" >x</td>\r\n")
      << "a huge width does not overflow";

  x_.SetOptions(TKzOptions{soRowLines});
  // Row lines alone still give border 1, since the caller cuts after "<table border=\"1\">".
  EXPECT_EQ(CellLines("", vcl::taLeftJustify, font.get(), vcl::clRed), "  <td>&nbsp</td>\r\n")
      << "without colours and fonts: no font markup, no colour";
}

// With no table-line options, the border attribute is 0.
TEST_F(HtmlCells, NoTableLinesGiveBorderZero) {
  x_.SetOptions(TKzOptions{});
  x_.CreateFileStream(Path());
  x_.WriteFileBegin();
  x_.WriteTableBegin();
  x_.EndFile();
  EXPECT_NE(kztest::ReadFile(Path()).find("<table border=\"0\">\r\n"), std::string::npos);
}

// With an empty file name every operation still runs, but nothing lands in the test directory.
TEST_F(HtmlCells, NothingIsWrittenWithoutAFile) {
  x_.CreateFileStream("");
  x_.WriteFileBegin();
  x_.WriteTableBegin();
  x_.WriteData(nullptr, ctString, 0, 0, "x", vcl::taLeftJustify, nullptr, vcl::clWhite);
  x_.EndFile();
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));

  // The page generated for that file is not taken for a caller's pattern later.
  x_.OnGetLanguageString = [](vcl::TObject*, int id, std::string& text) {
    // Only the title message is replaced; every other id keeps the text it was given.
    if (id == msgHtmlTitle) text = "Later";
  };
  x_.CreateFileStream(Path());
  x_.WriteFileBegin();
  x_.EndFile();
  EXPECT_NE(kztest::ReadFile(Path()).find("<title>Later</title>"), std::string::npos);
  // Because the earlier generated page was not kept as a pattern, the second file gets a fresh
  // default page carrying the new title.
  EXPECT_EQ(x_.HTMLPattern()->Count(), 0);
}

// ---- Whole runs over an in-memory engine ----

class HtmlRun : public ::testing::Test {
 protected:
  HtmlRun() { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }
  // The detail level of DetailTableNestsInTheMasterRow points at an engine local to the test body,
  // which is gone by now. Clearing here means x_ holds no such level when it is destroyed after
  // this body.
  ~HtmlRun() override { x_.DetailSources()->Clear(); }

  void Use(std::vector<std::string> names, std::vector<kztest::TMemoryDataEngine::Row> rows) {
    // The fixture owns the engine so that it outlives every Execute of the test; columns come from
    // the engine unless AddColumn adds them.
    engine_ = std::make_unique<kztest::TMemoryDataEngine>(std::move(names), std::move(rows));
    x_.SetDataEngine(engine_.get());
    x_.SetColumnSource(csDataEngine);
    x_.SetAnimatedStatus(false);
    x_.SetFileName(Path());
  }
  // Each column's caption is its field name, and its width uses the same 16-pixel unit as
  // WriteColWidth.
  TKzEColumn* AddColumn(const std::string& name, int width = 0) {
    TKzEColumn* column = x_.Columns()->Add();
    column->SetFieldName(name);
    column->Title()->SetCaption(name);
    column->SetWidth(width);
    return column;
  }
  // The completion check names the writer's last error on failure. Only the file at Path() is
  // returned, which in a split run is the first file alone.
  std::string Run() {
    x_.Execute();
    EXPECT_EQ(x_.Statistic()->Result(), erCompleted) << x_.LastErrorMessage();
    return kztest::ReadFile(Path());
  }
  std::string Path(const std::string& name = "page.htm") const { return (dir_ / name).string(); }
  // The page between the prologue of the default page and its epilogue.
  static std::string Body(const std::string& page) {
    const std::string start = "<body bgcolor=\"#FFFFFF\">\r\n\r\n";
    const auto b = page.find(start);
    const auto e = page.rfind("</body>\r\n");
    if (b == std::string::npos || e == std::string::npos) return "no default page: " + page;
    return page.substr(b + start.size(), e - b - start.size());
  }

  rtl::TFormatSettingsSaver saver_;
  kztest::TempDir dir_;
  std::unique_ptr<kztest::TMemoryDataEngine> engine_;
  TKzExportToHTML x_;
};

TEST_F(HtmlRun, WorkedExampleByteForByte) {
  kztest::ScopedEnv env;
  // Fixing the ANSI code page makes the page declare windows-1252 whatever the host's setting.
  env.Set("KZ_ANSI_CP", "1252");  // the page declares the ANSI code page
  Use({"Name"}, {{rtl::Variant(std::string("Smith & Co"))}});
  x_.SetOptions(TKzOptions{soColLines, soColorsFonts});
  TKzEColumn* column = AddColumn("Name", 20);
  vcl::TFontStyles bold{vcl::fsBold};
  column->Title()->Font()->SetStyle(bold);
  column->Title()->SetColor(vcl::clSilver);
  column->SetColor(vcl::clWhite);
  // The caption cell gets a sticky-position style, with font-weight:bold for the bold title font,
  // the silver bgcolor and an explicit left align. The data cell keeps an empty align slot after
  // its width. The "&" of the record is escaped.
  EXPECT_EQ(Run(), CrLf({"<html>",
                         "<head>",
                         "<meta http-equiv=\"Content-Type\"",
                         "content=\"text/html; charset=windows-1252\">",
                         "<meta name=\"GENERATOR\" content=\"KzExport 4.93\">",
                         "<title>Data exported by KzExport generator</title>",
                         "</head>",
                         "",
                         "<body bgcolor=\"#FFFFFF\">",
                         "",
                         "<table border=\"1\">",
                         "<thead>",
                         "<tr>",
                         "  <th style=\"position:sticky;top:0;font-weight:bold\" bgcolor=\"#C0C0C0\" "
                         "width=\"320\" align=\"left\"><font size=2><b>Name</b></font></th>",
                         "</tr>",
                         "</thead>",
                         "<tbody>",
                         "<tr>",
                         "  <td bgcolor=\"#FFFFFF\" width=\"320\" ><font size=2>Smith &amp; Co</font></td>",
                         "</tr>",
                         "</tbody>",
                         "</table>",
                         "",
                         "</body>",
                         "</html>"}));
  EXPECT_EQ(x_.HTMLPattern()->Count(), 0) << "the generated page is dropped after the file";
  EXPECT_EQ(x_.GetDefaultFileExt(), ".HTM");
  EXPECT_EQ(x_.TableType(), etHTML);
  EXPECT_TRUE(x_.AddTitle());
  EXPECT_FALSE(x_.CanMergeData());
}

// The properties are set and read by name through the property interface; setting HTMLPattern
// copies the lines rather than keeping the caller's list.
TEST_F(HtmlCells, PublishedPropertiesAndDefaults) {
  EXPECT_FALSE(x_.HeaderFooterWithHTML());
  EXPECT_EQ(x_.HTMLPattern()->Count(), 0);
  vcl::SetPropValue(&x_, "HeaderFooterWithHTML", rtl::Variant(true));
  EXPECT_TRUE(x_.HeaderFooterWithHTML());
  vcl::TStringList pattern;
  pattern.Add("<html><body></body></html>");
  vcl::SetObjectProp(&x_, "HTMLPattern", &pattern);
  EXPECT_EQ(x_.HTMLPattern()->Text(), pattern.Text());
  EXPECT_NE(x_.HTMLPattern(), &pattern) << "the lines are copied";
  vcl::SetPropValue(&x_, "FileName", rtl::Variant(std::string("/tmp/x.htm")));
  EXPECT_EQ(x_.FileName(), "/tmp/x.htm");
  EXPECT_EQ(vcl::GetObjectProp(&x_, "Header"), x_.Header());
  EXPECT_EQ(vcl::GetOrdProp(&x_, "Options"), x_.Options().Bits()) << "inherited properties stay reachable";
}

TEST_F(HtmlRun, TitleComesFromTheMessageCatalogueOfTheRun) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(1));
  x_.SetOptions(TKzOptions{});
  // The event supplies the run's title text; the check wants it alone on its own line inside title
  // tags.
  x_.OnGetLanguageString = [](vcl::TObject*, int id, std::string& text) {
    if (id == msgHtmlTitle) text = "Stock list";
  };
  EXPECT_NE(Run().find("\r\n<title>Stock list</title>\r\n"), std::string::npos);
}

TEST_F(HtmlRun, UserPatternGivesPrologueAndEpilogueAndStaysUnchanged) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(1));
  x_.SetOptions(TKzOptions{});
  x_.SetAddTitle(false);
  vcl::TStringList pattern;
  pattern.Add("<HTML><BODY>");
  pattern.Add("<H1>List</H1>");
  pattern.Add("</body></HTML>");
  x_.SetHTMLPattern(pattern);
  // The pattern's lines up to the one holding "</body>" come first, then a blank line, the table
  // and another blank line, then the rest of the pattern.
  EXPECT_EQ(Run(), CrLf({"<HTML><BODY>", "<H1>List</H1>", "", "<table border=\"0\">", "<tr>", "  <td>1</td>",
                         "</tr>", "</table>", "", "</body></HTML>"}));
  // The run must leave the caller's pattern exactly as given.
  EXPECT_EQ(x_.HTMLPattern()->Text(), pattern.Text());
}

TEST_F(HtmlRun, HeaderAndFooterLines) {
  Use({"N"}, {{rtl::Variant(std::string("<i>"))}});
  x_.SetOptions(TKzOptions{soColLines});
  x_.SetAddTitle(false);
  x_.Header()->Add("Total & <more>");
  x_.Footer()->Add("End");
  // As plain text, header lines are escaped into "<p >" paragraphs set right before the table,
  // while footer lines follow the blank line after it. The cell value "<i>" is escaped like any
  // text.
  EXPECT_EQ(Body(Run()), CrLf({"<p >Total &amp; &lt;more&gt;</p>", "<table border=\"1\">", "<tr>",
                               "  <td>&lt;i&gt;</td>", "</tr>", "</table>", "", "<p >End</p>"}));

  // With HTML header and footer lines on, the header line goes out as written followed by CR LF.
  // This run also expects cells without font markup despite soColorsFonts, though cell text is
  // still escaped.
  x_.SetHeaderFooterWithHTML(true);
  x_.SetOptions(TKzOptions{soColLines, soColorsFonts});
  x_.Header()->Clear();
  x_.Header()->Add("<h2>Stock</h2>");
  x_.Footer()->Clear();
  const std::string body = Body(Run());
  EXPECT_EQ(body.substr(0, 16), "<h2>Stock</h2>\r\n") << body;
  EXPECT_NE(body.find(">&lt;i&gt;</td>"), std::string::npos) << "escaped, no font markup: " << body;
  EXPECT_EQ(body.find("<font"), std::string::npos) << body;
}

TEST_F(HtmlRun, BandCaptionsSpanTheirColumns) {
  // Band captions use a background-color style instead of a bgcolor attribute.
  const std::string th = "  <th style=\"position:sticky;top:0;font-weight:bold;background-color:#D6DEE8\" ";
  const struct {
    int BandedColumns;
    std::string BandCell;
  } cases[] = {{3, th + "colspan=\"3\" align=\"left\">Band</th>"}, {1, th + "align=\"left\">Band</th>"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.BandedColumns);
    // The fixture is reused across cases, so columns and bands are cleared before each run.
    x_.Columns()->Clear();
    x_.Bands()->Clear();
    Use({"a", "b", "c", "d"}, {});
    x_.SetOptions(TKzOptions{soColLines, soExportBands});
    x_.Bands()->Add()->SetCaption("Band");
    for (const char* name : {"a", "b", "c", "d"}) AddColumn(name);
    for (int i = 0; i < c.BandedColumns; ++i) x_.Columns()->Items(i)->SetBandIndex(0);
    std::vector<std::string> band = {"<table border=\"1\">", "<thead>", "<tr>", c.BandCell};
    // Each column outside the band gets its own empty caption cell, so the band row always covers
    // all four columns.
    for (int i = c.BandedColumns; i < 4; ++i) band.push_back(th + "align=\"left\">&nbsp</th>");
    band.push_back("</tr>");
    EXPECT_EQ(Body(Run()).substr(0, CrLf(band).size()), CrLf(band));
  }
}

TEST_F(HtmlRun, DetailTableNestsInTheMasterRow) {
  kztest::TMemoryDataEngine detail({"d"},
                                   {{rtl::Variant(std::string("d1"))}, {rtl::Variant(std::string("d2"))}});
  Use({"a", "b", "c"},
      {{rtl::Variant(std::string("a1")), rtl::Variant(std::string("b1")), rtl::Variant(std::string("c1"))}});
  x_.SetOptions(TKzOptions{soColLines, soColorsFonts});
  for (const char* name : {"a", "b", "c"}) AddColumn(name, 5);
  TKzEDataLevel* level = x_.DetailSources()->Add();
  level->SetColumnSource(csDataEngine);
  level->SetDataEngine(&detail);
  // A shift of 1 puts one empty cell before the nested table, and the nested cell spans the
  // remaining 3 - 1 = 2 columns.
  level->SetShiftCount(1);
  const std::string body = Body(Run());
  // The nested table sits in a row of its own, placed before the master row's closing "</tr>".
  // Detail cells carry no width, because the detail columns have none.
  const std::string nested =
      CrLf({"  <td bgcolor=\"#FFFFFF\" width=\"80\" ><font size=2>c1</font></td>",
            "<tr><td>&nbsp;</td><td colspan=2>",
            "<table border=\"1\">",
            "<thead>",
            "<tr>",
            "  <th style=\"position:sticky;top:0;font-weight:bold\" bgcolor=\"#C0C0C0\" "
            "align=\"left\"><font size=2>D</font></th>",
            "</tr>",
            "</thead>",
            "<tbody>",
            "<tr>",
            "  <td bgcolor=\"#FFFFFF\" ><font size=2>d1</font></td>",
            "</tr>",
            "<tr>",
            "  <td bgcolor=\"#FFFFFF\" ><font size=2>d2</font></td>",
            "</tr>",
            "</tbody>",
            "</table>",
            "",
            "</td></tr>",
            "</tr>",
            "</tbody>",
            "</table>",
            ""});
  // This guards the subtraction below: if the body were shorter, body.size() - nested.size() would
  // wrap around and substr would throw.
  ASSERT_GE(body.size(), nested.size());
  EXPECT_EQ(body.substr(body.size() - nested.size()), nested) << body;
}

TEST_F(HtmlRun, CaptionsStandInTheHeadOnAFillNoDataRowHas) {
  // PAGECONV's settings: alternating row colours that would give the
  // captions the fill of every second record.
  Use({"Name", "Qty"},
      {{rtl::Variant(std::string("a")), rtl::Variant(1)}, {rtl::Variant(std::string("b")), rtl::Variant(2)}});
  // esMSMoney gives alternating row colours; the blank row after the captions is one more data
  // row.
  x_.SetOptions(TKzOptions{soColLines, soColorsFonts, soBlankRowAfterCaptions});
  x_.ExportStyle()->SetStyle(esMSMoney);
  AddColumn("Name");
  AddColumn("Qty")->Title()->SetAlignment(vcl::taRightJustify);
  const std::string body = Body(Run());
  const auto head = body.find("<thead>\r\n"), headEnd = body.find("</thead>\r\n<tbody>\r\n");
  ASSERT_NE(head, std::string::npos) << body;
  ASSERT_NE(headEnd, std::string::npos) << body;
  const std::string caption = body.substr(head, headEnd - head);
  EXPECT_EQ(Count(caption, "<th "), 2) << caption;
  EXPECT_EQ(Count(caption, "<td"), 0) << caption;
  EXPECT_EQ(Count(caption, "background-color:#D6DEE8"), 2) << caption;
  // In the head the band-style background replaces the style's row bgcolor on both caption cells.
  EXPECT_EQ(caption.find("bgcolor"), std::string::npos) << "the style's row colour gives way: " << caption;
  EXPECT_NE(caption.find("align=\"left\"><font size=2>Name"), std::string::npos) << caption;
  EXPECT_NE(caption.find("align=\"right\"><font size=2>Qty"), std::string::npos) << caption;
  const std::string rows = body.substr(headEnd);
  EXPECT_EQ(Count(rows, "<th"), 0) << "the blank row and the records are data rows: " << rows;
  // Three rows follow the head: the blank row and the two records.
  EXPECT_EQ(Count(rows, "<tr>"), 3) << rows;
  EXPECT_NE(rows.find("</tbody>\r\n</table>"), std::string::npos) << rows;

  // Without titles there is no head, and the table is as it always was.
  x_.SetAddTitle(false);
  // Turning titles off removes both thead and tbody.
  const std::string plain = Body(Run());
  EXPECT_EQ(plain.find("<thead>"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("<tbody>"), std::string::npos) << plain;
}

TEST_F(HtmlRun, EveryFileOfASplitRunIsACompletePage) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(5));
  x_.SetOptions(TKzOptions{soColLines});
  // Five records at two per file give three files holding 2, 2 and 1 records, named page.htm,
  // page001.htm and page002.htm.
  x_.SetRowsPerFile(2);
  x_.Header()->Add("Head");
  x_.Footer()->Add("Foot");
  Run();
  const char* names[] = {"page.htm", "page001.htm", "page002.htm"};
  const int records[] = {2, 2, 1};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    const std::string page = kztest::ReadFile(dir_ / names[i]);
    EXPECT_EQ(page.rfind("<html>\r\n", 0), 0u);
    // 18 is the length of "</body>\r\n</html>\r\n" (7 + 2 + 7 + 2).
    EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");
    EXPECT_EQ(Count(page, "<title>"), 1);
    EXPECT_EQ(Count(page, "<table "), 1);
    EXPECT_EQ(Count(page, "</table>"), 1);
    EXPECT_EQ(Count(page, "<p >Head</p>"), 1);
    EXPECT_EQ(Count(page, "<p >Foot</p>"), 1);
    // Each file repeats the caption row, so its row count is 1 plus its records.
    EXPECT_EQ(Count(page, "<tr>"), 1 + records[i]) << "caption row and records";
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "page003.htm"));
}

TEST_F(HtmlRun, EventsChangeTableRowAndCellAttributes) {
  Use({"a", "b"}, {{rtl::Variant(1), rtl::Variant(2)}});
  x_.SetOptions(TKzOptions{soColLines});
  x_.SetAddTitle(false);
  // Table parameters are appended after the border attribute, while row parameters replace the
  // row's text, which is why it starts with its own space.
  x_.OnGetExtHTMLTableParamsEvent = [](vcl::TObject*, std::string& text) { text += " cellpadding=\"2\""; };
  x_.OnGetExtHTMLRowParamsEvent = [](vcl::TObject*, std::string& text) { text = " class=\"r\""; };
  std::vector<std::string> seen;
  // With only column lines the cell text starts empty, so the added id becomes the only attribute.
  // seen checks that the hook is called once per cell, in column order, with its column.
  x_.OnGetExtHTMLCellParamsEvent = [&](vcl::TObject* sender, TKzEColumn* column, std::string& text) {
    EXPECT_EQ(sender, &x_);
    seen.push_back(column != nullptr ? column->FieldName() : "none");
    text += "id=\"" + seen.back() + "\"";
  };
  EXPECT_EQ(Body(Run()), CrLf({"<table border=\"1\" cellpadding=\"2\">", "<tr class=\"r\">",
                               "  <td id=\"a\">1</td>", "  <td id=\"b\">2</td>", "</tr>", "</table>", ""}));
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

// ---- Whole runs over a table ----

class HtmlTableRun : public HtmlRun {
 protected:
  void UseTable(const std::vector<kztest::ParadoxField>& fields, const std::vector<kztest::TableRow>& rows) {
    {
      kztest::ParadoxWriter writer(dir_ / "table.db", fields);
      for (const auto& row : rows) writer.Add(row);
    }
    table_ = std::make_unique<bde::TTable>();
    table_->SetDatabaseName(dir_.Path().string());
    table_->SetTableName("table.db");
    table_->Open();
    x_.SetDataSet(table_.get());
    x_.SetColumnSource(csDataSet);
    x_.SetAnimatedStatus(false);
    x_.SetFileName(Path());
  }
  std::unique_ptr<bde::TTable> table_;
};

TEST_F(HtmlTableRun, FieldMaskFormatsDatesAndTimesWithThePatterns) {
  using V = kztest::TableValue;
  UseTable({{"Day", 'D'}, {"Clock", 'T'}, {"Stamp", '@'}},
           {{V::DateOf(2001, 12, 24), V::TimeOf(13, 5, 9), V::Stamp(2001, 12, 24, 13, 5, 9)},
            {V::Nil(), V::Nil(), V::Stamp(2001, 12, 24, 0, 0, 0)}});
  TKzEDataFormats formats;
  formats.SetDateOrder(doDMY);
  formats.SetDateSeparator('.');
  formats.SetTimeSeparator(':');
  formats.SetDecimalSeparator('.');
  // Date order DMY with '.' and leading zeros turns 2001-12-24 into "24.12.2001"; the time uses
  // ':' as in "13:05:09".
  formats.SetLeadingZerosInDate(true);
  formats.SetFourDigitYear(true);
  x_.SetDataFormats(formats);
  x_.SetOptions(TKzOptions{soFieldMask});
  auto rows = TableCells(Run());
  // Row 0 is the caption row, so two records give three rows.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (std::vector<std::string>{"24.12.2001", "13:05:09", "24.12.2001 13:05:09"}));
  // The midnight stamp has no time part, so only the date pattern applies.
  EXPECT_EQ(rows[2], (std::vector<std::string>{"&nbsp", "&nbsp", "24.12.2001"}))
      << "null stays empty; no time part gives the date pattern";

  x_.SetOptions(TKzOptions{});
  rows = TableCells(Run());
  ASSERT_EQ(rows.size(), 3u);
  // Without the mask the field's own text is used: month first, as in US settings, but with the
  // run's '.' separator.
  EXPECT_EQ(rows[1][0], "12.24.2001")
      << "without the mask: the field's own text (regional order, the run's separator)";
}

TEST_F(HtmlTableRun, PicturesOfASplitRunGetNamesOfTheirOwn) {
  using V = kztest::TableValue;
  const std::string bmp[] = {kztest::MakeBmp(1, 1, 24), kztest::MakeBmp(2, 3, 8), kztest::MakeBmp(4, 4, 1)};
  UseTable({{"Photo", 'G', 10}}, {{V::Blob(kztest::GraphicBlob(bmp[0]))},
                                  {V::Blob(kztest::GraphicBlob(bmp[1]))},
                                  {V::Nil()},
                                  {V::Blob(kztest::GraphicBlob(bmp[2]))}});
  x_.SetOptions(TKzOptions{soColLines});
  x_.SetRowsPerFile(2);
  // Running twice checks that picture numbering starts again at 1 on each run and that the same
  // file names come back.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Run();
    // Each image tag carries the bitmap's own width and height: 1x1, then 2x3.
    EXPECT_EQ(TableCells(kztest::ReadFile(Path()))[1][0],
              "<img src=\"page_img1.bmp\" width=\"1\" height=\"1\">");
    EXPECT_EQ(TableCells(kztest::ReadFile(Path()))[2][0],
              "<img src=\"page_img2.bmp\" width=\"2\" height=\"3\">");
    const auto second = TableCells(kztest::ReadFile(Path("page001.htm")));
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1][0], "&nbsp") << "a null picture is an empty cell";
    // Numbering goes on across the files of the run, so the third picture in the second file is
    // img3, named after that file's own base "page001". The null record takes no number.
    EXPECT_EQ(second[2][0], "<img src=\"page001_img3.bmp\" width=\"4\" height=\"4\">");
    EXPECT_EQ(kztest::ReadFile(dir_ / "page_img1.bmp"), bmp[0]);
    EXPECT_EQ(kztest::ReadFile(dir_ / "page_img2.bmp"), bmp[1]);
    EXPECT_EQ(kztest::ReadFile(dir_ / "page001_img3.bmp"), bmp[2]);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "page001_img4.bmp")) << "every run starts again at 1";
  }
}

}  // namespace
}  // namespace kz
