#pragma once
// Windows code pages on Linux: the ANSI and OEM code page numbers taken from
// the locale, conversion between code pages through iconv, and the
// one-byte-per-character ANSI -> OEM conversion of CharToOemA.

#include <string>

namespace winapi {

// From the locale's language (1252/437 under C/POSIX); the environment
// variables KZ_ANSI_CP and KZ_OEM_CP override them.
int AnsiCodePage();
int OemCodePage();

// Converts text from code page fromCp to toCp through iconv ("CP<n>").
// Unmappable characters become '?'; bytes undefined in 1252 (0x81 0x8D 0x8F
// 0x90 0x9D) count as the C1 controls of the same number, as on Windows.
// Never throws for bad bytes; equal code pages return the input.
// Throws rtl::EConvertError when a code page is unknown to iconv.
std::string ConvertCodePage(const std::string& bytes, int fromCp, int toCp);

// CharToOemA: ANSI -> OEM, one output byte per input character, ASCII
// unchanged, best-fit substitutes ('À' -> 'A', '"' for typographic quotes,
// ...) and '?'.
std::string CharToOem(const std::string& ansi);
// The same with explicit code pages (tables for 1252->437 and 1252->850 are
// built in; other single-byte pairs are computed once through iconv). A
// multi-byte ANSI page (UTF-8, 936, ...) is read character by character; a
// multi-byte OEM page gets each character's bytes, or '?'.
std::string CharToOem(const std::string& ansi, int ansiCp, int oemCp);

// The characters (Unicode code points) of text in code page cp; a byte that
// starts no character of the page is U+FFFD.
std::u32string Characters(const std::string& text, int cp);
// OemToCharA: the reverse direction, one byte per byte.
std::string OemToChar(const std::string& oem);
std::string OemToChar(const std::string& oem, int oemCp, int ansiCp);

// UTF-8 helpers for the locale's terminal and for tests.
std::string ToUtf8(const std::string& text, int cp = AnsiCodePage());
std::string FromUtf8(const std::string& utf8, int cp = AnsiCodePage());

}  // namespace winapi
