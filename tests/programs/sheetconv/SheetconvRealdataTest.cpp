// SHEETCONV over every table of the sample corpus: each converts and xlrd
// reads back the values of its expected CSV, or the table is one of those
// refused with a clear report (exit code 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBytes.h"
#include "tests/programs/sheetconv/SheetconvFixtures.h"

namespace kztest::sheetconv {
namespace {

namespace fs = std::filesystem;

// Tables SHEETCONV refuses, with a word of the report that says why.
const std::map<std::string, std::string> kRefused{
    {"infused-dbf/dbase_02.dbf", "not supported"},           // dBase II layout
    {"infused-dbf/dbase_83_missing_memo.dbf", "missing"},    // memo file absent
    {"infused-dbf/dbase_8c.dbf", "missing"},
    {"javadbf/dbase_7.dbf", "missing"},
    {"paradoxdriver/encrypt/encrypted.db", "encrypted"},     // password unknown
    {"paradoxdriver/encrypt/encrypted35.db", "encrypted"},
    {"paradoxdriver/encrypt/encryptedmemo.db", "encrypted"},
    {"rparadox/TypSammlung_encrypted.DB", "encrypted"},
    {"rparadox/country_encrypted.db", "encrypted"},
    {"rparadox/empty_encrypted.db", "encrypted"},
    // A date before the year 1 has no text the date reader takes back, and a
    // date that cannot be read fails the export.
    {"rparadox/TypSammlung.DB", "not a valid date"},
};

// Tables whose cells differ from the CSV for a reason outside the writer.
const std::map<std::string, std::string> kNotCompared{
    {"dbase-rs/cp850.dbf", "its header claims code page 1252, the bytes are code page 850"},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

TEST(SheetconvRealdata, EveryCorpusTableConvertsAndXlrdReadsItsValues) {
  KZ_REQUIRE_TESTDATA();
  if (kztest::Run({"/usr/bin/python3", "-c", "import xlrd"}).ExitCode != 0) {
    GTEST_SKIP() << "xlrd missing (apt-get install python3-xlrd)";
  }
  const fs::path tables = TestDataDir() / "tables";
  std::vector<fs::path> sources;
  for (const auto& entry : fs::recursive_directory_iterator(tables)) {
    const std::string ext = Lower(entry.path().extension().string());
    if (entry.is_regular_file() && (ext == ".db" || ext == ".dbf") &&
        entry.path().string().find("/expected/") == std::string::npos) {
      sources.push_back(entry.path());
    }
  }
  std::sort(sources.begin(), sources.end());
  ASSERT_GT(sources.size(), 60u);

  TempDir dir;
  int converted = 0;
  for (const fs::path& source : sources) {
    const std::string rel = fs::relative(source, tables).generic_string();
    SCOPED_TRACE(rel);
    const RunResult r = Sheetconv({source.string(), "out.xls"}, dir.Path());
    const auto refused = kRefused.find(rel);
    if (refused != kRefused.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE((r.Out + r.Err).find(refused->second), std::string::npos) << r.Out << r.Err;
      fs::remove(dir / "out.xls");
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ++converted;
    const auto recs = kztest::xls::Records(ReadFile(dir / "out.xls"));
    EXPECT_EQ(recs.back().Id, kz::xls::kRecEof);
    for (const auto& rec : recs) EXPECT_LE(rec.Body.size(), kz::xls::kMaxRecordBody);

    fs::path csv = tables / "expected" / fs::relative(source, tables);
    csv.replace_extension(".csv");
    if (kNotCompared.count(rel) != 0 || !fs::exists(csv)) continue;
    const RunResult cmp = kztest::Run({"/usr/bin/python3", ReadersScript("xlrd_compare.py").string(),
                                       (dir / "out.xls").string(), csv.string()});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    fs::remove(dir / "out.xls");
  }
  EXPECT_EQ(converted + static_cast<int>(kRefused.size()), static_cast<int>(sources.size()));
}

}  // namespace
}  // namespace kztest::sheetconv
