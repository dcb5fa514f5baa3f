#pragma once
// Building blocks of the code page conversions: charset names, byte decode
// tables of single-byte code pages (through iconv) and the one-byte-per-
// character best-fit tables of CharToOemA / OemToCharA.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace winapi::detail {

inline constexpr char32_t kNoChar = 0xFFFFFFFF;

// iconv name of a Windows code page: 65001 "UTF-8", otherwise "CP<n>".
std::string CharsetName(int codePage);

// Whether every character of the code page is one byte (not 932, 936, 949,
// 950, 65001).
bool IsSingleByteCodePage(int codePage);

// Unicode character of every byte of a single-byte code page; bytes the page
// leaves undefined are kNoChar, except 0x80-0x9F, which count as the C1
// control of the same number (as Windows treats 0x81 in 1252). Nothing when
// iconv does not know the page.
std::optional<std::array<char32_t, 256>> DecodeTable(int codePage);

// Best-fit ASCII substitute: the base letter of a canonical decomposition
// (À -> A), typographic quotes -> ' or ", dashes -> '-', ellipsis -> '.',
// box drawing -> '-' '|' '+', a few ASCII look-alikes (ˆ ˜ ‹ ›); 0 for none.
char BestFitAscii(char32_t c);

// The high half (bytes 0x80-0xFF) of a one-byte-per-character table from
// single-byte page `from` to single-byte page `to`: the same character when
// `to` has it, else its best fit, else '?'. Nothing when iconv lacks a page.
std::optional<std::array<uint8_t, 128>> BuildCharTable(int from, int to);

// Tables generated at build time (no gconv needed at run time): 1252 -> 437,
// 1252 -> 850 and back. nullptr for other pairs.
const std::array<uint8_t, 128>* BuiltInCharTable(int from, int to);

}  // namespace winapi::detail
