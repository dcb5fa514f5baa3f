// The worksheet writer driven through its operations: the file sequence,
// cell records by cell type, widths and dimensions, fonts and formats,
// pictures; and through whole runs: split files and the row limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "formats/KzE2XLS.h"
#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/cellfile/MemoryDataEngine.h"
#include "tests/formats/xls/XlsBytes.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/platform/vcl/Fonts.h"
#include "tests/support/TestEnv.h"

namespace kz {
namespace {

using kztest::MakeFont;
using kztest::xls::Hex;
using kztest::xls::Record;
using kztest::xls::Records;
using kztest::xls::ToHex;
using kztest::xls::Word;

// US-English settings for every test, restored afterwards.
class XlsTest : public ::testing::Test {
 protected:
  XlsTest() { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }

  // Opens the output file and writes the file start, as BeginFile does.
  void Begin() {
    X.SetFileName(Path());
    X.CreateFileStream(Path());
    X.WriteFileBegin();
  }
  // Ends the file (XF, FONT, drawing group, EOF) and returns its records.
  std::vector<Record> End() {
    X.EndFile();
    return Records(kztest::ReadFile(Path()));
  }
  // The records after the 36 FORMAT records, without the final EOF.
  std::vector<Record> Body() {
    auto all = End();
    EXPECT_EQ(all.back().Id, xls::kRecEof);
    return {all.begin() + 38, all.end() - 1};
  }
  void Cell(TCellType type, const std::string& text, int row = 0, int col = 0,
            vcl::TAlignment align = vcl::taLeftJustify, vcl::TFont* font = nullptr,
            vcl::TColor bg = vcl::clWhite) {
    X.WriteData(nullptr, type, row, col, text, align, font, bg);
  }
  std::string Path() const { return (Dir / "out.xls").string(); }

  rtl::TFormatSettingsSaver Saver;
  kztest::TempDir Dir;
  TKzExportToXLS X;
};

TEST_F(XlsTest, FileStartsWithBofCodePageAndTheBuiltInFormats) {
  rtl::FormatSettings().CurrencyString = "EUR";
  rtl::FormatSettings().CurrencyFormat = 3;
  rtl::FormatSettings().ShortDateFormat = "dd.MM.yyyy";
  rtl::FormatSettings().ShortTimeFormat = "h:mm AMPM";
  Begin();
  const auto recs = End();
  ASSERT_EQ(recs.size(), 2u + 36u + 1u);
  EXPECT_EQ(ToHex(recs[0].Body), "00 00 10 00 BB 0D");
  EXPECT_EQ(recs[1].Id, xls::kRecCodePage);
  EXPECT_EQ(ToHex(recs[1].Body), "E4 04");

  std::vector<int> indexes;
  std::map<int, std::string> texts;
  for (int i = 2; i < 38; ++i) {
    ASSERT_EQ(recs[i].Id, xls::kRecFormat);
    const int index = Word(recs[i].Body, 0);
    indexes.push_back(index);
    EXPECT_EQ(static_cast<unsigned char>(recs[i].Body[2]), recs[i].Body.size() - 3);
    texts[index] = recs[i].Body.substr(3);
  }
  std::vector<int> expected;
  for (int i = 0; i <= 22; ++i) expected.push_back(i);
  for (int i = 37; i <= 49; ++i) expected.push_back(i);
  EXPECT_EQ(indexes, expected);
  EXPECT_EQ(texts[0], "General");
  EXPECT_EQ(texts[7], "00.00 EUR");
  EXPECT_EQ(texts[14], "dd.MM.yyyy");
  EXPECT_EQ(texts[18], "h:mm AM/PM");
  EXPECT_EQ(texts[22], "dd.MM.yyyy h:mm AM/PM");
  EXPECT_EQ(texts[42], "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)");
  EXPECT_EQ(texts[49], "@");
  EXPECT_EQ(recs.back().Id, xls::kRecEof);
}

TEST(XlsFormats, CurrencyAndAmPm) {
  EXPECT_EQ(CurrencyFormatText("$", 0), "$00.00");
  EXPECT_EQ(CurrencyFormatText("$", 1), "00.00$");
  EXPECT_EQ(CurrencyFormatText("kr", 2), "kr 00.00");
  EXPECT_EQ(CurrencyFormatText("kr", 3), "00.00 kr");
  EXPECT_EQ(CurrencyFormatText("$", 9), "00.00$");
  EXPECT_EQ(AmPmFormat("h:mm ampm"), "h:mm am/pm");
  EXPECT_EQ(AmPmFormat("HH:mm"), "HH:mm");
  EXPECT_EQ(AmPmFormat("h:mm AM/PM"), "h:mm AM/PM");
}

struct CellCase {
  const char* Name;
  TCellType Type;
  std::string Text;
  const char* Bytes;  // the cell record, or "" for no record
  TKzOptions Options{};
};

class XlsCells : public XlsTest, public ::testing::WithParamInterface<CellCase> {};

TEST_P(XlsCells, RecordByCellType) {
  X.SetOptions(GetParam().Options);
  Begin();
  Cell(GetParam().Type, GetParam().Text, 2, 1, vcl::taRightJustify);
  const auto body = Body();
  std::string got;
  for (const Record& r : body) {
    got += std::string(1, static_cast<char>(r.Id & 0xFF)) + static_cast<char>(r.Id >> 8);
    got += std::string(1, static_cast<char>(r.Body.size() & 0xFF)) + static_cast<char>(r.Body.size() >> 8) +
           r.Body;
  }
  EXPECT_EQ(ToHex(got), ToHex(Hex(GetParam().Bytes)));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, XlsCells,
    ::testing::Values(
        CellCase{"IntegerInByteRange", ctInteger, "200", "02 00 09 00 02 00 01 00 00 01 03 C8 00"},
        CellCase{"IntegerAboveByteRangeIsNumber", ctInteger, "300",
                 "03 00 0F 00 02 00 01 00 00 01 03 00 00 00 00 00 C0 72 40"},
        CellCase{"NegativeIntegerIsNumber", ctInteger, "-5",
                 "03 00 0F 00 02 00 01 00 00 01 03 00 00 00 00 00 00 14 C0"},
        CellCase{"IntegerTextThatIsNoNumberGivesZero", ctInteger, "x1",
                 "03 00 0F 00 02 00 01 00 00 01 03 00 00 00 00 00 00 00 00"},
        CellCase{"DoubleWithFormat2", ctDouble, "1.5",
                 "03 00 0F 00 02 00 01 00 00 02 03 00 00 00 00 00 00 F8 3F"},
        CellCase{"CurrencyWithFormat7", ctCurrency, "-2.25",
                 "03 00 0F 00 02 00 01 00 00 07 03 00 00 00 00 00 00 02 C0"},
        // 31 December 2005 is day 38717 (0x973D).
        CellCase{"DateAsDayNumber", ctDate, "12/31/2005", "02 00 09 00 02 00 01 00 00 0E 03 3D 97"},
        // 1 January 2100 is day 73051: beyond a 16-bit INTEGER, kept as NUMBER.
        CellCase{"DateBeyondIntegerRangeIsNumber", ctDate, "1/1/2100",
                 "03 00 0F 00 02 00 01 00 00 0E 03 00 00 00 00 B0 D5 F1 40"},
        CellCase{"DateBeforeTheEpochIsNumber", ctDate, "12/29/1899",
                 "03 00 0F 00 02 00 01 00 00 0E 03 00 00 00 00 00 00 F0 BF"},
        // 2 January 1900 18:00 = 3.75.
        CellCase{"DateTimeWithFormat22", ctDateTime, "1/2/1900 6:00:00 PM",
                 "03 00 0F 00 02 00 01 00 00 16 03 00 00 00 00 00 00 0E 40"},
        CellCase{"TimeWithFormat18", ctTime, "6:00:00 AM",
                 "03 00 0F 00 02 00 01 00 00 12 03 00 00 00 00 00 00 D0 3F"},
        // A date no calendar shows keeps its text; the run goes on.
        CellCase{"UnreadableDateIsLabel", ctDate, "0/0/0000",
                 "04 00 10 00 02 00 01 00 00 0E 03 08 30 2F 30 2F 30 30 30 30"},
        CellCase{"UnreadableTimeIsZero", ctTime, "soon",
                 "03 00 0F 00 02 00 01 00 00 12 03 00 00 00 00 00 00 00 00"},
        CellCase{"StringLabel", ctString, "Ab", "04 00 0A 00 02 00 01 00 00 00 03 02 41 62"},
        CellCase{"BooleanLabel", ctBoolean, "True", "04 00 0C 00 02 00 01 00 00 00 03 04 54 72 75 65"},
        CellCase{"EmptyDoubleGivesNothing", ctDouble, "", ""},
        CellCase{"EmptyDoubleWithBlankValues", ctDouble, "", "01 00 07 00 02 00 01 00 00 02 03",
                 TKzOptions{soExportBlankValues}},
        CellCase{"FieldMaskWritesLabelsWithTheFormat", ctDouble, "1.5",
                 "04 00 0B 00 02 00 01 00 00 02 03 03 31 2E 35", TKzOptions{soFieldMask}}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.Name); });

TEST_F(XlsTest, LongLabelKeeps255CharactersAndColumnsBeyond255AreDropped) {
  Begin();
  Cell(ctString, std::string(300, 'L'), 0, 0);
  Cell(ctString, "kept", 0, 255);
  Cell(ctString, "dropped", 0, 256);
  const auto body = Body();
  ASSERT_EQ(body.size(), 2u);
  EXPECT_EQ(body[0].Body.substr(8), std::string(255, 'L'));
  EXPECT_EQ(Word(body[1].Body, 2), 255);
  EXPECT_EQ(X.Statistic()->CurrentColumn(), 255) << "a dropped cell does not move the column";
}

TEST_F(XlsTest, AlignmentByte) {
  Begin();
  Cell(ctString, "l", 0, 0, vcl::taLeftJustify);
  Cell(ctString, "c", 0, 1, vcl::taCenter);
  Cell(ctString, "r", 0, 2, vcl::taRightJustify);
  const auto body = Body();
  ASSERT_EQ(body.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(body[i].Body[6], i + 1);
}

TEST_F(XlsTest, DimensionsAndColumnWidths) {
  Begin();
  X.WriteDimension(120, 5);
  X.WriteDimension(70000, 300);
  X.WriteColWidth(0, 10);
  X.WriteColWidth(1, 0);
  X.WriteColWidth(2, 30);
  X.WriteColWidth(256, 8);
  const auto body = Body();
  ASSERT_EQ(body.size(), 4u);
  EXPECT_EQ(ToHex(body[0].Body), "00 00 78 00 00 00 04 00 00 00");
  EXPECT_EQ(ToHex(body[1].Body), "00 00 70 11 00 00 FE 00 00 00");  // 70000 kept to 16 bits
  EXPECT_EQ(ToHex(body[2].Body), "00 00 00 0C");                    // width 10 written as 12
  EXPECT_EQ(ToHex(body[3].Body), "02 02 00 1E");
}

TEST_F(XlsTest, PaletteOfTheStandardColours) {
  EXPECT_EQ(PaletteIndex(vcl::clBlack), 8);
  EXPECT_EQ(PaletteIndex(vcl::clRed), 10);
  EXPECT_EQ(PaletteIndex(vcl::clNavy), 18);
  EXPECT_EQ(PaletteIndex(vcl::clGray), 23);
  EXPECT_EQ(PaletteIndex(vcl::clWindow), 9) << "system colour resolved first";
  EXPECT_EQ(PaletteIndex(vcl::clMoneyGreen), 0);
}

TEST_F(XlsTest, FiveFontsInUseKeepTheDefaultAndThreeMore) {
  X.SetOptions(TKzOptions{soColorsFonts});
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

  ASSERT_EQ(X.Fonts().size(), 4u);
  ASSERT_EQ(X.Formats().size(), 6u);
  EXPECT_EQ(X.Formats()[4]->FontIndex(), -1);
  EXPECT_EQ(X.Formats()[5]->FontIndex(), -1);

  const auto body = Body();
  // 7 cells, 6 XF, 4 FONT: XF right after the cells, fonts after them.
  ASSERT_EQ(body.size(), 7u + 6u + 4u);
  // Attribute byte 1: format number e * 64 for e = 0..3 shows, 4 adds nothing,
  // 5 wraps to 1; the repeated format is e = 1.
  const int bits[] = {0x00, 0x40, 0x80, 0xC0, 0x00, 0x40, 0x40};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(body[i].Id, xls::kRecLabel);
    EXPECT_EQ(static_cast<unsigned char>(body[i].Body[5]), bits[i]) << "cell " << i;
  }
  // XF: font index, format index i + 59, fill by the background's palette.
  EXPECT_EQ(ToHex(body[7].Body), "00 00 3B 00 01 00 20 80 0C 20 01 00 00 00 00 00");
  EXPECT_EQ(ToHex(body[11].Body), "FF FF 3F 00 01 00 20 80 0C 20 01 00 00 00 00 00");
  EXPECT_EQ(ToHex(body[12].Body), "FF FF 40 00 01 00 20 80 00 00 00 00 00 00 00 00");
  // FONT: height, style, colour (0x7FFF for none/black), name.
  EXPECT_EQ(ToHex(body[13].Body), ToHex(Hex("A0 00 00 00 FF 7F 05") + "Arial"));
  EXPECT_EQ(ToHex(body[14].Body), ToHex(Hex("F0 00 03 00 0A 00 0F") + "Times New Roman"));
  EXPECT_EQ(ToHex(body[15].Body), ToHex(Hex("C8 00 04 00 0C 00 07") + "Courier"));
  EXPECT_EQ(ToHex(body[16].Body), ToHex(Hex("B4 00 08 00 FF 7F 07") + "Verdana"));
  EXPECT_TRUE(X.Fonts().empty() && X.Formats().empty()) << "lists are emptied at the file end";
}

TEST_F(XlsTest, WithoutColoursAndFontsNoFormatsAreKept) {
  Begin();
  auto font = MakeFont("Courier", 10, vcl::clBlue);
  Cell(ctString, "x", 0, 0, vcl::taLeftJustify, font.get(), vcl::clRed);
  const auto body = Body();
  ASSERT_EQ(body.size(), 1u);
  EXPECT_EQ(body[0].Body[5], 0);
}

TEST_F(XlsTest, PicturesGoIntoTheDrawingGroupAndBadImagesAreDropped) {
  Begin();
  const std::string bmp = kztest::MakeBmp(4, 4, 24);
  Cell(ctGraphic, bmp, 1, 0);
  Cell(ctGraphic, "GIF89a not a bitmap", 2, 0);
  Cell(ctGraphic, "", 3, 0);  // no image: an empty entry
  ASSERT_EQ(X.Pictures().size(), 2u);
  EXPECT_EQ(X.Pictures()[0]->DataSize(), static_cast<int>(bmp.size()));
  const auto body = Body();
  ASSERT_EQ(body.size(), 1u) << "no cell records for pictures";
  EXPECT_EQ(body[0].Id, xls::kRecDrawingGroup);
  EXPECT_EQ(body[0].Body, xls::DrawingGroupData({{xls::kBlipDib, bmp.substr(14)}, {xls::kBlipEmpty, {}}}));
}

TEST_F(XlsTest, LargePictureContinuesInContinueRecords) {
  Begin();
  Cell(ctGraphic, kztest::MakeBmp(100, 100, 24));
  const auto body = Body();
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(body[0].Id, xls::kRecDrawingGroup);
  for (std::size_t i = 1; i < body.size(); ++i) EXPECT_EQ(body[i].Id, xls::kRecContinue);
  for (const Record& r : body) EXPECT_LE(r.Body.size(), xls::kMaxRecordBody);
}

TEST_F(XlsTest, NothingIsWrittenWithoutAFile) {
  X.SetFileName("");
  X.CreateFileStream("");
  X.WriteFileBegin();
  Cell(ctString, "x");
  X.EndFile();
  EXPECT_TRUE(std::filesystem::is_empty(Dir.Path()));
}

// ---- Whole runs over an in-memory engine ----

class XlsRunTest : public XlsTest {
 protected:
  void Use(std::vector<std::string> names, std::vector<kztest::TMemoryDataEngine::Row> rows) {
    Engine = std::make_unique<kztest::TMemoryDataEngine>(std::move(names), std::move(rows));
    X.SetDataEngine(Engine.get());
    X.SetColumnSource(csDataEngine);
    X.SetAnimatedStatus(false);
    X.SetOptions(TKzOptions{});
    X.SetFileName(Path());
  }
  std::unique_ptr<kztest::TMemoryDataEngine> Engine;
};

TEST_F(XlsRunTest, EveryFileOfASplitRunIsCompleteOnItsOwn) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(5));
  X.SetAddTitle(true);
  X.SetOptions(TKzOptions{soBlankRowAfterCaptions, soColorsFonts});
  X.SetRowsPerFile(2);
  X.Execute();
  ASSERT_EQ(X.Statistic()->Result(), erCompleted) << X.LastErrorMessage();
  for (const char* name : {"out.xls", "out001.xls", "out002.xls"}) {
    SCOPED_TRACE(name);
    const auto recs = Records(kztest::ReadFile(Dir / name));
    ASSERT_GT(recs.size(), 40u);
    EXPECT_EQ(recs[0].Id, xls::kRecBof);
    EXPECT_EQ(recs[1].Id, xls::kRecCodePage);
    EXPECT_EQ(
        std::count_if(recs.begin(), recs.end(), [](const Record& r) { return r.Id == xls::kRecFormat; }), 36);
    EXPECT_EQ(recs[38].Id, xls::kRecDimensions);
    EXPECT_EQ(recs.back().Id, xls::kRecEof);
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Record& r) { return r.Id == xls::kRecEof; }),
              1);
    // Each file has its own formats and fonts, written after its cells.
    const auto firstXF =
        std::find_if(recs.begin(), recs.end(), [](const Record& r) { return r.Id == xls::kRecXF; });
    ASSERT_NE(firstXF, recs.end());
    EXPECT_TRUE(std::none_of(firstXF, recs.end(), [](const Record& r) {
      return r.Id == xls::kRecLabel || r.Id == xls::kRecInteger || r.Id == xls::kRecNumber;
    }));
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Record& r) { return r.Id == xls::kRecFont; }),
              2);  // the default Arial and the cells' font
  }
}

TEST_F(XlsRunTest, TheRowAfter65536FailsTheRunAndLeavesTheEarlierFile) {
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(65537));
  kztest::WriteFile(Path(), "earlier worksheet");
  X.Execute();
  EXPECT_EQ(X.Statistic()->Result(), erFailed);
  EXPECT_EQ(X.LastErrorMessage(), ExcelRowLimitMessage);
  EXPECT_EQ(kztest::ReadFile(Path()), "earlier worksheet");
  EXPECT_EQ(
      std::distance(std::filesystem::directory_iterator(Dir.Path()), std::filesystem::directory_iterator()),
      1)
      << "no temporary file left";
}

TEST_F(XlsTest, ExportStyleIsPublishedAndCopied) {
  TKzExportStyle style;
  style.SetStyle(esMSMoney);
  vcl::SetObjectProp(&X, "ExportStyle", &style);
  EXPECT_EQ(X.ExportStyle()->Style(), esMSMoney);
  EXPECT_NE(X.ExportStyle(), &style);
  EXPECT_EQ(vcl::GetOrdProp(&X, "Options"), X.Options().Bits()) << "inherited properties stay reachable";
}

TEST_F(XlsRunTest, DefaultExtensionAndTableType) {
  EXPECT_EQ(X.GetDefaultFileExt(), ".XLS");
  EXPECT_EQ(X.TableType(), etXLS);
  EXPECT_FALSE(X.CanMergeData());
  Use({"N"}, kztest::TMemoryDataEngine::NumberedRows(1));
  X.SetFileName((Dir / "report").string());
  X.Execute();
  EXPECT_TRUE(std::filesystem::exists(Dir / "report.XLS"));
}

}  // namespace
}  // namespace kz
