// PAGECONV over every table of the sample corpus: each converts into a
// complete page whose cells (and picture files) match its expected CSV, or
// the table is one of those refused with a clear report (exit code 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "tests/programs/pageconv/PageconvFixtures.h"

namespace kztest::pageconv {
namespace {

namespace fs = std::filesystem;

// Tables PAGECONV refuses, with a word of the report that says why.
const std::map<std::string, std::string> kRefused{
    {"infused-dbf/dbase_02.dbf", "not supported"},         // dBase II layout
    {"infused-dbf/dbase_83_missing_memo.dbf", "missing"},  // memo file absent
    {"infused-dbf/dbase_8c.dbf", "missing"},
    {"javadbf/dbase_7.dbf", "missing"},
    {"paradoxdriver/encrypt/encrypted.db", "encrypted"},  // password unknown
    {"paradoxdriver/encrypt/encrypted35.db", "encrypted"},
    {"paradoxdriver/encrypt/encryptedmemo.db", "encrypted"},
};

// Encrypted tables whose password is known: converted with the switch.
const std::map<std::string, std::string> kPasswords{
    {"rparadox/TypSammlung_encrypted.DB", "rparadox"},
    {"rparadox/country_encrypted.db", "rparadox"},
    {"rparadox/empty_encrypted.db", "rparadox"},
};

// Tables whose cells differ from the CSV for a reason outside the writer.
const std::map<std::string, std::string> kNotCompared{
    {"dbase-rs/cp850.dbf", "its header claims code page 1252, the bytes are code page 850"},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

TEST(PageconvRealdata, EveryCorpusTableBecomesAPageWithItsValuesAndPictures) {
  KZ_REQUIRE_TESTDATA();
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

  int converted = 0, compared = 0;
  for (const fs::path& source : sources) {
    const std::string rel = fs::relative(source, tables).generic_string();
    SCOPED_TRACE(rel);
    TempDir dir;
    std::vector<std::string> args = {source.string(), "page.htm"};
    if (const auto p = kPasswords.find(rel); p != kPasswords.end()) args.push_back("/p:" + p->second);
    const RunResult r = Pageconv(args, dir.Path());
    if (const auto refused = kRefused.find(rel); refused != kRefused.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE(r.Out.find(refused->second), std::string::npos) << r.Out;
      EXPECT_FALSE(fs::exists(dir / "page.htm"));
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ++converted;
    const std::string page = ReadFile(dir / "page.htm");
    EXPECT_EQ(page.rfind("<html>\r\n", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 18), "</body>\r\n</html>\r\n");

    fs::path csv = tables / "expected" / fs::relative(source, tables);
    csv.replace_extension(".csv");
    if (kNotCompared.count(rel) != 0) continue;
    ASSERT_TRUE(fs::exists(csv)) << csv;
    const RunResult cmp = kztest::Run(
        {"/usr/bin/python3", CompareScript().string(), (dir / "page.htm").string(), csv.string()});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    ++compared;
  }
  EXPECT_EQ(converted + static_cast<int>(kRefused.size()), static_cast<int>(sources.size()));
  EXPECT_GE(compared, 60);
}

}  // namespace
}  // namespace kztest::pageconv
