/*
 * Reads and writes a table's definition record. ParseTableDef follows a chain of definition pages
 * and joins them into one buffer. It then decodes the header, column descriptors, names, real and
 * logical index blocks, and per-column long-value maps into a TableDef. LayoutColumns numbers
 * requested columns and assigns their offsets. BuildTableDef serializes descriptors and index
 * blocks in the order the parser reads them. TableDefPageCount and SplitTableDef cut that byte
 * string over pages, linked through byte 4 of each page.
 */
#include "platform/jet/TableDef.h"

#include <algorithm>
#include <set>

#include "platform/jet/Text.h"

namespace jet {

// Goes through IndexOf, so matching follows NamesEqual, which folds ASCII and Latin-1 capitals.
// The pointer refers into Columns and is invalidated if that vector reallocates.
const ColumnDesc* TableDef::Find(std::u16string_view name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : &Columns[static_cast<size_t>(i)];
}

// Returns the first match in Columns order. After parsing, Columns is sorted by Number, so this is
// a position in that order, not in the on-page descriptor order.
int TableDef::IndexOf(std::u16string_view name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (NamesEqual(Columns[i].Name, name)) return static_cast<int>(i);
  return -1;
}

namespace {

// A name is a length prefix of NameLengthSize bytes, then that many bytes. pos moves past both, so
// repeated calls walk a packed run of names. Example: NameLengthSize 2 and prefix 06 00 read six
// bytes and advance pos by 8.
std::u16string DecodeName(const JetFormat& f, ByteView v, size_t& pos, int codePage) {
  uint32_t len = f.NameLengthSize == 2 ? v.U16(pos) : v.U8(pos);
  pos += f.NameLengthSize;
  ByteView s = v.Sub(pos, len);
  pos += len;
  if (f.UnicodeText) return DecodeJet4Text(s.Data(), s.Size());
  return AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(s.Data()), s.Size()), codePage);
}

}  // namespace

// The first page is kept whole, so header offsets index the buffer directly. Each later page adds
// only the bytes after its 8-byte header, making the buffer one continuous record.
TableDef ParseTableDef(Pager& pager, uint32_t page, int codePage) {
  const JetFormat& f = pager.Format();
  TableDef t;
  t.TdefPage = page;
  Bytes buf;
  std::set<uint32_t> seen;
  uint32_t p = page;
  while (p != 0) {
    // The set catches a page reached twice. The 256-page cap stops a chain that never repeats but
    // never ends. Both cases raise CorruptError.
    if (!seen.insert(p).second || seen.size() > 256) throw CorruptError("table definition pages form a loop");
    PagePtr pg = pager.Read(p);
    if ((*pg)[0] != kPageTableDef)
      throw CorruptError("page " + std::to_string(p) + " is not a table definition page");
    t.TdefPages.push_back(p);
    if (buf.empty())
      buf = *pg;
    else
      buf.insert(buf.end(), pg->begin() + 8, pg->end());
    // Bytes 4..7 hold the next page of the chain; 0 ends the walk.
    p = Get32(&(*pg)[4]);
  }
  ByteView v(buf);
  t.RowCount = v.U32(f.TdefOffRowCount);
  t.TableType = v.U8(f.TdefOffTableType);
  t.MaxCols = v.U16(f.TdefOffMaxCols);
  t.VarCols = v.U16(f.TdefOffVarCols);
  t.ColCount = v.U16(f.TdefOffColCount);
  uint32_t logCount = v.U32(f.TdefOffLogicalIndexCount);
  uint32_t realCount = v.U32(f.TdefOffRealIndexCount);
  // These caps reject garbage counts before they size the loops and the multiplications below.
  if (t.ColCount > 4096 || realCount > 1024 || logCount > 1024)
    throw CorruptError("table definition counts out of range");
  t.OwnedMap = RowId::FromPacked(v.U32(f.TdefOffOwnedMap));
  t.FreeMap = RowId::FromPacked(v.U32(f.TdefOffFreeMap));

  // Descriptors start after the header and one TdefRealIndexCountSize block per real index.
  // Example: header 63, two real indexes and 12-byte blocks put them at 87.
  size_t pos = f.TdefHeaderSize + static_cast<size_t>(realCount) * f.TdefRealIndexCountSize;
  const size_t colStart = pos;
  // The whole descriptor array is checked before the loop reads it. pos then jumps to the name
  // area that follows, so DecodeName reads names in descriptor order.
  v.Need(colStart, static_cast<size_t>(t.ColCount) * f.ColDescSize, "column definitions");
  pos += static_cast<size_t>(t.ColCount) * f.ColDescSize;
  for (uint32_t i = 0; i < t.ColCount; ++i) {
    ByteView c = v.Sub(colStart + static_cast<size_t>(i) * f.ColDescSize, f.ColDescSize);
    ColumnDesc d;
    d.RawType = c.U8(f.ColOffType);
    d.Type = ColumnType(d.RawType);
    d.Number = c.U16(f.ColOffNumber);
    d.VarIndex = c.U16(f.ColOffVarIndex);
    d.Flags = c.U8(f.ColOffFlags);
    // A negative ColOffExtFlags means the format has no extra flags byte; ExtFlags is then 0, so
    // Compressed() is false.
    d.ExtFlags = f.ColOffExtFlags >= 0 ? c.U8(static_cast<size_t>(f.ColOffExtFlags)) : 0;
    d.FixedOffset = c.U16(f.ColOffFixedOffset);
    d.Length = c.U16(f.ColOffLength);
    d.Precision = c.U8(11);
    d.Scale = c.U8(12);
    // pos walks the name area, not this descriptor; the i-th name belongs to the i-th descriptor.
    d.Name = DecodeName(f, v, pos, codePage);
    t.Columns.push_back(std::move(d));
  }
  // Real indexes.
  const size_t realStart = pos;
  // Real index blocks begin right after the last column name. Each block holds ten three-byte
  // slots: a column number, then its order byte.
  v.Need(realStart, static_cast<size_t>(realCount) * f.RealIndexSize, "index definitions");
  for (uint32_t i = 0; i < realCount; ++i) {
    ByteView r = v.Sub(realStart + static_cast<size_t>(i) * f.RealIndexSize, f.RealIndexSize);
    RealIndexDesc d;
    for (int k = 0; k < 10; ++k) {
      uint16_t col = r.U16(f.RealIndexColsOffset + 3 * k);
      uint8_t order = r.U8(f.RealIndexColsOffset + 3 * k + 2);
      // A 0xFFFF slot is unused. Only used slots are kept, in slot order, so Columns may have
      // fewer than ten entries.
      if (col != 0xFFFF) d.Columns.emplace_back(col, order);
    }
    d.Umap = RowId::FromPacked(r.U32(f.RealIndexUmapOffset));
    d.RootPage = r.U32(f.RealIndexRootOffset);
    d.Flags = r.U8(f.RealIndexFlagsOffset);
    t.RealIndexes.push_back(std::move(d));
  }
  // The loop read blocks by offset without moving pos, so pos is set here to the end of the block
  // array.
  pos = realStart + static_cast<size_t>(realCount) * f.RealIndexSize;
  const size_t logStart = pos;
  v.Need(logStart, static_cast<size_t>(logCount) * f.LogicalIndexSize, "index definitions");
  for (uint32_t i = 0; i < logCount; ++i) {
    ByteView l = v.Sub(logStart + static_cast<size_t>(i) * f.LogicalIndexSize, f.LogicalIndexSize);
    LogicalIndexDesc d;
    d.Number = l.U32(f.LogicalOffIndexNumber);
    d.RealIndex = l.U32(f.LogicalOffRealIndex);
    d.Type = l.U8(f.LogicalOffType);
    d.RelatedTableType = l.U8(f.LogicalOffRealIndex + 4);
    t.LogicalIndexes.push_back(std::move(d));
  }
  pos = logStart + static_cast<size_t>(logCount) * f.LogicalIndexSize;
  // Logical index names follow all logical blocks, in block order, so a second pass fills them in.
  for (uint32_t i = 0; i < logCount; ++i) t.LogicalIndexes[i].Name = DecodeName(f, v, pos, codePage);
  // Long-value column usage maps (Jet 4), ended by FF FF.
  if (f.Version >= 4) {
    // Each entry is 10 bytes: a column number, then packed owned and free map row ids. The loop
    // stops at FF FF, at a truncated entry, or at the buffer end, so a missing terminator is
    // accepted.
    while (v.Has(pos, 2)) {
      uint16_t col = v.U16(pos);
      if (col == 0xFFFF || !v.Has(pos, 10)) break;
      RowId owned = RowId::FromPacked(v.U32(pos + 2));
      RowId freeMap = RowId::FromPacked(v.U32(pos + 6));
      pos += 10;
      // Entries are matched by Number and applied only to long-value types. An entry naming no
      // such column changes nothing.
      for (auto& c : t.Columns)
        if (c.Number == col && IsLongValueType(c.Type)) {
          c.HasLvMaps = true;
          c.LvOwned = owned;
          c.LvFree = freeMap;
        }
    }
  }
  // Descriptors come in on-page order; sorting by Number gives the order rows use. stable_sort
  // keeps on-page order among equal numbers.
  std::stable_sort(t.Columns.begin(), t.Columns.end(),
                   [](const ColumnDesc& a, const ColumnDesc& b) { return a.Number < b.Number; });
  for (const auto& c : t.Columns) {
    // Booleans take no bytes in the fixed area; LayoutColumns does not advance the offset for
    // them. FixedSize becomes the largest FixedOffset plus Length. Example: a Long at 0 (length 4)
    // and a Double at 4 (length 8) give 12.
    if (c.Fixed() && c.Type != ColumnType::Boolean) {
      uint32_t end = static_cast<uint32_t>(c.FixedOffset) + c.Length;
      // The sum is taken in 32 bits, so an end past 0xFFFF is caught instead of wrapping in the
      // 16-bit FixedSize.
      if (end > 0xFFFF) throw CorruptError("fixed column past any row size");
      t.FixedSize = static_cast<uint16_t>(std::max<uint32_t>(t.FixedSize, end));
    }
  }
  return t;
}

// Columns are numbered in the order given. Fixed columns get rising offsets; variable columns get
// rising VarIndex values. Example: Long, Text, Double gives Long offset 0 and VarIndex 0, Text
// VarIndex 0, and Double offset 4 with VarIndex 1.
std::vector<ColumnDesc> LayoutColumns(const std::vector<NewColumn>& cols, const JetFormat& f) {
  if (cols.empty()) throw UsageError("a table needs at least one field");
  if (cols.size() > 255) throw UsageError("too many fields defined (at most 255)");
  std::vector<ColumnDesc> out;
  uint16_t fixedOffset = 0, varIndex = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const NewColumn& n = cols[i];
    // The quadratic name check is bounded by the 255-field cap. It uses NamesEqual, so names
    // differing only in letter case count as duplicates.
    for (size_t j = 0; j < i; ++j)
      if (NamesEqual(cols[j].Name, n.Name))
        throw UsageError("field '" + Utf16ToUtf8(n.Name) + "' is defined more than once");
    ColumnDesc d;
    d.Name = n.Name;
    d.Type = n.Type;
    d.RawType = static_cast<uint8_t>(n.Type);
    d.Number = static_cast<uint16_t>(i);
    d.Required = n.Required;
    if (n.AutoNumber && n.Type != ColumnType::Long)
      throw UsageError("field '" + Utf16ToUtf8(n.Name) + "' cannot be an AutoNumber: only Long fields count");
    bool fixed = true;
    switch (n.Type) {
      case ColumnType::Boolean:
        d.Length = 1;
        break;
      case ColumnType::Byte:
        d.Length = 1;
        break;
      case ColumnType::Integer:
        d.Length = 2;
        break;
      case ColumnType::Long:
        d.Length = 4;
        break;
      case ColumnType::Single:
        d.Length = 4;
        break;
      case ColumnType::Currency:
      case ColumnType::Double:
      case ColumnType::DateTime:
        d.Length = 8;
        break;
      case ColumnType::Text: {
        // Size 0 means 255 characters. Unicode formats store two bytes per character, so Size 0
        // gives Length 510 there and 255 elsewhere.
        int chars = n.Size == 0 ? 255 : n.Size;
        if (chars < 0 || chars > 255)
          throw UsageError("invalid field size " + std::to_string(n.Size) + " for text field '" +
                           Utf16ToUtf8(n.Name) + "'");
        d.Length = static_cast<uint16_t>(f.UnicodeText ? chars * 2 : chars);
        if (f.UnicodeText) d.ExtFlags = kColumnCompressedText;  // as Access sets it for new fields
        fixed = false;
        break;
      }
      case ColumnType::Binary: {
        int bytes = n.Size == 0 ? 510 : n.Size;
        if (bytes < 0 || bytes > 510)
          throw UsageError("invalid field size " + std::to_string(n.Size) + " for binary field '" +
                           Utf16ToUtf8(n.Name) + "'");
        d.Length = static_cast<uint16_t>(bytes);
        fixed = false;
        break;
      }
      // Memo and LongBinary keep Length 0, since their data is not sized in the descriptor.
      case ColumnType::Memo:
        if (f.UnicodeText) d.ExtFlags = kColumnCompressedText;
        fixed = false;
        break;
      case ColumnType::LongBinary:
        fixed = false;
        break;
      default:
        throw UsageError("field type " + std::to_string(static_cast<int>(n.Type)) + " of field '" +
                         Utf16ToUtf8(n.Name) + "' cannot be created");
    }
    if (fixed) {
      // A Boolean gets the current offset but does not advance it, so the next fixed column shares
      // that offset.
      d.Flags = kColumnFixedLength | kColumnUpdatable | (n.AutoNumber ? kColumnAutoNumber : 0);
      d.FixedOffset = fixedOffset;
      if (n.Type != ColumnType::Boolean) fixedOffset = static_cast<uint16_t>(fixedOffset + d.Length);
      // A fixed column records the current VarIndex without taking it; only variable columns
      // advance the counter.
      d.VarIndex = varIndex;
    } else {
      d.Flags = kColumnUpdatable;
      d.VarIndex = varIndex++;
    }
    out.push_back(std::move(d));
  }
  return out;
}

namespace {

// Writes the reverse of DecodeName. Unicode formats write a two-byte byte count and uncompressed
// UCS-2. Others write a one-byte count and code-page bytes, with unmappable characters turned into
// "?" by Utf16ToAnsi.
void AppendName(const JetFormat& f, Bytes& b, const std::u16string& name, int codePage) {
  if (f.UnicodeText) {
    Bytes ucs2 = ToUcs2(name);
    Append16(b, static_cast<uint32_t>(ucs2.size()));
    AppendBytes(b, ucs2);
  } else {
    std::string ansi = Utf16ToAnsi(name, codePage);
    Append8(b, static_cast<uint32_t>(ansi.size()));
    b.insert(b.end(), ansi.begin(), ansi.end());
  }
}

// A real index block: as Access writes it (Jet 4: a leading 1923 and four
// zero bytes after the root page; the flags always carry 0x80).
void AppendRealIndex(const JetFormat& f, Bytes& b, const RealIndexDesc& index) {
  const size_t at = b.size();
  // The block is zero-filled, so every byte not set below stays 0.
  b.resize(at + f.RealIndexSize, 0);
  uint8_t* r = &b[at];
  if (f.Version >= 4) Put32(r, 1923);
  // Only the first ten index columns fit. Empty slots get 0xFFFF, which ParseTableDef skips.
  for (size_t k = 0; k < 10; ++k) {
    uint8_t* slot = r + f.RealIndexColsOffset + 3 * k;
    if (k < index.Columns.size()) {
      Put16(slot, index.Columns[k].first);
      slot[2] = index.Columns[k].second;
    } else {
      Put16(slot, 0xFFFF);
    }
  }
  Put32(r + f.RealIndexUmapOffset, index.Umap.Packed());
  Put32(r + f.RealIndexRootOffset, index.RootPage);
  r[f.RealIndexFlagsOffset] = static_cast<uint8_t>(index.Flags | (f.Version >= 4 ? kIndexJet4Mark : 0x00));
}

// A logical index block: number, real index, no related table (related index
// -1), the two bytes Access writes as 04 04, and the type.
void AppendLogicalIndex(const JetFormat& f, Bytes& b, const LogicalIndexDesc& index) {
  const size_t at = b.size();
  b.resize(at + f.LogicalIndexSize, 0);
  uint8_t* l = &b[at];
  if (f.Version >= 4) Put32(l, 1625);
  Put32(l + f.LogicalOffIndexNumber, index.Number);
  Put32(l + f.LogicalOffRealIndex, index.RealIndex);
  // Writes the related index as all ones, meaning none.
  Put32(l + f.LogicalOffRealIndex + 5, 0xFFFFFFFFu);
  l[f.LogicalOffType - 2] = 0x04;
  l[f.LogicalOffType - 1] = 0x04;
  l[f.LogicalOffType] = index.Type;
}

}  // namespace

Bytes BuildTableDef(const JetFormat& f, const std::vector<ColumnDesc>& cols, RowId owned, RowId freeMap,
                    int codePage, const std::vector<RealIndexDesc>& realIndexes,
                    const std::vector<LogicalIndexDesc>& logicalIndexes) {
  // Sections are appended in the order ParseTableDef reads them: header, real index counters,
  // descriptors, column names, real blocks, logical blocks, logical names, long-value maps. The
  // record ends with FF FF.
  const bool jet4 = f.Version >= 4;
  Bytes b(f.TdefHeaderSize, 0);
  b[0] = kPageTableDef;
  b[1] = 0x01;
  if (jet4) {
    Put32(&b[12], 1625);
    b[24] = 1;
  }
  Put32(&b[f.TdefOffRowCount], 0);
  // 0x4E marks a user table; the row count starts at 0 for a new table.
  b[f.TdefOffTableType] = 0x4E;
  uint16_t varCols = 0;
  for (const auto& c : cols)
    if (!c.Fixed()) ++varCols;
  // MaxCols and ColCount both take the column count; VarCols counts the columns without the fixed
  // flag.
  Put16(&b[f.TdefOffMaxCols], static_cast<uint32_t>(cols.size()));
  Put16(&b[f.TdefOffVarCols], varCols);
  Put16(&b[f.TdefOffColCount], static_cast<uint32_t>(cols.size()));
  Put32(&b[f.TdefOffLogicalIndexCount], static_cast<uint32_t>(logicalIndexes.size()));
  Put32(&b[f.TdefOffRealIndexCount], static_cast<uint32_t>(realIndexes.size()));
  Put32(&b[f.TdefOffOwnedMap], owned.Packed());
  Put32(&b[f.TdefOffFreeMap], freeMap.Packed());
  // Per real index: its row counters, all 0 for an empty table.
  b.resize(b.size() + realIndexes.size() * f.TdefRealIndexCountSize, 0);
  for (const auto& c : cols) {
    size_t at = b.size();
    b.resize(at + f.ColDescSize, 0);
    uint8_t* d = &b[at];
    d[f.ColOffType] = c.RawType;
    Put16(d + f.ColOffNumber, c.Number);
    Put16(d + f.ColOffVarIndex, c.VarIndex);
    if (jet4) {
      Put32(d + 1, 1625);
      Put16(d + 9, c.Number);
      d[11] = 0x09;  // sort order: General (LCID 0x0409), as Access writes for every type
      d[12] = 0x04;
      d[static_cast<size_t>(f.ColOffExtFlags)] = c.ExtFlags;
    } else {
      // As Access 97 writes every column: number again, 1, the General sort
      // order (LCID 0x0409) and the database's code page.
      Put16(d + 5, c.Number);
      Put16(d + 7, 1);
      Put16(d + 9, 0x0409);
      Put16(d + 11, static_cast<uint32_t>(codePage));
    }
    d[f.ColOffFlags] = c.Flags;
    // Variable columns are written with offset 0, whatever their FixedOffset holds.
    Put16(d + f.ColOffFixedOffset, c.Fixed() ? c.FixedOffset : 0);
    Put16(d + f.ColOffLength, c.Length);
  }
  for (const auto& c : cols) AppendName(f, b, c.Name, codePage);
  for (const auto& index : realIndexes) AppendRealIndex(f, b, index);
  for (const auto& index : logicalIndexes) AppendLogicalIndex(f, b, index);
  for (const auto& index : logicalIndexes) AppendName(f, b, index.Name, codePage);
  for (const auto& c : cols) {
    // Only columns with HasLvMaps get an entry. The FF FF terminator is written even when no
    // column has one.
    if (!c.HasLvMaps) continue;
    Append16(b, c.Number);
    Append32(b, c.LvOwned.Packed());
    Append32(b, c.LvFree.Packed());
  }
  Append16(b, 0xFFFF);
  // The length is the size of the whole unsplit record, so it is written only after every section
  // is appended.
  Put32(&b[f.TdefOffLength], static_cast<uint32_t>(b.size()));
  return b;
}

// The first page holds PageSize bytes; each later page holds PageSize−8. Example: with 4096-byte
// pages, 5000 bytes leave 904, which needs one 4088-byte page, giving 2. Anything up to PageSize,
// including 0, gives 1.
size_t TableDefPageCount(const JetFormat& f, size_t tdefSize) {
  if (tdefSize <= f.PageSize) return 1;
  size_t rest = tdefSize - f.PageSize;
  size_t per = f.PageSize - 8;
  return 1 + (rest + per - 1) / per;
}

std::vector<Bytes> SplitTableDef(const JetFormat& f, const Bytes& tdef, const std::vector<uint32_t>& pages) {
  std::vector<Bytes> out;
  size_t pos = 0;
  for (size_t i = 0; i < pages.size(); ++i) {
    Bytes pg(f.PageSize, 0);
    size_t used;
    // The first page copies the record's start, which carries its own header. Later pages get a
    // fresh type byte, 0x01, and data from byte 8.
    if (i == 0) {
      size_t n = std::min<size_t>(tdef.size(), f.PageSize);
      std::copy(tdef.begin(), tdef.begin() + static_cast<long>(n), pg.begin());
      pos = n;
      used = n;
    } else {
      pg[0] = kPageTableDef;
      pg[1] = 0x01;
      // If more pages are passed than the data needs, n becomes 0 and the extra pages hold only a
      // header.
      size_t n = std::min<size_t>(tdef.size() - pos, f.PageSize - 8);
      std::copy(tdef.begin() + static_cast<long>(pos), tdef.begin() + static_cast<long>(pos + n),
                pg.begin() + 8);
      pos += n;
      used = 8 + n;
    }
    // Each page links to the next number in pages; the last gets 0, which ends ParseTableDef's
    // walk.
    Put32(&pg[4], i + 1 < pages.size() ? pages[i + 1] : 0);
    // Free space is PageSize−used−8, floored at 0. Example: a full first page of 4096 bytes gets
    // 0; a later page with 904 data bytes (used 912) gets 3176.
    Put16(&pg[2], used + 8 <= f.PageSize ? static_cast<uint32_t>(f.PageSize - used - 8) : 0);
    out.push_back(std::move(pg));
  }
  return out;
}

}  // namespace jet
