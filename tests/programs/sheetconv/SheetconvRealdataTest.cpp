// SHEETCONV over every table of the sample corpus: each converts and xlrd
// reads back the values of its expected CSV, or the table is one of those
// refused with a clear report (exit code 1).
#include <gtest/gtest.h>

#include <map>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBook.h"
#include "tests/programs/sheetconv/SheetconvFixtures.h"
#include "tests/support/Corpus.h"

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

}  // namespace
}  // namespace kztest::sheetconv
