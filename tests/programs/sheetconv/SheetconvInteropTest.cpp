// SHEETCONV's worksheets read back by readers nobody on the team wrote:
// xlrd (values, date cells, widths, alignment), SheetJS (values), Apache POI
// (no over-long record), Gnumeric and LibreOffice (values). Each test skips
// with a message when its reader is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/programs/sheetconv/SheetconvFixtures.h"

namespace kztest::sheetconv {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class SheetconvInterop : public ::testing::Test {
protected:
  // The types table and the README sample converted into the scratch folder.
  void SetUp() override {
    WriteTypesTable(Dir.Path(), MakeBmp(60, 60, 24));
    ASSERT_EQ(Sheetconv({"types.db", "types.xls"}, Dir.Path()).ExitCode, 0);
    ASSERT_EQ(Sheetconv({SampleTable().string(), "customers.xls"}, Dir.Path()).ExitCode, 0);
  }
  std::string File(const char* name) const { return (Dir / name).string(); }
  TempDir Dir;
};

bool HaveXlrd() { return Run({kPython, "-c", "import xlrd"}).ExitCode == 0; }

TEST_F(SheetconvInterop, XlrdReadsValuesDatesWidthsAndAlignment) {
  if (!HaveXlrd()) GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  const RunResult r = kztest::Run({kPython, ReadersScript("xlrd_cells.py").string(), File("types.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // Alignment 3 (right) for numbers, 1 (left) for text and dates; the width
  // of a 10-character column is written as 12 (3072); dates and times are
  // date cells through formats 14, 18 and 22; the Paradox graphic gives no cell.
  const std::vector<std::string> expected{
      "sheet 4 11",
      "width 0 5120", "width 1 3072", "width 2 3072", "width 3 3072", "width 4 3072",
      "width 5 3072", "width 6 3072", "width 7 4608", "width 8 1280", "width 9 3072",
      "width 10 3072",
      "cell 0 0 text 1 Name", "cell 0 1 text 3 Amount", "cell 0 2 text 3 Price",
      "cell 0 3 text 3 Qty", "cell 0 4 text 3 Id", "cell 0 5 text 1 Day",
      "cell 0 6 text 1 Clock", "cell 0 7 text 1 Stamp", "cell 0 8 text 1 Paid",
      "cell 0 9 text 1 Note", "cell 0 10 text 1 Photo",
      "cell 2 0 text 1 M\xC3\xBCller & S\xC3\xB6hne",
      "cell 2 1 number 3 1234.5",
      "cell 2 2 number 3 19.99",
      "cell 2 3 number 3 200.0",
      "cell 2 4 number 3 70000.0",
      "cell 2 5 date 1 2002-03-05",
      "cell 2 6 date 1 1899-12-31T14:07:30",
      "cell 2 7 date 1 2002-03-05T14:07:30",
      "cell 2 8 text 1 True",
      "cell 2 9 text 1 First line\\r\\nsecond line",
      "cell 3 0 text 1 Caf\xC3\xA9 \xE2\x82\xAC 5",
      "cell 3 1 number 3 -0.25",
      "cell 3 2 number 3 -5.0",
      "cell 3 3 number 3 -5.0",
      "cell 3 4 number 3 300.0",
      "cell 3 5 date 1 2100-01-01",
      "cell 3 6 date 1 1899-12-31",
      "cell 3 8 text 1 False",
  };
  EXPECT_EQ(Lines(r.Out), expected);
}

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

TEST_F(SheetconvInterop, SheetJSReadsTheValues) {
  const auto modules = std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "node" / "node_modules";
  if (!HaveProgram("node") || !std::filesystem::exists(modules / "xlsx")) {
    GTEST_SKIP() << "node or the npm package xlsx missing (cd tests/node && npm install)";
  }
  const RunResult r = kztest::Run({"/usr/bin/env", "NODE_PATH=" + modules.string(), "node",
                           ReadersScript("sheetjs_cells.js").string(), File("types.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto lines = Lines(r.Out);
  for (const char* want :
       {"cell 0 0 s Name", "cell 2 0 s M\xC3\xBCller & S\xC3\xB6hne", "cell 2 1 n 1234.5",
        "cell 2 3 n 200", "cell 2 4 n 70000", "cell 2 5 n 37320", "cell 2 7 n 37320.588541666664",
        "cell 3 0 s Caf\xC3\xA9 \xE2\x82\xAC 5", "cell 3 5 n 73051", "cell 3 8 s False"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want << "\n" << r.Out;
  }
}

// Apache POI's extractor for old worksheets; it refuses any record over 8224 bytes.
RunResult RunPoi(const std::string& file) {
  const std::string j = "/usr/share/java/";
  const std::string cp = j + "poi.jar:" + j + "commons-collections4.jar:" + j + "commons-math3.jar:" +
                         j + "commons-codec.jar:" + j + "commons-compress.jar:" + j +
                         "commons-logging.jar";
  return Run({"java", "-cp", cp, "org.apache.poi.hssf.extractor.OldExcelExtractor", file});
}

TEST_F(SheetconvInterop, PoiAcceptsEveryRecordLength) {
  if (!HaveProgram("java") || !std::filesystem::exists("/usr/share/java/poi.jar")) {
    GTEST_SKIP() << "Apache POI missing (apt-get install libapache-poi-java)";
  }
  // The reader does reject an over-long record, so its acceptance means something.
  std::string overlong("\x09\x08\x06\x00\x00\x00\x10\x00\xBB\x0D\xEC\x00\x28\x23", 14);
  overlong += std::string(9000, '\0') + std::string("\x0A\x00\x00\x00", 4);
  WriteFile(Dir / "overlong.xls", overlong);
  EXPECT_NE(RunPoi(File("overlong.xls")).ExitCode, 0);

  const RunResult r = RunPoi(File("types.xls"));  // its picture needs CONTINUE records
  EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("Paid"), std::string::npos) << r.Out;
}

TEST_F(SheetconvInterop, GnumericReadsTheNumbersToTheEnd) {
  if (!HaveProgram("ssconvert")) GTEST_SKIP() << "Gnumeric's ssconvert missing (apt-get install gnumeric)";
  const RunResult r = kztest::Run({"ssconvert", "-T", "Gnumeric_stf:stf_csv", File("types.xls"), File("g.csv")});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err.find("hit end without EOF"), std::string::npos) << r.Err;
  const std::string csv = ReadFile(Dir / "g.csv");
  EXPECT_NE(csv.find("1234.5,19.98999"), std::string::npos) << csv;
  EXPECT_NE(csv.find("-0.25,-5,-5,300,73051"), std::string::npos) << csv;
}

TEST_F(SheetconvInterop, LibreOfficeReadsTheValues) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  const std::string profile = "file://" + (Dir / "profile").string();
  const RunResult r = kztest::Run({"timeout", "300", "soffice", "-env:UserInstallation=" + profile, "--headless",
                           "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true",
                           "--outdir", (Dir / "lo").string(), File("types.xls")});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string csv = ReadFile(Dir / "lo" / "types.csv");
  EXPECT_EQ(Lines(csv).at(0), "Name,Amount,Price,Qty,Id,Day,Clock,Stamp,Paid,Note,Photo");
  EXPECT_NE(csv.find("M\xC3\xBCller & S\xC3\xB6hne,1234.5,19.99,200,70000,37320,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Caf\xC3\xA9 \xE2\x82\xAC 5,-0.25,-5,-5,300,73051,0,,False"), std::string::npos) << csv;
}

}  // namespace
}  // namespace kztest::sheetconv
