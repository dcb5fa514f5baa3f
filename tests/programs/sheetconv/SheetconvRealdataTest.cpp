// SHEETCONV over every table of the sample corpus: each converts and xlrd
// reads back the values of its expected CSV, or the table is one of those
// refused with a clear report (exit code 1). The tables in other scripts
// under a UTF-8 locale and under the C locale alike (every character kept,
// LibreOffice shows them too).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBook.h"
#include "tests/programs/sheetconv/SheetconvFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::sheetconv {
namespace {

namespace fs = std::filesystem;

// Tables SHEETCONV refuses, with a word of the report that says why: those no
// converter reads, and more.
std::map<std::string, std::string> Refused() {
  std::map<std::string, std::string> refused = CorpusRefusals();
  refused.insert({
      // Run here without the password they open with.
      {"rparadox/TypSammlung_encrypted.DB", "encrypted"},
      {"rparadox/country_encrypted.db", "encrypted"},
      {"rparadox/empty_encrypted.db", "encrypted"},
  });
  return refused;
}

// Tables that convert but whose cells differ from the CSV on purpose: a date
// before the year 1 has no text the date reader takes back, so the worksheet
// keeps the text ("0/0/0000") and a timestamp of that day reads as 0; BCD
// values keep the table layer's four decimals.
bool ComparedHere(const std::string& rel) { return rel != "rparadox/TypSammlung.DB"; }

TEST(SheetconvRealdata, EveryCorpusTableConvertsAndXlrdReadsItsValues) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  // The C locale of cron jobs: every character reaches the workbook.
  ScopedEnv env;
  env.UseLocale("C");
  const std::vector<CorpusTable> sources = CorpusTables();
  ASSERT_GT(sources.size(), 60u);
  const std::map<std::string, std::string> refusals = Refused();

  TempDir dir;
  int converted = 0;
  for (const CorpusTable& source : sources) {
    SCOPED_TRACE(source.Rel);
    std::vector<std::string> args = {source.Source.string(), "out.xls"};
    if (const auto c = CorpusCodePages().find(source.Rel); c != CorpusCodePages().end())
      args.push_back("/cp:" + c->second);
    const RunResult r = Sheetconv(args, dir.Path());
    const auto refused = refusals.find(source.Rel);
    if (refused != refusals.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE((r.Out + r.Err).find(refused->second), std::string::npos) << r.Out << r.Err;
      fs::remove(dir / "out.xls");
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ++converted;
    const auto book = kztest::xls::ReadBook(dir / "out.xls");
    EXPECT_EQ(book.Sheet.back().Id, kz::xls::kRecEof);

    if (CorpusNotCompared().count(source.Rel) != 0 || !ComparedHere(source.Rel) ||
        !fs::exists(source.ExpectedCsv)) {
      continue;
    }
    const RunResult cmp = kztest::Run({"/usr/bin/python3", ReadersScript("xlrd_compare.py").string(),
                                       (dir / "out.xls").string(), source.ExpectedCsv.string()});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    fs::remove(dir / "out.xls");
  }
  EXPECT_EQ(converted + static_cast<int>(refusals.size()), static_cast<int>(sources.size()));
}

// The corpus tables in other scripts, with the switch a table needs when its
// header does not tell its code page.
std::vector<CorpusTable> OtherScripts() {
  std::vector<CorpusTable> tables;
  for (const char* rel : {"javadbf/gbk.dbf", "rparadox/of.db", "infused-dbf/dbase_03_cyrillic.dbf",
                          "dbffile/dbase_not_latin1.dbf", "dbase-rs/cp850.dbf"}) {
    tables.push_back({CorpusDir() / rel, rel, (CorpusDir() / "expected" / rel).replace_extension(".csv")});
  }
  return tables;
}

RunResult Convert(const CorpusTable& source, const fs::path& dir) {
  std::vector<std::string> args = {source.Source.string(), "out.xls"};
  for (const std::string& s : CorpusSwitches(source)) args.push_back(s);
  return Sheetconv(args, dir);
}

RunResult XlrdCompare(const fs::path& xls, const CorpusTable& source, const char* codec) {
  return kztest::Run({"/usr/bin/python3", ReadersScript("xlrd_compare.py").string(),
                      std::string("--cp=") + codec, xls.string(), source.ExpectedCsv.string()});
}

// Every character of the tables in other scripts reaches the worksheet
// whatever the locale: the C and POSIX locales of cron jobs and containers
// hold only ASCII, but a workbook holds Unicode.
TEST(SheetconvRealdata, OtherScriptsKeepEveryCharacterInAnyLocale) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
    ScopedEnv env;
    env.UseLocale(locale);
    for (const CorpusTable& source : OtherScripts()) {
      SCOPED_TRACE(std::string(locale) + " " + source.Rel);
      TempDir dir;
      const RunResult r = Convert(source, dir.Path());
      ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
      EXPECT_EQ(WithoutGuessLine(source, r.Err), "") << "nothing lost, nothing to warn of";
      const RunResult cmp = XlrdCompare(dir / "out.xls", source, "utf-8");
      EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    }
  }
}

// A table that names no code page is read in the page its text reads most
// plausibly in, and one line says which and how to choose another; an ASCII
// table is not guessed at.
TEST(SheetconvRealdata, AnUnmarkedTableIsReadInItsGuessedCodePage) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  ScopedEnv env;
  env.UseLocale("C");
  TempDir dir;
  const CorpusTable big5{CorpusDir() / "dbffile/dbase_not_latin1.dbf", "dbffile/dbase_not_latin1.dbf",
                         CorpusDir() / "expected/dbffile/dbase_not_latin1.csv"};
  RunResult r = Sheetconv({big5.Source.string(), "out.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  for (const char* word : {"dbase_not_latin1.dbf", "code page 950", "/cp:"})
    EXPECT_NE(r.Err.find(word), std::string::npos) << r.Err;
  EXPECT_EQ(XlrdCompare(dir / "out.xls", big5, "utf-8").ExitCode, 0);

  r = Sheetconv({(CorpusDir() / "infused-dbf/dbase_03.dbf").string(), "out.xls"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Err, "");
}

// Copies of corpus tables, damaged: without /salvage each is refused with a
// report that names the switch; with it the run converts what the table
// still holds, says in one line what it gave up, and ends with exit code 0.
TEST(SheetconvRealdata, SalvageConvertsWhatDamagedTablesStillHold) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  auto le16 = [](const std::string& bytes, size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
  };
  struct Case {
    const char* Rel;                                    // the corpus table copied
    std::function<void(const fs::path& table)> Damage;  // on the copy
    const char* Refusal;                                // words of the report without /salvage
    std::vector<const char*> Salvaged;                  // words of the line with it
    bool Compared;                                      // all the expected values are kept
  };
  const Case cases[] = {
      {"infused-dbf/dbase_83.dbf",
       [](const fs::path& t) { fs::remove(fs::path(t).replace_extension(".dbt")); },
       "Memo file .dbt is missing",
       {"1 missing memo file"},
       false},
      {"rparadox/biolife.db",
       [](const fs::path& t) {
         std::string bytes = ReadFile(t);
         bytes[6] = 20;  // the header counts 20 of its 28 records
         WriteFile(t, bytes);
       },
       "the header counts 20 records, its data blocks hold 28",
       {"8 records beyond the header's count"},
       true},
      {"paradoxdriver/geog/County.DB",
       [&](const fs::path& t) {
         std::string bytes = ReadFile(t);
         const size_t block2 = le16(bytes, 2) + size_t{static_cast<unsigned char>(bytes[5])} * 1024;
         bytes[block2 + 4] = '\xFF';  // records that run past the block
         bytes[block2 + 5] = '\x7F';
         WriteFile(t, bytes);
       },
       "run past the block",
       {"1 damaged data block", "records the header counts but the file lacks"},
       false},
  };
  ScopedEnv env;
  env.UseLocale("C");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rel);
    TempDir dir;
    const fs::path original = CorpusDir() / c.Rel;
    for (const auto& entry : fs::directory_iterator(original.parent_path()))
      if (entry.path().stem() == original.stem()) fs::copy_file(entry.path(), dir / entry.path().filename());
    const fs::path table = dir / original.filename();
    c.Damage(table);
    RunResult r = Sheetconv({table.string(), "out.xls"}, dir.Path());
    EXPECT_EQ(r.ExitCode, 1);
    for (const char* word : {c.Refusal, "/salvage", table.c_str()})
      EXPECT_NE(r.Out.find(word), std::string::npos) << r.Out;
    EXPECT_FALSE(fs::exists(dir / "out.xls"));

    r = Sheetconv({table.string(), "out.xls", "/salvage"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Err.rfind("Salvaged ", 0), 0u) << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    for (const char* word : c.Salvaged) EXPECT_NE(r.Err.find(word), std::string::npos) << r.Err;
    if (c.Compared) {
      const CorpusTable source{original, c.Rel, (CorpusDir() / "expected" / c.Rel).replace_extension(".csv")};
      EXPECT_EQ(XlrdCompare(dir / "out.xls", source, "utf-8").ExitCode, 0);
    }
  }
  // The corpus's own table without its memo file: every other field whole.
  TempDir dir;
  const CorpusTable missing{CorpusDir() / "infused-dbf/dbase_83_missing_memo.dbf",
                            "infused-dbf/dbase_83_missing_memo.dbf",
                            CorpusDir() / "expected/infused-dbf/dbase_83_missing_memo.csv"};
  const RunResult r = Sheetconv({missing.Source.string(), "out.xls", "/SALVAGE"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const RunResult cmp = XlrdCompare(dir / "out.xls", missing, "utf-8");
  EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
}

TEST(SheetconvRealdata, LibreOfficeShowsTheChineseText) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-calc-nogui)";
  ScopedEnv env;
  env.UseLocale("C.UTF-8");
  const CorpusTable source = OtherScripts().front();  // javadbf/gbk.dbf
  TempDir dir;
  ASSERT_EQ(Convert(source, dir.Path()).ExitCode, 0);
  const RunResult lo =
      kztest::Run({"/usr/bin/env", "LC_ALL=C.UTF-8", "timeout", "300", "soffice",
                   "-env:UserInstallation=file://" + (dir / "profile").string(), "--headless", "--convert-to",
                   "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true", "--outdir",
                   (dir / "lo").string(), (dir / "out.xls").string()});
  ASSERT_EQ(lo.ExitCode, 0) << lo.Out << lo.Err;
  const std::string shown = ReadFile(dir / "lo" / "out.csv");
  // Every text of the table that is not ASCII is shown as it is.
  std::istringstream expected(ReadFile(source.ExpectedCsv));
  int texts = 0;
  for (std::string line; std::getline(expected, line);) {
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) {
      if (std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        continue;
      ++texts;
      EXPECT_NE(shown.find(cell), std::string::npos) << cell;
    }
  }
  EXPECT_GT(texts, 20);
}

}  // namespace
}  // namespace kztest::sheetconv
