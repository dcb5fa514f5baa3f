#pragma once
// Windows code page numbers and the character-set names iconv knows them by.

#include <string>

namespace rtl {

inline constexpr int CpUtf8 = 65001;

// The iconv name of a Windows code page number: 65001 "UTF-8", 20866
// "KOI8-R", 28595 "ISO-8859-5", 936 "CP936", ...
std::string CodePageCharset(int codePage);

// Whether a character of the code page may take more than one byte (UTF-8,
// the East Asian double-byte pages, EUC-JP, GB18030, HZ, UTF-16).
bool IsMultiByteCodePage(int codePage);

// The Windows code page a user names: a number ("874", "65001") or a
// character-set name as iconv or Windows spells it ("utf-8", "big5", "gbk",
// "cp850", "windows-1251", "koi8-r", "iso-8859-2"; case and '-'/'_' do not
// matter). 0 when the text names no code page iconv can convert.
int ParseCodePage(const std::string& text);

}  // namespace rtl
