#pragma once
// Character-set conversion of cell text: the MS-DOS (OEM) code page and the
// system's own EBCDIC table. Both give one output byte per character of the
// ANSI code page: one per byte in a single-byte page, one per character in
// UTF-8 or a double-byte page.

#include <array>
#include <cstdint>
#include <string>

namespace kz {

enum TCharacterSet : uint8_t;  // engine/ExportDS.h

// 256 bytes indexed by the ANSI byte, giving the EBCDIC byte. Controls
// (0x00-0x1F) pass unchanged; 0x7F and every byte from 0x80 up become the
// EBCDIC full stop 0x4B.
extern const std::array<std::uint8_t, 256> EbcdicTable;

// Text from the ANSI code page to the OEM code page (CharToOemA).
std::string ConvertToOem(const std::string& text);

// Text character by character through EbcdicTable (a character beyond ASCII
// becomes the full stop).
std::string ConvertToEbcdic(const std::string& text);

// Text converted to the given character set (csANSI_WINDOWS leaves it).
std::string ConvertCharacterSet(const std::string& text, TCharacterSet characterSet);

}  // namespace kz
