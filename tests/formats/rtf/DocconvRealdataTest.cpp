// DOCCONV over every table of the sample corpus: each converts into a
// complete document whose cells match its expected CSV, as read from the
// RTF itself, by LibreOffice Writer and by pandoc; or the table is one of
// those refused with a clear report (exit code 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>

#include "tests/formats/rtf/DocconvFixtures.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

// Tables DOCCONV refuses, with a word of the report that says why.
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

// Tables that a reader cannot show as a table, and why.
const std::map<std::string, std::string> kNoTableForReaders{
    {"infused-dbf/polygon.dbf", "no fields: its rows hold no cells"},
};
const std::map<std::string, std::string> kNotShownByLibreOffice{
    {"infused-dbf/dbase_30.dbf",
     "145 columns, a table 745 inches wide: LibreOffice drops its last two cells"},
    {"paradoxdriver/db/CUSTOMER.DB",
     "LibreOffice reads it (its text export shows every value) but its XHTML export stops "
     "with an XSLT error on the memo texts and writes no file"},
};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

struct Converted {
  std::string Rel;      // the table's path below tables/
  fs::path Document;    // docs/<name>.rtf
  fs::path Expected;    // its CSV
};

// Every corpus table converted once, into one folder.
class DocconvRealdata : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    if (TestDataDir().empty()) return;
    Folder = std::make_unique<TempDir>();
    fs::create_directory(Folder->Path() / "docs");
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
    SourceCount = static_cast<int>(sources.size());
    for (const fs::path& source : sources) {
      const std::string rel = fs::relative(source, tables).generic_string();
      std::string name = rel.substr(0, rel.rfind('.'));
      std::replace(name.begin(), name.end(), '/', '_');
      const fs::path document = Folder->Path() / "docs" / (name + ".rtf");
      std::vector<std::string> args = {source.string(), document.string()};
      if (const auto p = kPasswords.find(rel); p != kPasswords.end()) args.push_back("/p:" + p->second);
      Runs[rel] = Docconv(args, Folder->Path());
      fs::path csv = tables / "expected" / fs::relative(source, tables);
      csv.replace_extension(".csv");
      if (Runs[rel].ExitCode == 0 && kRefused.count(rel) == 0 && kNotCompared.count(rel) == 0)
        Documents.push_back({rel, document, csv});
    }
  }
  static void TearDownTestSuite() { Folder.reset(); }

  void SetUp() override {
    KZ_REQUIRE_TESTDATA();
    if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  }
  static RunResult Compare(const std::string& reader, const fs::path& document,
                           const fs::path& csv) {
    return kztest::Run(
        {"/usr/bin/python3", CompareScript().string(), reader, document.string(), csv.string()});
  }

  static inline std::unique_ptr<TempDir> Folder;
  static inline int SourceCount = 0;
  static inline std::map<std::string, RunResult> Runs;
  static inline std::vector<Converted> Documents;
};

TEST_F(DocconvRealdata, EveryTableConvertsOrIsRefusedWithAReport) {
  ASSERT_GT(SourceCount, 60);
  for (const auto& [rel, r] : Runs) {
    SCOPED_TRACE(rel);
    if (const auto refused = kRefused.find(rel); refused != kRefused.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE(r.Out.find(refused->second), std::string::npos) << r.Out;
      continue;
    }
    EXPECT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
  }
  EXPECT_EQ(static_cast<int>(Runs.size()), SourceCount);
  // Refused tables leave no document behind.
  int documents = 0;
  for (const auto& entry : fs::directory_iterator(Folder->Path() / "docs")) {
    const std::string doc = ReadFile(entry.path());
    EXPECT_EQ(doc.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\r\n{\\fonttbl", 0), 0u) << entry.path();
    EXPECT_EQ(doc.substr(doc.size() - 12), "\\pard\r\n\\par}") << entry.path();
    ++documents;
  }
  EXPECT_EQ(documents + static_cast<int>(kRefused.size()), SourceCount);
}

TEST_F(DocconvRealdata, TheDocumentsHoldTheExpectedValues) {
  ASSERT_GE(Documents.size(), 60u);
  for (const Converted& c : Documents) {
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
  std::vector<std::string> args = {"timeout", "", "soffice",
                                   "-env:UserInstallation=file://" + profile.Path().string(),
                                   "--headless", "--convert-to", "html:XHTML Writer File:UTF8",
                                   "--outdir", out.string()};
  std::vector<const Converted*> shown;
  for (const Converted& c : Documents) {
    if (kNoTableForReaders.count(c.Rel) != 0 || kNotShownByLibreOffice.count(c.Rel) != 0) continue;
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

}  // namespace
}  // namespace kztest::docconv
