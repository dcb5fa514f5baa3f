// The catalogue: MSysObjects' rows, table lookup by name, table properties.
#include <algorithm>
#include <cstring>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"
#include "platform/jet/Rows.h"
#include "platform/jet/Text.h"

namespace jet {

// An object counts as system when either the system or the hidden flag is set, or when its first
// four characters fold to "msys", so "MSysObjects" and "msysACEs" both qualify.
bool CatalogEntry::IsSystem() const {
  return (Flags & kObjectSystem) != 0 || (Flags & kObjectHidden) != 0 ||
         (Name.size() >= 4 && FoldName(Name.substr(0, 4)) == u"msys");
}

namespace {

// Property names: UCS-2 in Jet 4 blobs ("MR2\0"), code-page bytes in Jet 3
// ones ("KKD\0").
Bytes PropertyText(std::u16string_view s, bool jet3, int codePage) {
  // Jet 4 blobs store names as UCS-2 and Jet 3 ones as bytes in the file's code page; reading and
  // writing must take the same branch for a name to round-trip.
  if (!jet3) return ToUcs2(s);
  std::string b = Utf16ToAnsi(s, codePage);
  return Bytes(b.begin(), b.end());
}

std::u16string PropertyText(const uint8_t* p, size_t n, bool jet3, int codePage) {
  if (!jet3) return FromUcs2(p, n);
  return AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(p), n), codePage);
}

}  // namespace

// Column names marked Required in an LvProp blob.
std::set<std::u16string> RequiredColumns(const Bytes& blob, int codePage) {
  // Walks the blob as blocks, each starting with a 32-bit length that includes its 6-byte header,
  // followed by a 16-bit type. Type 0x80 lists property names, each a 16-bit length and its text.
  // Types 0 to 2 hold one object's properties: four skipped bytes, a name, then value entries. A
  // column is Required when a type 1 block holds a Boolean entry whose name index points at
  // "Required" and whose first data byte is nonzero. Names are folded before insertion, so lookups
  // must fold too.
  std::set<std::u16string> out;
  if (blob.size() < 4) return out;
  // The four-byte memcmp includes the literal's terminating NUL, so the magic must be "KKD" or
  // "MR2" followed by a zero byte.
  const bool jet3 = std::memcmp(blob.data(), "KKD", 4) == 0;
  if (!jet3 && std::memcmp(blob.data(), "MR2", 4) != 0) return out;
  ByteView v(blob);
  std::vector<std::u16string> names;
  size_t pos = 4;
  try {
    while (pos + 6 <= blob.size()) {
      uint32_t len = v.U32(pos);
      uint16_t type = v.U16(pos + 4);
      // A block shorter than its header, or one running past the blob, ends the walk; Required
      // flags found before it are kept.
      if (len < 6 || pos + len > blob.size()) break;
      const size_t end = pos + len;
      if (type == 0x80) {
        size_t p = pos + 6;
        while (p + 2 <= end) {
          uint16_t l = v.U16(p);
          if (p + 2 + l > end) break;
          names.push_back(PropertyText(&blob[p + 2], l, jet3, codePage));
          p += 2 + static_cast<size_t>(l);
        }
      } else if (type <= 2 && pos + 12 <= end) {
        size_t p = pos + 6;
        uint16_t nameLen = v.U16(p + 4);
        if (p + 6 + nameLen > end) break;
        std::u16string col = PropertyText(&blob[p + 6], nameLen, jet3, codePage);
        p += 6 + static_cast<size_t>(nameLen);
        while (p + 8 <= end) {
          // Each value entry holds its length at offset 0, its data type at 3, its name index at
          // 4, its data size at 6 and its data from 8.
          uint16_t vlen = v.U16(p);
          uint8_t dtype = v.U8(p + 3);
          uint16_t idx = v.U16(p + 4);
          uint16_t dsize = v.U16(p + 6);
          if (vlen < 8 || p + vlen > end) break;
          if (idx < names.size() && names[idx] == u"Required" && dtype == 0x01 && dsize >= 1 && p + 8 < end &&
              blob[p + 8] != 0 && type == 1)
            out.insert(FoldName(col));
          p += vlen;
        }
      }
      pos = end;
    }
  } catch (const CorruptError&) {
    // A damaged property blob only loses the Required flags.
  }
  return out;
}

// LvProp blob marking the given columns Required.
Bytes BuildRequiredBlob(const std::vector<std::u16string>& cols, const JetFormat& f, int codePage) {
  // Writes the layout RequiredColumns reads. It writes the name list holding only "Required" (so
  // its index is 0), then an empty type 0 block for the table, then one type 1 block per column
  // with a single Boolean True value. Each block's length is first written as 0 and patched with
  // Put32 once the block is complete.
  const bool jet3 = !f.UnicodeText;
  Bytes b = jet3 ? Bytes{'K', 'K', 'D', 0} : Bytes{'M', 'R', '2', 0};
  // Name list.
  {
    Bytes name = PropertyText(u"Required", jet3, codePage);
    Bytes blk;
    Append32(blk, 0);
    Append16(blk, 0x80);
    Append16(blk, static_cast<uint32_t>(name.size()));
    AppendBytes(blk, name);
    Put32(blk.data(), static_cast<uint32_t>(blk.size()));
    AppendBytes(b, blk);
  }
  // The table's own (empty) block.
  {
    Bytes blk;
    // Twelve bytes in all: the 6-byte header, a 32-bit 6 and a zero name length, so the reader
    // sees an empty name and no values.
    Append32(blk, 12);
    Append16(blk, 0x00);
    Append32(blk, 6);
    Append16(blk, 0);
    AppendBytes(b, blk);
  }
  for (const auto& c : cols) {
    Bytes name = PropertyText(c, jet3, codePage);
    Bytes blk;
    Append32(blk, 0);
    Append16(blk, 0x01);
    // Counts this 32-bit field, the 16-bit name length and the name; for "ID" in a Jet 4 file the
    // name takes 4 bytes and the whole block comes to 25.
    Append32(blk, static_cast<uint32_t>(6 + name.size()));
    Append16(blk, static_cast<uint32_t>(name.size()));
    AppendBytes(blk, name);
    Append16(blk, 9);    // value length
    Append8(blk, 1);     // DDL property
    Append8(blk, 0x01);  // Boolean
    Append16(blk, 0);    // name index: "Required"
    Append16(blk, 1);    // data size
    Append8(blk, 1);     // True
    Put32(blk.data(), static_cast<uint32_t>(blk.size()));
    AppendBytes(b, blk);
  }
  return b;
}

// Object names as Access accepts them.
void ValidateName(const std::u16string& name, const char* what) {
  // Checks run in this order: empty, longer than 64 UTF-16 units, leading space, then a control
  // below 0x20 or one of . ! ` [ ]. Only the first failure is reported.
  std::string u8 = Utf16ToUtf8(name);
  if (name.empty()) throw UsageError(std::string(what) + " name is empty");
  if (name.size() > 64)
    throw UsageError(std::string(what) + " name '" + u8 + "' is longer than 64 characters");
  if (name[0] == u' ') throw UsageError(std::string(what) + " name '" + u8 + "' begins with a space");
  for (char16_t c : name) {
    if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
      throw UsageError(std::string(what) + " name '" + u8 + "' contains a character Access does not allow");
  }
}

// Caches one TableState per definition page, parsing the definition and loading the owned-page map
// on the first request. The state is heap-allocated, so the returned reference stays valid until
// States is cleared, as PrepareWriting and Close do.
TableState& Database::Impl::State(uint32_t tdefPage) {
  auto it = States.find(tdefPage);
  if (it != States.end()) return *it->second;
  auto st = std::make_unique<TableState>();
  st->Def = ParseTableDef(*Pages, tdefPage, FileCodePage());
  st->Owned = std::make_unique<UsageMap>(*Pages, st->Def.OwnedMap, false);
  st->Owned->Load();
  // One long-value slot per column; the slots are filled only by PrepareForWriting.
  st->Lv.resize(st->Def.Columns.size());
  TableState& ref = *st;
  States[tdefPage] = std::move(st);
  return ref;
}

void Database::Impl::PrepareForWriting(TableState& st) {
  // The free map and the long-value maps are loaded once per state; reading needs only the owned
  // map that State loads.
  if (st.MapsForWriting) return;
  st.Free = std::make_unique<UsageMap>(*Pages, st.Def.FreeMap, false);
  st.Free->Load();
  for (size_t i = 0; i < st.Def.Columns.size(); ++i) {
    const ColumnDesc& c = st.Def.Columns[i];
    // Only columns with their own long-value maps get loaded maps; the other slots stay empty.
    if (!c.HasLvMaps) continue;
    st.Lv[i].Owned = std::make_unique<UsageMap>(*Pages, c.LvOwned, false);
    st.Lv[i].Owned->Load();
    st.Lv[i].Free = std::make_unique<UsageMap>(*Pages, c.LvFree, false);
    st.Lv[i].Free->Load();
  }
  st.MapsForWriting = true;
}

// Visits each live row on the table's owned pages, decoding it with the file's code page; the
// callback gets a mutable vector and may move values out of it.
void Database::Impl::ForEachRow(TableState& st, const std::function<void(RowId, std::vector<Value>&)>& f) {
  LiveRowCursor rows(*Pages, st.Def.TdefPage, st.Owned->Pages());
  RowId rid;
  Bytes bytes;
  while (rows.Next(rid, bytes)) {
    std::vector<Value> v = DecodeRow(*Pages, st.Def, ByteView(bytes), FileCodePage());
    f(rid, v);
  }
}

void Database::Impl::LoadCatalog() {
  Catalog.clear();
  // The catalogue is itself a table read from its fixed definition page. Id, ParentId, Name and
  // Type must exist, while Flags, LvProp and Owner may be missing.
  TableState& st = State(kCatalogPage);
  const TableDef& d = st.Def;
  const int cId = d.IndexOf(u"Id"), cParent = d.IndexOf(u"ParentId"), cName = d.IndexOf(u"Name"),
            cType = d.IndexOf(u"Type"), cFlags = d.IndexOf(u"Flags"), cProp = d.IndexOf(u"LvProp"),
            cOwner = d.IndexOf(u"Owner");
  if (cId < 0 || cParent < 0 || cName < 0 || cType < 0)
    throw CorruptError("catalogue (MSysObjects) lacks its columns");
  ForEachRow(st, [&](RowId rid, std::vector<Value>& v) {
    CatalogEntry e;
    e.Where = rid;
    // A missing column, or a value that is not an integer such as Null, reads as 0.
    auto num = [&](int c) -> int64_t {
      return c >= 0 && v[static_cast<size_t>(c)].GetKind() == Value::Kind::Integer
                 ? v[static_cast<size_t>(c)].AsInt()
                 : 0;
    };
    e.Id = static_cast<uint32_t>(num(cId));
    e.ParentId = static_cast<uint32_t>(num(cParent));
    e.Type = static_cast<int32_t>(num(cType));
    e.Flags = static_cast<uint32_t>(num(cFlags));
    if (v[static_cast<size_t>(cName)].GetKind() == Value::Kind::Text)
      e.Name = v[static_cast<size_t>(cName)].AsText();
    if (cProp >= 0 && v[static_cast<size_t>(cProp)].GetKind() == Value::Kind::Bytes)
      e.LvProp.assign(v[static_cast<size_t>(cProp)].AsBytes().begin(),
                      v[static_cast<size_t>(cProp)].AsBytes().end());
    if (cOwner >= 0 && v[static_cast<size_t>(cOwner)].GetKind() == Value::Kind::Bytes)
      e.Owner.assign(v[static_cast<size_t>(cOwner)].AsBytes().begin(),
                     v[static_cast<size_t>(cOwner)].AsBytes().end());
    Catalog.push_back(std::move(e));
  });
  // This Id is kept when no container named "Tables" sits under the root; when several match, the
  // last one wins.
  TablesId = 0x0F000001u;
  for (const auto& e : Catalog)
    if (e.ParentId == kAccessRootId && e.Type == kObjTypeContainer && NamesEqual(e.Name, u"Tables"))
      TablesId = e.Id;
}

// Names collide when Access would call them equal: the catalogue index keys
// are equal (case-insensitive, "ss" = "ß", ...), or they fold to the same name.
bool SameObjectName(std::u16string_view a, std::u16string_view b, int version) {
  // Either test is enough, so names that NamesEqual tells apart still collide when the key
  // encoding for the file's version makes them equal.
  if (NamesEqual(a, b)) return true;
  return EncodeTextKey(a, version) == EncodeTextKey(b, version);
}

// Matches any object under the Tables container, table or not, while FindTable below also requires
// IsTable; both return the first match in catalogue order.
const CatalogEntry* Database::Impl::FindInTables(std::u16string_view name) const {
  for (const auto& e : Catalog)
    if (e.ParentId == TablesId && SameObjectName(e.Name, name, Fmt->Version)) return &e;
  return nullptr;
}

const CatalogEntry* Database::Impl::FindTable(std::u16string_view name) const {
  for (const auto& e : Catalog)
    if (e.ParentId == TablesId && e.IsTable() && SameObjectName(e.Name, name, Fmt->Version)) return &e;
  return nullptr;
}

const CatalogEntry& Database::Impl::RequireTable(std::string_view name) const {
  // Takes a UTF-8 name and throws UsageError when no table matches.
  const CatalogEntry* e = FindTable(Utf8ToUtf16(name));
  if (!e) throw UsageError("table '" + std::string(name) + "' does not exist");
  return *e;
}

std::vector<ColumnInfo> Database::Impl::ColumnInfos(const CatalogEntry& e) {
  // Linked tables have no local definition page to parse.
  if (e.Type != kObjTypeTable)
    throw UnsupportedError("table '" + Utf16ToUtf8(e.Name) + "' is a linked table");
  TableState& st = State(e.TdefPage());
  std::set<std::u16string> req = RequiredColumns(e.LvProp, FileCodePage());
  std::vector<ColumnInfo> out;
  for (auto& c : st.Def.Columns) {
    // Writes the flag into the cached column descriptions as well as into the result, so later
    // users of this state see the Required flags read here.
    c.Required = req.count(FoldName(c.Name)) > 0;
    ColumnInfo i;
    i.Name = Utf16ToUtf8(c.Name);
    i.Type = c.Type;
    // Jet 4 stores text at two bytes per character, so a stored length of 100 reports a size of
    // 50; long-value types report 0.
    i.Size = c.Type == ColumnType::Text && Fmt->UnicodeText ? c.Length / 2 : c.Length;
    if (IsLongValueType(c.Type)) i.Size = 0;
    i.Required = c.Required;
    // Only a Long column with the autonumber flag counts.
    i.AutoNumber = (c.Flags & kColumnAutoNumber) != 0 && c.Type == ColumnType::Long;
    out.push_back(std::move(i));
  }
  return out;
}

std::vector<IndexDef> Database::Indexes(std::string_view table) const {
  impl_->CheckOpen();
  const CatalogEntry& e = impl_->RequireTable(table);
  if (e.Type != kObjTypeTable) throw UnsupportedError("table '" + std::string(table) + "' is a linked table");
  const TableDef& d = impl_->State(e.TdefPage()).Def;
  std::vector<IndexDef> out;
  for (const LogicalIndexDesc& l : d.LogicalIndexes) {
    // Each logical index must point at a real index, which holds the key columns.
    if (l.RealIndex >= d.RealIndexes.size())
      throw CorruptError("index '" + Utf16ToUtf8(l.Name) + "' has no keys");
    const RealIndexDesc& r = d.RealIndexes[l.RealIndex];
    IndexDef def;
    def.Name = Utf16ToUtf8(l.Name);
    // Key columns are matched by column number; the sort order of each key column is not reported.
    for (const auto& [number, order] : r.Columns) {
      (void)order;
      for (const ColumnDesc& c : d.Columns)
        if (c.Number == number) def.Columns.push_back(Utf16ToUtf8(c.Name));
    }
    def.Primary = l.Type == kIndexPrimaryKey;
    def.Unique = (r.Flags & kIndexUnique) != 0;
    def.Required = (r.Flags & kIndexRequired) != 0;
    def.IgnoreNulls = (r.Flags & kIndexIgnoreNulls) != 0;
    out.push_back(std::move(def));
  }
  return out;
}

uint32_t Database::NextAutoNumber(std::string_view table) const {
  impl_->CheckOpen();
  const CatalogEntry& e = impl_->RequireTable(table);
  if (e.Type != kObjTypeTable) throw UnsupportedError("table '" + std::string(table) + "' is a linked table");
  const uint32_t tdefPage = e.TdefPage();
  impl_->State(tdefPage);
  // State runs first, so a damaged definition throws before the raw read; the result is the
  // counter stored in the definition page plus one.
  return Get32(&(*impl_->Pages->Read(tdefPage))[impl_->Fmt->TdefOffAutoNumber]) + 1;
}

}  // namespace jet
