// Messages on the terminal: bytes outside printable text escaped, in every
// kind of code page, and the file a message is about named.
#include <gtest/gtest.h>

#include <string>

#include "programs/common/ConsoleText.h"

namespace kz {
namespace {

TEST(ConsoleText, BytesOutsidePrintableTextAreEscaped) {
  struct Case {
    std::string Text;
    int CodePage;
    std::string Expected;
  };
  using namespace std::string_literals;
  const Case cases[] = {
      {"plain text, 100% ok", 1252, "plain text, 100% ok"},
      {"Ta\0ble"s, 65001, "Ta\\x00ble"},
      {"a\x1B[2Jb\tc\r\n\x7F", 1252, "a\\x1B[2Jb\\x09c\\x0D\\x0A\\x7F"},
      {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x90\x9F", 65001, "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x90\x9F"},
      {"C1 \xC2\x9B"
       "2J",
       65001, "C1 \\xC2\\x9B2J"},                              // U+009B, the one-byte CSI
      {"bad \xFF \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80", 65001,  // stray, cut short, overlong, surrogate
       "bad \\xFF \\xC3 \\xE2\\x82 \\xC0\\xAF \\xED\\xA0\\x80"},
      {"M\xFCller \x9B"
       "2J",
       1252, "M\xFCller \\x9B2J"},
      {"\x83\x65\x81\x5B\x83\x75\x83\x8B\x1B", 932, "\x83\x65\x81\x5B\x83\x75\x83\x8B\\x1B"},  // Shift-JIS
  };
  for (const Case& c : cases) EXPECT_EQ(PrintableText(c.Text, c.CodePage), c.Expected) << c.Expected;
}

TEST(ConsoleText, AMessageNamesItsFile) {
  EXPECT_EQ(MessageAboutFile("page 15 lies past the end of the file", "out/db.mdb"),
            "out/db.mdb: page 15 lies past the end of the file");
  EXPECT_EQ(MessageAboutFile("Cannot write out/db.mdb: full", "out/db.mdb"), "Cannot write out/db.mdb: full");
  EXPECT_EQ(MessageAboutFile("Table db.mdb is damaged", "/srv/out/db.mdb"), "Table db.mdb is damaged")
      << "its file name is enough";
  EXPECT_EQ(MessageAboutFile("no file", ""), "no file");
}

}  // namespace
}  // namespace kz
