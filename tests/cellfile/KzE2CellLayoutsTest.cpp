// What goes into the rows: band, caption and blank title rows, the three
// layouts, record cells of every column kind, colours and cell events, and the
// detail levels nested in each master row.

#include <algorithm>

#include "cellfile/KzE2Cell.h"
#include "tests/cellfile/CellFileFixture.h"

namespace kztest {
namespace {

using Strings = std::vector<std::string>;

// Fixture for the tests that check which rows and cells a run produces.
class CellFileLayout : public CellFileTest {};

// The log between the main table's TableBegin and the end of the file.
Strings TableCalls(const TCellRecordingExporter& exporter) { return exporter.Slice("TableBegin", "EndFile"); }

TEST_F(CellFileLayout, BandRowMergesTheVisibleColumnsOfABand) {
  struct Case {
    bool BandVisible;
    Strings BandRow;
  };
  // A visible band merges columns 0 and 1 under its caption, and column c outside the band gets a
  // blank cell in the band row. A hidden band gives one blank cell per visible column.
  const Case cases[] = {
      {true, {"RowBegin", "Merged(0,0,2,'Band')", "Data(0,2,'',ctBlank)", "RowEnd"}},
      // An invisible band leaves ordinary blank cells.
      {false, {"RowBegin", "Data(0,0,'',ctBlank)", "Data(0,1,'',ctBlank)", "Data(0,2,'',ctBlank)", "RowEnd"}},
  };
  // Columns and bands are cleared on each pass so each case builds only its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.BandVisible);
    exporter_.Log.clear();
    exporter_.Columns()->Clear();
    exporter_.Bands()->Clear();
    Use({"a", "b", "c", "x"}, {{rtl::Variant(1), rtl::Variant(2), rtl::Variant(3), rtl::Variant(4)}});
    exporter_.SetAddTitle(true);
    SetOptions({kz::soExportBands});
    kz::TKzEColumnBand* band = exporter_.Bands()->Add();
    band->SetCaption("Band");
    band->SetVisible(c.BandVisible);
    // A hidden column of the band comes first and takes no position.
    AddColumn("x", "X", false)->SetBandIndex(0);
    AddColumn("a", "A")->SetBandIndex(0);
    AddColumn("b", "B")->SetBandIndex(0);
    AddColumn("c", "C")->SetBandIndex(7);  // out of range: no band
    // Widths 10 to 13 follow list order, so the missing 10 in the ColWidth log shows that the
    // hidden column x is skipped.
    for (int i = 0; i < 4; ++i) exporter_.Columns()->Items(i)->SetWidth(10 + i);
    Run();

    Strings expected = {"TableBegin"};
    expected.insert(expected.end(), c.BandRow.begin(), c.BandRow.end());
    const Strings rest = {
        "RowBegin", "Data(1,0,'A',ctString)", "Data(1,1,'B',ctString)", "Data(1,2,'C',ctString)", "RowEnd",
        "RowBegin", "Data(2,0,'1',ctString)", "Data(2,1,'2',ctString)", "Data(2,2,'3',ctString)", "RowEnd",
        "EndFile"};
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(TableCalls(exporter_), expected);
    // Three rows (band, caption, one record), and three visible columns plus 1.
    EXPECT_EQ(exporter_.Calls({"Dimension", "ColWidth"}),
              (Strings{"Dimension(3,4)", "ColWidth(0,11)", "ColWidth(1,12)", "ColWidth(2,13)"}));
  }
}

TEST_F(CellFileLayout, ReversedColumnarTurnsRowsIntoColumns) {
  Use({"a", "b"}, TextRows({"a", "b"}, 2));
  exporter_.SetLayout(kz::elReversedColumnar);
  exporter_.SetAddTitle(true);
  SetOptions({kz::soBlankRowAfterCaptions});
  AddLines(exporter_.Header(), {"H"});
  // The two widths differ, so the test shows that every output column takes the largest, 8.
  AddColumn("a", "A")->SetWidth(3);
  AddColumn("b", "B")->SetWidth(8);
  Run();

  // Captions in column 1 (after one header line), blanks in 2, records from 3.
  EXPECT_EQ(exporter_.Calls({"Data"}),
            (Strings{"Data(0,1,'H',ctString)", "Data(0,1,'A',ctString)", "Data(1,1,'B',ctString)",
                     "Data(0,2,'',ctBlank)", "Data(1,2,'',ctBlank)", "Data(0,3,'a1',ctString)",
                     "Data(1,3,'b1',ctString)", "Data(0,4,'a2',ctString)", "Data(1,4,'b2',ctString)"}));
  // The widest column's width for every output column: title rows + records + 1.
  EXPECT_EQ(exporter_.Calls({"Dimension", "ColWidth"}),
            (Strings{"Dimension(2,5)", "ColWidth(0,8)", "ColWidth(1,8)", "ColWidth(2,8)", "ColWidth(3,8)",
                     "ColWidth(4,8)"}));
}

// In tabular form each field becomes a row of caption, blank and value. Each record's block is
// followed by an unused row, which is why the second record starts at row 3.
TEST_F(CellFileLayout, TabularFormPutsCaptionBlankAndValueSideBySide) {
  Use({"a", "b"}, TextRows({"a", "b"}, 2));
  exporter_.SetLayout(kz::elTabularForm);
  exporter_.SetAddTitle(true);
  SetOptions({kz::soBlankRowAfterCaptions});
  int events = 0;
  exporter_.OnGetCellParams = [&](vcl::TObject*, bde::TField*, std::string&, vcl::TFont*, vcl::TAlignment&,
                                  vcl::TColor&, kz::TCellType&) { ++events; };
  Run();

  // No caption row; records are separated by one row without cells.
  EXPECT_EQ(TableCalls(exporter_), (Strings{"TableBegin",
                                            "RowBegin",
                                            "Data(0,0,'A',ctString)",
                                            "Data(0,1,'',ctBlank)",
                                            "Data(0,2,'a1',ctString)",
                                            "RowEnd",
                                            "RowBegin",
                                            "Data(1,0,'B',ctString)",
                                            "Data(1,1,'',ctBlank)",
                                            "Data(1,2,'b1',ctString)",
                                            "RowEnd",
                                            "RowBegin",
                                            "Data(3,0,'A',ctString)",
                                            "Data(3,1,'',ctBlank)",
                                            "Data(3,2,'a2',ctString)",
                                            "RowEnd",
                                            "RowBegin",
                                            "Data(4,0,'B',ctString)",
                                            "Data(4,1,'',ctBlank)",
                                            "Data(4,2,'b2',ctString)",
                                            "RowEnd",
                                            "EndFile"}));
  EXPECT_EQ(exporter_.Calls({"Dimension", "ColWidth"}),
            (Strings{"Dimension(8,4)", "ColWidth(0,0)", "ColWidth(1,0)", "ColWidth(2,0)"}));
  // Caption and blank cells take the title's colour and raise no event.
  EXPECT_EQ(events, 4);
  EXPECT_EQ(exporter_.Cells[0].Background, vcl::clSilver);
}

// Field names replace the upper-case captions the fixture uses elsewhere, such as "A".
TEST_F(CellFileLayout, CaptionsCanShowTheFieldNames) {
  Use({"a", "b"}, TextRows({"a", "b"}, 1));
  exporter_.SetAddTitle(true);
  SetOptions({kz::soUseFieldNameAsCaption});
  Run();
  EXPECT_EQ(exporter_.Calls({"Data(0"}), (Strings{"Data(0,0,'a',ctString)", "Data(0,1,'b',ctString)"}));
}

TEST_F(CellFileLayout, WithoutTitlesOnlyTheTableBeginsAndEnds) {
  for (const bool addTitle : {false, true}) {
    SCOPED_TRACE(addTitle);
    exporter_.Log.clear();
    Use({"a"}, TextRows({"a"}, 1));
    exporter_.SetAddTitle(addTitle);
    // A writer that refuses titles gets no caption row or blank row, even with AddTitle and
    // soBlankRowAfterCaptions set. Dimension is then just one record and one column plus 1.
    exporter_.TitlesAllowed = false;  // a writer without title rows
    SetOptions({kz::soBlankRowAfterCaptions});
    Run();
    EXPECT_EQ(TableCalls(exporter_),
              (Strings{"TableBegin", "RowBegin", "Data(0,0,'a1',ctString)", "RowEnd", "EndFile"}));
    EXPECT_EQ(exporter_.Calls({"Dimension"}), Strings{"Dimension(1,2)"});
  }
}

// Each master row holds a nested detail table. Its caption shares the master's row 1, and its two
// records take rows 2 and 3.
TEST_F(CellFileLayout, DetailLevelTablesNestInsideTheMasterRow) {
  TMemoryDataEngine detail({"d"}, TextRows({"d"}, 2));
  Use({"m"}, TextRows({"m"}, 2));
  exporter_.SetAddTitle(true);
  kz::TKzEDataLevel* level = exporter_.DetailSources()->Add();
  level->SetColumnSource(kz::csDataEngine);
  level->SetDataEngine(&detail);
  std::vector<std::pair<int, kz::TKzEDataLevel*>> levels;
  bool tableOpenThroughout = true;
  exporter_.OnGetCellParams = [&](vcl::TObject*, bde::TField*, std::string&, vcl::TFont*, vcl::TAlignment&,
                                  vcl::TColor&, kz::TCellType&) {
    levels.emplace_back(exporter_.Statistic()->CurrentLevel(), exporter_.Statistic()->CurrentDataLevel());
    // The end of a detail table does not close the main one.
    tableOpenThroughout = tableOpenThroughout && exporter_.TableOpen();
  };
  Run();

  const Strings masterRecord = {"RowBegin",
                                "Data(1,0,'m1',ctString)",
                                "TableBegin",
                                "RowBegin",
                                "Data(1,0,'D',ctString)",
                                "RowEnd",
                                "RowBegin",
                                "Data(2,0,'d1',ctString)",
                                "RowEnd",
                                "RowBegin",
                                "Data(3,0,'d2',ctString)",
                                "RowEnd",
                                "TableEnd",
                                "RowEnd"};
  // Points at the RowBegin just before the first master cell. The ASSERT_LE keeps the slice inside
  // the log.
  const auto begin = std::find(exporter_.Log.begin(), exporter_.Log.end(), "Data(1,0,'m1',ctString)") - 1;
  ASSERT_LE(begin + masterRecord.size(), exporter_.Log.end());
  EXPECT_EQ(Strings(begin, begin + masterRecord.size()), masterRecord);
  // The next master row starts after the last detail row.
  EXPECT_EQ(exporter_.Calls({"Data(5,0,'m"}), Strings{"Data(5,0,'m2',ctString)"});

  // Main caption, then per master record: its cell, level caption, 2 level records.
  using L = std::pair<int, kz::TKzEDataLevel*>;
  // In order: the main caption at level 0, then for each master record its cell at level 0 and
  // three level-1 cells (the caption plus two records).
  const std::vector<L> expectedLevels = {{0, nullptr}, {0, nullptr}, {1, level}, {1, level}, {1, level},
                                         {0, nullptr}, {1, level},   {1, level}, {1, level}};
  EXPECT_EQ(levels, expectedLevels);
  EXPECT_TRUE(tableOpenThroughout);
  EXPECT_FALSE(exporter_.TableOpen());
  // The level's columns were filled for the run only; its engine survives.
  EXPECT_EQ(level->Columns()->Count(), 0);
  EXPECT_EQ(level->ActiveEngine(), nullptr);
  EXPECT_EQ(level->DataEngine(), &detail);
  // The level points at the local engine "detail", so it is removed before the test ends, while
  // that engine still exists.
  exporter_.DetailSources()->Clear();
}

TEST_F(CellFileLayout, DetailLevelKeepsItsOwnColumns) {
  TMemoryDataEngine detail({"d"}, TextRows({"d"}, 1));
  Use({"m"}, TextRows({"m"}, 1));
  kz::TKzEDataLevel* level = exporter_.DetailSources()->Add();
  level->SetColumnSource(kz::csDataEngine);
  level->SetDataEngine(&detail);
  // Columns set on the level before the run are used instead of the engine's fields and are kept
  // afterwards, unlike the filled-in columns of the previous test.
  kz::TKzEColumn* column = level->Columns()->Add();
  column->SetFieldName("d");
  column->SetColumnKind(kz::ckConstant);
  Run();
  EXPECT_EQ(exporter_.Calls({"Data"}), (Strings{"Data(0,0,'m1',ctString)", "Data(0,0,'d',ctString)"}));
  EXPECT_EQ(level->Columns()->Count(), 1);
  exporter_.DetailSources()->Clear();
}

TEST_F(CellFileLayout, StyleColoursFollowTheOutputRowNumbers) {
  Use({"a"}, TextRows({"a"}, 2));
  exporter_.SetAddTitle(true);
  SetOptions({kz::soBlankRowAfterCaptions});
  exporter_.ExportStyle()->SetStyle(kz::esBrick);
  const vcl::TColor odd = exporter_.ExportStyle()->OddColor();
  const vcl::TColor even = exporter_.ExportStyle()->EvenColor();
  // Without two different colours, the parity check below would prove nothing.
  ASSERT_NE(odd, even);
  AddLines(exporter_.Header(), {"H"});
  Run();

  // Header line 0, caption row 2, blank row 3, records 4 and 5.
  std::vector<vcl::TColor> colours;
  for (const TRecordedCell& cell : exporter_.Cells) colours.push_back(cell.Background);
  // Colours follow output row parity, not record order: header 0 and caption 2 are even, blank row
  // 3 is odd, and records in rows 4 and 5 are even and odd.
  EXPECT_EQ(colours, (std::vector<vcl::TColor>{even, even, odd, even, odd}));
  EXPECT_FALSE(exporter_.Cells[2].HasFont);  // the blank row's cells carry no font
}

// The constant column shows its field name "42" in every record. RowNo gives the record number 1,
// 2. The unknown system variable "row" gives empty ctString text. Column a keeps its text but
// takes the ctInteger type.
TEST_F(CellFileLayout, ConstantAndSystemVariableColumns) {
  Use({"a"}, TextRows({"a"}, 2));
  exporter_.SetAddTitle(true);
  kz::TKzEColumn* constant = AddColumn("42", "K");
  constant->SetColumnKind(kz::ckConstant);
  constant->SetDataType(kz::ctInteger);
  kz::TKzEColumn* rowNumber = AddColumn("RowNo", "R");
  rowNumber->SetColumnKind(kz::ckSysVar);
  rowNumber->SetDataType(kz::ctInteger);
  kz::TKzEColumn* unknown = AddColumn("row", "U");
  unknown->SetColumnKind(kz::ckSysVar);
  AddColumn("a", "A")->SetDataType(kz::ctInteger);
  Run();
  EXPECT_EQ(exporter_.Calls({"Data(1", "Data(2"}),
            (Strings{"Data(1,0,'42',ctInteger)", "Data(1,1,'1',ctInteger)", "Data(1,2,'',ctString)",
                     "Data(1,3,'a1',ctInteger)", "Data(2,0,'42',ctInteger)", "Data(2,1,'2',ctInteger)",
                     "Data(2,2,'',ctString)", "Data(2,3,'a2',ctInteger)"}));
}

// The hidden first column takes no output position, but CurrentColumn still counts it, giving 1
// and 2.
TEST_F(CellFileLayout, RecordCellEventSeesTheColumnIndexAndTheEngineHasTheLastWord) {
  Use({"a", "b"}, TextRows({"a", "b"}, 2));
  exporter_.SetAddTitle(true);
  AddLines(exporter_.Header(), {"H"});
  AddColumn("a", "A", false);
  AddColumn("a", "A");
  AddColumn("b", "B");
  std::vector<int> columns;
  exporter_.OnGetCellParams = [&](vcl::TObject*, bde::TField*, std::string& text, vcl::TFont*,
                                  vcl::TAlignment&, vcl::TColor& background, kz::TCellType& cellType) {
    // Skips the header and caption cells so only record cells are recorded.
    if (text.empty() || (text[0] != 'a' && text[0] != 'b')) return;  // header and captions
    columns.push_back(exporter_.Statistic()->CurrentColumn());
    text += "!";
    background = 0x111111;
    cellType = kz::ctMEMO;
  };
  std::vector<std::pair<int, int>> engineCalls;
  // Called after the event with the record index and output column. Its colour for column 1 wins
  // over the event's.
  engine_->OnCellParams = [&](int rowNumber, int columnIndex, vcl::TColor& background) {
    engineCalls.emplace_back(rowNumber, columnIndex);
    if (columnIndex == 1) background = 0x222222;
  };
  Run();

  EXPECT_EQ(columns, (std::vector<int>{1, 2, 1, 2}));
  EXPECT_EQ(engineCalls, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {1, 1}}));
  EXPECT_EQ(exporter_.Calls({"Data(2", "Data(3"}),
            (Strings{"Data(2,0,'a1!',ctMEMO)", "Data(2,1,'b1!',ctMEMO)", "Data(3,0,'a2!',ctMEMO)",
                     "Data(3,1,'b2!',ctMEMO)"}));
  // Cells 0 to 2 are the header and captions, so 3 and 4 are a1 and b1: the event's colour, then
  // the engine's override.
  EXPECT_EQ(exporter_.Cells[3].Background, 0x111111);
  EXPECT_EQ(exporter_.Cells[4].Background, 0x222222);
}

}  // namespace
}  // namespace kztest
