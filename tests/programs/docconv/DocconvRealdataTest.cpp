// DOCCONV over every table of the sample corpus under a UTF-8 locale: each
// converts into a complete document whose cells match its expected CSV in
// every script, as read from the RTF itself, by LibreOffice Writer and by
// pandoc; or the table is one of those refused with a clear report (exit code
// 1). Under the C locale, text code page 1252 cannot hold is counted in one
// warning line.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/programs/docconv/DocconvFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

// The environment of a user whose locale is `lang` (nothing else set).
// Tables that a reader cannot show as a table, and why.
const std::map<std::string, std::string> kNoTableForReaders{
    {"infused-dbf/polygon.dbf", "no fields: its rows hold no cells, so the document has no table"},
};
const std::map<std::string, std::string> kNotShownByLibreOffice{
    {"infused-dbf/dbase_30.dbf",
     "145 columns, a table 745 inches wide: LibreOffice drops its last two cells"},
    {"paradoxdriver/db/CUSTOMER.DB",
     "LibreOffice reads it (its text export shows every value) but its XHTML export stops "
     "with an XSLT error on the memo texts and writes no file"},
};

struct Converted {
  std::string Rel;    // the table's path below tables/
  fs::path Document;  // docs/<name>.rtf
  fs::path Expected;  // its CSV
};

// Every corpus table converted once, into one folder.
class DocconvRealdata : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TestDataDir().empty()) return;
    // A UTF-8 locale, for the whole suite: the readers see it too.
    Env = std::make_unique<ScopedEnv>();
    Env->UseLocale("C");  // the locale of cron jobs: the documents hold Unicode all the same
    Folder = std::make_unique<TempDir>();
    fs::create_directory(Folder->Path() / "docs");
    const std::vector<CorpusTable> tables = CorpusTables();
    SourceCount = static_cast<int>(tables.size());
    for (const CorpusTable& table : tables) {
      const std::string& rel = table.Rel;
      std::string name = rel.substr(0, rel.rfind('.'));
      std::replace(name.begin(), name.end(), '/', '_');
      const fs::path document = Folder->Path() / "docs" / (name + ".rtf");
      std::vector<std::string> args = {table.Source.string(), document.string()};
      for (const std::string& s : CorpusSwitches(table)) args.push_back(s);
      Runs[rel] = Docconv(args, Folder->Path());
      if (Runs[rel].ExitCode == 0 && CorpusRefusals().count(rel) == 0 && CorpusNotCompared().count(rel) == 0)
        Documents.push_back({rel, document, table.ExpectedCsv});
    }
  }
  static void TearDownTestSuite() {
    Folder.reset();
    Env.reset();
  }

  void SetUp() override {
    KZ_REQUIRE_TESTDATA();
    if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  }
  static RunResult Compare(const std::string& reader, const fs::path& document, const fs::path& csv) {
    return kztest::Run(
        {"/usr/bin/python3", CompareScript().string(), reader, document.string(), csv.string()});
  }

  static inline std::unique_ptr<ScopedEnv> Env;
  static inline std::unique_ptr<TempDir> Folder;
  static inline int SourceCount = 0;
  static inline std::map<std::string, RunResult> Runs;
  static inline std::vector<Converted> Documents;
};

TEST_F(DocconvRealdata, EveryTableConvertsOrIsRefusedWithAReport) {
  ASSERT_GT(SourceCount, 60);
  for (const auto& [rel, r] : Runs) {
    SCOPED_TRACE(rel);
    if (const auto refused = CorpusRefusals().find(rel); refused != CorpusRefusals().end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE(r.Out.find(refused->second), std::string::npos) << r.Out;
      continue;
    }
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    // Silent: UTF-8 holds every script. A table that names no code page
    // and holds more than ASCII has one line naming the page guessed.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(WithoutGuessLine({CorpusDir() / rel, rel, {}}, r.Err), "");
  }
  EXPECT_EQ(static_cast<int>(Runs.size()), SourceCount);
  // Refused tables leave no document behind.
  int documents = 0;
  for (const auto& entry : fs::directory_iterator(Folder->Path() / "docs")) {
    const std::string doc = ReadFile(entry.path());
    EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg65001\\uc1\r\n{\\fonttbl", 0), 0u) << entry.path();
    EXPECT_EQ(doc.substr(doc.size() - 12), "\\pard\r\n\\par}") << entry.path();
    ++documents;
  }
  EXPECT_EQ(documents + static_cast<int>(CorpusRefusals().size()), SourceCount);
}

TEST_F(DocconvRealdata, TheDocumentsHoldTheExpectedValues) {
  ASSERT_GE(Documents.size(), 60u);
  for (const Converted& c : Documents) {
    if (kNoTableForReaders.count(c.Rel) != 0) continue;
    SCOPED_TRACE(c.Rel);
    ASSERT_TRUE(fs::exists(c.Expected)) << c.Expected;
    const RunResult cmp = Compare("rtf", c.Document, c.Expected);
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
}

TEST_F(DocconvRealdata, LibreOfficeShowsTheExpectedValues) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
  // One LibreOffice run converts every document to XHTML.
  TempDir profile;
  const fs::path out = Folder->Path() / "lo";
  std::vector<std::string> args = {"timeout",
                                   "",
                                   "soffice",
                                   "-env:UserInstallation=file://" + profile.Path().string(),
                                   "--headless",
                                   "--convert-to",
                                   "html:XHTML Writer File:UTF8",
                                   "--outdir",
                                   out.string()};
  std::vector<const Converted*> shown;
  for (const Converted& c : Documents) {
    if (kNoTableForReaders.count(c.Rel) != 0 || kNotShownByLibreOffice.count(c.Rel) != 0) continue;
    if (fs::file_size(c.Document) > kLibreOfficeLargestDocument) continue;
    shown.push_back(&c);
    args.push_back(c.Document.string());
  }
  args[1] = std::to_string(60 * (5 + shown.size()));  // the timeout: up to a minute a document
  const RunResult r = kztest::Run(args);
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  for (const Converted* c : shown) {
    SCOPED_TRACE(c->Rel);
    const fs::path page = out / (c->Document.stem().string() + ".html");
    ASSERT_TRUE(fs::exists(page)) << r.Out << r.Err;
    const RunResult cmp = Compare("lohtml", page, c->Expected);
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
}

TEST_F(DocconvRealdata, PandocShowsTheExpectedValues) {
  if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc missing (apt-get install pandoc)";
  for (const Converted& c : Documents) {
    if (kNoTableForReaders.count(c.Rel) != 0) continue;
    SCOPED_TRACE(c.Rel);
    const RunResult cmp = Compare("pandoc", c.Document, c.Expected);
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
}

// Under a UTF-8 locale the documents are the same: every character of the
// tables in other scripts, and nothing to warn of.
TEST(DocconvCodePages, OtherScriptsReadTheSameUnderAUtf8Locale) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  ScopedEnv env;
  env.UseLocale("C.UTF-8");
  for (const OtherScriptTable& c : OtherScriptTables()) {
    SCOPED_TRACE(c.Rel);
    const CorpusTable source{CorpusDir() / c.Rel, c.Rel,
                             (CorpusDir() / "expected" / c.Rel).replace_extension(".csv")};
    TempDir dir;
    std::vector<std::string> args = {source.Source.string(), "doc.rtf"};
    for (const std::string& s : CorpusSwitches(source)) args.push_back(s);
    const RunResult r = Docconv(args, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(ReadFile(dir / "doc.rtf").rfind("{\\rtf1\\ansi\\ansicpg65001\\uc1\r\n", 0), 0u);
    EXPECT_EQ(WithoutGuessLine(source, r.Err), "");
    const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(), "rtf",
                                       (dir / "doc.rtf").string(), source.ExpectedCsv.string()});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
}

}  // namespace
}  // namespace kztest::docconv
