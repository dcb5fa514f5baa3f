#pragma once
// Conversion of table text (field values, memo text, field names) from the
// table's code page into the code page the dataset delivers text in.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/CodePageNames.h"

namespace bde {

// Code page numbers used beyond the Windows ones.
inline constexpr int CpHpRoman8 = 1051;  // IBM's number for HP Roman-8
inline constexpr int CpMazovia = 620;    // Polish DOS code page (437 with Polish letters)

// The iconv charset name for a code page number ("CP850", "UTF-8", ...).
std::string CharsetName(int codePage);

class TextConverter {
 public:
  // A code page iconv does not know is read as code page 437.
  TextConverter(int fromCodePage, int toCodePage);
  // Passes text through unchanged.
  TextConverter() : from_(1252), to_(1252) {}

  int FromCodePage() const { return from_; }
  int ToCodePage() const { return to_; }

  // Unmappable characters become '?'; plain ASCII text is passed through.
  // Characters the target page cannot hold are counted (ReplacedCharacters).
  std::string Convert(std::string_view bytes) const;
  // The same into `out`, whose storage is reused (a field buffer read record
  // after record).
  void ConvertInto(std::string_view bytes, std::string& out) const;

  // What one byte 0x80..0xFF of a single-byte source page becomes.
  struct HighByte {
    std::string Text;
    bool Replaced = false;  // the target page has no such character
  };

 private:
  int from_;
  int to_;
  // For single-byte source pages: what each byte 0x80..0xFF becomes
  // (built once; converting is then a table lookup per byte).
  struct HighTable;
  std::shared_ptr<const HighTable> highHalf_;
};

// Characters of table text that every TextConverter of the process replaced
// by '?' because the target code page has no such character (bytes the
// source page leaves undefined are not counted).
int64_t ReplacedCharacters();
void ResetReplacedCharacters();
// Takes back a count for text that was converted, and counted, before.
void ForgetReplacedCharacters(int64_t count);

}  // namespace bde
