/*
 * Checks the string helpers. Case folding and comparison are ASCII-only. Trimming, search and
 * replace take flags. Quoting, 1-based Pos, file-path splitting and Format templates are covered
 * too. Path splitting comes in two forms: the plain one splits only at '/', the Dos one also at
 * backslash and colon. Each test calls the helpers directly and compares against literal results.
 * The Format test fixes the global format settings first, because separators in number output
 * depend on them.
 */
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"

namespace {

using namespace rtl;

TEST(StrUtils, CaseFoldingIsAsciiOnly) {
  EXPECT_EQ(UpperCase("abc\xE9z"), "ABC\xE9Z");
  EXPECT_EQ(LowerCase("ABC\xC9"), "abc\xC9");
  // SameText ignores only ASCII case; non-ASCII bytes such as those above are compared as they
  // are.
  EXPECT_TRUE(SameText("Rowno", "ROWNO"));
  EXPECT_FALSE(SameText("\xE9", "\xC9"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  // Equal prefixes compare by length: "abcd" against "ABC" folds to "ABCD" against "ABC", so the
  // longer one sorts after.
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
  EXPECT_EQ(CompareText("a_", "A_"), 0);
}

TEST(StrUtils, TrimAndReplace) {
  EXPECT_EQ(Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimLeft("  x "), "x ");
  EXPECT_EQ(TrimRight("  x "), "  x");
  EXPECT_EQ(StringReplace("a.b.c", ".", "::"), "a::b::c");
  // With the default flags every match is replaced; rfNone drops replace-all, so only the first
  // '.' goes and "a.b.c" becomes "ab.c".
  EXPECT_EQ(StringReplace("a.b.c", ".", "", rfNone), "ab.c");
  // rfIgnoreCase lets both "Ab" and "AB" match "ab", and rfReplaceAll must be given again
  // alongside it.
  EXPECT_EQ(StringReplace("AbAB", "ab", "x", rfReplaceAll | rfIgnoreCase), "xx");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  // Pos counts from 1, so 0 is free to mean "not found".
  EXPECT_EQ(Pos("b", "abc"), 2);
  EXPECT_EQ(Pos("z", "abc"), 0);
}

// The plain row "dir\\x.db" keeps the backslash inside the file name, while the Dos rows split at
// the last '\\', '/' or ':'. The "/a.b/c" row shows an extension is searched only after the last
// delimiter.
TEST(StrUtils, PathsSplitAtSlashOrAlsoAtBackslashAndColon) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
    bool dos;
  } cases[] = {
      {"/data/orders.db", "/data/", "orders.db", ".db", false},
      {"orders", "", "orders", "", false},
      {"/a.b/c", "/a.b/", "c", "", false},
      {"dir\\x.db", "", "dir\\x.db", ".db", false},
      {"C:\\data\\orders.db", "C:\\data\\", "orders.db", ".db", true},
      {"C:orders.db", "C:", "orders.db", ".db", true},
      {"a/b\\c.txt", "a/b\\", "c.txt", ".txt", true},
      {"out\\list.", "out\\", "list.", ".", true},  // a bare dot is an extension
  };
  for (const Case& c : cases) {
    // The dos flag picks which function family each row is checked with, and streaming c.path
    // names the failing row.
    EXPECT_EQ(c.dos ? ExtractFilePathDos(c.path) : ExtractFilePath(c.path), c.dir) << c.path;
    EXPECT_EQ(c.dos ? ExtractFileNameDos(c.path) : ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(c.dos ? ExtractFileExtDos(c.path) : ExtractFileExt(c.path), c.ext) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("/d/x.db", ".xls"), "/d/x.xls");
  // A name without an extension gets the new one appended; the dot in the directory is not taken
  // as an extension.
  EXPECT_EQ(ChangeFileExt("/d.e/x", ".xls"), "/d.e/x.xls");
  // An empty new extension strips the old one.
  EXPECT_EQ(ChangeFileExtDos("c:\\d\\x.db", ""), "c:\\d\\x");
  EXPECT_EQ(ExtractFileDir("/d/x.db"), "/d");
  // When the directory is the root, ExtractFileDir keeps the '/' instead of returning an empty
  // string.
  EXPECT_EQ(ExtractFileDir("/x.db"), "/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp"), "/tmp/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/tmp/"), "/tmp/");
  EXPECT_EQ(ExcludeTrailingPathDelimiter("/tmp/"), "/tmp");
}

TEST(StrUtils, FormatMessageTemplates) {
  // The saver restores the global settings when the test ends, so switching to the US set here
  // leaks into no other test.
  TFormatSettingsSaver saver;
  FormatSettings() = TFormatSettings::USWindows();
  // Each result is computed while the array is built, so a throw there fails the whole test rather
  // than one row. The rows cover several Format features: '%.3d' pads with zeros, '%.2s' cuts
  // text, and '-' aligns left. '%n' adds thousands separators and two decimals, "index:" picks an
  // argument, and '%%' prints '%'.
  struct Case {
    std::string result;
    const char* expected;
  } cases[] = {
      {Format("Field '%s' not found", {"NAME"}), "Field 'NAME' not found"},
      {Format("%d of %d", {3, int64_t{10}}), "3 of 10"},
      {Format("%.3d|%5d|%-5d|", {7, 42, 42}), "007|   42|42   |"},
      {Format("%x %4X", {255, 10}), "FF    A"},
      {Format("%.2f %f", {3.14159, 2.0}), "3.14 2.00"},
      {Format("%n", {1234567.5}), "1,234,567.50"},
      {Format("%1:s %0:s", {"a", "b"}), "b a"},
      {Format("100%%", {}), "100%"},
      {Format("%.2s", {"abc"}), "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected);
  // Errors come for an argument of the wrong type, too few arguments and an unknown conversion
  // letter.
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s %s", {"one"}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
}

}  // namespace
