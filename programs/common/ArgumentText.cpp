/*
 * Converts a command-line argument from the locale's character set into the run's code page
 * through iconv. ASCII text and ASCII-only locales pass through untouched, and it throws when any
 * character would not survive the conversion.
 */
#include "programs/common/ArgumentText.h"

#include <algorithm>

#include "platform/bde/DBTables.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CharTable.h"
#include "platform/winapi/CodePages.h"

namespace kz {

bool IsAsciiText(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsAsciiCharset(const std::string& codeset) {
  const std::string name = rtl::UpperCase(codeset);
  // An empty codeset counts as ASCII, so the argument's bytes are kept as given.
  return name == "ANSI_X3.4-1968" || name == "ASCII" || name == "US-ASCII" || name.empty();
}

std::string ArgumentText(const std::string& argument, const std::string& codeset, int codePage) {
  if (IsAsciiText(argument) || IsAsciiCharset(codeset)) return argument;
  const std::string target = winapi::detail::CharsetName(codePage);
  bool lossless = false;
  std::string text = rtl::IconvConvert(argument, codeset, target, "?", &lossless);
  if (!lossless)
    throw rtl::EConvertError("Argument \"" + argument + "\" cannot be written in code page " +
                             std::to_string(codePage));
  return text;
}

std::string ArgumentText(const std::string& argument) {
  // The session's text code page wins when it is set; zero means none is set, and the run's ANSI
  // code page is used instead.
  const int codePage =
      bde::Session().TextCodePage() != 0 ? bde::Session().TextCodePage() : winapi::AnsiCodePage();
  return ArgumentText(argument, rtl::ReadLocaleFacts().Codeset, codePage);
}

}  // namespace kz
