// DOCCONV's document as other readers show it: LibreOffice Writer (to text,
// to XHTML and to PDF) and pandoc find every value of a table with every
// field kind, accents and line breaks intact, and LibreOffice shows the
// picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/docconv/DocconvFixtures.h"
#include "tests/support/DBaseParadoxWriter.h"
#include "tests/support/ParadoxWriter.h"

namespace kztest::docconv {
namespace {

namespace fs = std::filesystem;

// The document of the types table, converted once for all readers.
class DocconvInterop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ctest runs each case in a process of its own, two at a time: each
    // process keeps its files in a folder of its own.
    Folder = fs::path(KZ_BINARY_DIR) / "tests" / "formats" / "rtf" / "interop" / std::to_string(::getpid());
    fs::remove_all(Folder);
    fs::create_directories(Folder);
    const fs::path table = WriteTypesTable(Folder, kztest::MakeBmp(40, 30, 24));
    Converted = Docconv({table.string(), "types.rtf"}, Folder);
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  void SetUp() override {
    ASSERT_EQ(Converted.ExitCode, 0) << Converted.Out << Converted.Err;
    if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
    expected_ = ReadCells("rtf", Folder / "types.rtf");
    ASSERT_EQ(expected_.size(), 4u);
  }
  // LibreOffice Writer converts the document with a fresh profile.
  static RunResult LibreOffice(const std::string& format, const fs::path& outDir) {
    TempDir profile;
    return kztest::Run(
        {"timeout", "300", "soffice", "-env:UserInstallation=file://" + profile.Path().string(), "--headless",
         "--convert-to", format, "--outdir", outDir.string(), (Folder / "types.rtf").string()});
  }

  static inline fs::path Folder;
  static inline RunResult Converted;
  std::vector<std::vector<std::string>> expected_;
};

// The cells our own reading finds, as the caption row and three records.
TEST_F(DocconvInterop, TheTableAsWritten) {
  for (const auto& row : expected_) ASSERT_EQ(row.size(), 11u);
  EXPECT_EQ(expected_[1][0], "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(expected_[2][0], "Caf\xC3\xA9 \xE2\x82\xAC 5");
  EXPECT_EQ(expected_[1][9], "First line\nsecond line");
}

TEST_F(DocconvInterop, LibreOfficeTextHoldsEveryValueInOrder) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
  const RunResult r = LibreOffice("txt:Text (encoded):UTF8", Folder);
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const std::string text = ReadFile(Folder / "types.txt");
  // Each cell is a paragraph of its own.
  std::size_t at = 0;
  for (std::size_t row = 0; row < expected_.size(); ++row) {
    for (std::size_t cell = 0; cell < expected_[row].size(); ++cell) {
      const std::string& value = expected_[row][cell];
      if (value.rfind("<picture", 0) == 0) continue;
      const auto p = text.find("\n" + value + "\n", at);
      ASSERT_NE(p, std::string::npos) << "row " << row << " cell " << cell << ": " << value;
      at = p + value.size();
    }
  }
}

TEST_F(DocconvInterop, LibreOfficeReadsTheTableCellByCell) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
  const RunResult r = LibreOffice("html:XHTML Writer File:UTF8", Folder);
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  auto rows = ReadCells("lohtml", Folder / "types.html");
  ASSERT_EQ(rows.size(), expected_.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    ASSERT_EQ(rows[row].size(), 11u) << row;
    for (std::size_t cell = 0; cell < 11; ++cell) {
      if (expected_[row][cell].rfind("<picture", 0) == 0) continue;
      EXPECT_EQ(rows[row][cell], expected_[row][cell]) << "row " << row << " cell " << cell;
    }
  }
}

// The types table is wider than a page, and a PDF shows only what fits on
// the page: the PDF is made of a table of three columns.
TEST_F(DocconvInterop, LibreOfficePdfShowsTheValuesAndThePicture) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice missing (apt-get install libreoffice-writer)";
  if (!HaveProgram("pdftotext") || !HaveProgram("pdfimages"))
    GTEST_SKIP() << "poppler-utils missing (apt-get install poppler-utils)";
  const fs::path dir = Folder / "pdf";
  fs::create_directories(dir);
  {
    using V = kztest::TableValue;
    kztest::ParadoxWriter w(dir / "narrow.db", {{"Name", 'A', 16}, {"Note", 'M', 10}, {"Photo", 'G', 10}});
    w.Add({V::Str("M\xFCller & S\xF6hne"), V::Str("First line\r\nsecond line"),
           V::Blob(kztest::GraphicBlob(kztest::MakeBmp(40, 30, 24)))});
    w.Add({V::Str("Caf\xE9 \x80 5"), V::Str("\x93quoted\x94 \x96 \x99"), V::Nil()});
  }
  const RunResult converted = Docconv({(dir / "narrow.db").string(), "narrow.rtf"}, dir);
  ASSERT_EQ(converted.ExitCode, 0) << converted.Out << converted.Err;
  TempDir profile;
  const RunResult r = kztest::Run(
      {"timeout", "300", "soffice", "-env:UserInstallation=file://" + profile.Path().string(), "--headless",
       "--convert-to", "pdf", "--outdir", dir.string(), (dir / "narrow.rtf").string()});
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const RunResult text = kztest::Run({"pdftotext", "-enc", "UTF-8", (dir / "narrow.pdf").string(), "-"});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  for (const char* value :
       {"Name", "Note", "Photo", "M\xC3\xBCller & S\xC3\xB6hne", "First line\n", "second line",
        "Caf\xC3\xA9 \xE2\x82\xAC 5", "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 \xE2\x84\xA2"}) {
    EXPECT_NE(text.Out.find(value), std::string::npos) << value << "\n" << text.Out;
  }
  EXPECT_EQ(text.Out.find("First linesecond line"), std::string::npos) << text.Out;
  const RunResult images = kztest::Run({"pdfimages", "-list", (dir / "narrow.pdf").string()});
  ASSERT_EQ(images.ExitCode, 0) << images.Err;
  EXPECT_NE(images.Out.find("    40    30 "), std::string::npos) << "the 40 x 30 picture\n" << images.Out;
}

TEST_F(DocconvInterop, PandocFindsEveryValueRowByRow) {
  if (!HaveProgram("pandoc")) GTEST_SKIP() << "pandoc missing (apt-get install pandoc)";
  auto rows = ReadCells("pandoc", Folder / "types.rtf");
  ASSERT_EQ(rows.size(), expected_.size()) << "the caption row and one row per record";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    std::vector<std::string> expected;
    for (const std::string& value : expected_[row])
      expected.push_back(value.rfind("<picture", 0) == 0 ? "" : value);  // pandoc drops pictures
    EXPECT_EQ(rows[row], expected) << "row " << row;
  }
}

}  // namespace
}  // namespace kztest::docconv
