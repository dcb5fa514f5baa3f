// DOCCONV run as a user runs it: the README's sample, a table with every
// field kind and a picture, and a document whose body outgrows memory. What
// the four converters share is tested in
// tests/programs/common/ConverterProgramTest.cpp.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/docconv/DocconvFixtures.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

// Each finished document ends with this closing paragraph and brace, and the tests use it to show
// the writer completed the file.
const char* const kDocumentEnd = "\\pard\r\n\\par}";

// The size check comes first so that the compare offset cannot wrap below zero.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The search resumes after each match, so overlapping matches are not counted: "aa" in "aaaa"
// counts 2.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto p = text.find(part); p != std::string::npos; p = text.find(part, p + part.size())) ++n;
  return n;
}

TEST(Docconv, ConvertsTheReadmeSample) {
  // A document in code page 1252, named explicitly (without it the document
  // is in code page 65001 and its text Unicode).
  ScopedEnv env;
  // With code page 1252 named, the header must say \ansicpg1252, and the letters outside ASCII are
  // written as single \'hh escapes.
  env.Set("KZ_ANSI_CP", "1252");
  TempDir dir;
  const RunResult r = Docconv({SampleTable().string(), "customers.rtf"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  const std::string doc = ReadFile(dir / "customers.rtf");
  // The exact prefix required is the header, an empty font table and color table, the generator
  // group and the start of the info group.
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n{\\fonttbl}\r\n{\\colortbl;}\r\n"
                      "{\\*\\generator KzExport 4.93;}{\\info{\\operator KzExport 4.93}",
                      0),
            0u);
  EXPECT_TRUE(EndsWith(doc, kDocumentEnd));
  EXPECT_NE(doc.find("{M\\'fcller & S\\'f6hne}\\cell"), std::string::npos)
      << "text in code page 1252, 8-bit bytes escaped";
  EXPECT_EQ(Count(doc, "\\trowd"), 6) << "a row definition for each row";
}

TEST(Docconv, EveryFieldKindAndAPicture) {
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  const std::string bmp = kztest::MakeBmp(5, 3, 24);
  const fs::path table = WriteTypesTable(dir.Path(), bmp);
  const RunResult r = Docconv({table.string(), "types.rtf"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto rows = ReadCells("rtf", dir / "types.rtf");
  ASSERT_EQ(rows.size(), 4u) << "caption row and three records";
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(rows[0][0], "Name");
  EXPECT_EQ(rows[0][10], "Photo");
  EXPECT_EQ(rows[1][0], "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(rows[1][9], "First line\nsecond line") << "a line break inside a value";
  EXPECT_EQ(rows[2][0], "Caf\xC3\xA9 \xE2\x82\xAC 5");
  EXPECT_EQ(rows[1][5], "3/5/2002");
  EXPECT_EQ(rows[1][8], "True");
  // The picture's byte count is the bitmap minus its 14-byte BMP file header, which is the data
  // embedded under \dibitmap0.
  EXPECT_EQ(rows[1][10], "<picture " + std::to_string(bmp.size() - 14) + " bytes>")
      << "the bitmap less its file header";
  for (const std::string& cell : rows[3]) EXPECT_EQ(cell, "") << "nulls give empty cells";
  const std::string doc = ReadFile(dir / "types.rtf");
  // Three records carry the picture field, yet exactly one picture group appears, because record 3
  // is all nulls and the other record's field is empty.
  EXPECT_EQ(Count(doc, "{\\pict\\dibitmap0"), 1) << "an empty graphic field gives no picture";
  EXPECT_NE(doc.find("{First line\\line second line}\\cell"), std::string::npos);
}

TEST(Docconv, ALargeDocumentKeepsItsRecordsInOrderAndLeavesNoTemporaryFile) {
  TempDir dir;
  TempDir temp;
  ScopedEnv env;
  // TMPDIR points at an empty folder of its own, so any temporary file the converter leaves there
  // shows up in the is_empty check.
  env.Set("TMPDIR", temp.Path().c_str());
  env.Set("KZ_ANSI_CP", "1252");
  constexpr int records = 15000;
  {
    kztest::DBaseWriter w(dir / "big.dbf", {{"ID", 'N', 8, 0}, {"TEXT", 'C', 250, 0}});
    for (int i = 0; i < records; ++i) {
      // Every text is padded with 'x' to the 250-byte field width. Its braces must come out as \{
      // and \}, and the 8-bit byte as an \'hh escape.
      std::string text = "Record " + std::to_string(i) + " {\xE9}";
      text.resize(250, 'x');
      w.Add({TableValue::Int64(i), TableValue::Str(text)});
    }
    w.Close();
  }
  const RunResult r = Docconv({(dir / "big.dbf").string(), "big.rtf"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_TRUE(fs::is_empty(temp.Path())) << "no temporary file is left behind";
  const std::string doc = ReadFile(dir / "big.rtf");
  // 15000 texts × 250 bytes = 3,750,000 bytes, which is below 4 MiB (4,194,304), so this size is
  // reached only with the row markup included.
  EXPECT_GT(doc.size(), 4u * 1024 * 1024);
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n{\\fonttbl}\r\n{\\colortbl;}\r\n{\\*\\gen", 0), 0u);
  EXPECT_TRUE(EndsWith(doc, kDocumentEnd));
  EXPECT_EQ(Count(doc, "\\row\r\n"), records + 2);
  EXPECT_EQ(Count(doc, "{\\creatim"), 1);
  // The checked records are the first (0), the middle (7500) and the last (14999).
  for (const int i : {0, records / 2, records - 1}) {
    EXPECT_NE(doc.find("{Record " + std::to_string(i) + " \\{\\'e9\\}xxx"), std::string::npos) << i;
  }
  // The records stay in order.
  std::size_t last = 0;
  // Every 97th ID cell (0, 97, …, 14938, 155 checks) must be found at or after the previous match,
  // which checks order across the whole file. The TEXT cells open with "{Record", so they cannot
  // match "{i}\cell".
  for (int i = 0; i < records; i += 97) {
    const auto p = doc.find("{" + std::to_string(i) + "}\\cell", last);
    ASSERT_NE(p, std::string::npos) << i;
    last = p;
  }
}

TEST(Docconv, ControlBytesOfAMemoAreLeftOutAndCounted) {
  TempDir dir;
  WriteControlBytesMemoTable(dir.Path());
  const RunResult r = Docconv({"notes.dbf", "notes.rtf"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Err,
            "Warning: 4 control characters of the table (NUL and other bytes below 32 but tab and line "
            "breaks) had no place in the output and were left out.\n");
  const std::string out = ReadFile(dir / "notes.rtf");
  // char is signed here, so bytes of 0x80 and above are negative and pass. Only bytes below 0x20
  // other than tab, CR and LF fail the test.
  for (const char ch : out)
    ASSERT_FALSE(ch >= 0 && ch < 0x20 && ch != '\t' && ch != '\r' && ch != '\n') << static_cast<int>(ch);
  EXPECT_NE(out.find("plain"), std::string::npos);
}

}  // namespace
}  // namespace kztest::docconv
