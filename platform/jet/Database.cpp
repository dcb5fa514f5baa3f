#include "platform/jet/Database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/jet/Bytes.h"
#include "platform/jet/Index.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Rows.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Text.h"

namespace jet {

// The engine-made empty Jet 4 database (platform/jet/data, see NOTICE).
extern const unsigned char kEmptyJet4Image[];
extern const size_t kEmptyJet4ImageSize;

namespace {

const uint8_t kHeaderMaskKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
const uint32_t kLvalOwner = 0x4C41564Cu;  // "LVAL"
const uint32_t kCatalogPage = 2;           // MSysObjects' TDEF, fixed in every file
const uint32_t kAccessRootId = 0x0F000000u;
const uint32_t kObjTypeTable = 1, kObjTypeLinked = 6, kObjTypeLinkedOdbc = 4, kObjTypeContainer = 3;
const uint32_t kFullAccessAcm = 1048575;

struct Header {
  const JetFormat* Format = nullptr;
  int VersionByte = 0;
  uint16_t CodePage = 0;
  uint32_t EncodingKey = 0;
  uint16_t SortOrder = 0;
  double CreationDate = NAN;
  std::u16string Password;
};

Header ParseHeader(const Bytes& head) {
  if (head.size() < 0x100) throw CorruptError("file too small to be an Access database");
  static const char kJet[] = "Standard Jet DB";
  static const char kAce[] = "Standard ACE DB";
  if (head[0] != 0x00 || head[1] != 0x01 || head[2] != 0 || head[3] != 0)
    throw CorruptError("not an Access database (bad signature)");
  bool ace = std::memcmp(&head[4], kAce, 16) == 0;
  if (!ace && std::memcmp(&head[4], kJet, 16) != 0) throw CorruptError("not an Access database (bad signature)");
  Header h;
  h.VersionByte = head[0x14];
  if (ace || h.VersionByte >= 2)
    throw UnsupportedError("Access 2007+ (ACE, .accdb) databases are not supported");
  h.Format = h.VersionByte == 0 ? &kJet3Format : &kJet4Format;
  const JetFormat& f = *h.Format;
  Bytes p(head.begin(), head.begin() + 0x100);
  Rc4Xor(kHeaderMaskKey, 4, &p[f.HeaderMaskStart], f.HeaderMaskLength);
  ByteView v(p);
  h.CodePage = v.U16(f.OffCodePage);
  h.EncodingKey = v.U32(f.OffEncodingKey);
  h.SortOrder = v.U16(f.OffSortOrder);
  Bytes pw(p.begin() + f.OffPassword, p.begin() + f.OffPassword + f.PasswordLength);
  if (f.OffCreationDate >= 0) {
    h.CreationDate = v.F64(size_t(f.OffCreationDate));
    double fl = std::floor(h.CreationDate);
    int32_t dateInt = (std::isfinite(fl) && fl > -2147483648.0 && fl < 2147483647.0) ? int32_t(fl) : 0;
    uint8_t mask[4];
    Put32(mask, uint32_t(dateInt));
    for (size_t i = 0; i < pw.size(); ++i) pw[i] ^= mask[i % 4];
  }
  if (f.UnicodeText) {
    std::u16string s = FromUcs2(pw.data(), pw.size());
    size_t z = s.find(u'\0');
    if (z != std::u16string::npos) s.resize(z);
    h.Password = s;
  } else {
    std::string s(pw.begin(), pw.end());
    size_t z = s.find('\0');
    if (z != std::string::npos) s.resize(z);
    h.Password = std::u16string(s.begin(), s.end());  // Jet 3 passwords: compared bytewise
  }
  return h;
}

double NowAsJetDate() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return MakeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

struct CatalogEntry {
  uint32_t Id = 0;
  uint32_t ParentId = 0;
  std::u16string Name;
  int32_t Type = 0;
  uint32_t Flags = 0;
  RowId Where;
  Bytes LvProp;
  Bytes Owner;
  bool IsTable() const { return Type == kObjTypeTable || Type == kObjTypeLinked || Type == kObjTypeLinkedOdbc; }
  bool IsSystem() const {
    return (Flags & 0x80000000u) != 0 || (Flags & 0x2u) != 0 ||
           (Name.size() >= 4 && FoldName(Name.substr(0, 4)) == u"msys");
  }
};

// Column names marked Required in an LvProp blob ("MR2\0" blocks).
std::set<std::u16string> RequiredColumns(const Bytes& blob) {
  std::set<std::u16string> out;
  if (blob.size() < 4 || std::memcmp(blob.data(), "MR2", 4) != 0) return out;
  ByteView v(blob);
  std::vector<std::u16string> names;
  size_t pos = 4;
  try {
    while (pos + 6 <= blob.size()) {
      uint32_t len = v.U32(pos);
      uint16_t type = v.U16(pos + 4);
      if (len < 6 || pos + len > blob.size()) break;
      const size_t end = pos + len;
      if (type == 0x80) {
        size_t p = pos + 6;
        while (p + 2 <= end) {
          uint16_t l = v.U16(p);
          if (p + 2 + l > end) break;
          names.push_back(FromUcs2(&blob[p + 2], l));
          p += 2 + size_t(l);
        }
      } else if (type <= 2 && pos + 12 <= end) {
        size_t p = pos + 6;
        uint16_t nameLen = v.U16(p + 4);
        if (p + 6 + nameLen > end) break;
        std::u16string col = FromUcs2(&blob[p + 6], nameLen);
        p += 6 + size_t(nameLen);
        while (p + 8 <= end) {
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

// LvProp blob marking the given columns Required (Jet 4).
Bytes BuildRequiredBlob(const std::vector<std::u16string>& cols) {
  Bytes b = {'M', 'R', '2', 0};
  // Name list.
  {
    Bytes name = ToUcs2(u"Required");
    Bytes blk;
    Append32(blk, 0);
    Append16(blk, 0x80);
    Append16(blk, uint32_t(name.size()));
    AppendBytes(blk, name);
    Put32(blk.data(), uint32_t(blk.size()));
    AppendBytes(b, blk);
  }
  // The table's own (empty) block.
  {
    Bytes blk;
    Append32(blk, 12);
    Append16(blk, 0x00);
    Append32(blk, 6);
    Append16(blk, 0);
    AppendBytes(b, blk);
  }
  for (const auto& c : cols) {
    Bytes name = ToUcs2(c);
    Bytes blk;
    Append32(blk, 0);
    Append16(blk, 0x01);
    Append32(blk, uint32_t(6 + name.size()));
    Append16(blk, uint32_t(name.size()));
    AppendBytes(blk, name);
    Append16(blk, 9);     // value length
    Append8(blk, 1);      // DDL property
    Append8(blk, 0x01);   // Boolean
    Append16(blk, 0);     // name index: "Required"
    Append16(blk, 1);     // data size
    Append8(blk, 1);      // True
    Put32(blk.data(), uint32_t(blk.size()));
    AppendBytes(b, blk);
  }
  return b;
}

// Object names as Access accepts them.
void ValidateName(const std::u16string& name, const char* what) {
  std::string u8 = Utf16ToUtf8(name);
  if (name.empty()) throw UsageError(std::string(what) + " name is empty");
  if (name.size() > 64) throw UsageError(std::string(what) + " name '" + u8 + "' is longer than 64 characters");
  if (name[0] == u' ') throw UsageError(std::string(what) + " name '" + u8 + "' begins with a space");
  for (char16_t c : name) {
    if (c < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
      throw UsageError(std::string(what) + " name '" + u8 + "' contains a character Access does not allow");
  }
}

}  // namespace

// ---------------------------------------------------------------------------

struct LvState {
  std::unique_ptr<UsageMap> Owned, Free;
  uint32_t CurPage = 0;
  bool Checked = false;
};

struct TableState {
  TableDef Def;
  std::unique_ptr<UsageMap> Owned, Free;
  std::vector<LvState> Lv;  // parallel to Def.Columns
  bool MapsForWriting = false;
  uint32_t CurPage = 0;
  bool Checked = false;
};

struct Database::Impl {
  std::string Path;
  std::unique_ptr<PageFile> File;
  std::unique_ptr<Pager> Pages;
  const JetFormat* Fmt = nullptr;
  Header Head;
  int CodePage = 1252;
  bool ReadOnly = true;
  bool Closed = false;
  bool Broken = false;
  std::vector<CatalogEntry> Catalog;
  uint32_t TablesId = 0x0F000001u;
  std::map<uint32_t, std::unique_ptr<TableState>> States;

  void CheckOpen() const {
    if (Closed) throw UsageError("database is closed");
    if (Broken) throw IoError("database is unusable after a failed write; close and reopen it");
  }
  void CheckWritable() const {
    CheckOpen();
    if (ReadOnly) throw UsageError("database is open read-only");
  }
  template <class F>
  auto Mutate(F&& f) -> decltype(f()) {
    CheckWritable();
    const uint64_t before = File->WriteCount();
    try {
      return f();
    } catch (const IoError&) {
      Broken = true;
      throw;
    } catch (...) {
      if (File->WriteCount() != before) Broken = true;
      throw;
    }
  }

  TableState& State(uint32_t tdefPage);
  void PrepareForWriting(TableState& st);
  void LoadCatalog();
  std::vector<Value> ReadCatalogRow(RowId rid);
  const CatalogEntry* FindTable(std::u16string_view name) const;
  // MSysACEs' TDEF page (3 in every known file).
  uint32_t AcesPage() const {
    const CatalogEntry* e = FindTable(u"MSysACEs");
    return e ? (e->Id & 0x00FFFFFFu) : 3;
  }
  const CatalogEntry* FindInTables(std::u16string_view name) const;
  std::vector<ColumnInfo> ColumnInfos(const CatalogEntry& e);

  RowId Append(TableState& st, const std::vector<Value>& values);
  RowId PlaceRow(TableState& st, const Bytes& row);
  RowId PlaceLvRow(TableState& st, size_t col, const Bytes& row);
  // Puts a row on the owner's current data page, or on a new one listed in its maps.
  RowId PlaceOnDataPage(uint32_t owner, UsageMap* owned, UsageMap* free, uint32_t& curPage, bool& checked,
                        const Bytes& row);
  Bytes StoreLongValue(TableState& st, size_t col, const Bytes& data);
  void SetRowCount(TableState& st, uint32_t count);
  void ChangeIndexes(TableState& st, const std::vector<Value>* added, RowId rid);
  bool ChangeLeafInPlace(const RealIndexDesc& idx, const Bytes* entry, const uint8_t* ptr);
  void CheckIndexRoom(TableState& st, const std::vector<std::vector<Value>>& rows);
  void DeleteRow(TableState& st, RowId rid);

  void CreateTable(const std::u16string& name, const std::vector<ColumnDef>& columns);
  void DeleteTable(const CatalogEntry& e);
};

TableState& Database::Impl::State(uint32_t tdefPage) {
  auto it = States.find(tdefPage);
  if (it != States.end()) return *it->second;
  auto st = std::make_unique<TableState>();
  st->Def = ParseTableDef(*Pages, tdefPage, CodePage);
  st->Owned = std::make_unique<UsageMap>(*Pages, st->Def.OwnedMap, false);
  st->Owned->Load();
  st->Lv.resize(st->Def.Columns.size());
  TableState& ref = *st;
  States[tdefPage] = std::move(st);
  return ref;
}

void Database::Impl::PrepareForWriting(TableState& st) {
  if (st.MapsForWriting) return;
  st.Free = std::make_unique<UsageMap>(*Pages, st.Def.FreeMap, false);
  st.Free->Load();
  for (size_t i = 0; i < st.Def.Columns.size(); ++i) {
    const ColumnDesc& c = st.Def.Columns[i];
    if (!c.HasLvMaps) continue;
    st.Lv[i].Owned = std::make_unique<UsageMap>(*Pages, c.LvOwned, false);
    st.Lv[i].Owned->Load();
    st.Lv[i].Free = std::make_unique<UsageMap>(*Pages, c.LvFree, false);
    st.Lv[i].Free->Load();
  }
  st.MapsForWriting = true;
}

std::vector<Value> Database::Impl::ReadCatalogRow(RowId rid) {
  TableState& st = State(kCatalogPage);
  Bytes row;
  if (!ReadRowBytes(*Pages, rid, row)) return {};
  return DecodeRow(*Pages, st.Def, ByteView(row), CodePage);
}

void Database::Impl::LoadCatalog() {
  Catalog.clear();
  TableState& st = State(kCatalogPage);
  const TableDef& d = st.Def;
  const int cId = d.IndexOf(u"Id"), cParent = d.IndexOf(u"ParentId"), cName = d.IndexOf(u"Name"),
            cType = d.IndexOf(u"Type"), cFlags = d.IndexOf(u"Flags"), cProp = d.IndexOf(u"LvProp"),
            cOwner = d.IndexOf(u"Owner");
  if (cId < 0 || cParent < 0 || cName < 0 || cType < 0) throw CorruptError("catalogue (MSysObjects) lacks its columns");
  for (uint32_t page : st.Owned->Pages()) {
    PagePtr pg = Pages->Read(page);
    if ((*pg)[0] != 0x01 || Get32(&(*pg)[Fmt->DataOffTdef]) != kCatalogPage) continue;
    const uint16_t n = DataPageRowCount(*Fmt, *pg);
    for (uint32_t r = 0; r < n; ++r) {
      RowId rid{page, uint8_t(r)};
      Bytes row;
      if (!ReadRowBytes(*Pages, rid, row)) continue;
      std::vector<Value> v = DecodeRow(*Pages, d, ByteView(row), CodePage);
      CatalogEntry e;
      e.Where = rid;
      auto num = [&](int c) -> int64_t {
        return c >= 0 && v[size_t(c)].GetKind() == Value::Kind::Integer ? v[size_t(c)].AsInt() : 0;
      };
      e.Id = uint32_t(num(cId));
      e.ParentId = uint32_t(num(cParent));
      e.Type = int32_t(num(cType));
      e.Flags = uint32_t(num(cFlags));
      if (v[size_t(cName)].GetKind() == Value::Kind::Text) e.Name = v[size_t(cName)].AsText();
      if (cProp >= 0 && v[size_t(cProp)].GetKind() == Value::Kind::Bytes)
        e.LvProp.assign(v[size_t(cProp)].AsBytes().begin(), v[size_t(cProp)].AsBytes().end());
      if (cOwner >= 0 && v[size_t(cOwner)].GetKind() == Value::Kind::Bytes)
        e.Owner.assign(v[size_t(cOwner)].AsBytes().begin(), v[size_t(cOwner)].AsBytes().end());
      Catalog.push_back(std::move(e));
    }
  }
  TablesId = 0x0F000001u;
  for (const auto& e : Catalog)
    if (e.ParentId == kAccessRootId && e.Type == kObjTypeContainer && NamesEqual(e.Name, u"Tables")) TablesId = e.Id;
}

// Names collide when Access would call them equal: the catalogue index keys
// are equal (case-insensitive, "ss" = "ß", ...), or they fold to the same name.
static bool SameObjectName(std::u16string_view a, std::u16string_view b) {
  if (NamesEqual(a, b)) return true;
  if (TextKeySupported(a) && TextKeySupported(b)) return EncodeTextKey(a) == EncodeTextKey(b);
  return false;
}

const CatalogEntry* Database::Impl::FindInTables(std::u16string_view name) const {
  for (const auto& e : Catalog)
    if (e.ParentId == TablesId && SameObjectName(e.Name, name)) return &e;
  return nullptr;
}

const CatalogEntry* Database::Impl::FindTable(std::u16string_view name) const {
  for (const auto& e : Catalog)
    if (e.ParentId == TablesId && e.IsTable() && SameObjectName(e.Name, name)) return &e;
  return nullptr;
}

std::vector<ColumnInfo> Database::Impl::ColumnInfos(const CatalogEntry& e) {
  if (e.Type != kObjTypeTable) throw UnsupportedError("table '" + Utf16ToUtf8(e.Name) + "' is a linked table");
  TableState& st = State(e.Id & 0x00FFFFFFu);
  std::set<std::u16string> req = RequiredColumns(e.LvProp);
  std::vector<ColumnInfo> out;
  for (auto& c : st.Def.Columns) {
    c.Required = req.count(FoldName(c.Name)) > 0;
    ColumnInfo i;
    i.Name = Utf16ToUtf8(c.Name);
    i.Type = c.Type;
    i.Size = c.Type == ColumnType::Text && Fmt->UnicodeText ? c.Length / 2 : c.Length;
    if (IsLongValueType(c.Type)) i.Size = 0;
    i.Required = c.Required;
    out.push_back(std::move(i));
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing rows.

void Database::Impl::SetRowCount(TableState& st, uint32_t count) {
  PagePtr t = Pages->Read(st.Def.TdefPage);
  Put32(&(*t)[Fmt->TdefOffRowCount], count);
  Pages->Write(st.Def.TdefPage, *t);
  st.Def.RowCount = count;
}

RowId Database::Impl::PlaceRow(TableState& st, const Bytes& row) {
  return PlaceOnDataPage(st.Def.TdefPage, st.Owned.get(), st.Free.get(), st.CurPage, st.Checked, row);
}

RowId Database::Impl::PlaceLvRow(TableState& st, size_t col, const Bytes& row) {
  LvState& lv = st.Lv[col];
  return PlaceOnDataPage(kLvalOwner, lv.Owned.get(), lv.Free.get(), lv.CurPage, lv.Checked, row);
}

RowId Database::Impl::PlaceOnDataPage(uint32_t owner, UsageMap* owned, UsageMap* free, uint32_t& curPage,
                                      bool& checked, const Bytes& row) {
  if (!checked) {
    // The last page the map lists goes on taking rows when it is a data page of this owner.
    checked = true;
    if (owned) {
      std::vector<uint32_t> pages = owned->Pages();
      if (!pages.empty()) {
        PagePtr pg = Pages->Read(pages.back());
        if ((*pg)[0] == 0x01 && Get32(&(*pg)[Fmt->DataOffTdef]) == owner) curPage = pages.back();
      }
    }
  }
  if (curPage != 0) {
    PagePtr pg = Pages->Read(curPage);
    if (RowFits(*Fmt, *pg, row.size())) {
      uint8_t r = AddRowToDataPage(*Fmt, *pg, row.data(), row.size());
      Pages->Write(curPage, *pg);
      return RowId{curPage, r};
    }
  }
  // A new data page: written first, then listed in the maps.
  uint32_t n;
  PagePtr pg = Pages->NewPage(n);
  InitDataPage(*Fmt, *pg, owner);
  uint8_t r = AddRowToDataPage(*Fmt, *pg, row.data(), row.size());
  Pages->WriteNew(n, *pg);
  if (free && curPage != 0) free->Set(curPage, false);
  if (owned) owned->Set(n, true);
  if (free) free->Set(n, true);
  curPage = n;
  return RowId{n, r};
}

Bytes Database::Impl::StoreLongValue(TableState& st, size_t col, const Bytes& data) {
  const uint32_t len = uint32_t(data.size());
  if (data.size() <= Fmt->LvSingleMax) {
    RowId rid = PlaceLvRow(st, col, data);
    return LongValueSingle(len, rid);
  }
  // Chained rows, written last chunk first so every link points at a written row.
  const size_t chunk = Fmt->LvChunkMax;
  const size_t count = (data.size() + chunk - 1) / chunk;
  RowId next{0, 0};
  for (size_t k = count; k-- > 0;) {
    size_t from = k * chunk;
    size_t n = std::min(chunk, data.size() - from);
    Bytes row(4);
    Put32(row.data(), k + 1 == count ? 0 : next.Packed());
    row.insert(row.end(), data.begin() + long(from), data.begin() + long(from + n));
    next = PlaceLvRow(st, col, row);
  }
  return LongValueChained(len, next);
}

RowId Database::Impl::Append(TableState& st, const std::vector<Value>& values) {
  PrepareForWriting(st);
  const TableDef& d = st.Def;
  if (values.size() > d.Columns.size())
    throw UsageError("more values (" + std::to_string(values.size()) + ") than fields (" +
                     std::to_string(d.Columns.size()) + ")");
  std::vector<StoredField> fields(d.Columns.size());
  static const Value kNull;
  // AutoNumber (Long) fields left Null get the table's next number.
  uint32_t autoNumber = Get32(&(*Pages->Read(d.TdefPage))[Fmt->TdefOffAutoNumber]);
  bool autoChanged = false;
  for (size_t i = 0; i < d.Columns.size(); ++i) {
    const ColumnDesc& c = d.Columns[i];
    const Value& v = i < values.size() ? values[i] : kNull;
    if ((c.Flags & 0x40) != 0) throw UnsupportedError("replication-ID AutoNumber fields are not supported");
    if ((c.Flags & 0x04) != 0 && c.Type == ColumnType::Long) {
      if (v.IsNull()) {
        fields[i] = StoreValue(c, Value::Int(int32_t(autoNumber + 1)), CodePage, *Fmt);
        ++autoNumber;
        autoChanged = true;
        continue;
      }
      fields[i] = StoreValue(c, v, CodePage, *Fmt);
      uint32_t given = Get32(fields[i].Data.data());
      if (int32_t(given) > int32_t(autoNumber)) {
        autoNumber = given;
        autoChanged = true;
      }
      continue;
    }
    fields[i] = StoreValue(c, v, CodePage, *Fmt);
  }
  // Long values: inline when small and the row allows, else on LVAL pages.
  std::vector<size_t> lvs;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].LongValue && !fields[i].Null) lvs.push_back(i);
  std::vector<bool> inlineLv(fields.size(), false);
  auto rowSize = [&]() {
    std::vector<StoredField> probe = fields;
    for (size_t i : lvs) probe[i].Data.assign(inlineLv[i] ? 12 + fields[i].Data.size() : 12, 0);
    return PackRow(*Fmt, d, probe).size();
  };
  for (size_t i : lvs) inlineLv[i] = fields[i].Data.size() <= Fmt->LvInlineMax;
  size_t size = rowSize();
  while (size > Fmt->MaxRowSize) {
    size_t best = fields.size();
    for (size_t i : lvs)
      if (inlineLv[i] && (best == fields.size() || fields[i].Data.size() > fields[best].Data.size())) best = i;
    if (best == fields.size()) break;
    inlineLv[best] = false;
    size = rowSize();
  }
  if (size > Fmt->MaxRowSize)
    throw UsageError("record is too large (" + std::to_string(size) + " bytes, at most " +
                     std::to_string(Fmt->MaxRowSize) + ")");
  for (size_t i : lvs) {
    if (inlineLv[i]) fields[i].Data = LongValueInline(fields[i].Data);
    else fields[i].Data = StoreLongValue(st, i, fields[i].Data);
  }
  Bytes row = PackRow(*Fmt, d, fields);
  RowId rid = PlaceRow(st, row);
  if (autoChanged) Put32(&(*Pages->Read(d.TdefPage))[Fmt->TdefOffAutoNumber], autoNumber);
  SetRowCount(st, d.RowCount + 1);  // writes the TDEF page, with the AutoNumber counter
  return rid;
}

void Database::Impl::DeleteRow(TableState& st, RowId rid) {
  PagePtr pg = Pages->Read(rid.Page);
  uint16_t n = DataPageRowCount(*Fmt, *pg);
  if (rid.Row >= n) throw CorruptError("row to delete does not exist");
  uint8_t* off = &(*pg)[Fmt->DataOffRowTable + 2u * rid.Row];
  Put16(off, Get16(off) | 0xC000u);
  Pages->Write(rid.Page, *pg);
  SetRowCount(st, st.Def.RowCount > 0 ? st.Def.RowCount - 1 : 0);
}

// ---------------------------------------------------------------------------
// Catalogue indexes.

namespace {
bool IndexSkipsRow(const TableDef& d, const RealIndexDesc& idx, const std::vector<Value>& row) {
  if (!(idx.Flags & 0x02)) return false;  // "ignore nulls": rows whose key is all Null are not indexed
  for (const auto& [col, order] : idx.Columns) {
    (void)order;
    for (size_t i = 0; i < d.Columns.size(); ++i)
      if (d.Columns[i].Number == col && !row[i].IsNull()) return false;
  }
  return true;
}
}  // namespace

// Checks, before anything is written, that the indexes can take the rows.
void Database::Impl::CheckIndexRoom(TableState& st, const std::vector<std::vector<Value>>& rows) {
  for (const RealIndexDesc& idx : st.Def.RealIndexes) {
    std::vector<Bytes> entries = ReadIndexEntries(*Pages, idx.RootPage);
    for (const auto& r : rows)
      if (!IndexSkipsRow(st.Def, idx, r)) entries.push_back(EncodeIndexEntry(st.Def, idx, r, RowId{0xFFFFFF, 0xFF}));
    IndexTreePlan plan(*Fmt, std::move(entries));
    UsageMap umap(*Pages, idx.Umap, false);
    umap.Load();
  }
}

// Inserts `entry` into (or removes the entry ending in `ptr` from) the leaf
// that holds it, when the index has at most two levels and the leaf has room
// (and does not become empty). False when the tree must be rebuilt.
bool Database::Impl::ChangeLeafInPlace(const RealIndexDesc& idx, const Bytes* entry, const uint8_t* ptr) {
  const JetFormat& f = *Fmt;
  PagePtr root = Pages->Read(idx.RootPage);
  std::vector<uint32_t> candidates;
  if ((*root)[0] == 0x04) {
    candidates.push_back(idx.RootPage);
  } else if ((*root)[0] == 0x03) {
    std::vector<Bytes> node = ReadPageEntries(f, *root);
    uint32_t tail = Get32(&(*root)[f.IdxOffTail]);
    for (const Bytes& e : node) {
      if (e.size() < 4) return false;
      uint32_t child = (uint32_t(e[e.size() - 4]) << 24) | (uint32_t(e[e.size() - 3]) << 16) |
                       (uint32_t(e[e.size() - 2]) << 8) | e[e.size() - 1];
      if (entry) {
        if (Bytes(e.begin(), e.end() - 4) > *entry) {
          candidates.push_back(child);
          break;
        }
      } else {
        candidates.push_back(child);
      }
    }
    if (entry && candidates.empty()) candidates.push_back(tail);
    if (!entry && tail) candidates.push_back(tail);
  } else {
    return false;
  }
  for (uint32_t page : candidates) {
    if (page == 0 || page >= Pages->File().PageCount()) return false;
    PagePtr leaf = Pages->Read(page);
    if ((*leaf)[0] != 0x04) return false;
    std::vector<Bytes> entries = ReadPageEntries(f, *leaf);
    if (entry) {
      entries.push_back(*entry);
    } else {
      size_t before = entries.size();
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const Bytes& e) { return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4); }),
                    entries.end());
      if (entries.size() == before) continue;
      if (entries.empty() && page != idx.RootPage) return false;
    }
    if (!WriteLeafEntries(f, *leaf, std::move(entries))) return false;
    Pages->Write(page, *leaf);
    return true;
  }
  return false;
}

// Adds the entries of one row (added != nullptr) or removes those of row `rid`
// in every index of a table. Each index is written anew from its entries: new
// leaf pages first, then the root (the switch), then the old pages are freed.
void Database::Impl::ChangeIndexes(TableState& st, const std::vector<Value>* added, RowId rid) {
  const uint8_t ptr[4] = {uint8_t(rid.Page >> 16), uint8_t(rid.Page >> 8), uint8_t(rid.Page), rid.Row};
  for (size_t k = 0; k < st.Def.RealIndexes.size(); ++k) {
    const RealIndexDesc& idx = st.Def.RealIndexes[k];
    std::vector<uint32_t> oldPages;
    std::vector<Bytes> entries = ReadIndexEntries(*Pages, idx.RootPage, &oldPages);
    if (added) {
      if (IndexSkipsRow(st.Def, idx, *added)) continue;
      entries.push_back(EncodeIndexEntry(st.Def, idx, *added, rid));
    } else {
      size_t before = entries.size();
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const Bytes& e) { return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4); }),
                    entries.end());
      if (entries.size() == before) continue;
    }
    // Common case: the one leaf concerned takes the change in place.
    if (ChangeLeafInPlace(idx, added ? &entries.back() : nullptr, ptr)) {
      PagePtr t = Pages->Read(st.Def.TdefPage);
      Put32(&(*t)[Fmt->TdefHeaderSize + k * Fmt->TdefRealIndexCountSize + Fmt->TdefRealIndexCountOffDistinct],
            DistinctKeys(entries));
      Pages->Write(st.Def.TdefPage, *t);
      continue;
    }
    const uint32_t distinct = DistinctKeys(entries);
    IndexTreePlan plan(*Fmt, std::move(entries));
    UsageMap umap(*Pages, idx.Umap, false);
    umap.Load();
    std::vector<uint32_t> leafPages;
    std::vector<PagePtr> bufs;
    for (size_t i = 0; i < plan.LeafCount(); ++i) {
      uint32_t n;
      bufs.push_back(Pages->NewPage(n));
      leafPages.push_back(n);
    }
    std::vector<Bytes> images = plan.Build(st.Def.TdefPage, leafPages);
    for (size_t i = 0; i < leafPages.size(); ++i) {
      *bufs[i] = images[i + 1];
      Pages->WriteNew(leafPages[i], *bufs[i]);
      umap.Set(leafPages[i], true);
    }
    PagePtr root = Pages->Read(idx.RootPage);
    *root = images[0];
    Pages->Write(idx.RootPage, *root);
    for (uint32_t p : oldPages) {
      if (p == idx.RootPage || p >= Pages->File().PageCount()) continue;
      umap.Set(p, false);
      Pages->MarkFree(p);
    }
    PagePtr t = Pages->Read(st.Def.TdefPage);
    Put32(&(*t)[Fmt->TdefHeaderSize + k * Fmt->TdefRealIndexCountSize + Fmt->TdefRealIndexCountOffDistinct], distinct);
    Pages->Write(st.Def.TdefPage, *t);
  }
}

// ---------------------------------------------------------------------------
// Tables.

void Database::Impl::CreateTable(const std::u16string& name, const std::vector<ColumnDef>& columns) {
  const JetFormat& f = *Fmt;
  ValidateName(name, "table");
  if (FindInTables(name)) throw UsageError("table '" + Utf16ToUtf8(name) + "' already exists");
  if (!TextKeySupported(name))
    throw UnsupportedError("table name '" + Utf16ToUtf8(name) +
                           "' contains characters outside code page 1252, which the catalogue index cannot sort");
  std::vector<NewColumn> nc;
  for (const auto& c : columns) {
    NewColumn n;
    n.Name = Utf8ToUtf16(c.Name);
    ValidateName(n.Name, "field");
    n.Type = c.Type;
    n.Size = c.Size;
    n.Required = c.Required;
    nc.push_back(std::move(n));
  }
  std::vector<ColumnDesc> cols = LayoutColumns(nc);
  std::vector<std::u16string> required;
  for (const auto& c : cols)
    if (c.Required && c.Type != ColumnType::Boolean) required.push_back(c.Name);

  TableState& objs = State(kCatalogPage);
  TableState& aces = State(AcesPage());
  PrepareForWriting(objs);
  PrepareForWriting(aces);
  const TableDef& od = objs.Def;
  const TableDef& ad = aces.Def;
  // Owner of new objects: the owner recorded on the database object (MSysDb).
  Bytes owner;
  for (const auto& e : Catalog)
    if (e.Type == 2 && NamesEqual(e.Name, u"MSysDb")) owner = e.Owner;
  // ACEs of the Tables container give the SIDs of the new table's ACEs.
  std::vector<Bytes> sids;
  const int aObj = ad.IndexOf(u"ObjectId"), aSid = ad.IndexOf(u"SID"), aAcm = ad.IndexOf(u"ACM"),
            aInh = ad.IndexOf(u"FInheritable");
  if (aObj < 0 || aSid < 0 || aAcm < 0 || aInh < 0) throw CorruptError("MSysACEs lacks its columns");
  for (uint32_t page : aces.Owned->Pages()) {
    PagePtr pg = Pages->Read(page);
    if ((*pg)[0] != 0x01 || Get32(&(*pg)[f.DataOffTdef]) != aces.Def.TdefPage) continue;
    uint16_t n = DataPageRowCount(f, *pg);
    for (uint32_t r = 0; r < n; ++r) {
      Bytes row;
      if (!ReadRowBytes(*Pages, RowId{page, uint8_t(r)}, row)) continue;
      std::vector<Value> v = DecodeRow(*Pages, ad, ByteView(row), CodePage);
      const Value& obj = v[size_t(aObj)];
      const Value& sid = v[size_t(aSid)];
      if (obj.GetKind() == Value::Kind::Integer && uint32_t(obj.AsInt()) == TablesId &&
          sid.GetKind() == Value::Kind::Bytes) {
        Bytes s(sid.AsBytes().begin(), sid.AsBytes().end());
        if (std::find(sids.begin(), sids.end(), s) == sids.end()) sids.push_back(s);
      }
    }
  }

  // Pages: usage-map holders (owned + free per table and per long-value column),
  // then the definition.
  const uint32_t mapRow = f.UsageMapRowSize();
  const uint32_t rowsPerHolder = std::min<uint32_t>((f.PageSize - f.DataOffRowTable) / (mapRow + 2), f.MaxRowsPerPage);
  struct MapRow {
    bool Reference;
  };
  std::vector<MapRow> maps = {{true}, {false}};
  for (const auto& c : cols)
    if (IsLongValueType(c.Type)) {
      maps.push_back({false});
      maps.push_back({false});
    }
  std::vector<uint32_t> holderPages;
  std::vector<RowId> mapIds;
  std::vector<PagePtr> holders;
  for (size_t i = 0; i < maps.size(); ++i) {
    if (i % rowsPerHolder == 0) {
      uint32_t n;
      PagePtr pg = Pages->NewPage(n);
      InitDataPage(f, *pg, 0);
      holderPages.push_back(n);
      holders.push_back(pg);
    }
    Bytes row(mapRow, 0);
    row[0] = maps[i].Reference ? 1 : 0;
    uint8_t r = AddRowToDataPage(f, *holders.back(), row.data(), row.size());
    mapIds.push_back(RowId{holderPages.back(), r});
  }
  size_t m = 2;
  for (auto& c : cols)
    if (IsLongValueType(c.Type)) {
      c.HasLvMaps = true;
      c.LvOwned = mapIds[m++];
      c.LvFree = mapIds[m++];
    }
  Bytes tdef = BuildTableDef(f, cols, mapIds[0], mapIds[1]);
  std::vector<uint32_t> tdefPages;
  std::vector<PagePtr> tdefBufs;
  for (size_t i = 0; i < TableDefPageCount(f, tdef.size()); ++i) {
    uint32_t n;
    tdefBufs.push_back(Pages->NewPage(n));
    tdefPages.push_back(n);
  }
  const uint32_t tdefPage = tdefPages[0];
  std::vector<Bytes> tdefImages = SplitTableDef(f, tdef, tdefPages);

  // Catalogue rows, checked before anything is written.
  const double now = NowAsJetDate();
  std::vector<Value> objRow(od.Columns.size());
  auto setObj = [&](const char16_t* col, Value v) {
    int i = od.IndexOf(col);
    if (i >= 0) objRow[size_t(i)] = std::move(v);
  };
  setObj(u"Id", Value::Int(int32_t(tdefPage)));
  setObj(u"ParentId", Value::Int(int32_t(TablesId)));
  setObj(u"Name", Value::Text(name));
  setObj(u"Type", Value::Int(kObjTypeTable));
  setObj(u"DateCreate", Value::Date(now));
  setObj(u"DateUpdate", Value::Date(now));
  if (!owner.empty()) setObj(u"Owner", Value::Binary(std::string(owner.begin(), owner.end())));
  setObj(u"Flags", Value::Int(0));
  if (!required.empty()) {
    Bytes blob = BuildRequiredBlob(required);
    setObj(u"LvProp", Value::Binary(std::string(blob.begin(), blob.end())));
  }
  std::vector<std::vector<Value>> aceRows;
  for (const auto& sid : sids) {
    std::vector<Value> r(ad.Columns.size());
    r[size_t(aObj)] = Value::Int(int32_t(tdefPage));
    r[size_t(aSid)] = Value::Binary(std::string(sid.begin(), sid.end()));
    r[size_t(aAcm)] = Value::Int(kFullAccessAcm);
    r[size_t(aInh)] = Value::Bool(false);
    aceRows.push_back(std::move(r));
  }
  CheckIndexRoom(objs, {objRow});
  CheckIndexRoom(aces, aceRows);

  // Write: new pages first (nothing points at them yet), then the catalogue.
  for (size_t i = 0; i < holders.size(); ++i) Pages->WriteNew(holderPages[i], *holders[i]);
  for (size_t i = tdefPages.size(); i-- > 0;) {
    *tdefBufs[i] = tdefImages[i];
    Pages->WriteNew(tdefPages[i], *tdefBufs[i]);
  }
  RowId objRid = Append(objs, objRow);
  CatalogEntry e;
  e.Id = tdefPage;
  e.ParentId = TablesId;
  e.Name = name;
  e.Type = kObjTypeTable;
  e.Where = objRid;
  e.Owner = owner;
  if (!required.empty()) e.LvProp = BuildRequiredBlob(required);
  Catalog.push_back(e);
  ChangeIndexes(objs, &objRow, objRid);
  for (const auto& r : aceRows) {
    RowId rid = Append(aces, r);
    ChangeIndexes(aces, &r, rid);
  }
}

void Database::Impl::DeleteTable(const CatalogEntry& entry) {
  const JetFormat& f = *Fmt;
  const CatalogEntry e = entry;  // copy: the catalogue changes below
  if (e.Type != kObjTypeTable) throw UnsupportedError("deleting linked tables is not supported");
  if (e.IsSystem()) throw UsageError("cannot delete system table '" + Utf16ToUtf8(e.Name) + "'");
  // Tables in relationships cannot be deleted (Jet refuses as well).
  for (const auto& c : Catalog) {
    if (!(c.ParentId == TablesId && c.Type == kObjTypeTable && NamesEqual(c.Name, u"MSysRelationships"))) continue;
    TableState& rel = State(c.Id & 0x00FFFFFFu);
    int a = rel.Def.IndexOf(u"szObject"), b = rel.Def.IndexOf(u"szReferencedObject");
    for (uint32_t page : rel.Owned->Pages()) {
      PagePtr pg = Pages->Read(page);
      if ((*pg)[0] != 0x01 || Get32(&(*pg)[f.DataOffTdef]) != rel.Def.TdefPage) continue;
      uint16_t n = DataPageRowCount(f, *pg);
      for (uint32_t r = 0; r < n; ++r) {
        Bytes row;
        if (!ReadRowBytes(*Pages, RowId{page, uint8_t(r)}, row)) continue;
        std::vector<Value> v = DecodeRow(*Pages, rel.Def, ByteView(row), CodePage);
        for (int k : {a, b})
          if (k >= 0 && v[size_t(k)].GetKind() == Value::Kind::Text && NamesEqual(v[size_t(k)].AsText(), e.Name))
            throw UsageError("cannot delete table '" + Utf16ToUtf8(e.Name) +
                             "': it participates in one or more relationships");
      }
    }
  }
  TableState& objs = State(kCatalogPage);
  TableState& aces = State(AcesPage());
  PrepareForWriting(objs);
  PrepareForWriting(aces);
  // Collect the table's own pages before anything changes.
  const uint32_t tdefPage = e.Id & 0x00FFFFFFu;
  std::set<uint32_t> pages;
  {
    TableState& st = State(tdefPage);
    PrepareForWriting(st);
    for (uint32_t p : st.Def.TdefPages) pages.insert(p);
    for (uint32_t p : st.Owned->Pages()) pages.insert(p);
    for (const auto& lv : st.Lv)
      if (lv.Owned)
        for (uint32_t p : lv.Owned->Pages()) pages.insert(p);
    for (const auto& idx : st.Def.RealIndexes) {
      if (idx.RootPage != 0 && idx.RootPage < Pages->File().PageCount()) pages.insert(idx.RootPage);
      try {
        UsageMap im(*Pages, idx.Umap, false);
        im.Load();
        for (uint32_t p : im.Pages()) pages.insert(p);
      } catch (const CorruptError&) {
      }
    }
    pages.erase(0);
    pages.erase(1);
    pages.erase(kCatalogPage);
  }
  // ACE rows of the table.
  const TableDef& ad = aces.Def;
  const int aObj = ad.IndexOf(u"ObjectId");
  std::vector<RowId> aceRows;
  for (uint32_t page : aces.Owned->Pages()) {
    PagePtr pg = Pages->Read(page);
    if ((*pg)[0] != 0x01 || Get32(&(*pg)[f.DataOffTdef]) != aces.Def.TdefPage) continue;
    uint16_t n = DataPageRowCount(f, *pg);
    for (uint32_t r = 0; r < n; ++r) {
      Bytes row;
      RowId rid{page, uint8_t(r)};
      if (!ReadRowBytes(*Pages, rid, row)) continue;
      std::vector<Value> v = DecodeRow(*Pages, ad, ByteView(row), CodePage);
      if (aObj >= 0 && v[size_t(aObj)].GetKind() == Value::Kind::Integer && uint32_t(v[size_t(aObj)].AsInt()) == e.Id)
        aceRows.push_back(rid);
    }
  }
  // Make sure the index pages can be updated before changing anything.
  CheckIndexRoom(objs, {});
  CheckIndexRoom(aces, {});

  // The catalogue row goes first: from then on no reader sees the table.
  DeleteRow(objs, e.Where);
  Catalog.erase(std::remove_if(Catalog.begin(), Catalog.end(),
                               [&](const CatalogEntry& c) { return c.Where == e.Where; }),
                Catalog.end());
  ChangeIndexes(objs, nullptr, e.Where);
  for (RowId rid : aceRows) {
    DeleteRow(aces, rid);
    ChangeIndexes(aces, nullptr, rid);
  }
  States.erase(tdefPage);
  for (uint32_t p : pages)
    if (p < Pages->File().PageCount()) Pages->MarkFree(p);
}

// ---------------------------------------------------------------------------
// Database

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Database::~Database() {
  try {
    Close();
  } catch (...) {
  }
}

int Database::CodePageFromLocale(std::string_view locale) {
  int cp = 1252;
  std::string s(locale);
  std::string upper;
  for (char c : s) upper.push_back(char(std::toupper(uint8_t(c))));
  size_t at = upper.find("CP=");
  if (at != std::string::npos) {
    size_t i = at + 3;
    int v = 0;
    bool any = false;
    while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') {
      v = v * 10 + (upper[i] - '0');
      any = true;
      if (v > 100000) break;
      ++i;
    }
    if (!any) throw UsageError("invalid locale string '" + s + "'");
    cp = v;
  }
  if (!CodePageSupported(cp)) throw UsageError("code page " + std::to_string(cp) + " is not supported");
  return cp;
}

std::string Database::PasswordFromConnect(std::string_view connect) {
  std::string out;
  size_t pos = 0;
  while (pos <= connect.size()) {
    size_t end = connect.find(';', pos);
    if (end == std::string_view::npos) end = connect.size();
    std::string_view part = connect.substr(pos, end - pos);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos) {
      std::string key;
      for (char c : part.substr(0, eq))
        if (c != ' ') key.push_back(char(std::toupper(uint8_t(c))));
      if (key == "PWD" || key == "PASSWORD") out = std::string(part.substr(eq + 1));
    }
    pos = end + 1;
  }
  return out;
}

namespace {

std::unique_ptr<Database::Impl> OpenImpl(std::unique_ptr<PageFile> file, const std::string& password, bool readOnly,
                                         const std::string& path) {
  auto impl = std::make_unique<Database::Impl>();
  impl->Path = path;
  Bytes head = file->ReadHead(4096);
  impl->Head = ParseHeader(head);
  const JetFormat* f = impl->Head.Format;
  impl->Fmt = f;
  if (!readOnly) {
    if (!f->Writable)
      throw UnsupportedError(std::string(f->Name) + " (Access 97) databases can only be opened read-only");
    if (impl->Head.EncodingKey != 0)
      throw UnsupportedError("page-encoded (encrypted) databases can only be opened read-only");
    if (file->FileSize() % f->PageSize != 0)
      throw CorruptError("database file is truncated (its size is not a whole number of pages)");
  }
  if (file->FileSize() < 3ull * f->PageSize) throw CorruptError("database file is truncated");
  file->SetFormat(f, impl->Head.EncodingKey);
  impl->CodePage = impl->Head.CodePage != 0 && CodePageSupported(impl->Head.CodePage) ? impl->Head.CodePage : 1252;
  if (f->UnicodeText && impl->Head.CodePage != 0 && !CodePageSupported(impl->Head.CodePage)) impl->CodePage = 1252;
  // Password (DAO checks it; a database without one ignores what is given).
  if (!impl->Head.Password.empty()) {
    std::u16string given =
        f->UnicodeText ? Utf8ToUtf16(password) : std::u16string(password.begin(), password.end());
    if (given != impl->Head.Password) throw PasswordError("Not a valid password.");
  }
  impl->File = std::move(file);
  impl->Pages = std::make_unique<Pager>(*impl->File);
  impl->ReadOnly = readOnly;
  impl->LoadCatalog();
  if (!readOnly) impl->Pages->LoadGlobalMap();
  return impl;
}

}  // namespace

std::unique_ptr<Database> Database::Open(const std::string& path, const std::string& password, bool readOnly) {
  auto file = PageFile::OpenFile(path, !readOnly);
  return std::unique_ptr<Database>(new Database(OpenImpl(std::move(file), password, readOnly, path)));
}

std::unique_ptr<Database> Database::OpenBytes(std::string bytes, const std::string& password) {
  auto file = PageFile::FromMemory(Bytes(bytes.begin(), bytes.end()));
  return std::unique_ptr<Database>(new Database(OpenImpl(std::move(file), password, true, "")));
}

std::unique_ptr<Database> Database::Create(const std::string& path, int codePage) {
  if (!CodePageSupported(codePage)) throw UsageError("code page " + std::to_string(codePage) + " is not supported");
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) throw UsageError("Database already exists: " + path);
  // Write the image under a temporary name, then link it into place: the name
  // appears complete or not at all, and an existing file is never replaced.
  std::string dir = ".";
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) dir = slash == 0 ? "/" : path.substr(0, slash);
  // A fresh temporary name (created with mode 0666 so the umask applies, as for
  // any new file).
  static std::atomic<unsigned> counter{0};
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = dir + "/.jetnew." + std::to_string(::getpid()) + "." + std::to_string(counter++) + "." +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 1000000);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw IoError("cannot create " + path + ": " + std::strerror(errno));
  auto fail = [&](const std::string& what) {
    int e = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw IoError(what + " " + path + ": " + std::strerror(e));
  };
  size_t done = 0;
  while (done < kEmptyJet4ImageSize) {
    ssize_t r = ::write(fd, kEmptyJet4Image + done, kEmptyJet4ImageSize - done);
    if (r < 0) {
      if (errno == EINTR) continue;
      fail("cannot write");
    }
    done += size_t(r);
  }
  if (::fsync(fd) != 0) fail("cannot sync");
  ::close(fd);
  if (::link(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    if (e == EEXIST) {
      ::unlink(tmp.c_str());
      throw UsageError("Database already exists: " + path);
    }
    // File systems without hard links: rename cannot refuse to replace, so
    // check again just before.
    if (::stat(path.c_str(), &st) == 0) {
      ::unlink(tmp.c_str());
      throw UsageError("Database already exists: " + path);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
      e = errno;
      ::unlink(tmp.c_str());
      throw IoError("cannot create " + path + ": " + std::strerror(e));
    }
  } else {
    ::unlink(tmp.c_str());
  }
  auto db = Open(path, "", false);
  db->SetCodePage(codePage);
  return db;
}

void Database::Close() {
  if (!impl_ || impl_->Closed) return;
  impl_->Closed = true;
  std::unique_ptr<PageFile> file = std::move(impl_->File);
  impl_->States.clear();
  impl_->Pages.reset();
  if (file && !impl_->ReadOnly && !impl_->Broken) file->Sync();
}

int Database::Version() const { return impl_->Fmt->Version; }
bool Database::ReadOnly() const { return impl_->ReadOnly; }
int Database::CodePage() const { return impl_->CodePage; }
void Database::SetCodePage(int codePage) {
  if (!CodePageSupported(codePage)) throw UsageError("code page " + std::to_string(codePage) + " is not supported");
  impl_->CodePage = codePage;
}
double Database::CreationDate() const { return impl_->Head.CreationDate; }
bool Database::HasPassword() const { return !impl_->Head.Password.empty(); }
std::string Database::AnsiToUtf8(std::string_view ansi) const { return Utf16ToUtf8(AnsiToUtf16(ansi, impl_->CodePage)); }

std::vector<std::string> Database::TableNames(bool includeSystem) const {
  impl_->CheckOpen();
  std::vector<std::u16string> names;
  for (const auto& e : impl_->Catalog)
    if (e.ParentId == impl_->TablesId && e.IsTable() && (includeSystem || !e.IsSystem())) names.push_back(e.Name);
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return FoldName(a) < FoldName(b); });
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(Utf16ToUtf8(n));
  return out;
}

bool Database::HasTable(std::string_view name) const {
  impl_->CheckOpen();
  return impl_->FindTable(Utf8ToUtf16(name)) != nullptr;
}

namespace {
const CatalogEntry& RequireTable(const Database::Impl& impl, std::string_view name) {
  const CatalogEntry* e = impl.FindTable(Utf8ToUtf16(name));
  if (!e) throw UsageError("table '" + std::string(name) + "' does not exist");
  return *e;
}
}  // namespace

std::vector<ColumnInfo> Database::Columns(std::string_view table) const {
  impl_->CheckOpen();
  return impl_->ColumnInfos(RequireTable(*impl_, table));
}

uint32_t Database::RowCount(std::string_view table) const {
  impl_->CheckOpen();
  const CatalogEntry& e = RequireTable(*impl_, table);
  if (e.Type != kObjTypeTable) throw UnsupportedError("table '" + std::string(table) + "' is a linked table");
  return impl_->State(e.Id & 0x00FFFFFFu).Def.RowCount;
}

void Database::DeleteTable(std::string_view name) {
  impl_->Mutate([&] { impl_->DeleteTable(RequireTable(*impl_, name)); });
}

void Database::CreateTable(std::string_view name, const std::vector<ColumnDef>& columns) {
  impl_->Mutate([&] { impl_->CreateTable(Utf8ToUtf16(name), columns); });
}

std::unique_ptr<TableWriter> Database::OpenTable(std::string_view name) {
  impl_->CheckWritable();
  const CatalogEntry& e = RequireTable(*impl_, name);
  if (e.IsSystem()) throw UsageError("cannot append to system table '" + std::string(name) + "'");
  std::vector<ColumnInfo> cols = impl_->ColumnInfos(e);
  // Rows of an indexed table need index entries, which this engine writes only
  // for the catalogue; refuse rather than leave the indexes incomplete.
  if (!impl_->State(e.Id & 0x00FFFFFFu).Def.RealIndexes.empty())
    throw UnsupportedError("table '" + std::string(name) +
                           "' has indexes; appending to indexed tables is not supported");
  return std::unique_ptr<TableWriter>(new TableWriter(*this, e.Id & 0x00FFFFFFu, std::move(cols)));
}

void Database::InjectWriteFailure(int64_t writes) {
  impl_->CheckOpen();
  impl_->File->FailAfterWrites(writes);
}

uint64_t Database::PageWrites() const { return impl_->File ? impl_->File->WriteCount() : 0; }

// ---------------------------------------------------------------------------

TableWriter::TableWriter(Database& db, uint32_t tdefPage, std::vector<ColumnInfo> cols)
    : db_(db), tdefPage_(tdefPage), columns_(std::move(cols)) {}
TableWriter::~TableWriter() = default;

void TableWriter::AppendRow(const std::vector<Value>& values) {
  Database::Impl& impl = *db_.impl_;
  impl.Mutate([&] {
    bool exists = false;
    for (const auto& e : impl.Catalog)
      if (e.Type == kObjTypeTable && (e.Id & 0x00FFFFFFu) == tdefPage_) exists = true;
    if (!exists) throw UsageError("the table of this recordset has been deleted");
    TableState& st = impl.State(tdefPage_);
    impl.Append(st, values);
  });
}

uint32_t TableWriter::RowCount() const {
  Database::Impl& impl = *db_.impl_;
  impl.CheckOpen();
  return impl.State(tdefPage_).Def.RowCount;
}

struct TableReader::State {
  uint32_t TdefPage = 0;
  std::vector<uint32_t> Pages;
  size_t PageIdx = 0;
  uint32_t Row = 0;
};

TableReader::TableReader(Database& db, std::unique_ptr<State> state, std::vector<ColumnInfo> cols, uint32_t rowCount)
    : db_(db), state_(std::move(state)), columns_(std::move(cols)), rowCount_(rowCount) {}
TableReader::~TableReader() = default;

std::unique_ptr<TableReader> Database::ReadTable(std::string_view name) {
  impl_->CheckOpen();
  const CatalogEntry& e = RequireTable(*impl_, name);
  std::vector<ColumnInfo> cols = impl_->ColumnInfos(e);
  auto st = std::make_unique<TableReader::State>();
  st->TdefPage = e.Id & 0x00FFFFFFu;
  TableState& ts = impl_->State(st->TdefPage);
  st->Pages = ts.Owned->Pages();
  uint32_t rc = ts.Def.RowCount;
  return std::unique_ptr<TableReader>(new TableReader(*this, std::move(st), std::move(cols), rc));
}

bool TableReader::Next(std::vector<Value>& row) {
  Database::Impl& impl = *db_.impl_;
  impl.CheckOpen();
  TableState& ts = impl.State(state_->TdefPage);
  const JetFormat& f = *impl.Fmt;
  while (state_->PageIdx < state_->Pages.size()) {
    uint32_t page = state_->Pages[state_->PageIdx];
    PagePtr pg = impl.Pages->Read(page);
    if ((*pg)[0] != 0x01 || Get32(&(*pg)[f.DataOffTdef]) != state_->TdefPage) {
      ++state_->PageIdx;  // not one of this table's data pages
      state_->Row = 0;
      continue;
    }
    uint16_t n = DataPageRowCount(f, *pg);
    while (state_->Row < n) {
      RowId rid{page, uint8_t(state_->Row++)};
      Bytes bytes;
      if (!ReadRowBytes(*impl.Pages, rid, bytes)) continue;
      row = DecodeRow(*impl.Pages, ts.Def, ByteView(bytes), impl.CodePage);
      return true;
    }
    ++state_->PageIdx;
    state_->Row = 0;
  }
  return false;
}

}  // namespace jet
