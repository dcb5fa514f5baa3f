// PAGECONV over every table of the sample corpus: each converts into a
// complete page whose cells (and picture files) match its expected CSV, or
// the table is one of those refused with a clear report (exit code 1). The
// tables in other scripts under a locale whose code page cannot hold them.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/programs/pageconv/PageconvFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::pageconv {
namespace {

namespace fs = std::filesystem;

// The environment of a user whose locale is `lang` (nothing else set).
RunResult ComparePage(const fs::path& page, const CorpusTable& source) {
  return kztest::Run(
      {"/usr/bin/python3", CompareScript().string(), page.string(), source.ExpectedCsv.string()});
}

TEST(PageconvRealdata, EveryCorpusTableBecomesAPageWithItsValuesAndPictures) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  // The C locale of cron jobs and containers: the page is UTF-8 all the
  // same, and every script of the corpus has its place in it.
  ScopedEnv env;
  env.UseLocale("C");
  const std::vector<CorpusTable> sources = CorpusTables();
  ASSERT_GT(sources.size(), 60u);
  // The tables PAGECONV refuses are those no converter reads.
  const auto& refusals = CorpusRefusals();

  int converted = 0, compared = 0;
  for (const CorpusTable& source : sources) {
    SCOPED_TRACE(source.Rel);
    TempDir dir;
    std::vector<std::string> args = {source.Source.string(), "page.htm"};
    for (const std::string& s : CorpusSwitches(source)) args.push_back(s);
    const RunResult r = Pageconv(args, dir.Path());
    if (const auto refused = refusals.find(source.Rel); refused != refusals.end()) {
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

    if (CorpusNotCompared().count(source.Rel) != 0) continue;
    ASSERT_TRUE(fs::exists(source.ExpectedCsv)) << source.ExpectedCsv;
    EXPECT_NE(page.find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(r.Err.find("Warning"), std::string::npos) << r.Err;
    const RunResult cmp = ComparePage(dir / "page.htm", source);
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    ++compared;
  }
  EXPECT_EQ(converted + static_cast<int>(refusals.size()), static_cast<int>(sources.size()));
  EXPECT_GE(compared, 60);
}

// Under a UTF-8 locale the page is the same: every character of the tables
// in other scripts, and nothing to warn of.
TEST(PageconvRealdata, OtherScriptsReadTheSameUnderAUtf8Locale) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  ScopedEnv env;
  env.UseLocale("C.UTF-8");
  for (const OtherScriptTable& c : OtherScriptTables()) {
    SCOPED_TRACE(c.Rel);
    const CorpusTable source{CorpusDir() / c.Rel, c.Rel,
                             (CorpusDir() / "expected" / c.Rel).replace_extension(".csv")};
    TempDir dir;
    std::vector<std::string> args = {source.Source.string(), "page.htm"};
    for (const std::string& s : CorpusSwitches(source)) args.push_back(s);
    const RunResult r = Pageconv(args, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_NE(ReadFile(dir / "page.htm").find("charset=utf-8"), std::string::npos);
    EXPECT_EQ(WithoutGuessLine(source, r.Err), "");
    const RunResult cmp = ComparePage(dir / "page.htm", source);
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
}

}  // namespace
}  // namespace kztest::pageconv
