#include "formats/KzE2XLS_Records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/rtl/AsciiRuns.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Utf8.h"
#include "platform/winapi/CodePages.h"

namespace kz::xls {

namespace {

void PutByte(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutHeader(std::string& out, uint16_t id, std::size_t length) {
  PutWord(out, id);
  PutWord(out, static_cast<uint16_t>(length));
}

// Little-endian words and dwords at `out`: one store each on a
// little-endian machine.
void StoreWord(char* out, uint16_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, 2);
  } else {
    out[0] = static_cast<char>(v & 0xFF);
    out[1] = static_cast<char>(v >> 8);
  }
}

void StoreDword(char* out, uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &v, 4);
  } else {
    StoreWord(out, static_cast<uint16_t>(v & 0xFFFF));
    StoreWord(out + 2, static_cast<uint16_t>(v >> 16));
  }
}

// A cell record's header and its row, column and XF; returns where the rest
// of the body goes.
char* StoreCellStart(char* out, uint16_t id, uint16_t length, uint16_t row, uint16_t col, uint16_t xf) {
  StoreWord(out, id);
  StoreWord(out + 2, length);
  StoreWord(out + 4, row);
  StoreWord(out + 6, col);
  StoreWord(out + 8, xf);
  return out + 10;
}

// Adds the code point as UTF-16 units to the `units` already at `out` (two
// bytes each) unless they would pass kMaxCellText; false when they would.
bool StoreUnits(char* out, std::size_t& units, char32_t c) {
  if (c < 0x10000) {
    if (units == kMaxCellText) return false;
    StoreWord(out + 2 * units++, static_cast<uint16_t>(c));
    return true;
  }
  if (units + 2 > kMaxCellText) return false;
  c -= 0x10000;
  StoreWord(out + 2 * units++, static_cast<uint16_t>(0xD800 + (c >> 10)));
  StoreWord(out + 2 * units++, static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
  return true;
}

// The `count` one-byte characters at `out` as two-byte units, in place.
void Widen(char* out, std::size_t count) {
  for (std::size_t i = count; i-- > 0;) {
    out[2 * i] = out[i];
    out[2 * i + 1] = 0;
  }
}

bool IsAscii(std::string_view s) { return rtl::AsciiPrefix(s) == s.size(); }

// The characters of a converted text: its size in bytes at the start of the
// buffer and whether they are two-byte units.
struct TConverted {
  std::size_t Size;
  bool Wide;
};

// UTF-8 into `out`, which has room for two bytes per byte of `s` (up to
// kMaxCellText units): one byte per character as long as every character is
// below U+0100, then two-byte units.
TConverted FromUtf8(std::string_view s, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = s.size();
  // Up to here whole words fit the input and the characters kept.
  const std::size_t wordEnd = std::min(size, kMaxCellText);
  std::size_t i = 0;  // bytes read
  std::size_t n = 0;  // characters written, never more than bytes read
  // U+0080 to U+00FF at `i` (lead byte C2 or C3 and one continuation byte)
  // as its one byte.
  const auto latin1 = [&] {
    if ((in[i] & 0xFE) != 0xC2 || i + 1 == size || (in[i + 1] & 0xC0) != 0x80) return false;
    out[n++] = static_cast<char>(((in[i] & 0x1F) << 6) | (in[i + 1] & 0x3F));
    i += 2;
    return true;
  };
  for (;;) {
    // ASCII eight bytes at a time, all of them copied: those from the first
    // one above 0x7F on are written over later.
    while (i + 8 <= wordEnd) {
      const uint64_t word = rtl::LoadWord(in + i);
      std::memcpy(out + n, &word, 8);
      const std::size_t ascii = rtl::LeadingAsciiBytes(word);
      i += ascii;
      n += ascii;
      if (ascii < 8 && !latin1()) break;
    }
    if (i < size && i + 8 > size && size >= 8 && size == wordEnd) {
      // The last bytes: the word that ends the text, with those read
      // already shifted out (zeros, read as ASCII, come in).
      uint64_t word = rtl::LoadWord(in + size - 8);
      word >>= 8 * (8 - (size - i));
      std::memcpy(out + n, &word, 8);
      const std::size_t ascii = std::min(rtl::LeadingAsciiBytes(word), size - i);
      i += ascii;
      n += ascii;
    } else {
      while (i < size && n < kMaxCellText && in[i] < 0x80) out[n++] = static_cast<char>(in[i++]);
    }
    if (i == size || n == kMaxCellText) return {n, false};
    if (!latin1()) break;
  }
  // A character from U+0100 on: two-byte units from here, unless it is
  // past the limit (then the text kept needs none).
  std::size_t next = i;
  const char32_t c = rtl::NextUtf8(in, size, next);
  if (n + (c < 0x10000 ? 1 : 2) > kMaxCellText) return {n, false};
  Widen(out, n);
  StoreUnits(out, n, c);
  for (i = next; i < size; i = next) {
    next = i;
    if (!StoreUnits(out, n, rtl::NextUtf8(in, size, next))) break;
  }
  return {2 * n, true};
}

// The characters of the bytes of a single-byte code page.
struct TByteTable {
  std::array<char16_t, 256> Units{};
  bool AsciiSame = true;  // every byte below 0x80 is that character
};

// Bytes of a single-byte code page into `out` through its table, with room
// as for FromUtf8.
TConverted FromBytes(std::string_view s, const TByteTable& table, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t size = std::min(s.size(), kMaxCellText);
  std::size_t n = 0;
  while (n < size) {
    // ASCII eight bytes at a time where the code page keeps it, as in
    // FromUtf8.
    while (table.AsciiSame && n + 8 <= size) {
      const uint64_t word = rtl::LoadWord(in + n);
      std::memcpy(out + n, &word, 8);
      const std::size_t ascii = rtl::LeadingAsciiBytes(word);
      n += ascii;
      if (ascii < 8) break;
    }
    if (n == size) break;
    const char16_t c = table.Units[in[n]];
    if (c >= 0x100) {
      Widen(out, n);
      for (; n < size; ++n) StoreWord(out + 2 * n, table.Units[in[n]]);
      return {2 * n, true};
    }
    out[n++] = static_cast<char>(c);
  }
  return {n, false};
}

// The table of a single-byte code page, from the code page conversion, made
// once per code page; none for a multi-byte page.
const TByteTable* ByteTable(int codePage) {
  struct TEntry {
    int CodePage;
    std::optional<TByteTable> Table;
  };
  // The last one asked for, without the lock.
  thread_local int lastCodePage = -1;
  thread_local const TByteTable* lastTable = nullptr;
  if (codePage == lastCodePage) return lastTable;
  const auto remember = [&](const TByteTable* table) {
    lastCodePage = codePage;
    lastTable = table;
    return table;
  };
  static std::mutex lock;
  static std::deque<TEntry> tables;  // entries stay where they are
  const std::lock_guard<std::mutex> guard(lock);
  for (const TEntry& e : tables)
    if (e.CodePage == codePage) return remember(e.Table ? &*e.Table : nullptr);
  // Each byte on a line of its own, so one byte that does not convert
  // cannot move the others.
  std::string lines;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n') continue;
    lines += static_cast<char>(b);
    lines += '\n';
  }
  const std::string utf8 = winapi::ToUtf8(lines, codePage);
  const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
  std::size_t pos = 0;
  TByteTable table;
  bool single = true;
  for (int b = 1; b < 256 && single; ++b) {
    if (b == '\n') {
      table.Units['\n'] = u'\n';
      continue;
    }
    // One character below U+10000, then the line's end.
    const char32_t c = pos < utf8.size() ? rtl::NextUtf8(in, utf8.size(), pos) : U'\n';
    if (c == U'\n' || c >= 0x10000 || pos >= utf8.size() || utf8[pos] != '\n') {
      single = false;
      break;
    }
    table.Units[static_cast<std::size_t>(b)] = static_cast<char16_t>(c);
    if (b < 0x80 && c != static_cast<char32_t>(b)) table.AsciiSame = false;
    ++pos;
  }
  tables.push_back({codePage, single ? std::optional<TByteTable>(table) : std::nullopt});
  return remember(tables.back().Table ? &*tables.back().Table : nullptr);
}

}  // namespace

void PutWord(std::string& out, uint16_t v) {
  const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  out.append(bytes, 2);
}

void PutDword(std::string& out, uint32_t v) {
  PutWord(out, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(v >> 16));
}

TXlsText TXlsText::FromUnits(std::u16string_view units) {
  TXlsText text;
  bool wide = false;
  for (char16_t u : units) wide = wide || u >= 0x100;
  char* out = text.Reserve(wide ? 2 * units.size() : units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (wide) {
      StoreWord(out + 2 * i, units[i]);
    } else {
      out[i] = static_cast<char>(units[i]);
    }
  }
  text.size_ = wide ? 2 * units.size() : units.size();
  text.wide_ = wide;
  return text;
}

std::u16string TXlsText::Units() const {
  std::u16string units(Length(), u'\0');
  const auto* in = reinterpret_cast<const unsigned char*>(bytes_.data());
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = wide_ ? static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8)) : in[i];
  return units;
}

char* TXlsText::Reserve(std::size_t size) {
  if (bytes_.size() < size + kPadding) [[unlikely]]
    Grow(size + kPadding);
  return bytes_.data();
}

void TXlsText::Grow(std::size_t size) { bytes_.resize(size); }

TXlsText ToXlsText(std::string_view ansi, int codePage) {
  TXlsText text;
  ToXlsText(ansi, codePage, text);
  return text;
}

void TXlsText::FromCodePage(std::string_view ansi, int codePage, TXlsText& text) {
  char* out = text.Reserve(2 * std::min(ansi.size(), kMaxCellText));
  TConverted converted{};
  if (IsAscii(ansi)) {
    converted = FromUtf8(ansi.substr(0, kMaxCellText), out);
  } else if (const TByteTable* table = ByteTable(codePage)) {
    converted = FromBytes(ansi, *table, out);
  } else {
    // A code page of more than one byte a character: through UTF-8.
    ToXlsText(winapi::ToUtf8(std::string(ansi), codePage), rtl::CpUtf8, text);
    return;
  }
  text.size_ = converted.Size;
  text.wide_ = converted.Wide;
}

void ToXlsText(std::string_view ansi, int codePage, TXlsText& text) {
  if (codePage != rtl::CpUtf8) {
    TXlsText::FromCodePage(ansi, codePage, text);
    return;
  }
  // Never more units than bytes, and two bytes to a unit at most.
  const TConverted converted = FromUtf8(ansi, text.Reserve(2 * std::min(ansi.size(), kMaxCellText)));
  text.size_ = converted.Size;
  text.wide_ = converted.Wide;
}

std::string ToUtf8(const TXlsText& text) {
  std::string out;
  if (text.Compressed()) {
    // U+0000 to U+00FF: one or two bytes each.
    out.reserve(text.Length());
    for (const char b : text.Bytes()) {
      const auto c = static_cast<unsigned char>(b);
      if (c < 0x80) {
        out.push_back(b);
      } else {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
    }
    return out;
  }
  const std::u16string units = text.Units();
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // half a pair
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

void AppendXlsString(std::string& out, const TXlsText& text, bool shortCount) {
  if (shortCount) {
    PutByte(out, static_cast<uint8_t>(text.Length()));
  } else {
    PutWord(out, static_cast<uint16_t>(text.Length()));
  }
  PutByte(out, text.Compressed() ? 0x00 : 0x01);
  out.append(text.Bytes());
}

void AppendRecord(std::string& out, uint16_t id, std::string_view body) {
  if (body.size() > kMaxRecordBody) {
    throw std::length_error("BIFF record body of " + std::to_string(body.size()) + " bytes exceeds " +
                            std::to_string(kMaxRecordBody));
  }
  PutHeader(out, id, body.size());
  out.append(body);
}

void AppendContinuedRecord(std::string& out, uint16_t id, std::string_view body) {
  AppendRecord(out, id, body.substr(0, kMaxRecordBody));
  for (std::size_t pos = kMaxRecordBody; pos < body.size(); pos += kMaxRecordBody) {
    AppendRecord(out, kRecContinue, body.substr(pos, kMaxRecordBody));
  }
}

void AppendBof(std::string& out, uint16_t type) {
  PutHeader(out, kRecBof, 16);
  PutWord(out, 0x0600);  // BIFF8
  PutWord(out, type);
  PutWord(out, 0x0DBB);       // build
  PutWord(out, 0x07CC);       // build year
  PutDword(out, 0x00000000);  // file history flags
  PutDword(out, 0x00000006);  // lowest version that can read all records: BIFF8
}

void AppendCodePage(std::string& out, uint16_t codePage) {
  PutHeader(out, kRecCodePage, 2);
  PutWord(out, codePage);
}

void AppendWindow1(std::string& out) {
  PutHeader(out, kRecWindow1, 18);
  PutWord(out, 0x0000);  // horizontal position, twips
  PutWord(out, 0x0000);  // vertical position
  PutWord(out, 0x3A5C);  // width
  PutWord(out, 0x23BE);  // height
  PutWord(out, 0x0038);  // horizontal and vertical scroll bars, sheet tabs
  PutWord(out, 0x0000);  // active sheet
  PutWord(out, 0x0000);  // first visible tab
  PutWord(out, 0x0001);  // selected sheets
  PutWord(out, 0x0258);  // width of the tab bar, 1/1000 of the window
}

void AppendDateMode(std::string& out) {
  PutHeader(out, kRecDateMode, 2);
  PutWord(out, 0);
}

namespace {

// Text of a record that counts its characters in one byte: at most 255.
TXlsText ShortXlsText(std::string_view ansi, int codePage) {
  std::u16string units = ToXlsText(ansi, codePage).Units();
  if (units.size() > 255) units.resize(255);
  return TXlsText::FromUnits(units);
}

}  // namespace

void AppendFont(std::string& out, uint16_t height, uint16_t style, uint16_t color, std::string_view name,
                int codePage) {
  const TXlsText text = ShortXlsText(name, codePage);
  std::string body;
  PutWord(body, height);
  // Italic and strikeout live in the option word, bold too (and again as the
  // weight, which Excel reads), underline in a byte of its own.
  PutWord(body, static_cast<uint16_t>(style & 0x000B));
  PutWord(body, color);
  PutWord(body, (style & 0x0001) ? 700 : 400);
  PutWord(body, 0x0000);  // no super- or subscript
  PutByte(body, (style & 0x0004) ? 0x01 : 0x00);
  PutByte(body, 0x00);  // family
  PutByte(body, 0x00);  // character set
  PutByte(body, 0x00);
  AppendXlsString(body, text, true);
  AppendRecord(out, kRecFont, body);
}

void AppendFormat(std::string& out, uint16_t index, std::string_view code, int codePage) {
  const TXlsText text = ShortXlsText(code, codePage);
  std::string body;
  PutWord(body, index);
  AppendXlsString(body, text, false);
  AppendRecord(out, kRecFormat, body);
}

void AppendXF(std::string& out, const TXfRecord& xf) {
  PutHeader(out, kRecXF, 20);
  PutWord(out, xf.Font);
  PutWord(out, xf.NumberFormat);
  // Cell protection word: locked; a style XF sets the style bit and its
  // parent field 0xFFF.
  PutWord(out, xf.Cell ? 0x0001 : 0xFFF5);
  // Bottom aligned; bit 3 wraps the text.
  PutByte(out, static_cast<uint8_t>(xf.Horizontal | 0x20 | (xf.Wrap ? 0x08 : 0x00)));
  PutByte(out, 0x00);  // rotation
  PutByte(out, 0x00);  // indent, shrink, text direction
  // Used-attribute flags: a cell XF sets number format, font, alignment and
  // fill itself (the bits say "differs from the parent style"); a style XF
  // clears them.
  PutByte(out, xf.Cell ? 0x7C : 0x00);
  // Border styles: the bottom one (bits 12-15) thin, or none.
  PutDword(out, xf.BottomBorder ? 0x00001000 : 0x00000000);
  // Bottom border colour (bits 7-13, black) and fill pattern (bits 26-31) in
  // the second border dword.
  PutDword(out, (xf.FillColor != 0 ? 0x04000000u : 0u) | (xf.BottomBorder ? 8u << 7 : 0u));
  // Pattern colours: foreground in bits 0-6, background (64, system window
  // background) in bits 7-13.
  const uint16_t fore = xf.FillColor != 0 ? xf.FillColor : 64;
  PutWord(out, static_cast<uint16_t>((fore & 0x7F) | (65 << 7)));
}

void AppendNormalStyle(std::string& out) {
  PutHeader(out, kRecStyle, 4);
  PutWord(out, 0x8000);  // built-in style over XF 0
  PutByte(out, 0x00);    // Normal
  PutByte(out, 0xFF);    // no outline level
}

void AppendBoundSheet(std::string& out, uint32_t bofPosition, const TXlsText& text) {
  std::string body;
  PutDword(body, bofPosition);
  PutByte(body, 0x00);  // visible
  PutByte(body, 0x00);  // worksheet
  AppendXlsString(body, text, true);
  AppendRecord(out, kRecBoundSheet, body);
}

void AppendDimensions(std::string& out, uint32_t rowEnd, uint16_t colEnd) {
  PutHeader(out, kRecDimensions, 14);
  PutDword(out, 0);
  PutDword(out, rowEnd);
  PutWord(out, 0);
  PutWord(out, colEnd);
  PutWord(out, 0);
}

void AppendColInfo(std::string& out, uint16_t column, uint16_t width) {
  PutHeader(out, kRecColInfo, 12);
  PutWord(out, column);
  PutWord(out, column);
  PutWord(out, width);
  PutWord(out, kFirstCellXF);
  PutWord(out, 0x0000);  // visible, no outline
  PutWord(out, 0x0000);
}

void AppendRow(std::string& out, uint16_t row, uint16_t height) {
  PutHeader(out, kRecRow, 16);
  PutWord(out, row);
  PutWord(out, 0);  // first and last column: taken from the cells
  PutWord(out, 0);
  PutWord(out, height);
  PutWord(out, 0);       // reserved
  PutWord(out, 0);       // no index
  PutWord(out, 0x0140);  // height set by hand; bit 8 always set
  PutWord(out, 0x000F);  // the default cell XF
}

void AppendWindow2(std::string& out, bool selected, uint16_t frozenRows) {
  PutHeader(out, kRecWindow2, 18);
  // Grid lines, headers, zero values, automatic grid colour, outline symbols;
  // a selected sheet is also shown; frozen panes without a split bar.
  uint16_t flags = 0x00B6;
  if (selected) flags |= 0x0600;
  if (frozenRows > 0) flags |= 0x0108;
  PutWord(out, flags);
  PutWord(out, 0);   // first visible row
  PutWord(out, 0);   // first visible column
  PutWord(out, 64);  // grid colour index
  PutWord(out, 0);
  PutWord(out, 0);  // page-break preview zoom: default
  PutWord(out, 0);  // normal zoom: default
  PutDword(out, 0);
}

void AppendPane(std::string& out, uint16_t frozenRows) {
  PutHeader(out, kRecPane, 10);
  PutWord(out, 0);           // no columns frozen
  PutWord(out, frozenRows);  // rows above the split
  PutWord(out, frozenRows);  // first row shown in the lower pane
  PutWord(out, 0);           // first column shown in the right pane
  PutByte(out, 2);           // active pane: lower left
  PutByte(out, 0);
}

void AppendSheetReferences(std::string& out, uint16_t sheetCount) {
  PutHeader(out, kRecSupBook, 4);
  PutWord(out, sheetCount);
  PutWord(out, 0x0401);  // the workbook itself
  std::string body;
  PutWord(body, sheetCount);
  for (uint16_t i = 0; i < sheetCount; ++i) {
    PutWord(body, 0);  // SUPBOOK 0
    PutWord(body, i);  // first and last sheet
    PutWord(body, i);
  }
  AppendContinuedRecord(out, kRecExternSheet, body);
}

void AppendFilterDatabaseName(std::string& out, uint16_t sheet, uint16_t firstRow, uint16_t lastRow,
                              uint16_t firstCol, uint16_t lastCol) {
  PutHeader(out, kRecName, 27);
  PutWord(out, 0x0021);                            // hidden, built-in
  PutByte(out, 0);                                 // no keyboard shortcut
  PutByte(out, 1);                                 // name length: one character
  PutWord(out, 11);                                // formula size
  PutWord(out, 0);                                 // reserved
  PutWord(out, static_cast<uint16_t>(sheet + 1));  // local to the sheet (1-based)
  PutDword(out, 0);                                // no menu, description, help or status text
  PutByte(out, 0);                                 // compressed characters
  PutByte(out, 0x0D);                              // built-in name _FilterDatabase
  PutByte(out, 0x3B);                              // tArea3d
  PutWord(out, sheet);                             // EXTERNSHEET entry of the sheet
  PutWord(out, firstRow);
  PutWord(out, lastRow);
  PutWord(out, firstCol);
  PutWord(out, lastCol);
}

void AppendAutoFilterInfo(std::string& out, uint16_t columns) {
  PutHeader(out, kRecAutoFilterInfo, 2);
  PutWord(out, columns);
}

void AppendEof(std::string& out) { PutHeader(out, kRecEof, 0); }

void AppendFiller(std::string& out, std::size_t size) {
  if (size == 0) return;
  if (size < kFillerMinimum || size - 4 > kMaxRecordBody) throw std::length_error("filler record size");
  PutHeader(out, kRecFiller, size - 4);
  out.append(size - 4, '\0');
}

std::optional<uint32_t> RkValue(double value) {
  // Integers in 30 bits, signed; the value times 100 only when dividing it
  // gives the same double back.
  for (int times100 = 0; times100 < 2; ++times100) {
    const double v = times100 ? value * 100.0 : value;
    // (Comparisons with NaN are false.)
    if (!(v >= -536870912.0 && v <= 536870911.0)) continue;
    const auto i = static_cast<int32_t>(v);
    if (static_cast<double>(i) != v || (times100 && v / 100.0 != value)) continue;
    return (static_cast<uint32_t>(i) << 2) | 0x2u | static_cast<uint32_t>(times100);
  }
  // Doubles whose low 34 bits are zero keep their upper 30 bits.
  for (int times100 = 0; times100 < 2; ++times100) {
    const double v = times100 ? value * 100.0 : value;
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    if ((bits & 0x3FFFFFFFFull) != 0) continue;
    const auto rk = static_cast<uint32_t>(bits >> 32) | static_cast<uint32_t>(times100);
    if (times100 && std::bit_cast<double>(uint64_t{rk & ~3u} << 32) / 100.0 != value) continue;
    return rk;
  }
  return std::nullopt;
}

std::size_t PutBlank(char* out, uint16_t row, uint16_t col, uint16_t xf) {
  StoreCellStart(out, kRecBlank, 6, row, col, xf);
  return 10;
}

std::size_t PutNumber(char* out, uint16_t row, uint16_t col, uint16_t xf, double value) {
  if (const auto rk = RkValue(value)) {
    StoreDword(StoreCellStart(out, kRecRk, 10, row, col, xf), *rk);
    return 14;
  }
  char* body = StoreCellStart(out, kRecNumber, 14, row, col, xf);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  StoreDword(body, static_cast<uint32_t>(bits & 0xFFFFFFFFu));
  StoreDword(body + 4, static_cast<uint32_t>(bits >> 32));
  return 18;
}

std::size_t PutLabelSst(char* out, uint16_t row, uint16_t col, uint16_t xf, uint32_t sstIndex) {
  StoreDword(StoreCellStart(out, kRecLabelSst, 10, row, col, xf), sstIndex);
  return 14;
}

void AppendBlank(std::string& out, uint16_t row, uint16_t col, uint16_t xf) {
  char record[kMaxCellRecord];
  out.append(record, PutBlank(record, row, col, xf));
}

void AppendNumber(std::string& out, uint16_t row, uint16_t col, uint16_t xf, double value) {
  char record[kMaxCellRecord];
  out.append(record, PutNumber(record, row, col, xf, value));
}

void AppendLabelSst(std::string& out, uint16_t row, uint16_t col, uint16_t xf, uint32_t sstIndex) {
  char record[kMaxCellRecord];
  out.append(record, PutLabelSst(record, row, col, xf, sstIndex));
}

std::size_t PutBoolean(char* out, uint16_t row, uint16_t col, uint16_t xf, bool value) {
  char* body = StoreCellStart(out, kRecBoolErr, 8, row, col, xf);
  body[0] = value ? 1 : 0;
  body[1] = 0;  // a Boolean, not an error code
  return 12;
}

void AppendBoolean(std::string& out, uint16_t row, uint16_t col, uint16_t xf, bool value) {
  char record[kMaxCellRecord];
  out.append(record, PutBoolean(record, row, col, xf, value));
}

}  // namespace kz::xls
