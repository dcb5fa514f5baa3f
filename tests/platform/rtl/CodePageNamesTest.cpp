/*
 * Checks ParseCodePage, which turns the text a user writes after "/cp:" into a code page number,
 * and CodePageCharset, which names the charset of a page. Names match whatever their case and with
 * or without a hyphen, so "cp850" and "CP-850" both give 850. Any text that names no page gives 0.
 * The second test requires that each listed page's charset name parses back to that same page.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rtl/CodePageNames.h"

namespace rtl {
namespace {

// What users write after "/cp:", and the code page each names (0: none).
TEST(CodePageNames, NumbersAndCharsetNamesGiveTheWindowsPage) {
  // The last seven rows all give 0: empty text, an unknown name, the numbers 99999, 0 and 123456,
  // a "cp" prefix with no number, and a number with trailing letters.
  const std::pair<const char*, int> cases[] = {{"874", 874},
                                               {"65001", 65001},
                                               {"utf-8", 65001},
                                               {"UTF8", 65001},
                                               {"big5", 950},
                                               {"Big5", 950},
                                               {"gbk", 936},
                                               {"GB2312", 936},
                                               {"cp850", 850},
                                               {"CP-850", 850},
                                               {"windows-1251", 1251},
                                               {"ibm866", 866},
                                               {"koi8-r", 20866},
                                               {"ISO-8859-2", 28592},
                                               {"latin1", 28591},
                                               {"shift_jis", 932},
                                               {"macintosh", 10000},
                                               {"gb18030", 54936},
                                               {"", 0},
                                               {"klingon", 0},
                                               {"99999", 0},
                                               {"0", 0},
                                               {"cp", 0},
                                               {"1252x", 0},
                                               {"123456", 0}};
  for (const auto& [text, codePage] : cases) EXPECT_EQ(ParseCodePage(text), codePage) << text;
}

TEST(CodePageNames, CharsetOfEveryNamedPageRoundTrips) {
  for (const int codePage : {65001, 20866, 28592, 936, 950, 1251, 437, 10000, 54936})
    EXPECT_EQ(ParseCodePage(CodePageCharset(codePage)), codePage) << CodePageCharset(codePage);
  // 65001 gets the name "UTF-8", while 1252 gets the CP-prefixed form.
  EXPECT_EQ(CodePageCharset(65001), "UTF-8");
  EXPECT_EQ(CodePageCharset(1252), "CP1252");
}

}  // namespace
}  // namespace rtl
