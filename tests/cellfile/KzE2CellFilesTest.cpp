// The record loop and the output files of the cell-file exporter: the call
// sequence of one file, file splitting and numbering, events, cancel, errors,
// header and footer lines, merging, flushing and character sets.

#include <algorithm>
#include <climits>
#include <filesystem>

#include "cellfile/KzE2Cell.h"
#include "platform/winapi/SourceFiles.h"
#include "tests/cellfile/CellFileFixture.h"

namespace kztest {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

// Counts newline characters. The fixture's writer puts each cell on its own "row,col:text\n" line,
// so the result is the number of cells written; for example "0,1:H\n1,0:A\n" gives 2.
int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A number of zero or below leaves the name as it is. A positive number is padded to at least
// three digits (1234 is kept whole) and goes before the last dot of the final path part. Dots in
// folder names such as "out.d" are ignored, and a trailing dot stays after the digits.
TEST(NumberedFileName, InsertsThreeDigitsBeforeTheExtension) {
  struct Case {
    std::string Name;
    int Number;
    std::string Expected;
  };
  const Case cases[] = {
      {"data.xls", 0, "data.xls"},
      {"data.xls", -1, "data.xls"},
      {"data.xls", 1, "data001.xls"},
      {"data.xls", 12, "data012.xls"},
      {"data.xls", 123, "data123.xls"},
      {"data.xls", 1234, "data1234.xls"},
      {"data", 1, "data001"},
      {"/tmp/out.d/data", 2, "/tmp/out.d/data002"},
      {"C:\\out.d\\list", 3, "C:\\out.d\\list003"},
      {"a.b.htm", 4, "a.b004.htm"},
      {"list.", 5, "list005."},
  };
  // Streaming the name shows which case failed.
  for (const Case& c : cases) EXPECT_EQ(kz::NumberedFileName(c.Name, c.Number), c.Expected) << c.Name;
}

// ANSI leaves the bytes unchanged, EBCDIC maps four bytes to four bytes, and MS-DOS must equal
// ConvertToOem.
TEST(ConvertCharacterSet, ConvertsByTheChosenSet) {
  EXPECT_EQ(kz::ConvertCharacterSet("A1 \xE9", kz::csANSI_WINDOWS), "A1 \xE9");
  EXPECT_EQ(kz::ConvertCharacterSet("A1 \xE9", kz::csEBCDIC), "\xC1\xF1\x40\x4B");
  EXPECT_EQ(kz::ConvertCharacterSet("A1 \xE9", kz::csASCII_MSDOS), kz::ConvertToOem("A1 \xE9"));
  // Without this check, an OEM conversion that did nothing would let the MS-DOS expectation above
  // pass trivially.
  EXPECT_NE(kz::ConvertToOem("\xE9"), "\xE9");
}

class CellFileRun : public CellFileTest {};

TEST_F(CellFileRun, OneFileCallsTheOperationsInOrder) {
  Use({"a", "b"}, TextRows({"a", "b"}, 2));
  exporter_.SetAddTitle(true);
  AddLines(exporter_.Header(), {"H"});
  AddLines(exporter_.Footer(), {"F"});
  Run();

  // Row numbers run on through the header line (0), title row (1), records (2, 3) and footer line
  // (4). Header and footer text goes in column 1. EndFile is logged before TableEnd and the
  // footer. Dimension(3,3) is the title row plus 2 records, and the 2 columns plus 1, which
  // matches Dimension(101,2) for one column in the split test.
  const Strings expected = {"BeginFile(data.xls,0)",
                            "CreateFileStream(data.xls)",
                            "FileBegin",
                            "Dimension(3,3)",
                            "ColWidth(0,0)",
                            "ColWidth(1,0)",
                            "Header",
                            "RowBegin",
                            "Data(0,1,'H',ctString)",
                            "RowEnd",
                            "TableBegin",
                            "RowBegin",
                            "Data(1,0,'A',ctString)",
                            "Data(1,1,'B',ctString)",
                            "RowEnd",
                            "RowBegin",
                            "Data(2,0,'a1',ctString)",
                            "Data(2,1,'b1',ctString)",
                            "RowEnd",
                            "RowBegin",
                            "Data(3,0,'a2',ctString)",
                            "Data(3,1,'b2',ctString)",
                            "RowEnd",
                            "EndFile",
                            "TableEnd",
                            "Footer",
                            "RowBegin",
                            "Data(4,1,'F',ctString)",
                            "RowEnd",
                            "FileEnd"};
  EXPECT_EQ(exporter_.Log, expected);
  // The fixture's writer turns each Data call into one "row,col:text" line.
  EXPECT_EQ(ReadFile(OutputPath()), "0,1:H\n1,0:A\n1,1:B\n2,0:a1\n2,1:b1\n3,0:a2\n3,1:b2\n4,1:F\n");
  // After the run the table is closed and the stream is released.
  EXPECT_FALSE(exporter_.TableOpen());
  EXPECT_EQ(exporter_.OutputStream(), nullptr);
  // Header line + title row + records + footer line.
  EXPECT_EQ(exporter_.Statistic()->TotalCount(), 1 + 1 + 2 + 1);
  // The engine's position is saved once before the loop and restored once after it.
  EXPECT_EQ(engine_->SavePositionCalls, 1);
  EXPECT_EQ(engine_->RestorePositionCalls, 1);
  // Columns filled for the run are gone again.
  EXPECT_EQ(exporter_.Columns()->Count(), 0);
}

TEST_F(CellFileRun, SplitsFilesAfterRowsPerFileAcceptedRecords) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(250));
  exporter_.SetAddTitle(true);
  exporter_.SetRowsPerFile(100);
  AddLines(exporter_.Header(), {"H"});
  AddLines(exporter_.Footer(), {"F"});
  Run();

  // 250 records at 100 per file give 100, 100 and 50. The first file keeps the plain name, and
  // later ones get 001 and 002 from NumberedFileName.
  EXPECT_EQ(exporter_.Calls({"CreateFileStream"}),
            (Strings{"CreateFileStream(data.xls)", "CreateFileStream(data001.xls)",
                     "CreateFileStream(data002.xls)"}));
  // Title rows plus the records each file holds.
  EXPECT_EQ(exporter_.Calls({"Dimension"}),
            (Strings{"Dimension(101,2)", "Dimension(101,2)", "Dimension(51,2)"}));
  // Each file paired with the number of records it should hold.
  const std::pair<std::string, int> files[] = {{"data.xls", 100}, {"data001.xls", 100}, {"data002.xls", 50}};
  // The value of the first record in each file: 1, then 101, then 201.
  int first = 1;
  for (const auto& [name, records] : files) {
    const std::string text = ReadFile(OutputPath(name));
    // Each file has its own header line, caption row and footer line, and
    // rows restart at 0: the first record sits in row 2.
    EXPECT_EQ(CountLines(text), 1 + 1 + records + 1) << name;
    // rfind at position 0 is a starts-with test: header line, caption, then the file's first
    // record in row 2.
    EXPECT_EQ(text.rfind("0,1:H\n1,0:N\n2,0:" + std::to_string(first) + "\n", 0), 0u) << name;
    // The footer goes in row records + 2, after header row 0, caption row 1 and records in rows
    // 2..records+1. For example, 50 records give "52,1:F".
    EXPECT_NE(text.find(std::to_string(records + 2) + ",1:F\n"), std::string::npos) << name;
    first += records;
  }
  // Every split file is closed with its own FileEnd.
  EXPECT_EQ(exporter_.Calls({"FileEnd"}).size(), 3u);
}

TEST_F(CellFileRun, RejectedRecordsNeitherCountNorReachProgress) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(250));
  exporter_.SetRowsPerFile(100);
  int current = 0;
  // Rejects every fifth record. Rejected records do not count toward RowsPerFile, so 200 accepted
  // records fill exactly two files and no third file is made.
  exporter_.OnBeforeRecord = [&](vcl::TObject*, bool& accept) {
    ++current;
    accept = current % 5 != 0;  // 200 of 250 accepted
  };
  std::vector<int> progress;
  exporter_.OnProgress = [&](vcl::TObject*, int curValue, int, bool&) { progress.push_back(curValue); };
  Run();

  EXPECT_EQ(exporter_.Calls({"CreateFileStream"}),
            (Strings{"CreateFileStream(data.xls)", "CreateFileStream(data001.xls)"}));
  EXPECT_EQ(CountLines(ReadFile(OutputPath("data.xls"))), 100);
  EXPECT_EQ(CountLines(ReadFile(OutputPath("data001.xls"))), 100);
  // Per accepted record the count of those before it, then the final report.
  ASSERT_EQ(progress.size(), 201u);
  // Only the per-record values are checked. The value of the final report is left open.
  for (int i = 0; i < 200; ++i) EXPECT_EQ(progress[i], i);
}

TEST_F(CellFileRun, OnGetFileNameRenamesEveryFile) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(3));
  exporter_.SetRowsPerFile(2);
  // Called once per file with numbers 0 and 1, since 3 records at 2 per file make two files. The
  // name it sets replaces the default completely.
  exporter_.OnGetFileName = [&](vcl::TObject*, int number, std::string& name) {
    name = OutputPath("part" + std::to_string(number) + ".txt");
  };
  Run();
  EXPECT_TRUE(fs::exists(OutputPath("part0.txt")));
  EXPECT_TRUE(fs::exists(OutputPath("part1.txt")));
  EXPECT_FALSE(fs::exists(OutputPath("data.xls")));
}

TEST_F(CellFileRun, CancelFromOnProgressStillEndsTheFile) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(10));
  AddLines(exporter_.Footer(), {"F"});
  int afterRecord = 0;
  exporter_.OnAfterRecord = [&](vcl::TObject*, bool&) { ++afterRecord; };
  // Progress reports the number of accepted records before the current one, so value 3 arrives
  // before the fourth record. That record is then skipped, but the file is still ended normally.
  exporter_.OnProgress = [&](vcl::TObject*, int curValue, int, bool& abort) { abort = curValue == 3; };
  Run(kz::erCanceled);

  // Records 1..3 written; the fourth is neither written nor followed by OnAfterRecord.
  EXPECT_EQ(afterRecord, 3);
  // With no header and no title, the footer goes directly after record row 2.
  EXPECT_EQ(ReadFile(OutputPath()), "0,0:1\n1,0:2\n2,0:3\n3,1:F\n");
  EXPECT_EQ(engine_->RestorePositionCalls, 1);
  // The last seven log entries.
  const Strings tail(exporter_.Log.end() - 7, exporter_.Log.end());
  EXPECT_EQ(tail, (Strings{"EndFile", "TableEnd", "Footer", "RowBegin", "Data(3,1,'F',ctString)", "RowEnd",
                           "FileEnd"}));
}

TEST_F(CellFileRun, CancelFromOnAfterRecordStopsAfterThatRecord) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(10));
  // Aborting after the first record leaves only that record's row.
  exporter_.OnAfterRecord = [&](vcl::TObject*, bool& abort) { abort = true; };
  Run(kz::erCanceled);
  EXPECT_EQ(ReadFile(OutputPath()), "0,0:1\n");
}

TEST_F(CellFileRun, WithoutRecordsExportIfEmptyDecidesWhetherAFileIsWritten) {
  // The fixture's exporter is reused on each pass, so the log and the header and footer lines are
  // reset first. Otherwise the second pass would see the first pass's calls and duplicated lines.
  for (const bool exportIfEmpty : {true, false}) {
    SCOPED_TRACE(exportIfEmpty);
    exporter_.Log.clear();
    Use({"a"}, {});
    exporter_.SetExportIfEmpty(exportIfEmpty);
    exporter_.SetAddTitle(true);
    exporter_.Header()->Clear();
    exporter_.Footer()->Clear();
    AddLines(exporter_.Header(), {"H"});
    AddLines(exporter_.Footer(), {"F"});
    // Each pass uses its own name, so the file written when exportIfEmpty is true cannot make the
    // false case look written.
    const std::string name = exportIfEmpty ? "empty.xls" : "none.xls";
    exporter_.SetFileName(OutputPath(name));
    Run();
    if (exportIfEmpty) {
      // With no records, the footer follows the title in row 2. Dimension counts just the title
      // row and one column plus 1.
      EXPECT_EQ(ReadFile(OutputPath(name)), "0,1:H\n1,0:A\n2,1:F\n");
      EXPECT_EQ(exporter_.Calls({"Dimension"}), Strings{"Dimension(1,2)"});
    } else {
      EXPECT_FALSE(fs::exists(OutputPath(name)));
      EXPECT_TRUE(exporter_.Calls({"BeginFile", "CreateFileStream", "Header", "Footer", "FileEnd"}).empty());
    }
  }
}

TEST_F(CellFileRun, FooterLinesFollowTheLastRecord) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(9));
  // Existing comment aside, the footer lines then take rows 10 and 11, in column 1.
  exporter_.SetAddTitle(true);  // caption in row 0, records in rows 1..9
  AddLines(exporter_.Footer(), {"F1", "F2"});
  Run();
  EXPECT_EQ(exporter_.Calls({"Data(10", "Data(11"}),
            (Strings{"Data(10,1,'F1',ctString)", "Data(11,1,'F2',ctString)"}));
}

TEST_F(CellFileRun, HeaderAndFooterCellsGoThroughOnGetCellParams) {
  // With no records, only the header and footer cells reach the event. Both arrive with a null
  // field, and the changed text, colour and cell type all reach the writer.
  Use({"N"}, {});
  AddLines(exporter_.Header(), {"h"});
  AddLines(exporter_.Footer(), {"f"});
  exporter_.OnGetCellParams = [](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont*,
                                 vcl::TAlignment&, vcl::TColor& background, kz::TCellType& cellType) {
    EXPECT_EQ(field, nullptr);
    text = "<" + text + ">";
    background = 0x123456;
    cellType = kz::ctMEMO;
  };
  Run();
  ASSERT_EQ(exporter_.Cells.size(), 2u);
  for (const TRecordedCell& cell : exporter_.Cells) {
    EXPECT_EQ(cell.CellType, kz::ctMEMO);
    EXPECT_EQ(cell.Background, 0x123456);
  }
  EXPECT_EQ(exporter_.Cells[0].Text, "<h>");
  EXPECT_EQ(exporter_.Cells[1].Text, "<f>");
}

TEST_F(CellFileRun, FlushesToDiskEvery1025RowEnds) {
  // Pairs of record count and expected flushes per run. 1024 row ends give none, 1025 give one,
  // and 2050 give two.
  const std::pair<int, int> cases[] = {{1024, 0}, {1025, 1}, {2050, 2}};
  for (const auto& [rows, flushes] : cases) {
    Use({"N"}, TMemoryDataEngine::NumberedRows(rows));
    Run();
    EXPECT_EQ(exporter_.FlushCount(), flushes) << rows << " rows";
  }
}

TEST_F(CellFileRun, MergeAppendsOnlyWhereTheWriterAllowsIt) {
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    // The old content is rewritten on each pass, so every pass starts from the same file.
    WriteFile(OutputPath(), "old\n");
    Use({"N"}, TMemoryDataEngine::NumberedRows(1));
    SetOptions({kz::soMergeData});
    exporter_.MergeAllowed = allowed;
    Run();
    // With soMergeData, the new rows are appended only when the writer allows merging. Otherwise
    // the file is overwritten.
    EXPECT_EQ(ReadFile(OutputPath()), allowed ? "old\n0,0:1\n" : "0,0:1\n");
  }
}

TEST_F(CellFileRun, CreatesMissingFoldersOfTheOutputFile) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(1));
  // Neither "sub" nor "deeper" exists yet.
  exporter_.SetFileName(OutputPath("sub/deeper/data.xls"));
  Run();
  EXPECT_EQ(ReadFile(OutputPath("sub/deeper/data.xls")), "0,0:1\n");
}

TEST_F(CellFileRun, AFileThatCannotBeCreatedFailsTheRunNamingIt) {
  // A plain file named "blocker" stands where a folder is needed, so the output file cannot be
  // created.
  WriteFile(OutputPath("blocker"), "");
  Use({"N"}, TMemoryDataEngine::NumberedRows(1));
  exporter_.SetFileName(OutputPath("blocker/data.xls"));
  Run(kz::erFailed);
  EXPECT_NE(exporter_.LastErrorMessage().find("blocker/data.xls"), std::string::npos)
      << exporter_.LastErrorMessage();
}

TEST_F(CellFileRun, EmptyFileNameWritesNothing) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(2));
  AddLines(exporter_.Footer(), {"F"});
  // An empty name still reaches CreateFileStream, but nothing is written to disk, not even the
  // footer.
  exporter_.OnGetFileName = [](vcl::TObject*, int, std::string& name) { name.clear(); };
  Run();
  EXPECT_EQ(exporter_.Calls({"CreateFileStream"}), Strings{"CreateFileStream()"});
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
}

TEST_F(CellFileRun, AWriterErrorLeavesTheEarlierFileAndNoPartialOne) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(5));
  AddLines(exporter_.Footer(), {"F"});
  WriteFile(OutputPath(), "earlier file");
  // One column and cells counted from 0, so cell 2 is the third record.
  exporter_.FailAtCell = 2;  // the third record
  Run(kz::erFailed);
  EXPECT_EQ(exporter_.LastErrorMessage(), "writer failed at cell 2");
  // The earlier file keeps its content and no other file remains. A failing run therefore leaves
  // the target untouched.
  EXPECT_EQ(ReadFile(OutputPath()), "earlier file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1)
      << "no temporary file left";
  EXPECT_EQ(exporter_.OutputStream(), nullptr);
  // Unlike a cancelled run, a failed run does not restore the engine's position.
  EXPECT_EQ(engine_->RestorePositionCalls, 0);
}

TEST_F(CellFileRun, ASplitRunThatFailsReplacesNoneOfItsFiles) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(5));
  // 5 records at 2 per file would make data.xls, data001.xls and data002.xls.
  exporter_.SetRowsPerFile(2);
  WriteFile(OutputPath(), "earlier file");
  exporter_.FailAtCell = 4;  // the first record of the third file
  Run(kz::erFailed);
  // The first two files were complete before the failure, yet neither replaced or created
  // anything.
  EXPECT_EQ(ReadFile(OutputPath()), "earlier file");
  EXPECT_FALSE(fs::exists(OutputPath("data001.xls")));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.Path()), fs::directory_iterator()), 1);

  // Complete, all files appear together.
  Run();
  // Data.xls now holds the new records 1 and 2, and the third file holds record 5.
  EXPECT_EQ(ReadFile(OutputPath()), "0,0:1\n1,0:2\n");
  EXPECT_EQ(ReadFile(OutputPath("data002.xls")), "0,0:5\n");
}

TEST_F(CellFileRun, AFailedRunRemovesTheFoldersItMade) {
  // "sub" exists before the runs and "new" does not, which separates folders the run made from
  // ones it found.
  fs::create_directory(OutputPath("sub"));
  for (const char* name : {"sub/deeper/data.xls", "new/deeper/data.xls"}) {
    SCOPED_TRACE(name);
    Use({"N"}, TMemoryDataEngine::NumberedRows(3));
    exporter_.SetFileName(OutputPath(name));
    exporter_.FailAtCell = 1;
    Run(kz::erFailed);
  }
  // Only "deeper", which the run created, is removed from inside "sub". The whole "new" tree goes.
  EXPECT_TRUE(fs::is_empty(OutputPath("sub"))) << "a folder that was there stays";
  EXPECT_FALSE(fs::exists(OutputPath("new")));
}

TEST_F(CellFileRun, ARunThatWouldWriteASourceFileWritesNothing) {
  Use({"N"}, TMemoryDataEngine::NumberedRows(5));
  exporter_.SetRowsPerFile(2);
  WriteFile(OutputPath("data001.xls"), "source");
  // The source-file list is cleared before and after, so its entries cannot leak into other tests.
  winapi::ClearSourceFiles();
  winapi::AddSourceFile(OutputPath("data001.xls"));
  Run(kz::erFailed);
  winapi::ClearSourceFiles();
  EXPECT_NE(exporter_.LastErrorMessage().find("data001.xls: it is the source table's file"),
            std::string::npos)
      << exporter_.LastErrorMessage();
  // The clash is found before any file is written, even though it only concerns the second file.
  EXPECT_FALSE(fs::exists(OutputPath())) << "the second file's clash stops the run before the first file";
  EXPECT_EQ(ReadFile(OutputPath("data001.xls")), "source");
}

TEST_F(CellFileRun, CharacterSetConvertsHeaderTitleAndRecordText) {
  Use({"a"}, {{rtl::Variant("a1")}});
  exporter_.SetAddTitle(true);
  exporter_.SetCharacterSet(kz::csEBCDIC);
  AddLines(exporter_.Header(), {"A1"});
  Run();
  // The three cells are the header line, the caption and the record, and each one is converted.
  ASSERT_EQ(exporter_.Cells.size(), 3u);
  EXPECT_EQ(exporter_.Cells[0].Text, "\xC1\xF1");
  EXPECT_EQ(exporter_.Cells[1].Text, "\xC1");
  EXPECT_EQ(exporter_.Cells[2].Text, "\x81\xF1");
}

// An engine whose record count (taken from a table header) claims the most
// records an int holds while it has only a few rows.
class ClaimingDataEngine : public TMemoryDataEngine {
 public:
  using TMemoryDataEngine::TMemoryDataEngine;
  // Claims the most records an int can hold, while the engine has only two rows.
  int RecordCount() override { return INT_MAX; }
};

TEST_F(CellFileRun, RecordCountAtTheIntLimitKeepsRowCountsInRange) {
  // Both layouts must give the same first Dimension value, one below INT_MAX, instead of adding
  // title rows past the int range.
  const std::pair<kz::TKzELayout, std::string> cases[] = {{kz::elColumnar, "Dimension(2147483646,3)"},
                                                          {kz::elTabularForm, "Dimension(2147483646,3)"}};
  // Added once, so the header line applies to both passes.
  AddLines(exporter_.Header(), {"H"});
  for (const auto& [layout, dimension] : cases) {
    SCOPED_TRACE(static_cast<int>(layout));
    exporter_.Log.clear();
    // A new claiming engine on each pass. The exporter is pointed at it before the layout is set.
    engine_ = std::make_unique<ClaimingDataEngine>(Strings{"a", "b"}, TextRows({"a", "b"}, 2));
    exporter_.SetDataEngine(engine_.get());
    exporter_.SetLayout(layout);
    exporter_.SetAddTitle(true);
    Run();
    EXPECT_EQ(exporter_.Calls({"Dimension"}), Strings{dimension});
    // The total count stays at INT_MAX even though a header line and title rows are written as
    // well.
    EXPECT_EQ(exporter_.Statistic()->TotalCount(), INT_MAX);
  }
}

}  // namespace
}  // namespace kztest
