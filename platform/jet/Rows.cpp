/*
 * Turns data-page rows into Values and Values into packed rows, in one shared layout. Reading:
 * LiveRowCursor walks a table's pages and ReadRowBytes follows at most one overflow pointer to a
 * row's bytes. DecodeRow then splits the row using its column count, fixed area, variable-offset
 * table and trailing null mask, and DecodeField converts each slice, fetching long values through
 * ReadLongValue. Writing: StoreValue converts and range-checks a Value into a StoredField, PackRow
 * lays the fields out as DecodeRow reads them, and the LongValue* helpers build the 12-byte
 * long-value headers ReadLongValue parses. Damaged data raises CorruptError; values that do not
 * fit raise UsageError.
 */
#include "platform/jet/Rows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

#include "platform/jet/Text.h"
#include "platform/rtl/StrUtils.h"

namespace jet {

// Copies a row's bytes into out and returns false for a deleted row. An overflow row holds only a
// 4-byte packed RowId of the real row, so the loop allows one hop; a second overflow row throws
// after the loop.
bool ReadRowBytes(Pager& pager, RowId rid, Bytes& out) {
  const JetFormat& f = pager.Format();
  for (int hop = 0; hop < 2; ++hop) {
    PagePtr pg = pager.Read(rid.Page);
    if ((*pg)[0] != kPageData)
      throw CorruptError("row pointer to page " + std::to_string(rid.Page) + " which is not a data page");
    // DataPageRow throws CorruptError when the offset entry points outside the page, so Start and
    // End can be used directly.
    RowBounds b = DataPageRow(f, *pg, rid.Row);
    if (b.Deleted) return false;
    if (b.Overflow) {
      if (b.End - b.Start < 4) throw CorruptError("overflow row too short");
      // Packed form keeps the row in the low byte and the page above it, e.g. 0x00012303 gives
      // page 0x123, row 3.
      rid = RowId::FromPacked(Get32(&(*pg)[b.Start]));
      continue;
    }
    out.assign(pg->begin() + b.Start, pg->begin() + b.End);
    return true;
  }
  throw CorruptError("overflow row points at another overflow row");
}

// Resumable cursor: pageIdx_ and row_ survive between calls, and row_ is advanced before the read,
// so each call continues after the row it last returned. Pages that are not data pages, or whose
// owner field is not tdefPage_, are skipped whole. Deleted rows are skipped because ReadRowBytes
// returns false for them.
bool LiveRowCursor::Next(RowId& rid, Bytes& row) {
  const JetFormat& f = pager_.Format();
  while (pageIdx_ < pages_.size()) {
    const uint32_t page = pages_[pageIdx_];
    PagePtr pg = pager_.Read(page);
    if ((*pg)[0] == kPageData && Get32(&(*pg)[f.DataOffTdef]) == tdefPage_) {
      const uint16_t n = DataPageRowCount(f, *pg);
      while (row_ < n) {
        rid = RowId{page, static_cast<uint8_t>(row_++)};
        if (ReadRowBytes(pager_, rid, row)) return true;
      }
    }
    ++pageIdx_;
    row_ = 0;
  }
  return false;
}

// The field is a 12-byte header: a 32-bit length whose kLongValueFormMask bits pick the form, then
// a packed RowId at offset 4. Inline data follows the header; a single-page value is one row cut
// to the length; form 0 is a chain of rows, each starting with the packed RowId of the next. Every
// row visited is appended to lvRows when it is given.
Bytes ReadLongValue(Pager& pager, ByteView field, std::vector<RowId>* lvRows) {
  const JetFormat& f = pager.Format();
  if (field.Size() < 12) throw CorruptError("long value definition too short");
  uint32_t lenFlags = field.U32(0);
  uint32_t len = lenFlags & ~kLongValueFormMask;
  uint32_t form = lenFlags & kLongValueFormMask;
  if (form == kLongValueInline) {
    // Size() is at least 12 here, so Size() - 12 cannot wrap, and comparing this way keeps a huge
    // len from wrapping 12 + len.
    if (field.Size() - 12 < len) throw CorruptError("inline long value longer than its field");
    return field.Sub(12, len).Copy();
  }
  RowId rid = RowId::FromPacked(field.U32(4));
  auto rowOf = [&](RowId r) {
    if (lvRows) lvRows->push_back(r);
    PagePtr pg = pager.Read(r.Page);
    if ((*pg)[0] != kPageData)
      throw CorruptError("long value points at page " + std::to_string(r.Page) + " which is not a data page");
    RowBounds b = DataPageRow(f, *pg, r.Row);
    return Bytes(pg->begin() + b.Start, pg->begin() + b.End);
  };
  if (form == kLongValueSinglePage) {
    Bytes row = rowOf(rid);
    if (row.size() < len) throw CorruptError("long value row shorter than its declared length");
    row.resize(len);
    return row;
  }
  if (form != 0) throw CorruptError("unknown long value form");
  Bytes out;
  // seen holds packed RowIds already visited, so a chain that returns to an earlier row throws
  // instead of looping; page 0 is taken as a broken link.
  std::set<uint32_t> seen;
  while (out.size() < len) {
    if (rid.Page == 0 || !seen.insert(rid.Packed()).second)
      throw CorruptError("long value chain broken or looping");
    Bytes row = rowOf(rid);
    if (row.size() < 4) throw CorruptError("long value chain row too short");
    uint32_t next = Get32(row.data());
    // The last row may carry more bytes than are still needed; take is capped by the remaining
    // length. Example: len 5000 over rows of 4004 bytes takes 4000, then 1000.
    size_t take = std::min<size_t>(row.size() - 4, len - out.size());
    out.insert(out.end(), row.begin() + 4, row.begin() + 4 + static_cast<long>(take));
    rid = RowId::FromPacked(next);
    // A zero next pointer ends the chain; if the bytes gathered are still fewer than len, the
    // check after the loop throws.
    if (next == 0) break;
  }
  if (out.size() < len) throw CorruptError("long value chain shorter than its declared length");
  return out;
}

namespace {

// 128-bit accumulator: FormatNumeric reads a full 128-bit magnitude, and ParseScaled needs room
// above int64 before its own range check.
__extension__ typedef unsigned __int128 U128;

// Jet 4 files hold text in their own Unicode encoding; older files hold bytes of codePage.
std::u16string DecodeText(const JetFormat& f, const uint8_t* p, size_t n, int codePage) {
  if (f.UnicodeText) return DecodeJet4Text(p, n);
  return AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p), n), codePage);
}

// The first three GUID groups are stored byte-reversed (bytes 3..0, 5..4, 7..6); the last eight
// bytes print in stored order. The 38 braced characters plus NUL fit in buf.
std::string FormatGuid(const uint8_t* b) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return buf;
}

// Byte 0 holds the sign in bit 0x80; bytes 1 to 16 hold the magnitude as four 32-bit words, the
// word at offset 1 being the most significant. Digits are produced least significant first, padded
// with zeros so a digit stays before the point, then reversed. Example: 5 with scale 3 becomes
// "5000", then "0005", then "0.005".
std::string FormatNumeric(const uint8_t* b, int scale) {
  U128 v = 0;
  for (int w = 3; w >= 0; --w) v = (v << 32) | Get32(b + 1 + 12 - 4 * w);
  std::string digits;
  do {
    digits.push_back(static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  // A scale outside 0..38 is treated as 0, so no point is inserted.
  if (scale < 0 || scale > 38) scale = 0;
  while (static_cast<int>(digits.size()) <= scale) digits.push_back('0');
  std::reverse(digits.begin(), digits.end());
  if (scale > 0) digits.insert(digits.end() - scale, '.');
  if (b[0] & 0x80) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace

// Converts one field's bytes by column type. need() throws when a fixed-width type gets fewer
// bytes than it reads. Integer and Long are sign-extended through their signed casts, Currency
// stays a count of ten-thousandths, Single widens to double, and Guid and Numeric come back as
// UTF-8 strings. LongBinary and Memo hold a long-value header, so their data is fetched through
// ReadLongValue.
Value DecodeField(Pager& pager, const ColumnDesc& c, ByteView d, int codePage, std::vector<RowId>* lvRows) {
  const JetFormat& f = pager.Format();
  auto need = [&](size_t n) {
    if (d.Size() < n) throw CorruptError("field '" + Utf16ToUtf8(c.Name) + "' shorter than its type");
  };
  switch (c.Type) {
    case ColumnType::Byte:
      need(1);
      return Value::Int(d.U8(0));
    case ColumnType::Integer:
      need(2);
      return Value::Int(static_cast<int16_t>(d.U16(0)));
    case ColumnType::Long:
      need(4);
      return Value::Int(static_cast<int32_t>(d.U32(0)));
    case ColumnType::Currency:
      need(8);
      return Value::CurrencyScaled(static_cast<int64_t>(d.U64(0)));
    case ColumnType::Single: {
      need(4);
      uint32_t u = d.U32(0);
      float fl;
      std::memcpy(&fl, &u, 4);
      return Value::Double(static_cast<double>(fl));
    }
    case ColumnType::Double:
      need(8);
      return Value::Double(d.F64(0));
    case ColumnType::DateTime:
      need(8);
      return Value::Date(d.F64(0));
    case ColumnType::Binary:
      // Binary and Text take the whole slice, whatever its length, with no width check.
      return Value::Binary(std::string(d.Data(), d.Data() + d.Size()));
    case ColumnType::Text:
      return Value::Text(DecodeText(f, d.Data(), d.Size(), codePage));
    case ColumnType::LongBinary: {
      Bytes b = ReadLongValue(pager, d, lvRows);
      return Value::Binary(std::string(b.begin(), b.end()));
    }
    case ColumnType::Memo: {
      Bytes b = ReadLongValue(pager, d, lvRows);
      return Value::Text(DecodeText(f, b.data(), b.size(), codePage));
    }
    case ColumnType::Guid:
      need(16);
      return Value::Utf8(FormatGuid(d.Data()));
    case ColumnType::Numeric:
      need(17);
      return Value::Utf8(FormatNumeric(d.Data(), c.Scale));
    default:
      // Unknown types (complex, attachments, ...) are returned as raw bytes.
      return Value::Binary(std::string(d.Data(), d.Data() + d.Size()));
  }
}

// The row starts with its column count (RowColCountSize bytes) and ends with the null mask, one
// bit per counted column. Fixed data lies after the count at each column's FixedOffset; variable
// data is found through an offset table just before the mask. A set bit means the value is
// present, except for Boolean columns, where the bit is the value. Column numbers at or past the
// row's count read as clear, so they decode as Null or false.
std::vector<Value> DecodeRow(Pager& pager, const TableDef& def, ByteView row, int codePage,
                             std::vector<RowId>* lvRows) {
  const JetFormat& f = pager.Format();
  const size_t n = row.Size();
  const size_t ccs = f.RowColCountSize;
  if (n < ccs) throw CorruptError("row too short");
  const uint32_t colCount = ccs == 2 ? row.U16(0) : row.U8(0);
  // One mask bit per column rounded up to whole bytes, e.g. 10 columns need 2 bytes.
  const size_t nm = (colCount + 7) / 8;
  if (n < ccs + nm) throw CorruptError("row shorter than its null mask");
  const size_t maskAt = n - nm;
  auto bit = [&](uint32_t num) -> bool {
    if (num >= colCount) return false;
    return (row.U8(maskAt + num / 8) >> (num % 8)) & 1;
  };
  // Variable-column offsets (rowVar + 1 entries, the last being the end of data).
  std::vector<uint32_t> varOff;
  uint32_t rowVar = 0;
  if (def.VarCols > 0) {
    // Jet 4 layout, counted back from the mask: the variable count in 2 bytes, then rowVar + 1
    // offsets of 2 bytes, offset 0 nearest the count and the end of data farthest.
    if (f.RowVarOffsetSize == 2) {
      if (maskAt < ccs + 2) throw CorruptError("row too short for its variable columns");
      rowVar = row.U16(maskAt - 2);
      // The count and rowVar + 1 offsets need 2 * rowVar + 4 bytes before the mask, e.g. 10 bytes
      // for 3 variable columns.
      if (static_cast<size_t>(rowVar) * 2 + 4 > maskAt)
        throw CorruptError("row variable column table too large");
      for (uint32_t i = 0; i <= rowVar; ++i)
        varOff.push_back(row.U16(maskAt - 4 - 2 * static_cast<size_t>(i)));
    } else {
      // Jet 3 offsets keep only their low byte; the high part comes from a jump table between the
      // offsets and the column count. Counted back from the mask: the count, jump entry 0, entry
      // 1, and so on, then offset 0 at colPtr, offset 1 before it.
      if (maskAt < ccs + 1) throw CorruptError("row too short for its variable columns");
      rowVar = row.U8(maskAt - 1);
      // Jet 3 one-byte offsets plus a jump table for rows longer than 256 bytes
      // (layout as read by mdbtools' mdb_crack_row3).
      const int64_t rowEnd = static_cast<int64_t>(n) - 1;
      int64_t jumps = (static_cast<int64_t>(n) - 1) / 256;
      const int64_t colPtr = rowEnd - static_cast<int64_t>(nm) - jumps - 1;
      const int64_t x = colPtr - static_cast<int64_t>(rowVar);
      // x is where the end-of-data offset sits; when that position lies below the last jump's
      // 256-byte boundary, the last jump entry is unused and is not consulted, while colPtr still
      // counts its byte.
      if (x >= 0 && x / 256 < jumps) --jumps;
      int64_t used = 0;
      // Each jump entry names the first offset at or past its 256-byte boundary, so every entry
      // equal to i adds 256 to offset i and later ones. Example: with entry 0 holding 2, offsets 0
      // and 1 are taken as stored and offsets from 2 on gain 256.
      for (uint32_t i = 0; i <= rowVar; ++i) {
        while (used < jumps && static_cast<int64_t>(i) == static_cast<int64_t>(row.U8(static_cast<size_t>(
                                                              rowEnd - static_cast<int64_t>(nm) - used - 1))))
          ++used;
        int64_t at = colPtr - static_cast<int64_t>(i);
        if (at < 0) throw CorruptError("row variable column table too large");
        varOff.push_back(static_cast<uint32_t>(row.U8(static_cast<size_t>(at)) + used * 256));
      }
    }
    // Offsets must end before the mask; their order is checked only for the two a column uses.
    for (uint32_t& o : varOff)
      if (o > maskAt) throw CorruptError("row variable column offset outside the row");
  }
  std::vector<Value> out;
  out.reserve(def.Columns.size());
  // Output is parallel to def.Columns, in that order.
  for (const ColumnDesc& c : def.Columns) {
    if (c.Type == ColumnType::Boolean) {
      out.push_back(Value::Bool(bit(c.Number)));
      continue;
    }
    if (!bit(c.Number)) {
      out.push_back(Value::Null());
      continue;
    }
    // A fixed column occupies Length bytes at ccs + FixedOffset and must end before the mask.
    if (c.Fixed()) {
      size_t at = ccs + c.FixedOffset;
      if (at + c.Length > maskAt) throw CorruptError("fixed column outside the row");
      out.push_back(DecodeField(pager, c, row.Sub(at, c.Length), codePage, lvRows));
    } else {
      // A row may record fewer variable columns than the table defines; columns past its count
      // decode as Null.
      if (c.VarIndex >= rowVar) {
        out.push_back(Value::Null());
        continue;
      }
      uint32_t s = varOff[c.VarIndex], e = varOff[c.VarIndex + 1];
      if (s > e) throw CorruptError("variable column offsets out of order");
      out.push_back(DecodeField(pager, c, row.Sub(s, e - s), codePage, lvRows));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Storing values.

namespace {

// Both helpers throw UsageError naming the field and its type name; Mismatch reports a value of
// the wrong kind, Overflow one out of range.
[[noreturn]] void Mismatch(const ColumnDesc& c, const char* what) {
  throw UsageError(std::string("data type conversion error: cannot store ") + what + " in field '" +
                   Utf16ToUtf8(c.Name) + "' (" + ColumnTypeName(c.Type) + ")");
}
[[noreturn]] void Overflow(const ColumnDesc& c) {
  throw UsageError("overflow: value does not fit field '" + Utf16ToUtf8(c.Name) + "' (" +
                   ColumnTypeName(c.Type) + ")");
}

// Text is returned unchanged, AnsiText and Bytes are decoded from codePage, and any other kind
// uses its display string.
std::u16string TextOf(const Value& v, int codePage) {
  switch (v.GetKind()) {
    case Value::Kind::Text:
      return v.AsText();
    case Value::Kind::AnsiText:
    case Value::Kind::Bytes:
      return AnsiToUtf16(v.AsBytes(), codePage);
    default:
      return Utf8ToUtf16(v.ToDisplay());
  }
}

using rtl::Trim;

// The trimmed string must be consumed entirely by strtod and give a finite value, so "12abc" fails
// and "inf" parses but is rejected.
bool ParseDouble(const std::string& s0, double& out) {
  std::string s = Trim(s0);
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

// Decimal text to a value scaled by 10^4, rounding half to even beyond 4 decimals.
bool ParseScaled(const std::string& s0, int64_t& out) {
  std::string s = Trim(s0);
  if (s.empty()) return false;
  // Digits accumulate into v as an integer; frac counts fraction digits kept, at most four.
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
  U128 v = 0;
  int frac = -1;
  bool any = false;
  int roundDigit = -1;
  bool sticky = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    // Only the first point starts the fraction; a second one is not a digit and fails below.
    if (c == '.' && frac < 0) {
      frac = 0;
      continue;
    }
    if (c < '0' || c > '9') {
      // An exponent is accepted only after a digit; the whole original string is then reparsed as
      // a double and rounded to ten-thousandths.
      if ((c == 'e' || c == 'E') && any) {  // exponent form: go through double
        double d;
        if (!ParseDouble(s0, d) || std::fabs(d) > 9.2e14) return false;
        out = static_cast<int64_t>(std::nearbyint(d * 10000.0));
        return true;
      }
      return false;
    }
    any = true;
    // Past four fraction digits, the fifth becomes roundDigit and any later nonzero digit sets
    // sticky, e.g. "1.23455" keeps 12345 with roundDigit 5.
    if (frac >= 4) {
      if (roundDigit < 0)
        roundDigit = c - '0';
      else if (c != '0')
        sticky = true;
      continue;
    }
    v = v * 10 + static_cast<unsigned>(c - '0');
    // Capping v near 2^80 keeps the later multiplication by up to 10^4 within 128 bits; the int64
    // check comes after rounding.
    if (v > (U128)1 << 80) return false;
    if (frac >= 0) ++frac;
  }
  if (!any) return false;
  int f = frac < 0 ? 0 : frac;
  // Missing fraction digits are filled with zeros, e.g. "2.5" gives 25 then 25000.
  for (; f < 4; ++f) v *= 10;
  // Round half to even: up for a digit above 5, or 5 with later nonzero digits, or exactly 5 when
  // v is odd. "1.23455" gives 12346, "1.23445" stays 12344.
  if (roundDigit > 5 || (roundDigit == 5 && (sticky || (v & 1)))) v += 1;
  if (v > (U128)std::numeric_limits<int64_t>::max()) return false;
  out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  return true;
}

// Words are compared case-insensitively after trimming; any other string that parses as a number
// is true when nonzero.
bool ParseBool(const std::string& s0, bool& out) {
  std::string s = Trim(s0);
  std::string l;
  for (char c : s) l.push_back(static_cast<char>(std::tolower(static_cast<uint8_t>(c))));
  if (l == "true" || l == "yes" || l == "on") return out = true, true;
  if (l == "false" || l == "no" || l == "off") return out = false, true;
  double d;
  if (ParseDouble(s, d)) return out = d != 0, true;
  return false;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS]", "HH:MM[:SS]" (time only = day 0).
bool ParseIsoDate(const std::string& s0, double& out) {
  std::string s = Trim(s0);
  // Defaults keep the date at 1899-12-30 with midnight, so a time-only string lands on day 0 and
  // still passes the year check.
  int y = 1899, mo = 12, d = 30, h = 0, mi = 0;
  double sec = 0;
  int n = 0;
  char tail[8] = {0};
  // %n records how many characters the date used, so the rest can be parsed as an optional time
  // after a space or 'T'.
  if (std::sscanf(s.c_str(), "%d-%d-%d%n", &y, &mo, &d, &n) == 3) {
    std::string rest = Trim(s.substr(static_cast<size_t>(n)));
    if (!rest.empty() && (rest[0] == 'T' || rest[0] == 't')) rest = rest.substr(1);
    if (!rest.empty()) {
      int m = 0;
      if (std::sscanf(rest.c_str(), "%d:%d%n", &h, &mi, &m) != 2) return false;
      rest = rest.substr(static_cast<size_t>(m));
      if (!rest.empty()) {
        // %1s only succeeds when a non-space character follows the seconds, so a count of exactly
        // 1 means nothing trails them; seconds may be fractional.
        if (rest[0] != ':' || std::sscanf(rest.c_str() + 1, "%lf%1s", &sec, tail) != 1) return false;
      }
    }
  } else if (std::sscanf(s.c_str(), "%d:%d%n", &h, &mi, &n) == 2) {
    std::string rest = s.substr(static_cast<size_t>(n));
    if (!rest.empty() && (rest[0] != ':' || std::sscanf(rest.c_str() + 1, "%lf%1s", &sec, tail) != 1))
      return false;
  } else {
    return false;
  }
  // Days are accepted up to 31 for every month; the year must be 100 to 9999.
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || sec < 0 || sec >= 60)
    return false;
  if (y < 100 || y > 9999) return false;
  out = MakeDate(y, mo, d, h, mi, sec);
  return true;
}

// nearbyint under the default rounding mode rounds halves to even: 2.5 gives 2, 3.5 gives 4.
int64_t RoundHalfEven(double d) { return static_cast<int64_t>(std::nearbyint(d)); }  // default FE_TONEAREST

// True converts to -1 and false to 0. Currency is divided by 10000 before rounding, so 25000 (2.5)
// becomes 2. Doubles and dates beyond about 9.2e18 fail to stay within int64. Text is tried as a
// number first, then as a boolean word, so "yes" gives -1.
bool ToInteger(const Value& v, int codePage, int64_t& out) {
  switch (v.GetKind()) {
    case Value::Kind::Boolean:
      out = v.AsBool() ? -1 : 0;
      return true;
    case Value::Kind::Integer:
      out = v.AsInt();
      return true;
    case Value::Kind::Currency: {
      double d = static_cast<double>(v.AsInt()) / 10000.0;
      out = RoundHalfEven(d);
      return true;
    }
    case Value::Kind::Double:
    case Value::Kind::Date: {
      double d = v.AsDouble();
      if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return false;
      out = RoundHalfEven(d);
      return true;
    }
    default: {
      std::string s = Utf16ToUtf8(TextOf(v, codePage));
      double d;
      bool b;
      if (ParseDouble(s, d)) {
        if (std::fabs(d) > 9.2e18) return false;
        out = RoundHalfEven(d);
        return true;
      }
      if (ParseBool(s, b)) return out = b ? -1 : 0, true;
      return false;
    }
  }
}

// Same conversions as ToInteger without rounding; non-finite doubles or dates fail.
bool ToDouble(const Value& v, int codePage, double& out) {
  switch (v.GetKind()) {
    case Value::Kind::Boolean:
      out = v.AsBool() ? -1 : 0;
      return true;
    case Value::Kind::Integer:
      out = static_cast<double>(v.AsInt());
      return true;
    case Value::Kind::Currency:
      out = static_cast<double>(v.AsInt()) / 10000.0;
      return true;
    case Value::Kind::Double:
    case Value::Kind::Date:
      out = v.AsDouble();
      return std::isfinite(out);
    default: {
      std::string s = Utf16ToUtf8(TextOf(v, codePage));
      bool b;
      if (ParseDouble(s, out)) return true;
      if (ParseBool(s, b)) return out = b ? -1 : 0, true;
      return false;
    }
  }
}

}  // namespace

// Convenience form that fills and returns a fresh StoredField.
StoredField StoreValue(const ColumnDesc& c, const Value& v, int codePage, const JetFormat& f,
                       int fileCodePage) {
  StoredField s;
  StoreValue(c, v, codePage, f, fileCodePage, s);
  return s;
}

namespace {

// A Yes/No field is never Null: Null and false are both 0.
void StoreBoolean(const ColumnDesc& c, const Value& v, int codePage, StoredField& s) {
  s.Null = false;
  if (v.IsNull()) {
    s.BoolValue = false;
  } else if (v.GetKind() == Value::Kind::Boolean) {
    s.BoolValue = v.AsBool();
  } else {
    double d;
    bool b;
    if (v.GetKind() == Value::Kind::Text || v.GetKind() == Value::Kind::AnsiText ||
        v.GetKind() == Value::Kind::Bytes) {
      if (!ParseBool(Utf16ToUtf8(TextOf(v, codePage)), b)) Mismatch(c, "this text");
      s.BoolValue = b;
    } else if (ToDouble(v, codePage, d)) {
      s.BoolValue = d != 0;
    } else {
      Mismatch(c, "this value");
    }
  }
}

// Byte, Integer and Long: little-endian two's complement of their width.
void StoreWholeNumber(const ColumnDesc& c, const Value& v, int codePage, StoredField& s) {
  // Byte is unsigned 0..255; Integer and Long are signed. Example: -2 in an Integer field stores
  // FE FF; 300 in a Byte field raises Overflow.
  int64_t lo = 0, hi = 255;
  int bytes = 1;
  if (c.Type == ColumnType::Integer) {
    lo = -32768, hi = 32767, bytes = 2;
  } else if (c.Type == ColumnType::Long) {
    lo = INT32_MIN, hi = INT32_MAX, bytes = 4;
  }
  int64_t i;
  if (!ToInteger(v, codePage, i)) Mismatch(c, "this value");
  if (i < lo || i > hi) Overflow(c);
  s.Data.resize(static_cast<size_t>(bytes));
  for (int k = 0; k < bytes; ++k)
    s.Data[static_cast<size_t>(k)] = static_cast<uint8_t>(static_cast<uint64_t>(i) >> (8 * k));
}

// Currency: a 64-bit count of ten-thousandths.
void StoreCurrency(const ColumnDesc& c, const Value& v, int codePage, StoredField& s) {
  int64_t scaled = 0;
  switch (v.GetKind()) {
    case Value::Kind::Currency:
      scaled = v.AsInt();
      break;
    case Value::Kind::Integer:
      // The limit keeps the multiplication by 10000 within int64.
      if (v.AsInt() > 922337203685477 || v.AsInt() < -922337203685477) Overflow(c);
      scaled = v.AsInt() * 10000;
      break;
    case Value::Kind::Boolean:
      // True stores -10000, i.e. -1 in currency units.
      scaled = v.AsBool() ? -10000 : 0;
      break;
    case Value::Kind::Double:
    case Value::Kind::Date: {
      double d = v.AsDouble() * 10000.0;
      if (!std::isfinite(d) || std::fabs(d) > 9.2233720368547e18) Overflow(c);
      scaled = RoundHalfEven(d);
      break;
    }
    default:
      // Text uses ParseScaled, exact decimal parsing instead of going through a double.
      if (!ParseScaled(Utf16ToUtf8(TextOf(v, codePage)), scaled)) Mismatch(c, "this text");
  }
  s.Data.resize(8);
  Put64(s.Data.data(), static_cast<uint64_t>(scaled));
}

// Single and Double: IEEE floats of four and eight bytes.
void StoreFloat(const ColumnDesc& c, const Value& v, int codePage, StoredField& s) {
  double d;
  if (!ToDouble(v, codePage, d)) Mismatch(c, "this value");
  if (c.Type == ColumnType::Single) {
    // Values beyond the largest float raise Overflow instead of becoming infinity.
    if (std::fabs(d) > 3.402823466e38) Overflow(c);
    float fl = static_cast<float>(d);
    uint32_t u;
    std::memcpy(&u, &fl, 4);
    s.Data.resize(4);
    Put32(s.Data.data(), u);
  } else {
    s.Data.resize(8);
    PutDouble(s.Data.data(), d);
  }
}

// Date/Time: days since 1899-12-30 as a double, within Access's years 100 to 9999.
void StoreDateTime(const ColumnDesc& c, const Value& v, int codePage, StoredField& s) {
  double d = 0;
  switch (v.GetKind()) {
    case Value::Kind::Date:
    case Value::Kind::Double:
      d = v.AsDouble();
      break;
    case Value::Kind::Integer:
      d = static_cast<double>(v.AsInt());
      break;
    case Value::Kind::Currency:
      d = static_cast<double>(v.AsInt()) / 10000.0;
      break;
    case Value::Kind::Boolean:
      d = v.AsBool() ? -1 : 0;
      break;
    default: {
      std::string t = Utf16ToUtf8(TextOf(v, codePage));
      // ISO forms are tried first, then a plain day number such as "45000.5".
      if (!ParseIsoDate(t, d) && !ParseDouble(t, d)) Mismatch(c, "this text");
    }
  }
  if (!std::isfinite(d) || d < -657434.0 || d >= 2958466.0)
    throw UsageError("the date does not fit field '" + Utf16ToUtf8(c.Name) +
                     "': an Access date lies between 100-01-01 and 9999-12-31");
  s.Data.resize(8);
  PutDouble(s.Data.data(), d);
}

// Text and Memo: Jet 4 UCS-2 (compressed where the column allows), Jet 3
// bytes of the database's code page.
void StoreText(const ColumnDesc& c, const Value& v, int codePage, const JetFormat& f, int fileCodePage,
               StoredField& s) {
  // ANSI text in ASCII, the common case, is its own UTF-16 and its own
  // Jet 3 text: no conversion.
  const bool ascii = v.GetKind() == Value::Kind::AnsiText && IsAscii(v.AsBytes());
  std::u16string converted;
  if (!ascii) converted = TextOf(v, codePage);
  const size_t chars = ascii ? v.AsBytes().size() : converted.size();
  // For Jet 4 the column length is halved to get characters, e.g. Length 100 allows 50.
  const uint32_t maxChars = f.UnicodeText ? c.Length / 2u : c.Length;
  // Only Text is bounded by the column length; Memo only by the limit on the next line.
  if (c.Type == ColumnType::Text && chars > maxChars)
    throw UsageError("the field '" + Utf16ToUtf8(c.Name) + "' is too small to accept the amount of data (" +
                     std::to_string(chars) + " characters, at most " + std::to_string(maxChars) + ")");
  if (chars > 0x1FFFFFFF / 2) throw UsageError("memo value too long");
  // Four encodings: ASCII input to Jet 4 encoding, ASCII bytes copied as is for Jet 3, converted
  // UTF-16 to Jet 4 encoding, or UTF-16 to fileCodePage bytes for Jet 3.
  if (ascii && f.UnicodeText) {
    EncodeJet4Text(std::string_view(v.AsBytes()), c.Compressed(), f.TextCompressMax, s.Data);
  } else if (ascii) {
    s.Data.assign(v.AsBytes().begin(), v.AsBytes().end());
  } else if (f.UnicodeText) {
    EncodeJet4Text(std::u16string_view(converted), c.Compressed(), f.TextCompressMax, s.Data);
  } else {
    // Jet 3 stores text in the database's code page, one byte a character.
    const std::string bytes = Utf16ToAnsi(converted, fileCodePage);
    s.Data.assign(bytes.begin(), bytes.end());
  }
  // Memo data is flagged as a long value; Text stays in the row.
  s.LongValue = c.Type == ColumnType::Memo;
}

// Binary and OLE Object: the bytes as they are.
void StoreBinary(const ColumnDesc& c, const Value& v, const JetFormat& f, int fileCodePage, StoredField& s) {
  // Bytes and AnsiText are copied; Text becomes UCS-2 for Jet 4 or fileCodePage bytes for Jet 3;
  // any other kind is a mismatch.
  if (v.GetKind() == Value::Kind::Bytes || v.GetKind() == Value::Kind::AnsiText) {
    s.Data.assign(v.AsBytes().begin(), v.AsBytes().end());
  } else if (v.GetKind() == Value::Kind::Text) {
    if (f.UnicodeText) {
      s.Data = ToUcs2(v.AsText());
    } else {
      std::string bytes = Utf16ToAnsi(v.AsText(), fileCodePage);
      s.Data.assign(bytes.begin(), bytes.end());
    }
  } else {
    Mismatch(c, "a non-binary value");
  }
  if (c.Type == ColumnType::Binary && s.Data.size() > c.Length)
    throw UsageError("the field '" + Utf16ToUtf8(c.Name) + "' is too small to accept the amount of data (" +
                     std::to_string(s.Data.size()) + " bytes, at most " + std::to_string(c.Length) + ")");
  // The length has to fit the bits of a long-value header left free by kLongValueFormMask.
  if (s.Data.size() > ~kLongValueFormMask) throw UsageError("OLE value too long");
  s.LongValue = c.Type == ColumnType::LongBinary;
}

}  // namespace

void StoreValue(const ColumnDesc& c, const Value& v, int codePage, const JetFormat& f, int fileCodePage,
                StoredField& s) {
  // Every output member is reset first, so a StoredField reused between calls carries nothing
  // over.
  s.Null = true;
  s.BoolValue = false;
  s.LongValue = false;
  s.Data.clear();
  // Boolean is handled before the Null check because a Yes/No field stores Null as false rather
  // than Null.
  if (c.Type == ColumnType::Boolean) {
    StoreBoolean(c, v, codePage, s);
    return;
  }
  if (v.IsNull()) {
    if (c.Required)
      throw UsageError("field '" + Utf16ToUtf8(c.Name) +
                       "' cannot contain a Null value because its Required property is set to True");
    return;
  }
  s.Null = false;
  switch (c.Type) {
    case ColumnType::Byte:
    case ColumnType::Integer:
    case ColumnType::Long:
      StoreWholeNumber(c, v, codePage, s);
      break;
    case ColumnType::Currency:
      StoreCurrency(c, v, codePage, s);
      break;
    case ColumnType::Single:
    case ColumnType::Double:
      StoreFloat(c, v, codePage, s);
      break;
    case ColumnType::DateTime:
      StoreDateTime(c, v, codePage, s);
      break;
    case ColumnType::Text:
    case ColumnType::Memo:
      StoreText(c, v, codePage, f, fileCodePage, s);
      break;
    case ColumnType::Binary:
    case ColumnType::LongBinary:
      StoreBinary(c, v, f, fileCodePage, s);
      break;
    default:
      throw UnsupportedError("the field '" + Utf16ToUtf8(c.Name) + "' has a type (" + ColumnTypeName(c.Type) +
                             ") that cannot be written");
  }
}

// Inline header: length with the inline form bits, eight zero bytes, then the data at offset 12
// where ReadLongValue expects it.
Bytes LongValueInline(const Bytes& data) {
  Bytes b(12, 0);
  Put32(b.data(), static_cast<uint32_t>(data.size()) | kLongValueInline);
  AppendBytes(b, data);
  return b;
}

// Points at one row holding the whole value; ReadLongValue cuts that row to length.
Bytes LongValueSingle(uint32_t length, RowId where) {
  Bytes b(12, 0);
  Put32(b.data(), length | kLongValueSinglePage);
  Put32(b.data() + 4, where.Packed());
  return b;
}

// Form bits left zero select the chained form that ReadLongValue walks from first.
Bytes LongValueChained(uint32_t length, RowId first) {
  Bytes b(12, 0);
  Put32(b.data(), length);
  Put32(b.data() + 4, first.Packed());
  return b;
}

namespace {

// Jet 3 trailer after the variable data (offs gets EOD added): EOD and offsets (one byte each, the
// first variable column nearest the end), the jump table, the column count.
// The jump table has one byte per 256 bytes of row (the last may be unused):
// byte k names the first offset (0 = first column, count = EOD) that lies at
// or past (k + 1) * 256.
void AppendJet3VarTrailer(Bytes& row, std::vector<uint32_t>& offs, size_t maskSize) {
  const uint32_t eod = static_cast<uint32_t>(row.size());
  const size_t columns = offs.size();
  std::vector<uint32_t>& all = offs;  // the offsets, then the end of the data
  all.push_back(eod);
  size_t jumps = 0;
  // Jump bytes lengthen the row and may push it past another 256-byte boundary, so the count is
  // recomputed until it stops changing. Example: 253 data bytes, 3 offsets, 1 mask byte give a
  // total of 258, so one jump; with it 259, still one. The final total is the packed row length,
  // matching DecodeRow's (n - 1) / 256.
  for (;;) {
    const size_t total = row.size() + all.size() + jumps + 1 + maskSize;
    const size_t want = (total - 1) / 256;
    if (want == jumps) break;
    jumps = want;
  }
  // Each jump entry stands for a 256-byte boundary the data reaches; only the last entry may be
  // unused, otherwise the row is refused.
  if (eod / 256 > jumps || jumps > eod / 256 + 1) throw UsageError("record is too large for a Jet 3 row");
  // Low bytes only, end of data first, so offset 0 lands nearest the jump table, where DecodeRow
  // reads it at colPtr.
  for (size_t i = all.size(); i-- > 0;) Append8(row, static_cast<uint8_t>(all[i] & 0xFF));
  // Entries are written from the highest down, so entry 0 sits next to the column count, where
  // DecodeRow reads its entry used at rowEnd - nm - used - 1.
  for (size_t k = jumps; k-- > 0;) {
    uint8_t first = 0xFF;  // unused last entry
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] >= (k + 1) * 256) {
        first = static_cast<uint8_t>(i);
        break;
      }
    Append8(row, first);
  }
  // The count written is the number of variable slots without the end of data, read back as
  // rowVar.
  Append8(row, static_cast<uint32_t>(columns));
}

}  // namespace

// Convenience form with a fresh RowBuffers, returning only the packed row.
Bytes PackRow(const JetFormat& f, const TableDef& def, const std::vector<StoredField>& fields) {
  RowBuffers buffers;
  PackRow(f, def, fields, buffers);
  return std::move(buffers.Row);
}

// fields is parallel to def.Columns. The row is the column count, FixedSize bytes of fixed data,
// variable data ordered by VarIndex, the offset trailer for the format, then the null mask. Each
// buffer in buffers is reassigned here, so one RowBuffers can serve many calls.
void PackRow(const JetFormat& f, const TableDef& def, const std::vector<StoredField>& fields,
             RowBuffers& buffers) {
  // The count is the larger of MaxCols and the last column's Number + 1, so every mask bit written
  // has a slot.
  const uint32_t colCount =
      std::max<uint32_t>(def.MaxCols, def.Columns.empty() ? 0 : def.Columns.back().Number + 1u);
  const size_t ccs = f.RowColCountSize;
  Bytes& row = buffers.Row;
  row.assign(ccs + def.FixedSize, 0);
  if (ccs == 2) {
    Put16(row.data(), colCount);
  } else {
    if (colCount > 255) throw UsageError("too many fields for a Jet 3 row");
    row[0] = static_cast<uint8_t>(colCount);
  }
  Bytes& mask = buffers.Mask;
  mask.assign((colCount + 7) / 8, 0);
  // Variable columns ordered by their index.
  int maxVar = -1;
  for (const auto& c : def.Columns)
    if (!c.Fixed() && c.Type != ColumnType::Boolean) maxVar = std::max<int>(maxVar, c.VarIndex);
  std::vector<const StoredField*>& var = buffers.Var;
  // Slots run to the highest VarIndex; indexes no column uses stay nullptr and get empty ranges.
  var.assign(static_cast<size_t>(maxVar + 1), nullptr);
  for (size_t i = 0; i < def.Columns.size(); ++i) {
    const ColumnDesc& c = def.Columns[i];
    const StoredField& s = fields[i];
    if (c.Type == ColumnType::Boolean) {
      if (s.BoolValue) mask[c.Number / 8] |= static_cast<uint8_t>(1u << (c.Number % 8));
      continue;
    }
    if (!s.Null) mask[c.Number / 8] |= static_cast<uint8_t>(1u << (c.Number % 8));
    if (c.Fixed()) {
      // Fixed data is cut to the column length; a Null fixed column leaves its bytes zero.
      if (!s.Null)
        std::copy(s.Data.begin(), s.Data.begin() + std::min<size_t>(s.Data.size(), c.Length),
                  row.begin() + static_cast<std::ptrdiff_t>(ccs) + c.FixedOffset);
    } else {
      var[c.VarIndex] = &s;
    }
  }
  if (maxVar >= 0) {
    std::vector<uint32_t>& offs = buffers.Offsets;
    offs.clear();
    for (const StoredField* s : var) {
      // Each slot's offset is the row size before its data, so a Null or unused slot gets an empty
      // range and the mask bit tells Null apart.
      offs.push_back(static_cast<uint32_t>(row.size()));
      if (s && !s->Null) AppendBytes(row, s->Data);
    }
    if (f.RowVarOffsetSize == 1) {
      AppendJet3VarTrailer(row, offs, mask.size());
    } else {
      // Jet 4 trailer: end of data, offsets from last to first, then the count, mirroring
      // DecodeRow's backward reading.
      Append16(row, static_cast<uint32_t>(row.size()));
      for (size_t i = offs.size(); i-- > 0;) Append16(row, offs[i]);
      Append16(row, static_cast<uint32_t>(offs.size()));
    }
  }
  // The mask goes last because DecodeRow finds it at the row's end from the column count alone.
  AppendBytes(row, mask);
}

}  // namespace jet
