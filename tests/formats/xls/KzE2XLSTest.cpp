// The workbook writer driven through its operations: number formats, cells
// by cell type and typed value, text, widths, fonts and formats, pictures;
// and through whole runs: split files and the row limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <memory>

#include "formats/KzE2XLS.h"
#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/formats/xls/XlsBook.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/platform/vcl/Fonts.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

using kztest::MakeFont;
using kztest::xls::Book;
using kztest::xls::ReadBook;
using kztest::xls::Record;
using kztest::xls::ToHex;

// US-English settings for every test, restored afterwards.
class XlsTest : public ::testing::Test {
 protected:
  // saver_ is declared first, so it has already saved the caller's settings when this body
  // overwrites them, and it restores them after x_ and dir_ are destroyed.
  XlsTest() { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }

  // Opens the output file and writes the file start, as BeginFile does.
  void Begin(const std::string& name = "out.xls") {
    // End reads back whatever path this stores, so Begin must run before each End.
    file_ = dir_ / name;
    x_.SetFileName(file_.string());
    // The stream has to exist before WriteFileBegin, which writes the start of the workbook into
    // it.
    x_.CreateFileStream(file_.string());
    x_.WriteFileBegin();
  }
  // Ends the file and reads it back.
  Book End() {
    x_.EndFile();
    return ReadBook(file_);
  }
  void Cell(TCellType type, const std::string& text, int row = 0, int col = 0,
            vcl::TAlignment align = vcl::taLeftJustify, vcl::TFont* font = nullptr,
            vcl::TColor bg = vcl::clWhite) {
    // Goes through WriteData with nullptr as its first argument, so the writer must parse the
    // text; the cell buffer holds no typed value here.
    x_.WriteData(nullptr, type, row, col, text, align, font, bg);
  }
  // A record cell with its text and typed value, as the record loop hands it on.
  void ValueCell(TCellType type, const std::string& text, const rtl::Variant& value, int row = 0, int col = 0,
                 bool textFromEvent = false) {
    // Fills the writer's own cell buffer, so WriteCell can take the typed value instead of parsing
    // the shown text, unless SetTextFromEvent marks the text as changed.
    TKzECell& cell = x_.CurrentCell();
    cell.StartText(text, type, value);
    if (textFromEvent) cell.SetTextFromEvent();
    x_.WriteCell(cell, row, col);
  }

  rtl::TFormatSettingsSaver saver_;
  kztest::TempDir dir_;
  // The same name as Begin's default, so run tests and single-file tests read the same out.xls.
  std::string Path() const { return (dir_ / "out.xls").string(); }
  std::filesystem::path file_;
  TKzExportToXLS x_;
};

TEST_F(XlsTest, WorkbookCarriesTheBuiltInFormatsWithTheRunsSettings) {
  rtl::FormatSettings().CurrencyString = "EUR";
  rtl::FormatSettings().CurrencyFormat = 3;
  rtl::FormatSettings().ShortDateFormat = "dd/MM/yyyy";
  rtl::FormatSettings().DateSeparator = '.';
  rtl::FormatSettings().ShortTimeFormat = "hh:nn AMPM";
  Begin();
  Cell(ctCurrency, "1.5", 0, 0);
  Cell(ctDate, "05.03.2002", 0, 1);
  Cell(ctTime, "06:00 AM", 0, 2);
  Cell(ctDateTime, "05.03.2002 06:00 PM", 0, 3);
  const Book book = End();
  EXPECT_EQ(book.Globals.front().Id, xls::kRecBof);
  // The 36 built-in FORMAT records plus one per cell above, since each of the four cells gets its
  // own format code built from the run's settings.
  EXPECT_EQ(book.Count(book.Globals, xls::kRecFormat), 36 + 4);
  for (int index : BuiltInFormatIndexes()) EXPECT_EQ(book.Formats.count(index), 1u) << index;
  // Built-in 42 keeps its fixed dollar code even though the run's currency is EUR; only the cells'
  // own formats follow the settings.
  EXPECT_EQ(book.Formats.at(42), "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
  // The cells use formats of their own carrying the run's settings.
  EXPECT_EQ(book.FormatOf(*book.At(0, 0)), "#,##0.00 \"EUR\";(\"EUR\"#,##0.00)");
  // The run's DateSeparator replaces the '/' in ShortDateFormat, so dd/MM/yyyy becomes dd.MM.yyyy.
  EXPECT_EQ(book.FormatOf(*book.At(0, 1)), "dd.MM.yyyy");
  // Here "nn" becomes "mm" and "AMPM" becomes "AM/PM".
  EXPECT_EQ(book.FormatOf(*book.At(0, 2)), "hh:mm AM/PM");
  EXPECT_EQ(book.FormatOf(*book.At(0, 3)), "dd.MM.yyyy hh:mm AM/PM");
  EXPECT_GE(book.At(0, 0)->Xf, 16) << "cell XFs follow the 15 style XFs and the default";
}

TEST(XlsFormats, MoneyHasItsSymbolAtItsPlaceThousandsAndDecimals) {
  struct {
    const char* Symbol;
    int Positive, Negative, Decimals;
    const char* Code;
  } cases[] = {
      {"$", 0, 1, 2, "\"$\"#,##0.00;-\"$\"#,##0.00"},             // en_US: $1,199.50 -$40.00
      {"$", 0, 0, 2, "\"$\"#,##0.00;(\"$\"#,##0.00)"},            // accounting brackets
      {"\x80", 3, 8, 2, "#,##0.00 \"\x80\";-#,##0.00 \"\x80\""},  // de_DE: 1.199,50 EUR
      {"kr", 2, 12, 0, "\"kr\" #,##0;\"kr\" -#,##0"},             // no decimals
      {"$", 9, 99, 2, "#,##0.00\"$\";-\"$\"#,##0.00"},            // out of range: as 1
  };
  // Positive 0 puts the symbol first with no space, 3 puts it last after a space, and 2 puts it
  // first followed by a space; Decimals 0 drops the ".00" part.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    EXPECT_EQ(MoneyFormatCode(c.Symbol, c.Positive, c.Negative, c.Decimals), c.Code);
  }
}

// The number format of each kind of value, under US and German settings.
TEST_F(XlsTest, NumberFormatsByValueInTheRunsSettings) {
  struct Settings {
    const char* Name;
    rtl::TFormatSettings Values;
    const char* Money;
    const char* Time;
    const char* TimeWithSeconds;
    const char* DateTime;
  };
  // Starts from the US settings so that every field not set below keeps a known value.
  rtl::TFormatSettings german = rtl::TFormatSettings::USWindows();
  german.CurrencyString = "\x80";
  german.CurrencyFormat = 3;
  german.NegCurrFormat = 8;
  german.ShortDateFormat = "dd.MM.yyyy";
  german.ShortTimeFormat = "hh:nn";
  german.LongTimeFormat = "hh:nn:ss";
  const Settings settings[] = {
      {"en_US", rtl::TFormatSettings::USWindows(), "\"$\"#,##0.00;(\"$\"#,##0.00)", "h:mm AM/PM",
       "h:mm:ss AM/PM", "M/d/yyyy h:mm:ss AM/PM"},
      {"de_DE", german, "#,##0.00 \"\xE2\x82\xAC\";-#,##0.00 \"\xE2\x82\xAC\"", "hh:mm", "hh:mm:ss",
       "dd.MM.yyyy hh:mm:ss"},
  };
  for (const Settings& s : settings) {
    SCOPED_TRACE(s.Name);
    // Both iterations reuse one writer and one out.xls, so End must leave the writer ready for
    // another Begin with new settings.
    rtl::FormatSettings() = s.Values;
    Begin();
    ValueCell(ctCurrency, "", rtl::Variant(1199.5), 0, 0);
    ValueCell(ctInteger, "", rtl::Variant(1001), 0, 1);
    // A double has no declared decimals, so its XF keeps format 0 rather than a fixed count of
    // places.
    ValueCell(ctDouble, "", rtl::Variant(13.123457), 0, 2);
    // 8:29 has no seconds, so ShortTimeFormat is used; 8:29:59 in the next row switches to
    // LongTimeFormat.
    ValueCell(ctTime, "", rtl::Variant(rtl::EncodeTime(8, 29, 0, 0)), 0, 3);
    ValueCell(ctTime, "", rtl::Variant(rtl::EncodeTime(8, 29, 59, 0)), 1, 3);
    ValueCell(ctDateTime, "", rtl::Variant(rtl::EncodeDate(2002, 3, 5) + rtl::EncodeTime(8, 29, 59, 0)), 0,
              4);
    const Book book = End();
    EXPECT_EQ(book.FormatOf(*book.At(0, 0)), s.Money);
    EXPECT_EQ(book.FormatOf(*book.At(0, 1)), "0") << "whole numbers have no decimals";
    EXPECT_EQ(book.Xfs.at(book.At(0, 2)->Xf).Format, 0)
        << "a number of no declared decimals shows all it has";
    EXPECT_EQ(book.FormatOf(*book.At(0, 3)), s.Time);
    EXPECT_EQ(book.FormatOf(*book.At(1, 3)), s.TimeWithSeconds) << "seconds where the time has them";
    EXPECT_EQ(book.FormatOf(*book.At(0, 4)), s.DateTime);
  }
}

TEST(XlsFormats, AmPmAndFileNames) {
  // Only the "ampm" token changes, and its letter case is kept; a 24-hour format passes through
  // unchanged.
  EXPECT_EQ(AmPmFormat("h:mm ampm"), "h:mm am/pm");
  EXPECT_EQ(AmPmFormat("HH:mm"), "HH:mm");
  EXPECT_TRUE(IsXlsxFileName("a/b.XlSx"));
  // Only the last path component's extension counts, and its case is ignored, so a directory named
  // a.xlsx does not match.
  EXPECT_FALSE(IsXlsxFileName("a.xlsx/b"));
  // Here the last extension is .xls, so the file is not XLSX.
  EXPECT_FALSE(IsXlsxFileName(".xlsx.xls"));
}

TEST(XlsFormats, DaysOfThe1900DateSystem) {
  struct {
    int Year, Month, Day;
    bool Shown;
    double Serial;
  } cases[] = {{1850, 1, 1, false, 0},  {1899, 12, 31, false, 0}, {1900, 1, 1, true, 1},
               {1900, 2, 28, true, 59}, {1900, 3, 1, true, 61},   {2005, 12, 31, true, 38717}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Year * 10000 + c.Month * 100 + c.Day);
    // Starts at -1 and is checked only when the date is shown, because nothing here fixes what a
    // refused date leaves in it.
    double serial = -1;
    EXPECT_EQ(ExcelSerial(rtl::EncodeDate(c.Year, c.Month, c.Day), serial), c.Shown);
    if (c.Shown) {
      EXPECT_EQ(serial, c.Serial);
    }
  }
}

struct CellCase {
  const char* Name;
  TCellType Type;
  std::string Text;
  uint16_t Id;  // 0: no cell
  double Number = 0;
  const char* Shown = "";  // the text of a text cell
  TKzOptions Options{};
};

class XlsCells : public XlsTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(XlsCells, CellByCellType) {
  const CellCase& c = GetParam();
  x_.SetOptions(c.Options);
  Begin();
  // Always row 2 and column 1, right-aligned, so every case can check the same cell and an XF
  // horizontal value of 3.
  Cell(c.Type, c.Text, 2, 1, vcl::taRightJustify);
  const Book book = End();
  const auto* cell = book.At(2, 1);
  if (c.Id == 0) {
    EXPECT_EQ(cell, nullptr);
    return;
  }
  ASSERT_NE(cell, nullptr);
  // The writer may store a number as a compact RK record or as NUMBER; both are accepted as a
  // number cell.
  EXPECT_EQ(cell->Id == xls::kRecRk ? xls::kRecNumber : cell->Id, c.Id);
  EXPECT_EQ(cell->Number, c.Number);
  EXPECT_EQ(cell->Text, c.Shown);
  // Horizontal 3 is right-aligned, the same value the alignment test expects for taRightJustify.
  EXPECT_EQ(book.Xfs.at(cell->Xf).Horizontal, 3);
}

constexpr uint16_t kNum = xls::kRecNumber;
constexpr uint16_t kSst = xls::kRecLabelSst;

// Worked DateTime case: 2 January 2002 is 1459 days before 38717 (31 December 2005), so it is
// 37258, and 6 PM adds 0.75. Text that can't be read as a date or time falls back to a text cell.
// With soFieldMask, the shown text is written as a string.
INSTANTIATE_TEST_SUITE_P(
    Cells, XlsCells,
    ::testing::Values(CellCase{"Integer", ctInteger, "200", kNum, 200},
                      CellCase{"LargeInteger", ctInteger, "70000", kNum, 70000},
                      CellCase{"NegativeInteger", ctInteger, "-5", kNum, -5},
                      CellCase{"IntegerTextThatIsNoNumberGivesZero", ctInteger, "x1", kNum, 0},
                      CellCase{"Double", ctDouble, "1.5", kNum, 1.5},
                      CellCase{"Currency", ctCurrency, "-2.25", kNum, -2.25},
                      CellCase{"Date", ctDate, "12/31/2005", kNum, 38717},
                      CellCase{"DateFar", ctDate, "1/1/2100", kNum, 73051},
                      CellCase{"DateOf1900BeforeMarchIsOneLower", ctDate, "2/28/1900", kNum, 59},
                      CellCase{"DateBefore1900IsText", ctDate, "1/1/1850", kSst, 0, "1/1/1850"},
                      CellCase{"DateTime", ctDateTime, "1/2/2002 6:00:00 PM", kNum, 37258.75},
                      CellCase{"Time", ctTime, "6:00:00 AM", kNum, 0.25},
                      CellCase{"UnreadableDateKeepsItsText", ctDate, "0/0/0000", kSst, 0, "0/0/0000"},
                      CellCase{"UnreadableTimeKeepsItsText", ctTime, "soon", kSst, 0, "soon"},
                      CellCase{"String", ctString, "Ab", kSst, 0, "Ab"},
                      CellCase{"Boolean", ctBoolean, "True", kSst, 0, "True"},
                      CellCase{"EmptyDoubleGivesNothing", ctDouble, "", 0},
                      CellCase{"EmptyDoubleWithBlankValues", ctDouble, "", xls::kRecBlank, 0, "",
                               TKzOptions{soExportBlankValues}},
                      CellCase{"FieldMaskWritesText", ctDouble, "1.5", kSst, 0, "1.5",
                               TKzOptions{soFieldMask}}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.Name); });

TEST_F(XlsTest, TypedValuesAreTakenAndChangedTextsAreRead) {
  // A two-digit year makes the shown text ambiguous, which shows whether the writer takes the
  // typed value or parses the text.
  rtl::FormatSettings().ShortDateFormat = "dd.MM.yy";
  rtl::FormatSettings().DateSeparator = '.';
  Begin();
  // 1959-01-03 shown with a two-digit year would read back as 2059.
  ValueCell(ctDate, "03.01.59", rtl::Variant::FromDateTime(rtl::EncodeDate(1959, 1, 3)), 0, 0);
  // The shown text is rounded to two places, but the stored number must be the full value
  // 1234.5678.
  ValueCell(ctDouble, "1,234.57", rtl::Variant(1234.5678), 0, 1);
  ValueCell(ctDateTime, "x", rtl::Variant::FromDateTime(rtl::EncodeDate(1900, 1, 10) + 0.5), 0, 2);
  // A date before 1900 has no serial, so the writer falls back to text in the run's short date
  // format, here dd.MM.yy.
  ValueCell(ctDate, "x", rtl::Variant::FromDateTime(rtl::EncodeDate(1800, 7, 4)), 0, 3);
  // A text that is not the cell buffer's (an event's or a caption's) is read.
  Cell(ctDouble, "2.5", 0, 4);
  ValueCell(ctInteger, "", rtl::Variant(7), 0, 5, true);
  const Book book = End();
  EXPECT_EQ(book.At(0, 0)->Number, rtl::EncodeDate(1959, 1, 3));
  EXPECT_EQ(book.At(0, 1)->Number, 1234.5678);
  EXPECT_EQ(book.At(0, 2)->Number, 10.5) << "day 11 of TDateTime is day 10 of 1900";
  EXPECT_EQ(book.At(0, 3)->Text, "04.07.00") << "before 1900: the run's short date text";
  EXPECT_EQ(book.At(0, 4)->Number, 2.5);
  EXPECT_EQ(book.At(0, 5), nullptr) << "an event's empty text is a blank cell, whatever the value";
}

TEST_F(XlsTest, LongAndUnicodeTextIsCompleteAndColumnsBeyond255AreDropped) {
  // 20000 characters plus a marker at the end, so a cell that is cut anywhere fails the equality
  // check below.
  const std::string memo = std::string(20000, 'L') + "end";
  Begin();
  Cell(ctMEMO, memo, 0, 0);
  Cell(ctString, "M\xFCller \x80", 1, 0);
  // Longer than the 32767-character limit of a cell, so it is checked for truncation to exactly
  // that length.
  Cell(ctString, std::string(40000, 'x'), 2, 0);
  Cell(ctString, "kept", 0, 255);
  // Column 256 is past the last column 255 that the sheet can hold.
  Cell(ctString, "dropped", 0, 256);
  const Book book = End();
  EXPECT_EQ(book.At(0, 0)->Text, memo);
  EXPECT_EQ(book.At(1, 0)->Text, "M\xC3\xBCller \xE2\x82\xAC") << "code page 1252 to Unicode";
  EXPECT_EQ(book.At(2, 0)->Text.size(), 32767u);
  EXPECT_EQ(book.At(0, 255)->Text, "kept");
  EXPECT_EQ(book.At(0, 256), nullptr);
  EXPECT_EQ(x_.Statistic()->CurrentColumn(), 255) << "a dropped cell does not move the column";
}

TEST_F(XlsTest, AlignmentAndNumberFormatMakeTheXf) {
  Begin();
  Cell(ctString, "l", 0, 0, vcl::taLeftJustify);
  Cell(ctString, "c", 0, 1, vcl::taCenter);
  Cell(ctString, "r", 0, 2, vcl::taRightJustify);
  Cell(ctString, "r again", 1, 2, vcl::taRightJustify);
  Cell(ctInteger, "1", 1, 0, vcl::taRightJustify);
  const Book book = End();
  // Left, center and right map to the horizontal values 1, 2 and 3.
  for (int col = 0; col < 3; ++col) EXPECT_EQ(book.Xfs.at(book.At(0, col)->Xf).Horizontal, col + 1);
  EXPECT_EQ(book.At(0, 2)->Xf, book.At(1, 2)->Xf) << "the same look shares its XF";
  // Same alignment but a different number format ("0" for an integer), so the cells need separate
  // XFs.
  EXPECT_NE(book.At(1, 0)->Xf, book.At(0, 2)->Xf);
  EXPECT_EQ(book.FormatOf(*book.At(1, 0)), "0");
}

TEST_F(XlsTest, ColumnWidthsAndDimensions) {
  Begin();
  x_.WriteColWidth(0, 10);
  x_.WriteColWidth(1, 0);
  x_.WriteColWidth(2, 30);
  // Column 256 is out of range, and no width appears for it below.
  x_.WriteColWidth(256, 8);
  Cell(ctString, "x", 4, 3);
  const Book book = End();
  EXPECT_EQ(book.Widths, (std::map<int, int>{{0, 3072}, {2, 7680}, {3, 4 * 256}}))
      << "width 10 written as 12; 0 gives none; a column with cells fits them";
  const auto dims = std::find_if(book.Sheet.begin(), book.Sheet.end(),
                                 [](const Record& r) { return r.Id == xls::kRecDimensions; });
  ASSERT_NE(dims, book.Sheet.end());
  // The DIMENSIONS body is compared byte for byte, so any change in the used range computed from
  // the single cell at row 4, column 3 fails here.
  EXPECT_EQ(ToHex(dims->Body), "00 00 00 00 05 00 00 00 00 00 04 00 00 00") << "the cells written";
}

TEST_F(XlsTest, WidthsFitTheCaptionsAndFirstRowsAndWrappedTextMakesTallRows) {
  // With titles on, the first row is treated as the caption row, which is measured in full and
  // counted as bold.
  x_.SetAddTitle(true);
  Begin();
  x_.WriteTableBegin();  // the caption row is the first one
  Cell(ctString, "A long caption", 0, 0);
  Cell(ctString, "Memo", 0, 1);
  Cell(ctString, "N", 0, 2);
  Cell(ctString, "short", 1, 0);
  Cell(ctMEMO, "one\r\ntwo\rthree\nfour", 1, 1);
  // 200 characters wrap at 60 per line, which gives ceil(200/60) = 4 lines and a row 4 × 255 twips
  // tall.
  Cell(ctMEMO, std::string(200, 'w'), 2, 1);
  // One line of 40 plus ceil(2000/60) = 34 lines is 35, which is capped at 15 lines.
  Cell(ctMEMO, std::string(40, 'x') + "\r\n" + std::string(2000, 'y'), 3, 1);
  // Nine characters plus a third for separators is 12 characters; adding the 2-character margin
  // gives the 14 × 256 expected below.
  Cell(ctDouble, "1234567.5", 1, 2);
  // If this row were measured, column 0 would need 30 + 2 characters, more than the caption's 18,
  // so the width check shows that rows past MeasuredRows are ignored.
  Cell(ctString, std::string(30, 'z'), x_.MeasuredRows, 0);  // below the measured rows
  const Book book = End();

  // Captions are never cut (a tenth more for bold), content counts up to 60
  // characters; two characters of margin.
  EXPECT_EQ(book.Widths.at(0), (14 + 2 + 2) * 256);
  EXPECT_EQ(book.Widths.at(1), (60 + 2) * 256);
  EXPECT_EQ(book.Widths.at(2), (12 + 2) * 256) << "a number's text and a third for separators";

  EXPECT_EQ(book.At(1, 1)->Text, "one\ntwo\nthree\nfour") << "line breaks as LF";
  const auto wraps = [&](int row, int col) { return book.Xfs.at(book.At(row, col)->Xf).Wrap; };
  EXPECT_TRUE(wraps(1, 1));
  EXPECT_TRUE(wraps(2, 1)) << "long text wraps";
  EXPECT_FALSE(wraps(1, 0));
  EXPECT_EQ(book.At(x_.MeasuredRows, 0)->Text.size(), 30u);

  // Rows as tall as their lines (Arial 10: 255 twips a line), at most 15.
  EXPECT_EQ(book.RowHeights, (std::map<int, int>{{1, 4 * 255}, {2, 4 * 255}, {3, 15 * 255}}));
}

TEST_F(XlsTest, PaletteOfTheStandardColours) {
  EXPECT_EQ(PaletteIndex(vcl::clBlack), 8);
  EXPECT_EQ(PaletteIndex(vcl::clRed), 10);
  EXPECT_EQ(PaletteIndex(vcl::clNavy), 18);
  EXPECT_EQ(PaletteIndex(vcl::clGray), 23);
  // clWindow is a system colour; it is resolved to a real colour before the palette lookup.
  EXPECT_EQ(PaletteIndex(vcl::clWindow), 9) << "system colour resolved first";
  // A colour with no palette entry gives index 0.
  EXPECT_EQ(PaletteIndex(vcl::clMoneyGreen), 0);
}

TEST_F(XlsTest, FiveFontsInUseKeepTheDefaultAndThreeMore) {
  // Without soColorsFonts the writer keeps no fonts or formats; the test below this one checks
  // that.
  x_.SetOptions(TKzOptions{soColorsFonts});
  Begin();
  std::vector<std::unique_ptr<vcl::TFont>> fonts;
  fonts.push_back(MakeFont("Arial", 8, vcl::clWindowText));  // the default entry
  fonts.push_back(MakeFont("Times New Roman", 12, vcl::clRed, {vcl::fsBold, vcl::fsItalic}));
  fonts.push_back(MakeFont("Courier", 10, vcl::clBlue, {vcl::fsUnderline}));
  fonts.push_back(MakeFont("Verdana", 9, vcl::clMoneyGreen, {vcl::fsStrikeOut}));
  fonts.push_back(MakeFont("Tahoma", 11, vcl::clBlack));  // a fifth: no room
  for (int i = 0; i < 5; ++i) Cell(ctString, "f", i, 0, vcl::taLeftJustify, fonts[i].get(), vcl::clYellow);
  Cell(ctString, "same format again", 5, 0, vcl::taLeftJustify, fonts[1].get(), vcl::clYellow);
  Cell(ctString, "no font", 6, 0, vcl::taLeftJustify, nullptr, vcl::clMoneyGreen);

  // Only four font slots exist, so Tahoma is not added.
  ASSERT_EQ(x_.Fonts().size(), 4u);
  // Five cells with fonts and the "no font" cell make six formats. The repeat of the Times font
  // with yellow reuses format 1.
  ASSERT_EQ(x_.Formats().size(), 6u);
  EXPECT_EQ(x_.Formats()[4]->FontIndex(), -1);
  EXPECT_EQ(x_.Formats()[5]->FontIndex(), -1);

  const Book book = End();
  // BIFF has no font index 4, so the book's list has a placeholder there, and the writer's fonts
  // start at index 5.
  ASSERT_EQ(book.Fonts.size(), 5u + 4u + 1u)
      << "four default fonts, index 4 skipped, the writer's four, the bold one of the captions";
  const auto& times = book.Fonts[6];
  EXPECT_EQ(times.Name, "Times New Roman");
  // Heights are in twentieths of a point: 12 pt × 20 = 240.
  EXPECT_EQ(times.Height, 240);
  EXPECT_TRUE(times.Bold && times.Italic && !times.Underline);
  EXPECT_EQ(times.Color, 10);
  EXPECT_TRUE(book.Fonts[7].Underline);
  EXPECT_TRUE(book.Fonts[8].Strike);
  EXPECT_EQ(book.Fonts[8].Color, 0x7FFF) << "a colour off the palette is automatic";
  EXPECT_EQ(book.Fonts[5].Color, 0x7FFF) << "black is automatic";

  const auto xf = [&](int row) { return book.Xfs.at(book.At(row, 0)->Xf); };
  // Formats that got a font point at book fonts 5 to 8 in the order the fonts were first used.
  for (int row = 0; row < 4; ++row) EXPECT_EQ(xf(row).Font, 5 + row) << "row " << row;
  EXPECT_EQ(xf(4).Font, 0) << "no room: the default font";
  EXPECT_EQ(book.At(5, 0)->Xf, book.At(1, 0)->Xf);
  EXPECT_EQ(xf(0).Fill, 13) << "yellow";
  EXPECT_EQ(xf(6).Fill, 0) << "a colour off the palette fills nothing";
  // EndFile clears the font and format lists, so a later file starts with empty lists.
  EXPECT_TRUE(x_.Fonts().empty() && x_.Formats().empty()) << "lists are emptied at the file end";
}

TEST_F(XlsTest, WithoutColoursAndFontsNoFormatsAreKept) {
  Begin();
  auto font = MakeFont("Courier", 10, vcl::clBlue);
  Cell(ctString, "x", 0, 0, vcl::taLeftJustify, font.get(), vcl::clRed);
  const Book book = End();
  EXPECT_TRUE(x_.Formats().empty());
  EXPECT_EQ(book.Xfs.at(book.At(0, 0)->Xf).Font, 0);
  EXPECT_EQ(book.Xfs.at(book.At(0, 0)->Xf).Fill, 0);
}

// The client anchors of the sheet's pictures: first column and row, last
// column and row.
std::vector<std::array<int, 4>> Anchors(const Book& book) {
  // The DRAWING record bodies are joined, so a search can run across the whole sheet's drawing
  // data at once.
  std::string drawing;
  for (const Record& r : book.Sheet)
    if (r.Id == xls::kRecDrawing) drawing += r.Body;
  std::vector<std::array<int, 4>> out;
  const std::string header("\x00\x00\x10\xF0\x12\x00\x00\x00", 8);
  // The search restarts one byte after each match; every match adds one anchor read from the 18
  // bytes that follow the 8-byte header.
  for (auto at = drawing.find(header); at != std::string::npos; at = drawing.find(header, at + 1)) {
    const std::string_view body = std::string_view(drawing).substr(at + 8, 18);
    out.push_back({kztest::xls::Word(body, 2), kztest::xls::Word(body, 6), kztest::xls::Word(body, 10),
                   kztest::xls::Word(body, 14)});
  }
  return out;
}

TEST_F(XlsTest, PicturesSitInTheirCellsAndBadImagesAreDropped) {
  Begin();
  // This 100 × 100 bitmap is used twice, so the picture list holds it twice.
  const std::string bmp = kztest::MakeBmp(100, 100, 24);  // its group needs CONTINUE records
  Cell(ctGraphic, bmp, 1, 0);
  // Scaled to half: 300 × 1090 is shown as 150 × 545, as the checks below confirm.
  Cell(ctGraphic, kztest::MakeBmp(300, 1090, 24), 2, 0);  // twice the tallest row: shown at half
  Cell(ctGraphic, bmp, 3, 0);
  // Kept in the writer's list for now; the sheet gets only three OBJ records, so this unreadable
  // image is dropped when the file is written.
  Cell(ctGraphic, "GIF89a not a bitmap", 4, 0);
  Cell(ctGraphic, "", 5, 0);  // no image: nothing drawn
  ASSERT_EQ(x_.Pictures().size(), 4u);
  EXPECT_EQ(x_.Pictures()[0]->DataSize(), static_cast<int>(bmp.size()));
  EXPECT_EQ(x_.Pictures()[1]->ShownWidth(), 150);
  EXPECT_EQ(x_.Pictures()[1]->ShownHeight(), 545);
  const Book book = End();
  EXPECT_EQ(book.Count(book.Globals, xls::kRecDrawingGroup), 1);
  // The picture data is too large for one DRAWINGGROUP record, so the rest goes into CONTINUE
  // records.
  EXPECT_GE(book.Count(book.Globals, xls::kRecContinue), 3);
  EXPECT_EQ(book.Count(book.Sheet, xls::kRecDrawing), 3);
  EXPECT_EQ(book.Count(book.Sheet, xls::kRecObj), 3);
  // Each picture inside its own cell: no picture reaches another row or
  // column, whose heights and width grow to hold them (2 pixels of margin,
  // 15 twips a pixel).
  EXPECT_EQ(Anchors(book), (std::vector<std::array<int, 4>>{{0, 1, 0, 1}, {0, 2, 0, 2}, {0, 3, 0, 3}}));
  // Each height is the shown picture height plus 2 pixels of margin on each side, times 15: 100 +
  // 4 = 104 and 545 + 4 = 549.
  EXPECT_EQ(book.RowHeights, (std::map<int, int>{{1, 104 * 15}, {2, 549 * 15}, {3, 104 * 15}}));
  // Converts the width back to pixels and compares it with 150 plus 4 pixels of margin.
  EXPECT_GE(book.Widths.at(0) * 7 / 256 + 5, 154) << "the column holds the widest picture";
  EXPECT_NE(book.At(1, 0), nullptr) << "a blank cell under the picture keeps its column in the used range";
}

TEST_F(XlsTest, NothingIsWrittenWithoutAFile) {
  x_.SetFileName("");
  // With an empty name no stream is opened, and every later write must do nothing rather than
  // fail.
  x_.CreateFileStream("");
  x_.WriteFileBegin();
  Cell(ctString, "x");
  x_.EndFile();
  EXPECT_TRUE(std::filesystem::is_empty(dir_.Path()));
}

TEST_F(XlsTest, XlsxTargetsGetAnOfficeOpenXmlWorkbook) {
  Begin("out.XLSX");
  EXPECT_TRUE(x_.WritesXlsx());
  // XLSX allows many more rows than the 65536 of an .xls sheet.
  EXPECT_EQ(x_.RowLimit(), 1048576);
  Cell(ctString, "x");
  x_.EndFile();
  // An Office Open XML workbook is a zip archive, and every zip file starts with "PK".
  EXPECT_EQ(kztest::ReadFile(file_).substr(0, 2), "PK") << "a zip package";
}

// ---- Whole runs over an in-memory engine ----

class XlsRunTest : public XlsTest {
 protected:
  void Use(std::vector<std::string> names, std::vector<kztest::TMemoryDataEngine::Row> rows) {
    engine_ = std::make_unique<kztest::TMemoryDataEngine>(std::move(names), std::move(rows));
    x_.SetDataEngine(engine_.get());
    // Columns come from the engine's field names, since no columns are added by hand.
    x_.SetColumnSource(csDataEngine);
    x_.SetAnimatedStatus(false);
    // Clears the options on every call so each run test starts from the same set.
    x_.SetOptions(TKzOptions{});
    x_.SetFileName(Path());
  }
  std::unique_ptr<kztest::TMemoryDataEngine> engine_;
};

TEST_F(XlsRunTest, EveryFileOfASplitRunIsCompleteOnItsOwn) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(5));
  x_.SetAddTitle(true);
  // Each file gets a caption row and then a blank row, so records start at row 2.
  x_.SetOptions(TKzOptions{soBlankRowAfterCaptions, soColorsFonts});
  // Five records at two per file give three files. The second and third get numbered names derived
  // from out.xls.
  x_.SetRowsPerFile(2);
  x_.Execute();
  ASSERT_EQ(x_.Statistic()->Result(), erCompleted) << x_.LastErrorMessage();
  const char* names[] = {"out.xls", "out001.xls", "out002.xls"};
  for (int f = 0; f < 3; ++f) {
    SCOPED_TRACE(names[f]);
    const Book book = ReadBook(dir_ / names[f]);
    EXPECT_EQ(book.Count(book.Globals, xls::kRecFormat), 36) << "the built-in formats; text cells add none";
    EXPECT_EQ(book.Count(book.Globals, xls::kRecBoundSheet), 1);
    EXPECT_EQ(book.Sheet.front().Id, xls::kRecBof);
    EXPECT_EQ(book.Sheet.back().Id, xls::kRecEof);
    EXPECT_EQ(book.Fonts.size(), 5u + 3u + 1u)
        << "the default Arial, the cells' font and its bold caption form, the bold default";
    EXPECT_EQ(book.At(0, 0)->Text, "N");
    const int records = f < 2 ? 2 : 1;
    // File f holds records 2f + 1 onward; for example, file 1 holds records 3 and 4.
    for (int r = 0; r < records; ++r) EXPECT_EQ(book.At(2 + r, 0)->Text, std::to_string(2 * f + r + 1));
    EXPECT_EQ(book.At(2 + records, 0), nullptr);
  }
}

TEST_F(XlsRunTest, RecordCellsCarryTheirValueUnlessTheEventChangesTheText) {
  rtl::FormatSettings().ShortDateFormat = "dd.MM.yy";
  rtl::FormatSettings().DateSeparator = '.';
  const rtl::TDateTime day = rtl::EncodeDate(1959, 1, 3);
  Use({"D", "N"}, {{rtl::Variant::FromDateTime(day), rtl::Variant(2.5)},
                   {rtl::Variant::FromDateTime(day), rtl::Variant(1.0 / 3)}});
  const std::pair<const char*, TCellType> columns[] = {{"D", ctDate}, {"N", ctDouble}};
  // Declares the column types, so cells carry typed date and double values rather than only text.
  for (const auto& [name, type] : columns) {
    TKzEColumn* column = x_.Columns()->Add();
    column->SetFieldName(name);
    column->SetDataType(type);
  }
  // Changes the text of only the first N cell. A changed text is parsed, and an unchanged one
  // leaves the typed value in force.
  x_.OnGetCellParams = [](vcl::TObject*, bde::TField*, std::string& text, vcl::TFont*, vcl::TAlignment&,
                          vcl::TColor&, TCellType&) {
    if (text == "2.5") text = "7.25";
  };
  x_.Execute();
  ASSERT_EQ(x_.Statistic()->Result(), erCompleted) << x_.LastErrorMessage();
  const Book book = ReadBook(Path());
  EXPECT_EQ(book.At(0, 0)->Number, day) << "03.01.59 read back would be 2059";
  EXPECT_EQ(book.At(0, 1)->Number, 7.25) << "the event's text";
  // One third as a value is exact; its shown text would round to 15 digits.
  EXPECT_EQ(book.At(1, 1)->Number, 1.0 / 3) << "the value, not its 15-digit text";
}

TEST_F(XlsRunTest, TheRowAfter65536FailsTheRunAndLeavesTheEarlierFile) {
  // One record more than the 65536 rows an .xls sheet can hold, with no caption row.
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(65537));
  // Existing content, so the test can show that a failed run does not touch the earlier file.
  kztest::WriteFile(Path(), "earlier worksheet");
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_EQ(x_.LastErrorMessage(), ExcelRowLimitMessage);
  EXPECT_EQ(kztest::ReadFile(Path()), "earlier worksheet");
  // Only out.xls remains, so the writer removed any other file it created during the failed run.
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(dir_.Path()), std::filesystem::directory_iterator()),
      1)
      << "no temporary file left";
}

TEST_F(XlsTest, ExportStyleIsPublishedAndCopied) {
  TKzExportStyle style;
  style.SetStyle(esMSMoney);
  // Setting the published property copies the given style into the writer rather than keeping a
  // pointer to it.
  vcl::SetObjectProp(&x_, "ExportStyle", &style);
  EXPECT_EQ(x_.ExportStyle()->Style(), esMSMoney);
  EXPECT_NE(x_.ExportStyle(), &style);
  EXPECT_EQ(vcl::GetOrdProp(&x_, "Options"), x_.Options().Bits()) << "inherited properties stay reachable";
}

TEST_F(XlsRunTest, DefaultExtensionAndTableType) {
  EXPECT_EQ(x_.GetDefaultFileExt(), ".XLS");
  EXPECT_EQ(x_.TableType(), etXLS);
  EXPECT_FALSE(x_.CanMergeData());
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(1));
  // A name without an extension gets the default ".XLS" appended.
  x_.SetFileName((dir_ / "report").string());
  x_.Execute();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "report.XLS"));
  EXPECT_NO_THROW(ReadBook(dir_ / "report.XLS"));
}

}  // namespace
}  // namespace kz
