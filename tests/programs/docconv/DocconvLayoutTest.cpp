// DOCCONV's tables as readers lay them out: one row per record in pandoc
// and unrtf, borders that LibreOffice draws, Unicode text under a UTF-8 code
// page.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/docconv/DocconvFixtures.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

// A table of short values: every row fits one line in every reader.
fs::path WriteSmallTable(const fs::path& dir) {
  // The table is written into the caller's folder as three fields, one numeric and two character
  // fields, with widths 4, 12 and 10, so no value is long enough to wrap.
  const fs::path path = dir / "small.dbf";
  kztest::DBaseWriter w(path, {{"ID", 'N', 4, 0}, {"NAME", 'C', 12, 0}, {"CITY", 'C', 10, 0}});
  w.Add({TableValue::Int64(1), TableValue::Str("Smith"), TableValue::Str("Leeds")});
  // Only record 2 holds 8-bit bytes; the tests below expect each of them back as a two-byte UTF-8
  // sequence, while the other records are plain ASCII.
  w.Add({TableValue::Int64(2), TableValue::Str("M\xFCller"), TableValue::Str("Z\xFCrich")});
  w.Add({TableValue::Int64(3), TableValue::Str("Jones"), TableValue::Str("York")});
  w.Close();
  return path;
}

TEST(DocconvLayout, PandocPlainShowsEachRecordOnALineOfItsOwn) {
  if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc missing (apt-get install pandoc)";
  TempDir dir;
  // Docconv runs inside dir, so the relative output name "small.rtf" lands there and is read back
  // as dir / "small.rtf".
  ASSERT_EQ(Docconv({WriteSmallTable(dir.Path()).string(), "small.rtf"}, dir.Path()).ExitCode, 0);
  const RunResult r = kztest::Run({"pandoc", "-f", "rtf", "-t", "plain", (dir / "small.rtf").string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::vector<std::string>> lines;
  std::size_t p = 0;
  // p is where the current line starts and e is the next newline; any text after the last newline
  // is never visited, so an unterminated final line is not counted.
  for (std::size_t e; (e = r.Out.find('\n', p)) != std::string::npos; p = e + 1) {
    std::vector<std::string> words;
    const std::string line = r.Out.substr(p, e - p);
    // b sits on the first non-blank character and w on the next blank; when w is npos, substr
    // takes the rest of the line. Runs of blanks separate words, so "1   Smith  Leeds" gives
    // {"1","Smith","Leeds"}.
    for (std::size_t b = line.find_first_not_of(' '); b != std::string::npos;) {
      const std::size_t w = line.find(' ', b);
      words.push_back(line.substr(b, w - b));
      // When the line ends in blanks, find_first_not_of returns npos and the word loop ends.
      b = w == std::string::npos ? w : line.find_first_not_of(' ', w);
    }
    // Rule lines of dashes are no rows.
    if (!words.empty() && words[0].find_first_not_of('-') != std::string::npos) lines.push_back(words);
  }
  // Cells are compared as blank-separated words, which holds here because no value in the small
  // table contains a blank.
  EXPECT_EQ(lines, (std::vector<std::vector<std::string>>{{"ID", "NAME", "CITY"},
                                                          {"1", "Smith", "Leeds"},
                                                          {"2", "M\xC3\xBCller", "Z\xC3\xBCrich"},
                                                          {"3", "Jones", "York"}}))
      << r.Out;
}

TEST(DocconvLayout, UnrtfReadsTheSameRowsAsOurReader) {
  if (!HaveProgram("unrtf")) GTEST_SKIP() << "unrtf missing (apt-get install unrtf)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  // The types table is built in dir and brings a picture cell into the comparison, alongside the
  // sample and small tables.
  const fs::path types = WriteTypesTable(dir.Path(), kztest::MakeBmp(4, 3, 24));
  for (const fs::path& table : {SampleTable(), WriteSmallTable(dir.Path()), types}) {
    SCOPED_TRACE(table.filename().string());
    // Each document is named after its table's stem, so the three documents in dir stay apart only
    // while the stems differ.
    const fs::path document = dir / (table.stem().string() + ".rtf");
    ASSERT_EQ(Docconv({table.string(), document.string()}, dir.Path()).ExitCode, 0);
    auto ours = ReadCells("rtf", document);
    for (auto& row : ours) {
      for (std::string& cell : row) {
        // Our reader reports a picture together with its byte count, so the cell is cut to the
        // bare marker and the count is kept out of the comparison.
        if (cell.rfind("<picture", 0) == 0) cell = "<picture>";
        // unrtf 0.21 loses a \'hh escape that opens a group ("{\'c5sa}"
        // reads "sa"), whatever follows the brace: a fault of the reader.
        if (!cell.empty() && static_cast<unsigned char>(cell[0]) >= 0xC0) {
          // length counts the lead byte plus each following continuation byte (top bits 10), so a
          // lead byte followed by two continuation bytes gives 3. Only the cell's first character
          // is removed.
          std::size_t length = 1;
          while (length < cell.size() && (static_cast<unsigned char>(cell[length]) & 0xC0) == 0x80) ++length;
          cell.erase(0, length);
        }
      }
    }
    const auto theirs = ReadCells("unrtf", document);
    // Requiring at least three rows keeps two empty readings from matching and passing.
    ASSERT_GE(ours.size(), 3u);
    EXPECT_EQ(theirs, ours);
  }
}

TEST(DocconvLayout, UnicodeTextUnderAUtf8CodePage) {
  if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc missing (apt-get install pandoc)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  ScopedEnv env;
  env.Set("KZ_ANSI_CP", "65001");
  const RunResult r = Docconv({SampleTable().string(), "u.rtf"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string doc = ReadFile(dir / "u.rtf");
  EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg65001\\uc1\r\n", 0), 0u);
  EXPECT_NE(doc.find("{M\\u252\\'3fller & S\\u246\\'3fhne}\\cell"), std::string::npos);
  for (const char* reader : {"rtf", "pandoc", "unrtf"}) {
    // A missing unrtf skips only that reader; the built-in rtf reader and pandoc are checked in
    // every case.
    if (std::string(reader) == "unrtf" && !HaveProgram("unrtf")) continue;
    const auto rows = ReadCells(reader, dir / "u.rtf");
    ASSERT_GE(rows.size(), 2u) << reader;
    EXPECT_EQ(rows[1][1], "M\xC3\xBCller & S\xC3\xB6hne") << reader;
  }
}

// The same document with its border codes taken out tells the check apart.
TEST(DocconvLayout, LibreOfficeDrawsTheCellBorders) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  TempDir dir;
  ASSERT_EQ(Docconv({WriteSmallTable(dir.Path()).string(), "lines.rtf"}, dir.Path()).ExitCode, 0);
  // bare is the same document with every single-line, width-10 border code removed from all four
  // cell sides, so the only difference between the two documents is those codes.
  std::string bare = ReadFile(dir / "lines.rtf");
  for (const char* side : {"\\clbrdrt", "\\clbrdrb", "\\clbrdrl", "\\clbrdrr"}) {
    const std::string code = std::string(side) + "\\brdrs\\brdrw10";
    // After each erase the search starts again from the front, and the loop ends once no
    // occurrence is left.
    for (std::size_t p; (p = bare.find(code)) != std::string::npos;) bare.erase(p, code.size());
  }
  WriteFile(dir / "bare.rtf", bare);
  // Both documents go through one LibreOffice run, which writes lines.odt and bare.odt beside
  // them.
  const RunResult r = LibreOffice("odt", dir.Path(), {dir / "lines.rtf", dir / "bare.rtf"});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  // The borders of the table cells' automatic styles, as LibreOffice wrote them.
  auto borders = [&](const std::string& name) {
    // The script reads content.xml from the .odt zip and gathers the style names used by table
    // cells. For each style it prints the name and the sorted distinct fo:border* values of that
    // style's definition, or an empty line when no definition is found.
    const RunResult x = kztest::Run(
        {"/usr/bin/python3", "-c",
         "import re,sys,zipfile\n"
         "x=zipfile.ZipFile(sys.argv[1]).read('content.xml').decode()\n"
         "cells=set(re.findall(r'<table:table-cell table:style-name=\"([^\"]+)\"',x))\n"
         "for s in sorted(cells):\n"
         "  m=re.search(r'style:name=\"'+re.escape(s)+r'\".*?</style:style>',x,re.S)\n"
         "  print(s, ' '.join(sorted(set(re.findall(r'fo:border[-a-z]*=\"([^\"]+)\"',m.group(0))))) if m "
         "else '')\n",
         (dir / name).string()});
    EXPECT_EQ(x.ExitCode, 0) << x.Err;
    return x.Out;
  };
  const std::string lined = borders("lines.odt");
  const std::string none = borders("bare.odt");
  EXPECT_NE(lined.find("solid"), std::string::npos) << lined;
  // The check runs per output line, so every cell style must carry the line. \brdrw10 is in twips:
  // 10 / 20 = 0.5 pt.
  for (std::size_t p = 0, e; (e = lined.find('\n', p)) != std::string::npos; p = e + 1)
    EXPECT_NE(lined.substr(p, e - p).find("0.5pt solid #000000"), std::string::npos)
        << "every cell has a black half-point line: " << lined.substr(p, e - p);
  // bare has no solid border at all, so the solid lines found in lined come only from the removed
  // codes.
  EXPECT_EQ(none.find("solid"), std::string::npos) << none;
}

}  // namespace
}  // namespace kztest::docconv
