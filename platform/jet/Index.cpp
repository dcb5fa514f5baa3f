#include "platform/jet/Index.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/jet/Text.h"

namespace jet {

namespace {

struct CharCode {
  uint8_t kind;   // 0 ignored, 1 simple, 2 international, 3 unprintable
  uint8_t n;      // inline byte count
  uint8_t b[2];   // inline bytes, or the unprintable code
  uint8_t extra;  // international extra byte
};

#include "platform/jet/IndexCodes.inc"

const CharCode* Lookup(char16_t c) {
  if (c < 256) return &kLatin1Codes[c];
  for (const auto& e : kCp1252ExtraCodes)
    if (e.first == c) return &e.second;
  return nullptr;
}

}  // namespace

bool TextKeySupported(std::u16string_view text) {
  for (char16_t c : text)
    if (!Lookup(c)) return false;
  return true;
}

Bytes EncodeTextKey(std::u16string_view text) {
  // Only the first 255 characters count; trailing spaces are ignored.
  std::u16string_view s = text.substr(0, 255);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  Bytes out;
  Bytes extra;
  bool haveExtra = false;
  uint32_t extraChars = 0;
  Bytes unprint;
  uint32_t charOffset = 0;
  for (char16_t c : s) {
    const CharCode* code = Lookup(c);
    if (!code) {
      throw UnsupportedError("the character U+" + [&] {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", unsigned(c));
        return std::string(buf);
      }() + " in a table name has no known sort code for the catalogue index");
    }
    const uint32_t cur = charOffset;
    if (code->n > 0) {
      out.insert(out.end(), code->b, code->b + code->n);
      ++charOffset;
    }
    if (code->kind == 2) {
      haveExtra = true;
      if (extraChars < cur) {
        extra.insert(extra.end(), cur - extraChars, 0x02);
        extraChars = cur;
      }
      extra.push_back(code->extra);
      ++extraChars;
    } else if (code->kind == 3) {
      uint32_t pos = cur;
      if (haveExtra) pos = uint32_t(extra.size()) + (cur - extraChars);
      uint32_t off = (7 + 4 * pos) | 0x8000;
      unprint.push_back(uint8_t(off >> 8));
      unprint.push_back(uint8_t(off));
      unprint.push_back(0x06);
      unprint.push_back(code->b[0]);
    }
  }
  out.push_back(0x01);
  while (!extra.empty() && extra.back() <= 0x02) extra.pop_back();
  AppendBytes(out, extra);
  if (!unprint.empty()) {
    out.push_back(0x01);
    out.push_back(0x01);
    out.push_back(0x01);
    AppendBytes(out, unprint);
  }
  out.push_back(0x00);
  return out;
}

Bytes EncodeIndexEntry(const TableDef& def, const RealIndexDesc& index, const std::vector<Value>& row, RowId rid) {
  Bytes e;
  for (const auto& [colNum, order] : index.Columns) {
    size_t pos = def.Columns.size();
    for (size_t i = 0; i < def.Columns.size(); ++i)
      if (def.Columns[i].Number == colNum) pos = i;
    if (pos == def.Columns.size()) throw CorruptError("index refers to a missing column");
    if (order != 1) throw UnsupportedError("descending index keys are not supported");
    const ColumnDesc& c = def.Columns[pos];
    const Value& v = row[pos];
    if (v.IsNull()) {
      e.push_back(0x00);
      continue;
    }
    e.push_back(0x7F);
    switch (c.Type) {
      case ColumnType::Long: {
        uint32_t u = uint32_t(int32_t(v.AsInt())) ^ 0x80000000u;
        for (int k = 3; k >= 0; --k) e.push_back(uint8_t(u >> (8 * k)));
        break;
      }
      case ColumnType::Integer: {
        uint16_t u = uint16_t(uint16_t(int16_t(v.AsInt())) ^ 0x8000u);
        e.push_back(uint8_t(u >> 8));
        e.push_back(uint8_t(u));
        break;
      }
      case ColumnType::Byte: e.push_back(uint8_t(v.AsInt())); break;
      case ColumnType::Text: AppendBytes(e, EncodeTextKey(v.AsText())); break;
      default: throw UnsupportedError(std::string("index keys of type ") + ColumnTypeName(c.Type) + " are not supported");
    }
  }
  e.push_back(uint8_t(rid.Page >> 16));
  e.push_back(uint8_t(rid.Page >> 8));
  e.push_back(uint8_t(rid.Page));
  e.push_back(rid.Row);
  return e;
}

std::vector<Bytes> ReadLeafEntries(const JetFormat& f, const Bytes& page) {
  if (page[0] == 0x03) throw UnsupportedError("index spans several pages (node page); not supported for updates");
  if (page[0] != 0x04) throw CorruptError("index root is not an index page");
  ByteView v(page);
  uint32_t prefix = v.U16(f.IdxOffPrefixLen);
  std::vector<Bytes> out;
  uint32_t start = 0;
  const uint32_t maxLen = f.PageSize - f.IdxOffEntries;
  // Bit i of the mask marks an entry ending i bytes after the first entry's start.
  for (uint32_t i = 1; i <= maxLen; ++i) {
    if (!((page[f.IdxOffBitmap + i / 8] >> (i % 8)) & 1)) continue;
    uint32_t end = i;
    Bytes e;
    if (!out.empty() && prefix > 0) {
      if (prefix > out.front().size()) throw CorruptError("index prefix longer than its first entry");
      e.assign(out.front().begin(), out.front().begin() + prefix);
    }
    e.insert(e.end(), page.begin() + f.IdxOffEntries + start, page.begin() + f.IdxOffEntries + end);
    out.push_back(std::move(e));
    start = end;
  }
  return out;
}

bool WriteLeafEntries(const JetFormat& f, Bytes& page, std::vector<Bytes> entries) {
  std::sort(entries.begin(), entries.end());
  size_t total = 0;
  for (const auto& e : entries) total += e.size();
  if (f.IdxOffEntries + total > f.PageSize) return false;
  std::fill(page.begin() + f.IdxOffPrefixLen, page.end(), 0);
  uint32_t pos = 0;
  for (const auto& e : entries) {
    std::copy(e.begin(), e.end(), page.begin() + f.IdxOffEntries + pos);
    pos += uint32_t(e.size());
    uint32_t bit = pos;
    page[f.IdxOffBitmap + bit / 8] |= uint8_t(1u << (bit % 8));
  }
  Put16(&page[2], uint32_t(f.PageSize - f.IdxOffEntries - pos));
  return true;
}

uint32_t DistinctKeys(const std::vector<Bytes>& entries) {
  std::set<Bytes> keys;
  for (const auto& e : entries)
    if (e.size() >= 4) keys.insert(Bytes(e.begin(), e.end() - 4));
  return uint32_t(keys.size());
}

}  // namespace jet
