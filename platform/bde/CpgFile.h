#pragma once
// The code page a ".cpg" file names: the one-line file beside a table that
// GIS programs write to say what the table's text is in ("UTF-8", "1251",
// "ANSI 1251", "CP1251", "88591").

#include <string_view>

namespace bde {

// The code page of a .cpg file's text; 0 when it names none that can be read.
int CodePageOfCpgText(std::string_view text);

}  // namespace bde
