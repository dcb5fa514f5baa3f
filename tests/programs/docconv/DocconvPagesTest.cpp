// DOCCONV over the sample corpus as LibreOffice puts it on paper: every value
// of the first records of every narrow table is on the PDF's pages, and the
// widest table converts and opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/programs/docconv/DocconvFixtures.h"
#include "tests/support/Corpus.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNarrow = 8;                       // columns of a table that must fit the page
constexpr std::size_t kRecords = 20;                     // records checked on the page
const char* const kWidest = "infused-dbf/dbase_30.dbf";  // 145 columns

// Whether value is in the page's text. A word broken over two lines of a
// narrow cell may have the text of the cells beside it in between (the PDF
// reads line by line), so value's characters are looked for in order with at
// most a couple of thousand others between two of them (a long text wraps over many lines of a narrow cell).
// Hyphens are not looked for: pdftotext drops one that ends a line, taking it
// for a word broken by hyphenation.
bool OnPage(const std::string& text, std::string value) {
  constexpr std::size_t kGap = 2000;
  std::erase(value, '-');
  if (value.empty()) return true;
  for (auto start = text.find(value[0]); start != std::string::npos; start = text.find(value[0], start + 1)) {
    std::size_t at = start, k = 1;
    for (; k < value.size(); ++k) {
      const auto next = text.find(value[k], at + 1);
      if (next == std::string::npos || next - at > kGap) break;
      at = next;
    }
    if (k == value.size()) return true;
  }
  return false;
}

class DocconvPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (TestDataDir().empty() || !HaveProgram("soffice") || !HaveProgram("pdftotext") ||
        !HaveProgram("/usr/bin/python3"))
      return;
    Folder = std::make_unique<TempDir>();
    std::vector<fs::path> documents;
    for (const CorpusTable& table : CorpusTables()) {
      if (CorpusRefusals().count(table.Rel) != 0) continue;
      std::string name = table.Rel.substr(0, table.Rel.rfind('.'));
      std::replace(name.begin(), name.end(), '/', '_');
      const fs::path document = Folder->Path() / (name + ".rtf");
      std::vector<std::string> args = {table.Source.string(), document.string()};
      for (const std::string& s : CorpusSwitches(table)) args.push_back(s);
      if (Docconv(args, Folder->Path()).ExitCode != 0) continue;
      const auto rows = ReadCells("rtf", document);
      if (table.Rel != kWidest && (rows.empty() || rows[0].empty() || rows[0].size() > kNarrow)) continue;
      if (table.Rel != kWidest && fs::file_size(document) > kLibreOfficeLargestDocument) continue;
      Documents[table.Rel] = document;
      documents.push_back(document);
    }
    Converted = LibreOffice("pdf", Folder->Path(), documents, 60 * (5 + static_cast<int>(documents.size())));
  }
  static void TearDownTestSuite() { Folder.reset(); }

  void SetUp() override {
    KZ_REQUIRE_TESTDATA();
    if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
    if (!HaveProgram("pdftotext")) GTEST_SKIP() << "poppler-utils missing (apt-get install poppler-utils)";
    if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
    ASSERT_EQ(Converted.ExitCode, 0) << Converted.Out << Converted.Err;
  }
  static std::string PdfText(const fs::path& document, const std::string& pages = "") {
    fs::path pdf = document;
    pdf.replace_extension(".pdf");
    std::vector<std::string> args = {"pdftotext", "-enc", "UTF-8"};
    if (!pages.empty()) args.insert(args.end(), {"-l", pages});
    args.insert(args.end(), {pdf.string(), "-"});
    const RunResult r = kztest::Run(args);
    EXPECT_EQ(r.ExitCode, 0) << pdf << r.Err;
    return r.Out;
  }

  static inline std::unique_ptr<TempDir> Folder;
  static inline std::map<std::string, fs::path> Documents;
  static inline RunResult Converted;
};

TEST_F(DocconvPages, LibreOfficePdfShowsEveryValueOfTheFirstRecordsOfNarrowTables) {
  ASSERT_GE(Documents.size(), 20u);
  for (const auto& [rel, document] : Documents) {
    if (rel == kWidest) continue;
    SCOPED_TRACE(rel);
    const std::string text = Squeezed(PdfText(document));
    const auto rows = ReadCells("rtf", document);
    for (std::size_t row = 0; row < rows.size() && row <= kRecords; ++row) {
      for (const std::string& value : rows[row]) {
        if (value.rfind("<picture", 0) == 0) continue;
        EXPECT_TRUE(OnPage(text, Squeezed(value))) << "row " << row << ": " << value;
      }
    }
  }
}

TEST_F(DocconvPages, LibreOfficeOpensTheWidestTable) {
  const auto found = Documents.find(kWidest);
  ASSERT_NE(found, Documents.end());
  const auto rows = ReadCells("rtf", found->second);
  ASSERT_EQ(rows.at(0).size(), 145u);
  const std::string text = Squeezed(PdfText(found->second, "1"));
  // Every column takes the narrowest width, so the first of them are on the page.
  for (std::size_t cell = 0; cell < 5; ++cell)
    EXPECT_TRUE(OnPage(text, Squeezed(rows[0][cell]))) << rows[0][cell];
}

}  // namespace
}  // namespace kztest::docconv
