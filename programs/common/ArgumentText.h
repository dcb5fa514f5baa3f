#pragma once
// Text arguments of the command line (a table name) as text of the run: the
// terminal gives them in the locale's character set, the run works in a
// Windows code page. File names are not text in this sense: they stay the
// bytes given.

#include <string>

namespace kz {

// Whether `text` is ASCII only.
bool IsAsciiText(const std::string& text);
// Whether `codeset` (nl_langinfo(CODESET) names) holds ASCII only, as the C
// locale's does.
bool IsAsciiCharset(const std::string& codeset);

// `argument`, given in charset `codeset` (nl_langinfo(CODESET) names), as
// text in code page `codePage`. Under an ASCII-only codeset (the C locale)
// the bytes are taken as they are. Throws rtl::EConvertError naming the
// argument when it is not valid in `codeset` or cannot be written in
// `codePage`.
std::string ArgumentText(const std::string& argument, const std::string& codeset, int codePage);

// The same for the user's locale and the run's code page.
std::string ArgumentText(const std::string& argument);

}  // namespace kz
