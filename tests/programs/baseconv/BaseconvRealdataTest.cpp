// BASECONV over every table of the sample corpus: each converts into a table
// whose values mdb-export reads as the table's expected CSV, or the table is
// one of those refused with a clear report (exit code 1); mdb-reader reads
// each database without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;

// Tables BASECONV refuses, with a word of the report that says why.
const std::map<std::string, std::string> kRefused{
    {"infused-dbf/dbase_02.dbf", "not supported"},         // dBase II layout
    {"infused-dbf/dbase_83_missing_memo.dbf", "missing"},  // memo file absent
    {"infused-dbf/dbase_8c.dbf", "missing"},
    {"javadbf/dbase_7.dbf", "missing"},
    {"paradoxdriver/encrypt/encrypted.db", "encrypted"},  // password unknown
    {"paradoxdriver/encrypt/encrypted35.db", "encrypted"},
    {"paradoxdriver/encrypt/encryptedmemo.db", "encrypted"},
    {"infused-dbf/polygon.dbf", "No field defined"},  // a table of no fields
    // A date of the year 1 BC: an Access date starts at the year 100.
    {"rparadox/TypSammlung.DB", "between 100-01-01 and 9999-12-31"},
    {"rparadox/TypSammlung_encrypted.DB", "between 100-01-01 and 9999-12-31"},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The environment of a user whose locale is `lang` (nothing else set).
CorpusTable Table(const std::string& rel) {
  return {CorpusDir() / rel, rel, (CorpusDir() / "expected" / rel).replace_extension(".csv")};
}

RunResult ConvertCorpusTable(const CorpusTable& table, const fs::path& dir) {
  std::vector<std::string> args = {table.Source.string(), "out.mdb", "Data"};
  for (const std::string& s : CorpusSwitches(table)) args.push_back(s);
  return Baseconv(args, dir);
}

TEST(BaseconvRealdata, EveryCorpusTableBecomesAnAccessTableWithItsValues) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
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

  // The C locale of cron jobs: text of every script is stored and compared
  // all the same.
  ScopedEnv env;
  env.UseLocale("C");
  const bool readable = HaveMdbReader();
  if (!readable) std::printf("mdb-reader missing (cd tests/node && npm install): its checks are skipped\n");
  int converted = 0, compared = 0;
  for (const fs::path& source : sources) {
    const std::string rel = fs::relative(source, tables).generic_string();
    SCOPED_TRACE(rel);
    TempDir dir;
    std::vector<std::string> args = {source.string(), "out.mdb", "Data"};
    for (const std::string& s : CorpusSwitches({source, rel, {}})) args.push_back(s);
    const RunResult r = Baseconv(args, dir.Path());
    if (const auto refused = kRefused.find(rel); refused != kRefused.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE((r.Out + r.Err).find(refused->second), std::string::npos) << r.Out << r.Err;
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ++converted;
    fs::path csv = tables / "expected" / fs::relative(source, tables);
    csv.replace_extension(".csv");
    ASSERT_TRUE(fs::exists(csv)) << csv;
    const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(),
                                       (dir / "out.mdb").string(), "Data", csv.string(), "65001"});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    ++compared;
    if (readable) {
      // mdb-reader reads every table and value of the file without an error.
      const RunResult read =
          kztest::Run({"node", NodeScript("jet_read.mjs").string(), (dir / "out.mdb").string()});
      EXPECT_EQ(read.ExitCode, 0) << read.Err;
      EXPECT_NE(read.Out.find("\"Data\":{\"rowCount\":"), std::string::npos) << read.Out.substr(0, 300);
    }
  }
  EXPECT_EQ(converted + static_cast<int>(kRefused.size()), static_cast<int>(sources.size()));
  EXPECT_GE(compared, 60);
}

// Whatever the locale (a UTF-8 one, or the C locale of cron jobs), mdb-reader
// reads the Cyrillic and Chinese field names and texts as the tables hold
// them: an Access 2000 database holds Unicode.
TEST(BaseconvRealdata, ScriptTablesKeepTheirNamesAndTextForMdbReader) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbReader()) GTEST_SKIP() << "mdb-reader missing (cd tests/node && npm install)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  for (const char* locale : {"C.UTF-8", "C"})
    for (const char* rel :
         {"javadbf/gbk.dbf", "dbase-rs/cp936.dbf", "rparadox/of.db", "rparadox/of_cp866.db",
          "infused-dbf/dbase_03_cyrillic.dbf", "infused-dbf/cp1251.dbf", "dbffile/dbase_not_latin1.dbf"}) {
      ScopedEnv env;
      env.UseLocale(locale);
      SCOPED_TRACE(locale);
      SCOPED_TRACE(rel);
      const CorpusTable table = Table(rel);
      TempDir dir;
      const RunResult r = ConvertCorpusTable(table, dir.Path());
      ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
      EXPECT_EQ(WithoutGuessLine(table, r.Err), "");
      const RunResult read =
          kztest::Run({"node", NodeScript("jet_read.mjs").string(), (dir / "out.mdb").string()});
      ASSERT_EQ(read.ExitCode, 0) << read.Err;
      WriteFile(dir / "read.json", read.Out);
      const RunResult cmp =
          kztest::Run({"/usr/bin/python3",
                       (fs::path(KZ_SOURCE_DIR) / "tests/programs/baseconv/mdbreader_text.py").string(),
                       (dir / "read.json").string(), "Data", table.ExpectedCsv.string()});
      EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    }
}

// An Access 97 database holds the one code page it was made with (1252 under
// the C locale): text it cannot hold becomes '?' and one warning line at the
// end says how much and what to do.
TEST(BaseconvRealdata, AnAccess97TargetKeepsWhatItsCodePageHolds) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)";
  ScopedEnv env;
  env.UseLocale("C");
  const CorpusTable table = Table("infused-dbf/dbase_03_cyrillic.dbf");
  TempDir dir;
  fs::copy_file(TestDataDir() / "mdb" / "access97_made_by_access.mdb", dir / "out.mdb");
  const RunResult r = ConvertCorpusTable(table, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const size_t start = r.Err.rfind("Warning: ");
  ASSERT_NE(start, std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("Warning: "), start) << r.Err;
  const std::string line = r.Err.substr(start);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << r.Err;
  for (const char* word : {"code page 1252", "LANG", "KZ_ANSI_CP"})
    EXPECT_NE(line.find(word), std::string::npos) << r.Err;
  const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(), (dir / "out.mdb").string(),
                                     "Data", table.ExpectedCsv.string(), "1252"});
  EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
}

}  // namespace
}  // namespace kztest::baseconv
