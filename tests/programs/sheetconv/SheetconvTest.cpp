// SHEETCONV run as a user runs it: the README's sample, a table cut short,
// the cells of a table with every field kind, and dates whatever the run's
// date format. What the four converters share is tested in
// tests/programs/common/ConverterProgramTest.cpp.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBook.h"
#include "tests/programs/sheetconv/SheetconvFixtures.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::sheetconv {
namespace {

using kztest::xls::Book;
using kztest::xls::ReadBook;
namespace xls = kz::xls;

TEST(Sheetconv, ConvertsTheReadmeSample) {
  TempDir dir;
  const RunResult r = Sheetconv({SampleTable().string(), "customers.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  const Book book = ReadBook(dir / "customers.xls");
  EXPECT_EQ(book.At(0, 1)->Text, "NAME");
  EXPECT_EQ(book.At(2, 1)->Text, "M\xC3\xBCller & S\xC3\xB6hne") << "text from code page 1252";
  EXPECT_EQ(book.At(2, 4)->Number, 35868) << "1998-03-14";
  EXPECT_EQ(book.FormatOf(*book.At(2, 4)), "M/d/yyyy");
}

// A table cut inside its records is refused as a whole: no worksheet that
// looks complete while it lacks the last rows.
TEST(Sheetconv, DbaseTableCutShortIsRefused) {
  TempDir dir;
  {
    kztest::DBaseWriter w(dir / "cut.dbf", {{"NAME", 'C', 8}});
    for (int i = 0; i < 10; ++i) w.Add({kztest::TableValue::Str("row" + std::to_string(i))});
  }
  std::filesystem::resize_file(dir / "cut.dbf", std::filesystem::file_size(dir / "cut.dbf") - 20);
  const RunResult r = Sheetconv({"cut.dbf", "cut.xls"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  const auto nl = r.Out.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.Out;
  const std::string message = r.Out.substr(nl + 1);
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << "one line: " << r.Out;
  EXPECT_NE(message.find("header counts 10 records, the file holds 7 whole records"), std::string::npos)
      << r.Out;
  EXPECT_NE(message.find("cut.dbf"), std::string::npos) << r.Out;
  EXPECT_FALSE(std::filesystem::exists(dir / "cut.xls"));
}

TEST(Sheetconv, EveryFieldKindOfAParadoxTable) {
  TempDir dir;
  const std::string bmp = MakeBmp(60, 60, 24);  // its DIB needs CONTINUE records
  WriteTypesTable(dir.Path(), bmp);
  const RunResult r = Sheetconv({"types.db", "types.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const Book book = ReadBook(dir / "types.xls");

  // Rows 0 (captions) and 1 (blank row) come first.
  ASSERT_NE(book.At(2, 0), nullptr);
  EXPECT_EQ(book.At(2, 0)->Text, "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(book.At(2, 3)->Number, 200);
  EXPECT_EQ(book.At(3, 3)->Number, -5);
  EXPECT_EQ(book.At(2, 4)->Number, 70000);
  EXPECT_EQ(book.FormatOf(*book.At(2, 4)), "0");
  EXPECT_EQ(book.At(2, 5)->Number, 37320) << "date 2002-03-05";
  EXPECT_EQ(book.At(3, 5)->Number, 73051) << "date 2100-01-01";
  EXPECT_EQ(book.FormatOf(*book.At(3, 5)), "M/d/yyyy");
  EXPECT_NEAR(book.At(2, 6)->Number, (14 * 3600 + 7 * 60 + 30) / 86400.0, 1e-9);
  EXPECT_EQ(book.FormatOf(*book.At(2, 6)), "h:mm:ss AM/PM") << "a time with seconds shows them";
  EXPECT_EQ(book.FormatOf(*book.At(3, 6)), "h:mm AM/PM");
  EXPECT_EQ(book.FormatOf(*book.At(2, 7)), "M/d/yyyy h:mm:ss AM/PM");
  EXPECT_EQ(book.At(2, 9)->Text, "First line\nsecond line");
  EXPECT_EQ(book.At(2, 10)->Id, xls::kRecBlank) << "a picture's cell is blank";
  for (int col = 0; col < 11; ++col) EXPECT_EQ(book.At(4, col), nullptr) << "null row, column " << col;
  EXPECT_EQ(book.Count(book.Globals, xls::kRecDrawingGroup), 1);
  EXPECT_EQ(book.Count(book.Sheet, xls::kRecObj), 1) << "the one picture with an image";
}

TEST(Sheetconv, DatesAreTheirValuesWhateverTheDateFormat) {
  TempDir dir;
  ParadoxWriter w(dir / "days.db", {{"Day", 'D'}});
  for (const auto& d : {TableValue::DateOf(1959, 1, 3), TableValue::DateOf(1900, 2, 28),
                        TableValue::DateOf(1900, 3, 1), TableValue::DateOf(1850, 1, 1)})
    w.Add({d});
  w.Close();
  ScopedEnv env;
  env.Set("KZ_FORMAT_SETTINGS", "ShortDateFormat=dd.MM.yy");
  const RunResult r = Sheetconv({"days.db", "days.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const Book book = ReadBook(dir / "days.xls");
  EXPECT_EQ(book.At(2, 0)->Number, 21553) << "1959-01-03, not 2059";
  EXPECT_EQ(book.FormatOf(*book.At(2, 0)), "dd.MM.yy");
  EXPECT_EQ(book.At(3, 0)->Number, 59) << "1900-02-28 in the 1900 date system";
  EXPECT_EQ(book.At(4, 0)->Number, 61) << "1900-03-01";
  EXPECT_EQ(book.At(5, 0)->Text, "01.01.50") << "before 1900: the short date text";
}

TEST(Sheetconv, XlsxTargetsAndTheDefaultExtension) {
  TempDir dir;
  ASSERT_EQ(Sheetconv({SampleTable().string(), "c.xlsx"}, dir.Path()).ExitCode, 0);
  EXPECT_EQ(ReadFile(dir / "c.xlsx").substr(0, 2), "PK");
  ASSERT_EQ(Sheetconv({SampleTable().string(), "c"}, dir.Path()).ExitCode, 0);
  EXPECT_NO_THROW(ReadBook(dir / "c.XLS")) << "no extension still gives .XLS";
}

// The .xlsx writer opens libxlsxwriter only for an .xlsx target. Where the
// library found under its name is unusable, that run fails with one line
// naming the target and the library and leaves no file; an .xls run does not
// load it at all.
TEST(Sheetconv, XlsxWithoutAUsableLibraryFailsAlone) {
  TempDir dir;
  ScopedEnv env;
  env.Set("LD_LIBRARY_PATH", KZ_STAND_IN_XLSXWRITER_DIR);
  const RunResult r = Sheetconv({SampleTable().string(), "c.xlsx"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(r.Out, "");
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << "one line: " << r.Err;
  EXPECT_NE(
      r.Err.find(": Cannot write c.xlsx: " KZ_XLSXWRITER_SONAME " lacks the function workbook_new_opt ("),
      std::string::npos)
      << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "c.xlsx"));

  const RunResult xls = Sheetconv({SampleTable().string(), "c.xls"}, dir.Path());
  EXPECT_EQ(xls.ExitCode, 0) << xls.Out << xls.Err;
  EXPECT_NO_THROW(ReadBook(dir / "c.xls"));
}

TEST(Sheetconv, GraphicTableOfTheCorpus) {
  KZ_REQUIRE_TESTDATA();
  TempDir dir;
  const auto table = TestDataDir() / "tables" / "paradoxdriver" / "fields" / "graphic240.db";
  const RunResult r = Sheetconv({table.string(), "g.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const Book book = ReadBook(dir / "g.xls");
  EXPECT_EQ(book.Count(book.Globals, xls::kRecDrawingGroup), 1);
  EXPECT_GE(book.Count(book.Sheet, xls::kRecDrawing), 1);
}

}  // namespace
}  // namespace kztest::sheetconv
