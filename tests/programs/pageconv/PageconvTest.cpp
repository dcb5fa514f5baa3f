// PAGECONV run as a user runs it: the README's sample, a table with every
// field kind and a picture, the error reports of pictures. What the four
// converters share is tested in tests/programs/common/ConverterProgramTest.cpp.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/formats/html/HtmlText.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/pageconv/PageconvFixtures.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::pageconv {
namespace {

namespace fs = std::filesystem;
using kztest::html::Count;
using kztest::html::TableCells;
using kztest::html::Unmark;
using ::testing::HasSubstr;

TEST(Pageconv, ConvertsTheReadmeSample) {
  // A page in code page 1252, named explicitly (without it the page is UTF-8).
  ScopedEnv env;
  env.Set("KZ_ANSI_CP", "1252");
  TempDir dir;
  const RunResult r = Pageconv({SampleTable().string(), "customers.htm"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  const std::string page = ReadFile(dir / "customers.htm");
  EXPECT_EQ(page.rfind("<html>\r\n<head>\r\n", 0), 0u);
  EXPECT_NE(page.find("charset=windows-1252"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");
  EXPECT_NE(page.find(">M\xFCller &amp; S\xF6hne</td>"), std::string::npos)
      << "text in code page 1252, escaped";
}

// Under the C locale of cron jobs and containers the page holds every
// character all the same: it is UTF-8.
TEST(Pageconv, UnderTheCLocaleThePageIsUtf8) {
  ScopedEnv env;
  env.UseLocale("C");
  TempDir dir;
  const RunResult r = Pageconv({SampleTable().string(), "customers.htm"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "");
  const std::string page = ReadFile(dir / "customers.htm");
  EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
  EXPECT_NE(page.find(">M\xC3\xBCller &amp; S\xC3\xB6hne</td>"), std::string::npos);
}

TEST(Pageconv, EveryFieldKindAndAPicture) {
  ScopedEnv env;
  env.Set("KZ_ANSI_CP", "1252");
  TempDir dir;
  const std::string bmp = kztest::MakeBmp(5, 3, 24);
  const fs::path table = WriteTypesTable(dir.Path(), bmp);
  fs::create_directory(dir / "out");
  const RunResult r = Pageconv({table.string(), "out/types.htm"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string page = ReadFile(dir / "out" / "types.htm");

  // Table lines, no font markup (header and footer as HTML), MS Money rows.
  EXPECT_EQ(Count(page, "<table border=\"1\">\r\n"), 1);
  EXPECT_EQ(Count(page, "<font"), 0);
  const auto rows = TableCells(page);
  ASSERT_EQ(rows.size(), 4u) << "caption row and three records";
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(Unmark(rows[0][0]), "Name");
  EXPECT_EQ(Unmark(rows[0][10]), "Photo");
  EXPECT_EQ(rows[1][0], "M\xFCller &amp; S\xF6hne");
  EXPECT_EQ(rows[1][9], "First line<br>second line") << "a line break inside a value";
  EXPECT_EQ(rows[2][0], "Caf\xE9 \x80 5");
  EXPECT_EQ(Unmark(rows[1][5]), "3/5/2002");
  EXPECT_EQ(Unmark(rows[1][8]), "True");
  for (const std::string& cell : rows[3]) EXPECT_EQ(cell, "") << "nulls give empty cells";
  // The captions in the head on a fill of their own; the records alternate
  // the style's colours (white, then $00FFFBF0).
  EXPECT_EQ(Count(page, "<thead>\r\n<tr>\r\n  <th style="), 1) << page;
  EXPECT_EQ(Count(page, "background-color:#D6DEE8"), 11);
  EXPECT_EQ(Count(page, "bgcolor=\"#F0FBFF\""), 11) << "record 2";

  // The picture: a file next to the page, named relative to it.
  EXPECT_EQ(rows[1][10], "<img src=\"types_img1.bmp\" width=\"5\" height=\"3\">");
  EXPECT_EQ(ReadFile(dir / "out" / "types_img1.bmp"), bmp);
  EXPECT_FALSE(fs::exists(dir / "types_img1.bmp"));
  EXPECT_EQ(Count(page, "<img "), 1) << "null pictures give empty cells";
}

TEST(Pageconv, AnImageThatCannotBeSavedFailsTheRunAndLeavesTheEarlierPage) {
  TempDir dir;
  const fs::path table = WriteTypesTable(dir.Path(), kztest::MakeBmp(2, 2, 24));
  WriteFile(dir / "types.htm", "earlier page");
  fs::create_directory(dir / "types_img1.bmp");  // the image's name is taken by a folder
  const RunResult r = Pageconv({table.string(), "types.htm"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_THAT(r.Err, HasSubstr("Field Photo: Cannot write types_img1.bmp: Is a directory")) << r.Out;
  EXPECT_EQ(ReadFile(dir / "types.htm"), "earlier page");
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left: " << entry.path();
}

TEST(Pageconv, APictureThatIsNoBitmapFailsTheRunNamingTheField) {
  TempDir dir;
  const fs::path table = WriteTypesTable(dir.Path(), "GIF89a not a bitmap");
  const RunResult r = Pageconv({table.string(), "types.htm"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("Field Photo: Picture cannot be loaded"), std::string::npos) << r.Err;
  EXPECT_EQ(Count(r.Err, "\n"), 1) << "one line: " << r.Err;
  EXPECT_FALSE(fs::exists(dir / "types.htm")) << "no unfinished page";
}

TEST(Pageconv, ControlBytesOfAMemoAreLeftOutAndCounted) {
  TempDir dir;
  WriteControlBytesMemoTable(dir.Path());
  const RunResult r = Pageconv({"notes.dbf", "notes.htm"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Err,
            "Warning: 4 control characters of the table (NUL and other bytes below 32 but tab and line "
            "breaks) had no place in the output and were left out.\n");
  const std::string out = ReadFile(dir / "notes.htm");
  for (const char ch : out)
    ASSERT_FALSE(ch >= 0 && ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') << static_cast<int>(ch);
  EXPECT_NE(out.find("plain"), std::string::npos);
}

}  // namespace
}  // namespace kztest::pageconv
