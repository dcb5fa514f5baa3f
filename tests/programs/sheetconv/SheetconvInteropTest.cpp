// SHEETCONV's workbooks read back by readers nobody on the team wrote:
// xlrd (values, date cells, widths, alignment, a 65,536-row sheet), SheetJS
// (values), Apache POI's HSSF (the whole workbook, strictly), Gnumeric (text
// and numbers, no complaint), LibreOffice (values as shown, widths, the
// picture) and, for .xlsx, openpyxl and LibreOffice (a 200,000-row sheet too).
// Each test skips with a message when its reader is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/programs/sheetconv/SheetconvFixtures.h"
#include "tests/support/DBaseWriter.h"

namespace kztest::sheetconv {
namespace {

// Python interpreter used both to run the reader scripts and for the one-line checks passed with
// -c.
constexpr const char* kPython = "/usr/bin/python3";

// Splits text into lines on '\n' with getline, so a final newline adds no empty element and empty
// text gives an empty vector; a '\r' stays at the end of its line. The tests compare these vectors
// as a whole or search them for one exact line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Each test gets a fresh scratch folder holding types.xls and customers.xls, converted before the
// test body runs; tests that need .xlsx convert again into the same folder.
class SheetconvInterop : public ::testing::Test {
 protected:
  // The types table and the README sample converted into the scratch folder.
  void SetUp() override {
    // The 60 x 60 picture written into the types table is the size LibreOfficeShowsThePicture
    // later reads back from the PDF.
    WriteTypesTable(dir_.Path(), MakeBmp(60, 60, 24));
    // An ASSERT inside SetUp ends the test before its body, so no reader runs against a missing
    // workbook.
    ASSERT_EQ(Sheetconv({"types.db", "types.xls"}, dir_.Path()).ExitCode, 0);
    ASSERT_EQ(Sheetconv({SampleTable().string(), "customers.xls"}, dir_.Path()).ExitCode, 0);
  }
  // Absolute path inside the scratch folder; the readers are started through kztest::Run with no
  // working folder, so relative names would not find the files.
  std::string File(const char* name) const { return (dir_ / name).string(); }
  TempDir dir_;
};

// True when python3 can import xlrd; the import is run as a child process, so a missing module
// only makes the tests skip.
bool HaveXlrd() { return Run({kPython, "-c", "import xlrd"}).ExitCode == 0; }

// xlrd sees the .xls as BIFF, where column widths are in 1/256 of a character: 4096 is 16
// characters, 1536 is 6.
TEST_F(SheetconvInterop, XlrdReadsValuesDatesWidthsAndAlignment) {
  if (!HaveXlrd()) GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  const RunResult r = kztest::Run({kPython, ReadersScript("xlrd_cells.py").string(), File("types.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // Alignment 3 (right) for numbers, 1 (left) for text and dates; widths fit
  // the bold captions and the values; dates and times are date cells; the
  // memo's line break is LF; the Paradox graphic leaves a blank cell under
  // its picture.
  const std::vector<std::string> expected{
      "sheet 4 11",
      "width 0 4096",
      "width 1 2560",
      "width 2 2816",
      "width 3 1536",
      "width 4 2048",
      "width 5 2560",
      "width 6 3072",
      "width 7 5376",
      "width 8 1792",
      "width 9 3328",
      "width 10 2816",
      "cell 0 0 text 1 Name",
      "cell 0 1 text 3 Amount",
      "cell 0 2 text 3 Price",
      "cell 0 3 text 3 Qty",
      "cell 0 4 text 3 Id",
      "cell 0 5 text 1 Day",
      "cell 0 6 text 1 Clock",
      "cell 0 7 text 1 Stamp",
      "cell 0 8 text 1 Paid",
      "cell 0 9 text 1 Note",
      "cell 0 10 text 1 Photo",
      "cell 2 0 text 1 M\xC3\xBCller & S\xC3\xB6hne",
      "cell 2 1 number 3 1234.5",
      "cell 2 2 number 3 19.99",
      "cell 2 3 number 3 200.0",
      "cell 2 4 number 3 70000.0",
      "cell 2 5 date 1 2002-03-05",
      "cell 2 6 date 1 1899-12-31T14:07:30",
      "cell 2 7 date 1 2002-03-05T14:07:30",
      "cell 2 8 bool 1 True",
      "cell 2 9 text 1 First line\\nsecond line",
      "cell 2 10 blank 1 ",
      "cell 3 0 text 1 Caf\xC3\xA9 \xE2\x82\xAC 5",
      "cell 3 1 number 3 -0.25",
      "cell 3 2 number 3 -5.0",
      "cell 3 3 number 3 -5.0",
      "cell 3 4 number 3 300.0",
      "cell 3 5 date 1 2100-01-01",
      "cell 3 6 date 1 1899-12-31",
      "cell 3 8 bool 1 False",
  };
  // The comparison is exact and ordered: there is no line for cell 3 7 or for any cell of row 4,
  // so the script reports no cells there.
  EXPECT_EQ(Lines(r.Out), expected);
}

// The look lambda runs xlrd_look.py for one row index, given as a string, and returns its output
// lines; a failed run is an EXPECT, so the returned lines are still compared.
TEST_F(SheetconvInterop, XlrdSeesASheetSetUpAsAPersonWould) {
  if (!HaveXlrd()) GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  const auto look = [&](const char* row) {
    const RunResult r =
        kztest::Run({kPython, ReadersScript("xlrd_look.py").string(), File("types.xls"), row});
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    return Lines(r.Out);
  };
  // Named after the table, frozen below the blank row after the captions,
  // filtered over the captions' columns down to the records; the row of the
  // picture (60 pixels and a margin) and the two-line memo grown.
  const std::vector<std::string> sheet{"sheet 0 types 4", "frozen 2", "filter 0 3 0 10", "height 2 960"};
  // The caption row: bold with a line below.
  std::vector<std::string> captions = sheet;
  // Eleven columns, 0 to 10, one line per caption cell.
  for (int c = 0; c <= 10; ++c) captions.push_back("look " + std::to_string(c) + " 1 1 0 General");
  EXPECT_EQ(look("0"), captions);
  // The first record: the memo wrapped; Boolean cells are no text.
  const auto record = look("2");
  // Only the memo column is checked here, by searching for its exact line among the row's output.
  EXPECT_NE(std::find(record.begin(), record.end(), "look 9 0 0 1 General"), record.end())
      << ::testing::PrintToString(record);
}

// Row and column indexes are 0-based, so the sample's first record is row 2, after the caption row
// and the blank row.
TEST_F(SheetconvInterop, XlrdReadsTheReadmeSample) {
  if (!HaveXlrd()) GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  const RunResult r = kztest::Run({kPython, ReadersScript("xlrd_cells.py").string(), File("customers.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto lines = Lines(r.Out);
  for (const char* want : {"cell 2 1 text 1 M\xC3\xBCller & S\xC3\xB6hne", "cell 2 3 number 3 1520.5",
                           "cell 2 4 date 1 1998-03-14", "cell 5 1 text 1 \xC3\x85sa Bj\xC3\xB6rk",
                           "cell 3 3 number 3 -42.25", "cell 5 4 date 1 1989-12-31"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << r.Out;
  }
}

// SheetJS is run from the repository's own node_modules; NODE_PATH is passed through /usr/bin/env
// so node finds the xlsx package without a global install.
TEST_F(SheetconvInterop, SheetJSReadsTheValues) {
  const auto modules = std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "node" / "node_modules";
  if (!HaveProgram("node") || !std::filesystem::exists(modules / "xlsx")) {
    GTEST_SKIP() << "node or the npm package xlsx missing (cd tests/node && npm install)";
  }
  const RunResult r = kztest::Run({"/usr/bin/env", "NODE_PATH=" + modules.string(), "node",
                                   ReadersScript("sheetjs_cells.js").string(), File("types.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto lines = Lines(r.Out);
  // SheetJS gives raw date serials in the 1900 system: 37320 is 2002-03-05, and the fraction
  // .588541666 times 86400 is 50850 seconds, 14:07:30.
  for (const char* want :
       {"cell 0 0 s Name", "cell 2 0 s M\xC3\xBCller & S\xC3\xB6hne", "cell 2 1 n 1234.5", "cell 2 3 n 200",
        "cell 2 4 n 70000", "cell 2 5 n 37320", "cell 2 7 n 37320.588541666664",
        "cell 3 0 s Caf\xC3\xA9 \xE2\x82\xAC 5", "cell 3 5 n 73051", "cell 3 8 b false"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << r.Out;
  }
}

// Apache POI's HSSF text extractor: it reads the workbook through HSSFWorkbook.
RunResult RunPoi(const std::string& file) {
  // The classpath joins POI and the commons libraries it loads, all from the system Java folder
  // that the skip check tests for poi.jar.
  const std::string j = "/usr/share/java/";
  const std::string cp = j + "poi.jar:" + j + "commons-collections4.jar:" + j + "commons-math3.jar:" + j +
                         "commons-codec.jar:" + j + "commons-compress.jar:" + j + "commons-logging.jar";
  return Run({"java", "-Dfile.encoding=UTF-8", "-cp", cp, "org.apache.poi.hssf.extractor.ExcelExtractor",
              "-i", file});
}

// ExcelExtractor prints every sheet as tab-separated text, so name and amount appear joined by a
// tab; an empty stderr shows that POI logged no complaint while parsing.
TEST_F(SheetconvInterop, PoiHssfReadsTheWholeWorkbook) {
  if (!HaveProgram("java") || !std::filesystem::exists("/usr/share/java/poi.jar")) {
    GTEST_SKIP() << "Apache POI missing (apt-get install libapache-poi-java)";
  }
  const RunResult r = RunPoi(File("types.xls"));  // its picture needs CONTINUE records
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_NE(r.Out.find("Paid"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("M\xC3\xBCller & S\xC3\xB6hne\t1234.5"), std::string::npos) << r.Out;
}

// ssconvert writes the first sheet as CSV; the name is quoted because it holds an ampersand and a
// space, and any warning on stderr fails the test.
TEST_F(SheetconvInterop, GnumericReadsTextAndNumbersWithoutComplaint) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert missing (apt-get install gnumeric)";
  const RunResult r =
      kztest::Run({"ssconvert", "-T", "Gnumeric_stf:stf_csv", File("types.xls"), File("g.csv")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "") << "no warning";
  const std::string csv = ReadFile(dir_ / "g.csv");
  EXPECT_EQ(Lines(csv).at(0), "Name,Amount,Price,Qty,Id,Day,Clock,Stamp,Paid,Note,Photo");
  EXPECT_NE(csv.find("\"M\xC3\xBCller & S\xC3\xB6hne\",1234.5,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("-0.25,-5,-5,300,"), std::string::npos) << csv;
}

// Each run gets its own LibreOffice profile inside the scratch folder so it does not share or lock
// a user profile, and timeout stops a hung soffice after 300 seconds.
TEST_F(SheetconvInterop, LibreOfficeShowsDatesMoneyAndWidths) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  const std::string profile = "file://" + (dir_ / "profile").string();
  auto convert = [&](const std::string& filter, const char* file) {
    return kztest::Run({"timeout", "300", "soffice", "-env:UserInstallation=" + profile, "--headless",
                        "--convert-to", filter, "--outdir", (dir_ / "lo").string(), File(file)});
  };
  // Cell content "as shown": the number formats are applied. (LibreOffice
  // shows the Boolean cells of .xls files as 1 and 0, whatever their format.)
  RunResult r = convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "types.xls");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string csv = ReadFile(dir_ / "lo" / "types.csv");
  EXPECT_EQ(Lines(csv).at(0), "Name,Amount,Price,Qty,Id,Day,Clock,Stamp,Paid,Note,Photo");
  EXPECT_NE(
      csv.find(
          "M\xC3\xBCller & S\xC3\xB6hne,1234.5,$19.99,200,70000,3/5/2002,2:07:30 PM,3/5/2002 2:07:30 PM,"),
      std::string::npos)
      << csv;
  // The negative price shows as ($5.00) under its currency format, and the null Stamp leaves an
  // empty field.
  EXPECT_NE(csv.find("Caf\xC3\xA9 \xE2\x82\xAC 5,-0.25,($5.00),-5,300,1/1/2100,12:00 AM,,"),
            std::string::npos)
      << csv;
  r = convert("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "customers.xls");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(ReadFile(dir_ / "lo" / "customers.csv").find(",3/14/1998,"), std::string::npos);

  // Widths survive a conversion to .xlsx: they fit the sample's captions and values.
  r = convert("xlsx", "customers.xls");
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // The width check needs openpyxl; without it the test skips after the CSV checks have already
  // passed.
  if (kztest::Run({kPython, "-c", "import openpyxl"}).ExitCode != 0) GTEST_SKIP() << "openpyxl missing";
  // Widths of columns A, B and E must lie within 1.5 characters of 5, 17 and 13; on a mismatch the
  // script prints the widths, so the output is not ok.
  const RunResult w =
      kztest::Run({kPython, "-c",
                   "import openpyxl,sys; s=openpyxl.load_workbook(sys.argv[1]).active; "
                   "w={c: s.column_dimensions[c].width for c in 'ABE'}; "
                   "print('ok' if all(abs(w[c] - v) <= 1.5 for c, v in zip('ABE', (5, 17, 13))) else w)",
                   (dir_ / "lo" / "customers.xlsx").string()});
  ASSERT_EQ(w.ExitCode, 0) << w.Err;
  EXPECT_EQ(w.Out, "ok\n") << "widths of A, B and E about 5, 17 and 13 characters";
}

// The picture is checked by converting each workbook to PDF and listing the PDF's images.
TEST_F(SheetconvInterop, LibreOfficeShowsThePicture) {
  if (!HaveProgram("soffice") || !HaveProgram("pdfimages")) {
    GTEST_SKIP() << "LibreOffice or pdfimages missing (apt-get install libreoffice-calc-nogui poppler-utils)";
  }
  const std::string profile = "file://" + (dir_ / "profile").string();
  for (const char* file : {"types.xls", "types.xlsx"}) {
    SCOPED_TRACE(file);
    if (std::string(file) == "types.xlsx") {
      // The .xlsx is converted only on the second pass; the .xls already exists from SetUp.
      ASSERT_EQ(Sheetconv({"types.db", file}, dir_.Path()).ExitCode, 0);
    }
    const RunResult r =
        kztest::Run({"timeout", "300", "soffice", "-env:UserInstallation=" + profile, "--headless",
                     "--convert-to", "pdf", "--outdir", (dir_ / "pdf").string(), File(file)});
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    const auto pdf = (dir_ / "pdf" / file).replace_extension(".pdf");
    const RunResult images = kztest::Run({"pdfimages", "-list", pdf.string()});
    ASSERT_EQ(images.ExitCode, 0) << images.Err;
    // A header, a rule, then one line per image: the 60 x 60 picture.
    const auto lines = Lines(images.Out);
    // pdfimages -list prints two heading lines, so three lines means exactly one image.
    ASSERT_EQ(lines.size(), 3u) << images.Out;
    std::istringstream row(lines[2]);
    std::string page, num, type;
    int width = 0, height = 0;
    // The first five columns of an image line are page, number, type, width and height; the widths
    // parsed must be the picture's 60 x 60 pixels.
    row >> page >> num >> type >> width >> height;
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, 60);
  }
}

// The conversion runs before the skip checks, so a failed .xlsx conversion fails the test even
// without openpyxl.
TEST_F(SheetconvInterop, XlsxReadsInOpenpyxlAndLibreOffice) {
  ASSERT_EQ(Sheetconv({"types.db", "types.xlsx"}, dir_.Path()).ExitCode, 0);
  if (kztest::Run({kPython, "-c", "import openpyxl"}).ExitCode != 0) {
    GTEST_SKIP() << "openpyxl missing (apt-get install python3-openpyxl)";
  }
  const RunResult r = kztest::Run(
      {kPython, "-c",
       "import sys,openpyxl; s=openpyxl.load_workbook(sys.argv[1]).active; "
       "print(s.max_row, s['A3'].value, s['B3'].value, s['B3'].number_format, s['F3'].value.date(), "
       "s['F3'].number_format, s['H3'].value, s['F3'].alignment.horizontal, s['B3'].alignment.horizontal, "
       "round(s.column_dimensions['A'].width)); "
       // Set up as a person would: named, frozen, filtered, bold captions
       // with a line below, Boolean cells, the memo wrapped in a taller row.
       "print(s.title, s.freeze_panes, s.auto_filter.ref, s['A1'].font.b, s['K1'].border.bottom.style, "
       "s['I3'].data_type, s['I3'].value, s['J3'].alignment.wrap_text, s.row_dimensions[3].height)",
       File("types.xlsx")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // A3 as freeze pane means the caption row and the blank row stay in view; round(width) of column
  // A is 17.
  EXPECT_EQ(
      r.Out,
      "4 M\xC3\xBCller & S\xC3\xB6hne 1234.5 General 2002-03-05 M/d/yyyy 2002-03-05 14:07:30 left right 17\n"
      "types A3 A1:K5 True thin b True True 48.0\n");
  // Without LibreOffice the openpyxl checks still count and only the CSV part is skipped.
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  const std::string profile = "file://" + (dir_ / "profile").string();
  const RunResult lo =
      kztest::Run({"timeout", "300", "soffice", "-env:UserInstallation=" + profile, "--headless",
                   "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                   "--outdir", (dir_ / "lo").string(), File("types.xlsx")});
  ASSERT_EQ(lo.ExitCode, 0) << lo.Out << lo.Err;
  const std::string csv = ReadFile(dir_ / "lo" / "types.csv");
  EXPECT_NE(csv.find("M\xC3\xBCller & S\xC3\xB6hne,1234.5,$19.99,200,70000,3/5/2002,2:07:30 PM,3/5/2002 "
                     "2:07:30 PM,TRUE"),
            std::string::npos)
      << csv;
}

// A sheet of 65,536 rows (captions, blank row, 65,534 records) whose first
// record holds a 20,000-character memo and 1900-02-28, the second 1850-01-01.
class SheetconvFullSheet : public ::testing::Test {
 protected:
  // The 65,536-row workbook is built once for the whole suite and shared by its tests, since
  // writing and converting it costs far more than any single check.
  static void SetUpTestSuite() {
    Dir = new TempDir;
    DBaseWriter w(Dir->Path() / "full.dbf", {{"DAY", 'D', 8}, {"NOTE", 'M', 10}},
                  DBaseWriterOptions{.Version = 0x83});
    using V = TableValue;
    // 19,997 'm' characters plus "end" make the 20,000-character memo, and the xlrd test checks
    // both its length and its last three characters.
    w.Add({V::DateOf(1900, 2, 28), V::Str(std::string(19997, 'm') + "end")});
    w.Add({V::DateOf(1850, 1, 1), V::Str("early")});
    // Records 2 to 65,533 are 65,532 rows; with the two above, the captions and the blank row,
    // that is 65,536 rows. The day cycles 1 to 28: i = 2 gives 1/3/2000, and i = 65533 gives 65533
    // % 28 = 13, so 2000/01/14.
    for (int i = 2; i < 65534; ++i) w.Add({V::DateOf(2000, 1, 1 + i % 28), V::Str("r" + std::to_string(i))});
    w.Close();
    // The exit code is stored rather than asserted, because a static setup function cannot fail a
    // test; each test's SetUp checks it.
    Converted = Sheetconv({"full.dbf", "full.xls"}, Dir->Path()).ExitCode;
  }
  // Dir is owned by the suite: created in SetUpTestSuite and deleted here, which removes the
  // scratch folder.
  static void TearDownTestSuite() { delete Dir; }
  void SetUp() override { ASSERT_EQ(Converted, 0); }
  static std::string File() { return (Dir->Path() / "full.xls").string(); }
  static TempDir* Dir;
  static int Converted;
};
TempDir* SheetconvFullSheet::Dir = nullptr;
// -1 marks a conversion that never ran, so SetUp fails if SetUpTestSuite did not reach the
// conversion.
int SheetconvFullSheet::Converted = -1;

TEST_F(SheetconvFullSheet, XlrdReadsEveryRowTheMemoAndTheEarlyDates) {
  if (!HaveXlrd()) GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  const RunResult r = kztest::Run(
      {kPython, "-c",
       "import sys,xlrd; b=xlrd.open_workbook(sys.argv[1], formatting_info=True); s=b.sheet_by_index(0); "
       "print(s.nrows, len(s.cell_value(2,1)), s.cell_value(2,1)[-3:], s.cell_type(2,0) == "
       "xlrd.XL_CELL_DATE, "
       "s.cell_value(2,0), repr(s.cell_value(3,0)), s.cell_value(65535,1))",
       File()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // 59.0 is the raw serial of 1900-02-28 in the 1900 system; 1/1/1850 comes back as text, since
  // repr shows a quoted string, and cell (65535, 1) is the last row's memo r65533.
  EXPECT_EQ(r.Out, "65536 20000 end True 59.0 '1/1/1850' r65533\n");
}

TEST_F(SheetconvFullSheet, GnumericReadsEveryRow) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert missing (apt-get install gnumeric)";
  const RunResult r =
      kztest::Run({"ssconvert", "-T", "Gnumeric_stf:stf_csv", File(), (Dir->Path() / "g.csv").string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "") << "no warning";
  const auto lines = Lines(ReadFile(Dir->Path() / "g.csv"));
  // Gnumeric keeps every row, including the blank one after the captions, so the CSV has 65,536
  // lines.
  ASSERT_EQ(lines.size(), 65536u);
  EXPECT_TRUE(lines[2] == "1900/02/28," + std::string(19997, 'm') + "end") << lines[2].substr(0, 40);
  EXPECT_EQ(lines.back(), "2000/01/14,r65533");
}

TEST_F(SheetconvFullSheet, LibreOfficeReadsEveryRow) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  const std::string profile = "file://" + (Dir->Path() / "profile").string();
  const RunResult r =
      kztest::Run({"timeout", "300", "soffice", "-env:UserInstallation=" + profile, "--headless",
                   "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                   "--outdir", (Dir->Path() / "lo").string(), File()});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto lines = Lines(ReadFile(Dir->Path() / "lo" / "full.csv"));
  ASSERT_EQ(lines.size(), 65536u);
  // LibreOffice counts no 29 February 1900, so it shows the days before
  // March 1900 of the 1900 date system one day early (2/27/1900 here).
  const std::string memo = "," + std::string(19997, 'm') + "end";
  EXPECT_TRUE(lines[2].size() > memo.size() && lines[2].substr(lines[2].size() - memo.size()) == memo)
      << lines[2].substr(0, 40);
  EXPECT_EQ(lines[3], "1/1/1850,early");
  EXPECT_EQ(lines[4], "1/3/2000,r2");
}

// A table past the 65,536 rows of an .xls sheet goes into an .xlsx workbook
// whole, and LibreOffice opens it: every row, the last ones as written.
TEST(SheetconvLargeXlsx, TwoHundredThousandRowsOpenInLibreOffice) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  TempDir dir;
  // 200,000 records is past the 65,536 rows an .xls sheet holds, so only an .xlsx can keep them
  // all.
  constexpr int kRecords = 200000;
  DBaseWriter w(dir.Path() / "big.dbf", {{"ID", 'N', 7}, {"NAME", 'C', 8}});
  for (int i = 1; i <= kRecords; ++i) w.Add({TableValue::Int64(i), TableValue::Str("n" + std::to_string(i))});
  w.Close();
  const RunResult r = Sheetconv({"big.dbf", "big.xlsx"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // LC_ALL=C.UTF-8 is set through env for soffice alone, and the larger timeout of 600 seconds
  // allows for the bigger workbook.
  const RunResult lo =
      kztest::Run({"/usr/bin/env", "LC_ALL=C.UTF-8", "timeout", "600", "soffice",
                   "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless", "--convert-to",
                   "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "--outdir",
                   (dir / "lo").string(), (dir / "big.xlsx").string()});
  ASSERT_EQ(lo.ExitCode, 0) << lo.Out << lo.Err;
  const auto lines = Lines(ReadFile(dir / "lo" / "big.csv"));
  // Captions, the blank row and the records, so record i is line i + 1: 200,000 is the last line
  // and 199,999 the one before.
  ASSERT_EQ(lines.size(), 2u + kRecords) << "captions, the blank row and every record";
  EXPECT_EQ(lines[0], "ID,NAME");
  // A whole-number field (N(7,0)) shows its number without decimals.
  EXPECT_EQ(lines[2], "1,n1");
  EXPECT_EQ(lines[lines.size() - 2], "199999,n199999");
  EXPECT_EQ(lines.back(), "200000,n200000");
}

}  // namespace
}  // namespace kztest::sheetconv
