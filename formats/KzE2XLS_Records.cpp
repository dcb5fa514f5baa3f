#include "formats/KzE2XLS_Records.h"

#include <array>
#include <bit>
#include <cmath>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "platform/winapi/CodePages.h"

namespace kz::xls {

namespace {

void PutByte(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutHeader(std::string& out, uint16_t id, std::size_t length) {
  PutWord(out, id);
  PutWord(out, static_cast<uint16_t>(length));
}

// A cell record's header and fixed fields gathered on the stack and appended
// at once: cells are written once each, so this is the hot path.
class TFixedBytes {
 public:
  void Word(uint16_t v) {
    bytes_[count_++] = static_cast<char>(v & 0xFF);
    bytes_[count_++] = static_cast<char>(v >> 8);
  }
  void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v & 0xFFFF));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void AppendTo(std::string& out) const { out.append(bytes_, count_); }

 private:
  char bytes_[24];
  std::size_t count_ = 0;
};

TFixedBytes CellStart(uint16_t id, std::size_t length, uint16_t row, uint16_t col, uint16_t xf) {
  TFixedBytes f;
  f.Word(id);
  f.Word(static_cast<uint16_t>(length));
  f.Word(row);
  f.Word(col);
  f.Word(xf);
  return f;
}

// Appends the code point as UTF-16.
void PutUnit(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
    return;
  }
  c -= 0x10000;
  out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
  out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

// UTF-8 to UTF-16 into `out` (replaced); a byte that starts no valid
// sequence becomes U+FFFD.
void Utf8ToUtf16(std::string_view s, std::u16string& out) {
  // Never more units than bytes: written in place, then cut to size.
  out.resize(s.size());
  char16_t* put = out.data();
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      *put++ = b;
      ++i;
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4;
      c = b & 0x07;
    }
    bool valid = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; valid && k < len; ++k) {
      const auto cont = static_cast<unsigned char>(s[i + k]);
      if ((cont & 0xC0) != 0x80) valid = false;
      c = (c << 6) | (cont & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((len == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
                  (len == 4 && (c < 0x10000 || c > 0x10FFFF)))) {
      valid = false;
    }
    if (!valid) {
      *put++ = u'\uFFFD';
      ++i;
      continue;
    }
    if (c < 0x10000) {
      *put++ = static_cast<char16_t>(c);
    } else {
      c -= 0x10000;
      *put++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *put++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
    i += len;
  }
  out.resize(static_cast<std::size_t>(put - out.data()));
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  Utf8ToUtf16(s, out);
  return out;
}

using TByteTable = std::array<char32_t, 256>;

// The characters of the bytes of a single-byte code page, from the code
// page conversion, made once per code page; none for a multi-byte page.
const TByteTable* ByteTable(int codePage) {
  struct TEntry {
    int CodePage;
    std::optional<TByteTable> Table;
  };
  static std::mutex lock;
  static std::deque<TEntry> tables;  // entries stay where they are
  const std::lock_guard<std::mutex> guard(lock);
  for (const TEntry& e : tables)
    if (e.CodePage == codePage) return e.Table ? &*e.Table : nullptr;
  // Each byte on a line of its own, so one byte that does not convert
  // cannot move the others.
  std::string lines;
  for (int b = 1; b < 256; ++b) {
    if (b == '\n') continue;
    lines += static_cast<char>(b);
    lines += '\n';
  }
  const std::u16string units = Utf8ToUtf16(winapi::ToUtf8(lines, codePage));
  TByteTable table{};
  std::size_t pos = 0;
  bool single = true;
  for (int b = 1; b < 256 && single; ++b) {
    if (b == '\n') {
      table['\n'] = u'\n';
      continue;
    }
    const std::size_t end = units.find(u'\n', pos);
    if (end == std::u16string::npos || end != pos + 1) {
      single = false;
      break;
    }
    table[static_cast<std::size_t>(b)] = units[pos];
    pos = end + 1;
  }
  tables.push_back({codePage, single ? std::optional<TByteTable>(table) : std::nullopt});
  return tables.back().Table ? &*tables.back().Table : nullptr;
}

void LimitLength(std::u16string& units) {
  if (units.size() <= kMaxCellText) return;
  std::size_t keep = kMaxCellText;
  // Never keep the first half of a surrogate pair alone.
  if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;
  units.resize(keep);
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

bool TXlsText::Compressed() const {
  for (char16_t u : Units)
    if (u >= 0x100) return false;
  return true;
}

TXlsText ToXlsText(std::string_view ansi, int codePage) {
  TXlsText text;
  ToXlsText(ansi, codePage, text);
  return text;
}

void ToXlsText(std::string_view ansi, int codePage, TXlsText& text) {
  bool ascii = true;
  for (char c : ansi) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    // Only the characters kept are copied.
    const std::string_view kept = ansi.substr(0, kMaxCellText);
    text.Units.assign(kept.begin(), kept.end());
    return;
  }
  if (codePage == 65001) {
    Utf8ToUtf16(ansi, text.Units);
  } else if (const TByteTable* table = ByteTable(codePage)) {
    text.Units.clear();
    for (char c : ansi) PutUnit(text.Units, (*table)[static_cast<unsigned char>(c)]);
  } else {
    Utf8ToUtf16(winapi::ToUtf8(std::string(ansi), codePage), text.Units);
  }
  LimitLength(text.Units);
}

std::string ToUtf8(const TXlsText& text) {
  std::string out;
  out.reserve(text.Units.size());
  for (std::size_t i = 0; i < text.Units.size(); ++i) {
    char32_t c = text.Units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.Units.size() && text.Units[i + 1] >= 0xDC00 &&
        text.Units[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text.Units[++i] - 0xDC00);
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
  const bool compressed = text.Compressed();
  if (shortCount) {
    PutByte(out, static_cast<uint8_t>(text.Units.size()));
  } else {
    PutWord(out, static_cast<uint16_t>(text.Units.size()));
  }
  PutByte(out, compressed ? 0x00 : 0x01);
  for (char16_t u : text.Units) {
    if (compressed) {
      PutByte(out, static_cast<uint8_t>(u));
    } else {
      PutWord(out, static_cast<uint16_t>(u));
    }
  }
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

void AppendFont(std::string& out, uint16_t height, uint16_t style, uint16_t color, std::string_view name) {
  TXlsText text;
  text.Units.assign(name.begin(),
                    name.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(name.size(), 255)));
  std::string body;
  PutWord(body, height);
  // Only italic and strikeout live in the option word; bold is the weight,
  // underline a byte of its own.
  PutWord(body, static_cast<uint16_t>(style & 0x000A));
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

void AppendFormat(std::string& out, uint16_t index, std::string_view code) {
  TXlsText text;
  text.Units = Utf8ToUtf16(code.substr(0, 255));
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
  PutByte(out, static_cast<uint8_t>(xf.Horizontal | 0x20));  // no wrap, bottom aligned
  PutByte(out, 0x00);                                        // rotation
  PutByte(out, 0x00);                                        // indent, shrink, text direction
  // Used-attribute flags: a cell XF sets number format, font, alignment and
  // fill itself (the bits say "differs from the parent style"); a style XF
  // clears them.
  PutByte(out, xf.Cell ? 0x7C : 0x00);
  PutDword(out, 0x00000000);  // no borders
  // Fill pattern (bits 26-31) in the second border dword.
  PutDword(out, xf.FillColor != 0 ? 0x04000000 : 0x00000000);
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

void AppendBoundSheet(std::string& out, uint32_t bofPosition, std::string_view name) {
  TXlsText text;
  text.Units.assign(name.begin(), name.end());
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

void AppendWindow2(std::string& out) {
  PutHeader(out, kRecWindow2, 18);
  // Grid lines, headers, zero values, automatic grid colour, outline symbols,
  // sheet selected and shown.
  PutWord(out, 0x06B6);
  PutWord(out, 0);   // first visible row
  PutWord(out, 0);   // first visible column
  PutWord(out, 64);  // grid colour index
  PutWord(out, 0);
  PutWord(out, 0);  // page-break preview zoom: default
  PutWord(out, 0);  // normal zoom: default
  PutDword(out, 0);
}

void AppendEof(std::string& out) { PutHeader(out, kRecEof, 0); }

void AppendFiller(std::string& out, std::size_t size) {
  if (size == 0) return;
  if (size < kFillerMinimum || size - 4 > kMaxRecordBody) throw std::length_error("filler record size");
  PutHeader(out, kRecFiller, size - 4);
  out.append(size - 4, '\0');
}

void AppendBlank(std::string& out, uint16_t row, uint16_t col, uint16_t xf) {
  CellStart(kRecBlank, 6, row, col, xf).AppendTo(out);
}

std::optional<uint32_t> RkValue(double value) {
  // Integers in 30 bits, signed.
  for (int times100 = 0; times100 < 2; ++times100) {
    const double v = times100 ? value * 100.0 : value;
    if (std::isfinite(v) && v == std::nearbyint(v) && v >= -536870912.0 && v <= 536870911.0) {
      // The scaled value must give the same double back when divided.
      if (times100 && v / 100.0 != value) continue;
      const auto i = static_cast<int32_t>(v);
      return (static_cast<uint32_t>(i) << 2) | 0x2u | static_cast<uint32_t>(times100);
    }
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

void AppendNumber(std::string& out, uint16_t row, uint16_t col, uint16_t xf, double value) {
  if (const auto rk = RkValue(value)) {
    TFixedBytes f = CellStart(kRecRk, 10, row, col, xf);
    f.Dword(*rk);
    f.AppendTo(out);
    return;
  }
  TFixedBytes f = CellStart(kRecNumber, 14, row, col, xf);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  f.Dword(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
  f.Dword(static_cast<uint32_t>(bits >> 32));
  f.AppendTo(out);
}

void AppendLabelSst(std::string& out, uint16_t row, uint16_t col, uint16_t xf, uint32_t sstIndex) {
  TFixedBytes f = CellStart(kRecLabelSst, 10, row, col, xf);
  f.Dword(sstIndex);
  f.AppendTo(out);
}

}  // namespace kz::xls
