// SHEETCONV run as a user runs it: usage text, the README's sample, target
// names, the error report, and the bytes of a table with every field kind.
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBytes.h"
#include "tests/programs/sheetconv/SheetconvFixtures.h"

namespace kztest::sheetconv {
namespace {

using kztest::xls::Record;
using kztest::xls::Records;
namespace xls = kz::xls;

bool HasLabel(const std::vector<Record>& recs, const std::string& text) {
  return std::any_of(recs.begin(), recs.end(),
                     [&](const Record& r) { return r.Id == xls::kRecLabel && r.Body.substr(8) == text; });
}

TEST(Sheetconv, UsageWithTooFewArguments) {
  const std::string usage =
      "SHEETCONV v4.93 - part of KzExport, free software under the Apache License 2.0\n"
      "https://github.com/kzexport/kzexport\n"
      "convert Paradox/dBase tables into MS Excel spreadsheet\n"
      "\n"
      "SHEETCONV.EXE <source.db(f)> <target.xls> [/p:password]\n";
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"orders.db"}}) {
    const RunResult r = Sheetconv(args, dir.Path());
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, usage);
    EXPECT_EQ(r.Err, "");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(Sheetconv, ConvertsTheReadmeSample) {
  TempDir dir;
  const RunResult r = Sheetconv({SampleTable().string(), "customers.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  const auto recs = Records(ReadFile(dir / "customers.xls"));
  ASSERT_GT(recs.size(), 40u);
  EXPECT_EQ(recs.front().Id, xls::kRecBof);
  EXPECT_EQ(recs.back().Id, xls::kRecEof);
  EXPECT_TRUE(HasLabel(recs, "NAME"));
  EXPECT_TRUE(HasLabel(recs, "M\xFCller & S\xF6hne")) << "labels in code page 1252";
}

TEST(Sheetconv, TargetNamesAndDirectories) {
  TempDir dir;
  ASSERT_EQ(Sheetconv({SampleTable().string(), "out"}, dir.Path()).ExitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.XLS")) << "default extension added";
  ASSERT_EQ(Sheetconv({SampleTable().string(), "out.txt"}, dir.Path()).ExitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "out.txt")) << "a given extension is kept";
  // A table named without a directory is found in the current one.
  std::filesystem::copy_file(SampleTable(), dir / "c.dbf");
  std::filesystem::copy_file(SampleTable().replace_extension(".dbt"), dir / "c.dbt");
  ASSERT_EQ(Sheetconv({"c.dbf", "sub/dir/c.xls"}, dir.Path()).ExitCode, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "sub" / "dir" / "c.xls")) << "folders are created";
}

TEST(Sheetconv, MissingTableGivesTheReportAndExitCode1) {
  TempDir dir;
  const RunResult r = Sheetconv({"nosuch.dbf", "out.xls"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  // "Exception <type> in module sheetconv at <8 hex digits>." then the message.
  const auto nl = r.Out.find('\n');
  ASSERT_NE(nl, std::string::npos) << r.Out;
  const std::string first = r.Out.substr(0, nl);
  EXPECT_EQ(first.rfind("Exception ", 0), 0u) << first;
  EXPECT_NE(first.find(" in module sheetconv at "), std::string::npos) << first;
  EXPECT_EQ(first.back(), '.');
  EXPECT_NE(r.Out.find("nosuch"), std::string::npos) << "the message names the table: " << r.Out;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.xls"));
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
  const auto recs = Records(ReadFile(dir / "types.xls"));

  // Cells by position: rows 0 (captions) and 1 (blank row) come first.
  auto cell = [&](int row, int col) -> const Record* {
    for (const Record& rec : recs) {
      if ((rec.Id == xls::kRecInteger || rec.Id == xls::kRecNumber || rec.Id == xls::kRecLabel ||
           rec.Id == xls::kRecBlank) &&
          kztest::xls::Word(rec.Body, 0) == row && kztest::xls::Word(rec.Body, 2) == col) {
        return &rec;
      }
    }
    return nullptr;
  };
  auto format = [&](int row, int col) { return static_cast<int>(cell(row, col)->Body[5] & 0x3F); };
  ASSERT_NE(cell(2, 0), nullptr);
  EXPECT_EQ(cell(2, 0)->Body.substr(8), "M\xFCller & S\xF6hne");
  EXPECT_EQ(cell(2, 3)->Id, xls::kRecInteger) << "short 200";
  EXPECT_EQ(cell(3, 3)->Id, xls::kRecNumber) << "short -5";
  EXPECT_EQ(cell(2, 4)->Id, xls::kRecNumber) << "long 70000";
  EXPECT_EQ(format(2, 4), 1);
  EXPECT_EQ(cell(2, 5)->Id, xls::kRecInteger) << "date 2002-03-05";
  EXPECT_EQ(kztest::xls::Word(cell(2, 5)->Body, 7), 37320);
  EXPECT_EQ(cell(3, 5)->Id, xls::kRecNumber) << "date 2100-01-01 beyond a 16-bit day";
  EXPECT_EQ(format(3, 5), 14);
  EXPECT_EQ(format(2, 6), 18);
  EXPECT_EQ(format(2, 7), 22);
  EXPECT_EQ(cell(2, 8)->Id, xls::kRecLabel);
  EXPECT_EQ(cell(2, 10), nullptr) << "a picture gives no cell";
  for (int col = 0; col < 11; ++col) EXPECT_EQ(cell(4, col), nullptr) << "null row, column " << col;

  // The picture is in the drawing group (continued), as the DIB of the BMP.
  std::string group;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_LE(recs[i].Body.size(), xls::kMaxRecordBody);
    if (recs[i].Id == xls::kRecDrawingGroup) {
      group = recs[i].Body;
      for (std::size_t j = i + 1; j < recs.size() && recs[j].Id == xls::kRecContinue; ++j) {
        group += recs[j].Body;
      }
    }
  }
  // Two pictures: the image of row 1 and the empty one of the null rows.
  EXPECT_EQ(group, xls::DrawingGroupData(
                       {{xls::kBlipDib, bmp.substr(14)}, {xls::kBlipEmpty, {}}, {xls::kBlipEmpty, {}}}));
}

TEST(Sheetconv, GraphicTableOfTheCorpus) {
  KZ_REQUIRE_TESTDATA();
  TempDir dir;
  const auto table = TestDataDir() / "tables" / "paradoxdriver" / "fields" / "graphic240.db";
  const RunResult r = Sheetconv({table.string(), "g.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto recs = Records(ReadFile(dir / "g.xls"));
  const auto groups = std::count_if(recs.begin(), recs.end(),
                                    [](const Record& rec) { return rec.Id == xls::kRecDrawingGroup; });
  EXPECT_EQ(groups, 1);
  for (const Record& rec : recs) EXPECT_LE(rec.Body.size(), xls::kMaxRecordBody);
}

}  // namespace
}  // namespace kztest::sheetconv
