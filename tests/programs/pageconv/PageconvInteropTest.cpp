// PAGECONV's page as Chromium shows it: the cell texts of the parsed page,
// every picture loaded, after the page's folder was moved to a path with a
// blank, "#" and "%" in it. A screenshot is kept under the build folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/formats/html/HtmlText.h"
#include "tests/platform/vcl/BmpImages.h"
#include "tests/programs/pageconv/PageconvFixtures.h"

namespace kztest::pageconv {
namespace {

namespace fs = std::filesystem;
using kztest::html::Count;
using kztest::html::TableCells;

// This is a fixed path, and both tests skip when nothing is found there.
const char* const kChromium = "/usr/bin/chromium";

// A file:// URL of an absolute path, each byte outside the safe set escaped.
std::string FileUrl(const fs::path& path) {
  // Every byte of the path is kept or escaped on its own, so "moved dir#1 %41" becomes
  // "moved%20dir%231%20%2541". Without the escape, "%41" would be read as an escaped letter, not
  // as the folder's own text.
  std::string url = "file://";
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      char hex[4];
      // The buffer holds '%', two uppercase hex digits and the terminating NUL.
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      url += hex;
    }
  }
  return url;
}

// A copy of the page beside it that records, once loaded, each image's own size.
fs::path WithImageSizes(const fs::path& pagePath) {
  // The script goes in front of the last </body>. A page without one gives an empty path, which
  // callers must check.
  std::string page = ReadFile(pagePath);
  const auto body = page.rfind("</body>");
  if (body == std::string::npos) return {};
  page.insert(body,
              "<script>window.addEventListener('load',function(){for(var i of document.images)"
              "i.setAttribute('data-natural',i.naturalWidth+'x'+i.naturalHeight);});</script>\r\n");
  // The copy sits in the page's own folder, so its relative image links resolve just as the
  // original's do.
  const fs::path check = pagePath.parent_path() / "check.htm";
  WriteFile(check, page);
  return check;
}

RunResult Chromium(const std::vector<std::string>& mode, const fs::path& page) {
  // Each call gets a fresh profile folder, so no state carries over from one run to the next.
  TempDir profile;
  std::vector<std::string> args = {kChromium,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.Path().string()};
  args.insert(args.end(), mode.begin(), mode.end());
  // Mode options come first, and the escaped URL of the page always comes last.
  args.push_back(FileUrl(page));
  return kztest::Run(args);
}

TEST(PageconvInterop, ChromiumShowsEveryValueAndLoadsEveryPicture) {
  if (!HaveProgram(kChromium)) GTEST_SKIP() << "Chromium missing (apt-get install chromium)";
  TempDir dir;
  const fs::path table = WriteTypesTable(dir.Path(), kztest::MakeBmp(40, 30, 24));
  fs::create_directory(dir / "pages");
  const RunResult r = Pageconv({table.string(), "pages/types.htm"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;

  // The page and its pictures move together to an awkward folder.
  const fs::path moved = dir / "moved dir#1 %41";
  // The page and its images move as one folder, so relative links must keep working under a path
  // that needs escapes.
  fs::rename(dir / "pages", moved);
  const fs::path check = WithImageSizes(moved / "types.htm");
  ASSERT_FALSE(check.empty());
  // The virtual time budget gives the load handler time to set data-natural before the DOM is
  // dumped.
  const RunResult dom = Chromium({"--virtual-time-budget=5000", "--dump-dom"}, check);
  ASSERT_EQ(dom.ExitCode, 0) << dom.Err;
  const auto rows = TableCells(dom.Out);
  ASSERT_EQ(rows.size(), 4u) << dom.Out;
  for (const auto& row : rows) ASSERT_EQ(row.size(), 11u);
  // The parsed page, serialised in UTF-8.
  EXPECT_EQ(rows[0][0], "Name");
  // The parser keeps the caption row in the table's head, as header cells.
  const auto head = dom.Out.find("<thead>"), headEnd = dom.Out.find("</thead>");
  // If <thead> is missing, head is npos and this assertion fails before any substr is taken.
  ASSERT_LT(head, headEnd) << dom.Out;
  EXPECT_EQ(Count(dom.Out.substr(head, headEnd - head), "<th "), 11);
  EXPECT_EQ(Count(dom.Out, "<th "), 11) << "no record cell is a header cell";
  // The parser writes the ampersand back out as &amp;.
  EXPECT_EQ(rows[1][0], "M\xC3\xBCller &amp; S\xC3\xB6hne");
  EXPECT_EQ(rows[2][0], "Caf\xC3\xA9 \xE2\x82\xAC 5");
  EXPECT_EQ(rows[1][9], "First line<br>second line");
  EXPECT_EQ(rows[1][5], "3/5/2002");
  EXPECT_EQ(rows[1][2], "$19.99") << "money as money, as the workbook shows it";
  EXPECT_EQ(rows[2][1], "-0.25");
  EXPECT_EQ(Count(dom.Out, "<img "), 1);
  // The width and height match MakeBmp(40, 30, 24), and data-natural 40x30 shows the loaded image
  // really has that size.
  EXPECT_EQ(rows[1][10], "<img src=\"types_img1.bmp\" width=\"40\" height=\"30\" data-natural=\"40x30\">")
      << "the picture loads from the moved folder";

  const fs::path artefacts = fs::path(KZ_BINARY_DIR) / "test-artifacts";
  fs::create_directories(artefacts);
  const fs::path shot = artefacts / "pageconv_types.png";
  // The old screenshot is removed first, so the exists and size checks can only pass on a file
  // this run wrote.
  fs::remove(shot);
  const RunResult png =
      Chromium({"--window-size=1400,520", "--screenshot=" + shot.string()}, moved / "types.htm");
  EXPECT_EQ(png.ExitCode, 0) << png.Err;
  ASSERT_TRUE(fs::exists(shot));
  EXPECT_GT(fs::file_size(shot), 1000u);
}

TEST(PageconvInterop, CorpusPicturesAllLoad) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveProgram(kChromium)) GTEST_SKIP() << "Chromium missing (apt-get install chromium)";
  const struct {
    const char* Table;
    int Records;
    int Pictures;
  } cases[] = {{"rparadox/biolife.db", 28, 28}, {"paradoxdriver/fields/graphic240.db", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Table);
    TempDir dir;
    const RunResult r = Pageconv({(TestDataDir() / "tables" / c.Table).string(), "page.htm"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    const RunResult dom =
        Chromium({"--virtual-time-budget=5000", "--dump-dom"}, WithImageSizes(dir / "page.htm"));
    ASSERT_EQ(dom.ExitCode, 0) << dom.Err;
    EXPECT_EQ(TableCells(dom.Out).size(), static_cast<size_t>(c.Records + 1));
    EXPECT_EQ(Count(dom.Out, "<img "), c.Pictures);
    // Each image shows at the size its element names.
    for (auto p = dom.Out.find("<img "); p != std::string::npos; p = dom.Out.find("<img ", p + 1)) {
      const std::string img = dom.Out.substr(p, dom.Out.find('>', p) - p);
      // attr returns the text between name=" and the next quote, or an empty string when the
      // attribute is absent. A missing data-natural then gives "" against "WxH" and fails.
      const auto attr = [&](const std::string& name) {
        const auto at = img.find(name + "=\"");
        return at == std::string::npos
                   ? std::string()
                   : img.substr(at + name.size() + 2,
                                img.find('"', at + name.size() + 2) - at - name.size() - 2);
      };
      EXPECT_EQ(attr("data-natural"), attr("width") + "x" + attr("height")) << img;
      // A zero width would make "0x…" match an image that never loaded, so a width of zero is
      // rejected separately.
      EXPECT_NE(attr("width"), "0") << img;
    }
  }
}

}  // namespace
}  // namespace kztest::pageconv
