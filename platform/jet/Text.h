#pragma once
// Text conversions: UTF-8 / UTF-16, ANSI code pages through glibc iconv, and the
// Jet 4 "Unicode compression" of stored text.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/jet/Bytes.h"

namespace jet {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// ANSI bytes in Windows code page `codePage` (1252, 1250, 932, ...) to UTF-16,
// through iconv "CP<codePage>". Bytes that the code page does not map become
// U+FFFD. Raises UsageError when iconv does not know the code page.
std::u16string AnsiToUtf16(std::string_view bytes, int codePage);
// UTF-16 to the code page; characters it lacks become '?'.
std::string Utf16ToAnsi(std::u16string_view s, int codePage);
// True when iconv can convert from this code page.
bool CodePageSupported(int codePage);

// UCS-2 little-endian bytes.
Bytes ToUcs2(std::u16string_view s);
std::u16string FromUcs2(const uint8_t* p, size_t n);

// Stored Jet 4 text: FF FE + compressed bytes when `allowCompression` and the
// text qualifies (3..maxCompressChars characters, all U+0001..U+00FF), else UCS-2.
Bytes EncodeJet4Text(std::u16string_view s, bool allowCompression, size_t maxCompressChars);
// The same into `out` (its room reused); the second form takes ASCII text.
void EncodeJet4Text(std::u16string_view s, bool allowCompression, size_t maxCompressChars, Bytes& out);
void EncodeJet4Text(std::string_view ascii, bool allowCompression, size_t maxCompressChars, Bytes& out);
// True when every byte is below 0x80.
bool IsAscii(std::string_view bytes);
// Decodes stored Jet 4 text (compressed or not).
std::u16string DecodeJet4Text(const uint8_t* p, size_t n);

// ASCII-only case folding comparison as Access compares object names
// (letters a-z and A-Z and the Latin-1 letters fold; other characters compare exactly).
bool NamesEqual(std::u16string_view a, std::u16string_view b);
std::u16string FoldName(std::u16string_view s);

}  // namespace jet
