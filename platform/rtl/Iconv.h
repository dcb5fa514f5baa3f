#pragma once
// Text conversion between character sets through glibc's iconv.

#include <string>

namespace rtl {

// Converts `bytes` from charset `from` to charset `to` (iconv names, e.g.
// "UTF-8", "CP1252"). An input sequence that cannot be decoded or a character
// the target lacks becomes `replacement` (one per input character); never
// throws for bad bytes. `lossless` (optional) tells whether no replacement
// was needed. Throws EConvertError when iconv does not know a charset.
std::string IconvConvert(const std::string& bytes, const std::string& from, const std::string& to,
                         char replacement = '?', bool* lossless = nullptr);

// Whether iconv can convert between the two charsets.
bool IconvAvailable(const std::string& from, const std::string& to);

}  // namespace rtl
