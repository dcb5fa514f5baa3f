// Text arguments from the terminal's character set into the run's code page.
#include <gtest/gtest.h>

#include "platform/rtl/Exception.h"
#include "programs/common/ArgumentText.h"

namespace kz {
namespace {

// Each case gives the argument's bytes, the codeset of the locale they come from and the code page
// the result must be in. Target 65001 keeps UTF-8 bytes unchanged. Plain ASCII text comes out the
// same whatever the pair.
TEST(ArgumentText, ConvertsFromTheLocalesCharacterSet) {
  struct Case {
    const char* Argument;
    const char* Codeset;
    int CodePage;
    const char* Expected;
  };
  const Case cases[] = {
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "UTF-8", 1252,
       "Gr\xF6\xDF"
       "e"},
      {"Gr\xF6\xDF"
       "e",
       "ISO-8859-1", 1252,
       "Gr\xF6\xDF"
       "e"},
      {"\xD0\x9C\xD0\xB8\xD1\x80", "UTF-8", 1251, "\xCC\xE8\xF0"},
      {"Gr\xC3\xB6\xC3\x9F"
       "e",
       "UTF-8", 65001,
       "Gr\xC3\xB6\xC3\x9F"
       "e"},
      {"Gr\xF6\xDF"
       "e",
       "ANSI_X3.4-1968", 1252,
       "Gr\xF6\xDF"
       "e"},  // C locale: the bytes as given
      {"plain_name", "UTF-8", 1251, "plain_name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Codeset) + " -> " + std::to_string(c.CodePage));
    // ArgumentText takes the raw bytes, the source codeset and the target code page, and returns
    // the bytes in that code page.
    EXPECT_EQ(ArgumentText(c.Argument, c.Codeset, c.CodePage), c.Expected);
  }
}

TEST(ArgumentText, TextTheCodePageCannotHoldIsRefused) {
  // Both kinds of failure raise rtl::EConvertError: text that code page 1252 has no bytes for, and
  // single-byte input whose bytes do not form valid text in the stated codeset.
  EXPECT_THROW(ArgumentText("\xE5\x90\x8D", "UTF-8", 1252), rtl::EConvertError);
  EXPECT_THROW(ArgumentText("Gr\xF6\xDF"
                            "e",
                            "UTF-8", 1252),
               rtl::EConvertError)
      << "not UTF-8";
}

}  // namespace
}  // namespace kz
