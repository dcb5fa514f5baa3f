// PAGECONV over every table of the sample corpus: each converts into a
// complete page whose cells (and picture files) match its expected CSV, or
// the table is one of those refused with a clear report (exit code 1).
#include <gtest/gtest.h>

#include "tests/programs/pageconv/PageconvFixtures.h"
#include "tests/support/Corpus.h"

namespace kztest::pageconv {
namespace {

namespace fs = std::filesystem;

TEST(PageconvRealdata, EveryCorpusTableBecomesAPageWithItsValuesAndPictures) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  const std::vector<CorpusTable> sources = CorpusTables();
  ASSERT_GT(sources.size(), 60u);
  // The tables PAGECONV refuses are those no converter reads.
  const auto& refusals = CorpusRefusals();

  int converted = 0, compared = 0;
  for (const CorpusTable& source : sources) {
    SCOPED_TRACE(source.Rel);
    TempDir dir;
    std::vector<std::string> args = {source.Source.string(), "page.htm"};
    if (const auto p = CorpusPasswords().find(source.Rel); p != CorpusPasswords().end())
      args.push_back("/p:" + p->second);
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
    const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(),
                                       (dir / "page.htm").string(), source.ExpectedCsv.string()});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    ++compared;
  }
  EXPECT_EQ(converted + static_cast<int>(refusals.size()), static_cast<int>(sources.size()));
  EXPECT_GE(compared, 60);
}

}  // namespace
}  // namespace kztest::pageconv
