// SHEETCONV over every table of the sample corpus: each converts and xlrd
// reads back the values of its expected CSV, or the table is one of those
// refused with a clear report (exit code 1). The tables in other scripts
// under a UTF-8 locale (every character kept, LibreOffice shows them too)
// and under the C locale (the text code page 1252 cannot hold is lost and
// counted in one warning line).
#include <gtest/gtest.h>

#include <algorithm>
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

// Under a UTF-8 locale every character of the tables in other scripts
// reaches the worksheet. Under the C locale the run's code page is 1252:
// Cyrillic and Chinese text becomes '?', and the converter says so in one
// line at the end; the text 1252 holds is still right.
TEST(SheetconvRealdata, OtherScriptsKeepWhatTheLocalesCodePageHolds) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  const struct {
    const char* Lang;
    const char* Codec;  // what the text went through, for the comparer
  } locales[] = {{"C.UTF-8", "utf-8"}, {"C", "cp1252_windows"}};
  for (const auto& locale : locales) {
    ScopedEnv env;
    env.UseLocale(locale.Lang);
    for (const CorpusTable& source : OtherScripts()) {
      SCOPED_TRACE(std::string(locale.Lang) + " " + source.Rel);
      TempDir dir;
      const RunResult r = Convert(source, dir.Path());
      ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
      if (std::string(locale.Lang) == "C.UTF-8" || source.Rel == "dbase-rs/cp850.dbf") {
        EXPECT_EQ(r.Err, "") << "nothing lost, nothing to warn of";
      } else {
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        EXPECT_EQ(r.Err.rfind("Warning: ", 0), 0u) << r.Err;
        for (const char* word : {"code page 1252", "LANG", "KZ_ANSI_CP"})
          EXPECT_NE(r.Err.find(word), std::string::npos) << r.Err;
      }
      const RunResult cmp = XlrdCompare(dir / "out.xls", source, locale.Codec);
      EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    }
  }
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
