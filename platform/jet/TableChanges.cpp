// Table definition changes: creating and deleting tables.
#include <algorithm>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"
#include "platform/jet/Rows.h"
#include "platform/jet/Text.h"

namespace jet {

// Tables.

namespace {

// The real and logical index of each index definition (map rows and root
// pages still unset). Names are checked as Access checks them; fields must
// exist, be of a type the engine keeps keys for, and appear once per index.
void DefineIndexes(const std::vector<IndexDef>& indexes, const std::vector<ColumnDesc>& cols,
                   std::vector<RealIndexDesc>& real, std::vector<LogicalIndexDesc>& logical) {
  // Records whether an earlier definition in the list was primary, so a second primary key is
  // refused wherever it appears.
  bool primary = false;
  for (const IndexDef& def : indexes) {
    const std::u16string name = Utf8ToUtf16(def.Name);
    ValidateName(name, "index");
    // Only indexes defined in this same call are compared: each accepted definition adds one
    // logical entry at the end of the loop, so the list grows as the loop goes.
    for (const LogicalIndexDesc& other : logical)
      if (NamesEqual(other.Name, name))
        throw UsageError("index '" + def.Name + "' is defined more than once");
    if (def.Columns.empty()) throw UsageError("index '" + def.Name + "' has no fields");
    if (def.Columns.size() > 10) throw UsageError("index '" + def.Name + "' has more than 10 fields");
    if (def.Primary && primary) throw UsageError("a table can have only one primary key");
    primary = primary || def.Primary;
    // A fresh real index per definition, with its flags unset until the column loop has passed.
    RealIndexDesc r;
    for (const std::string& column : def.Columns) {
      const std::u16string columnName = Utf8ToUtf16(column);
      // The name is looked up among the laid-out columns, so the key stores the column's Number
      // and not its position in `cols`.
      auto c = std::find_if(cols.begin(), cols.end(),
                            [&](const ColumnDesc& d) { return NamesEqual(d.Name, columnName); });
      if (c == cols.end()) throw UsageError("index '" + def.Name + "' names no field '" + column + "'");
      switch (c->Type) {
        case ColumnType::Byte:
        case ColumnType::Integer:
        case ColumnType::Long:
        case ColumnType::Currency:
        case ColumnType::Single:
        case ColumnType::Double:
        case ColumnType::DateTime:
        case ColumnType::Text:
          break;
        default:
          throw UnsupportedError("index '" + def.Name + "': keys of type " + ColumnTypeName(c->Type) +
                                 " (field '" + column + "') are not supported");
      }
      // The repeat check compares column numbers, so two spellings that NamesEqual matches to one
      // field are caught as well.
      for (const auto& [number, order] : r.Columns)
        if (number == c->Number)
          throw UsageError("index '" + def.Name + "' names the field '" + column + "' twice");
      // Every key column is given order 1; no other value is produced here.
      r.Columns.emplace_back(c->Number, static_cast<uint8_t>(1));
    }
    // A primary key implies unique and required, and IgnoreNulls is dropped for it because its
    // fields must hold values.
    if (def.Primary || def.Unique) r.Flags |= kIndexUnique;
    if (def.Primary || def.Required) r.Flags |= kIndexRequired;
    if (def.IgnoreNulls && !def.Primary) r.Flags |= kIndexIgnoreNulls;
    LogicalIndexDesc l;
    // Numbers are positions: the n-th definition gets logical number n and points to real index n,
    // since both vectors grow together by one per definition.
    l.Number = static_cast<uint32_t>(logical.size());
    l.RealIndex = static_cast<uint32_t>(real.size());
    l.Type = def.Primary ? kIndexPrimaryKey : 0;
    l.Name = name;
    real.push_back(std::move(r));
    logical.push_back(std::move(l));
  }
}

}  // namespace

void Database::Impl::CreateTable(const std::u16string& name, const std::vector<ColumnDef>& columns,
                                 const std::vector<IndexDef>& indexes) {
  const JetFormat& f = *Fmt;
  ValidateName(name, "table");
  // All name and column checks come before any page is allocated.
  if (FindInTables(name)) throw UsageError("table '" + Utf16ToUtf8(name) + "' already exists");
  // Jet 3 keeps names in the database's code page: they must survive it.
  auto checkStorable = [&](const std::u16string& n, const char* what) {
    // Jet 4 text is Unicode, so any name passes; otherwise the name must come back unchanged from
    // a round trip through the file's code page, and a replaced or dropped character makes the
    // comparison fail.
    if (f.UnicodeText || AnsiToUtf16(Utf16ToAnsi(n, FileCodePage()), FileCodePage()) == n) return;
    throw UnsupportedError(std::string(what) + " name '" + Utf16ToUtf8(n) +
                           "' has characters outside the database's code page " +
                           std::to_string(FileCodePage()));
  };
  checkStorable(name, "table");
  std::vector<NewColumn> nc;
  for (const auto& c : columns) {
    NewColumn n;
    n.Name = Utf8ToUtf16(c.Name);
    ValidateName(n.Name, "field");
    checkStorable(n.Name, "field");
    n.Type = c.Type;
    n.Size = c.Size;
    n.Required = c.Required;
    n.AutoNumber = c.AutoNumber;
    nc.push_back(std::move(n));
  }
  // Columns are laid out before the indexes are defined, because DefineIndexes resolves fields
  // against the laid-out descriptions.
  std::vector<ColumnDesc> cols = LayoutColumns(nc, f);
  std::vector<RealIndexDesc> realIndexes;
  std::vector<LogicalIndexDesc> logicalIndexes;
  DefineIndexes(indexes, cols, realIndexes, logicalIndexes);
  // Index names are checked for the code page only after DefineIndexes has validated them.
  for (const LogicalIndexDesc& l : logicalIndexes) checkStorable(l.Name, "index");
  std::vector<std::u16string> required;
  // Required Boolean columns are left out of the list that goes into LvProp.
  for (const auto& c : cols)
    if (c.Required && c.Type != ColumnType::Boolean) required.push_back(c.Name);

  TableState& objs = State(kCatalogPage);
  TableState& aces = State(AcesPage());
  // Both catalogue tables are made writable before their rows are read below.
  PrepareForWriting(objs);
  PrepareForWriting(aces);
  const TableDef& od = objs.Def;
  const TableDef& ad = aces.Def;
  // Owner of new objects: the owner recorded on the database object (MSysDb).
  Bytes owner;
  // When several entries match, the last one wins; with none, owner stays empty and the Owner
  // column is left unset.
  for (const auto& e : Catalog)
    if (e.Type == 2 && NamesEqual(e.Name, u"MSysDb")) owner = e.Owner;
  // ACEs of the Tables container give the SIDs of the new table's ACEs.
  std::vector<Bytes> sids;
  const int aObj = ad.IndexOf(u"ObjectId"), aSid = ad.IndexOf(u"SID"), aAcm = ad.IndexOf(u"ACM"),
            aInh = ad.IndexOf(u"FInheritable");
  // A missing column stops here, before any page is allocated.
  if (aObj < 0 || aSid < 0 || aAcm < 0 || aInh < 0) throw CorruptError("MSysACEs lacks its columns");
  ForEachRow(aces, [&](RowId, std::vector<Value>& v) {
    const Value& obj = v[static_cast<size_t>(aObj)];
    const Value& sid = v[static_cast<size_t>(aSid)];
    // Only ACEs of the Tables container count; equal SIDs are kept once, in first-seen order.
    if (obj.GetKind() == Value::Kind::Integer && static_cast<uint32_t>(obj.AsInt()) == TablesId &&
        sid.GetKind() == Value::Kind::Bytes) {
      Bytes s(sid.AsBytes().begin(), sid.AsBytes().end());
      if (std::find(sids.begin(), sids.end(), s) == sids.end()) sids.push_back(s);
    }
  });

  // Pages: usage-map holders (owned + free per table and per long-value
  // column, one per index), then the definition, then one empty root leaf
  // per index.
  const uint32_t mapRow = f.UsageMapRowSize();
  // Each map row costs its bytes plus a 2-byte slot in the row table, capped by MaxRowsPerPage;
  // with a 4096-byte page, a row-table offset of 14 and 64-byte map rows, (4096 - 14) / 66 = 61
  // rows fit.
  const uint32_t rowsPerHolder =
      std::min<uint32_t>((f.PageSize - f.DataOffRowTable) / (mapRow + 2), f.MaxRowsPerPage);
  struct MapRow {
    bool Reference;
  };
  // Entry 0 is the table's owned-pages map (first byte 1), entry 1 its free-pages map, then two
  // per long-value column and one per real index; the cursor `m` below must take them in this same
  // order.
  std::vector<MapRow> maps = {{true}, {false}};
  for (const auto& c : cols)
    if (IsLongValueType(c.Type)) {
      maps.push_back({false});
      maps.push_back({false});
    }
  for (size_t i = 0; i < realIndexes.size(); ++i) maps.push_back({false});
  std::vector<uint32_t> holderPages;
  std::vector<RowId> mapIds;
  std::vector<PagePtr> holders;
  for (size_t i = 0; i < maps.size(); ++i) {
    // A new holder page starts whenever i reaches a multiple of rowsPerHolder: with 61 per holder,
    // entries 0 to 60 share the first page and entry 61 opens the second.
    if (i % rowsPerHolder == 0) {
      uint32_t n;
      PagePtr pg = Pages->NewPage(n);
      InitDataPage(f, *pg, 0);
      holderPages.push_back(n);
      holders.push_back(pg);
    }
    // Map rows are zero apart from their first byte; index maps get their root page filled in
    // further down.
    Bytes row(mapRow, 0);
    row[0] = maps[i].Reference ? 1 : 0;
    uint8_t r = AddRowToDataPage(f, *holders.back(), row.data(), row.size());
    mapIds.push_back(RowId{holderPages.back(), r});
  }
  // Starts at 2 to skip the table's own two maps.
  size_t m = 2;
  for (auto& c : cols)
    if (IsLongValueType(c.Type)) {
      c.HasLvMaps = true;
      c.LvOwned = mapIds[m++];
      c.LvFree = mapIds[m++];
    }
  for (auto& index : realIndexes) index.Umap = mapIds[m++];
  // The definition's size does not depend on the root pages, which follow it.
  const size_t tdefSize =
      BuildTableDef(f, cols, mapIds[0], mapIds[1], FileCodePage(), realIndexes, logicalIndexes).size();
  std::vector<uint32_t> tdefPages;
  std::vector<PagePtr> tdefBufs;
  for (size_t i = 0; i < TableDefPageCount(f, tdefSize); ++i) {
    uint32_t n;
    tdefBufs.push_back(Pages->NewPage(n));
    tdefPages.push_back(n);
  }
  // The first definition page number becomes the table's Id in the catalogue and is passed to each
  // root leaf.
  const uint32_t tdefPage = tdefPages[0];
  std::vector<PagePtr> rootBufs;
  for (auto& index : realIndexes) {
    // NewPage stores the new page number in index.RootPage, which the final definition build then
    // carries.
    rootBufs.push_back(Pages->NewPage(index.RootPage));
    *rootBufs.back() = IndexTreePlan(f, {}).Build(tdefPage, {})[0];
    // The index's map lists its root page.
    Bytes& holder =
        *holders[std::find(holderPages.begin(), holderPages.end(), index.Umap.Page) - holderPages.begin()];
    const RowBounds row = DataPageRow(f, holder, index.Umap.Row);
    // The map row holds a start page rounded down to a multiple of 8 and a bitmap byte: root page
    // 21 gives start 16 and byte 1 << 5 = 0x20.
    const uint32_t start = index.RootPage & ~7u;
    Put32(&holder[row.Start + 1], start);
    holder[row.Start + 5] = static_cast<uint8_t>(1u << (index.RootPage - start));
  }
  // The second build has the root pages filled in and, as noted above, the same size as the first.
  Bytes tdef = BuildTableDef(f, cols, mapIds[0], mapIds[1], FileCodePage(), realIndexes, logicalIndexes);
  std::vector<Bytes> tdefImages = SplitTableDef(f, tdef, tdefPages);

  // Catalogue rows, checked before anything is written.
  const double now = NowAsJetDate();
  // Columns the catalogue table lacks are skipped by setObj; every other column keeps a default
  // Value.
  std::vector<Value> objRow(od.Columns.size());
  auto setObj = [&](const char16_t* col, Value v) {
    int i = od.IndexOf(col);
    if (i >= 0) objRow[static_cast<size_t>(i)] = std::move(v);
  };
  setObj(u"Id", Value::Int(static_cast<int32_t>(tdefPage)));
  setObj(u"ParentId", Value::Int(static_cast<int32_t>(TablesId)));
  setObj(u"Name", Value::Text(name));
  setObj(u"Type", Value::Int(kObjTypeTable));
  setObj(u"DateCreate", Value::Date(now));
  setObj(u"DateUpdate", Value::Date(now));
  if (!owner.empty()) setObj(u"Owner", Value::Binary(std::string(owner.begin(), owner.end())));
  setObj(u"Flags", Value::Int(0));
  // LvProp is set only when at least one non-Boolean column is required.
  if (!required.empty()) {
    Bytes blob = BuildRequiredBlob(required, f, FileCodePage());
    setObj(u"LvProp", Value::Binary(std::string(blob.begin(), blob.end())));
  }
  std::vector<std::vector<Value>> aceRows;
  for (const auto& sid : sids) {
    std::vector<Value> r(ad.Columns.size());
    r[static_cast<size_t>(aObj)] = Value::Int(static_cast<int32_t>(tdefPage));
    r[static_cast<size_t>(aSid)] = Value::Binary(std::string(sid.begin(), sid.end()));
    // Each new ACE grants kFullAccessAcm and is not inheritable.
    r[static_cast<size_t>(aAcm)] = Value::Int(kFullAccessAcm);
    r[static_cast<size_t>(aInh)] = Value::Bool(false);
    aceRows.push_back(std::move(r));
  }
  // Index room is checked for both catalogue tables before any WriteNew or Append runs.
  CheckIndexRoom(objs, {objRow});
  CheckIndexRoom(aces, aceRows);

  // Write: new pages first (nothing points at them yet), then the catalogue.
  for (size_t i = 0; i < holders.size(); ++i) Pages->WriteNew(holderPages[i], *holders[i]);
  // Index root leaves are written after the usage-map holders and before the definition.
  for (size_t i = 0; i < realIndexes.size(); ++i) Pages->WriteNew(realIndexes[i].RootPage, *rootBufs[i]);
  // Definition pages go out from last to first, so the first page, whose number the catalogue row
  // carries, is written last.
  for (size_t i = tdefPages.size(); i-- > 0;) {
    *tdefBufs[i] = tdefImages[i];
    Pages->WriteNew(tdefPages[i], *tdefBufs[i]);
  }
  // The catalogue row is appended only after every new page has been written.
  RowId objRid = Append(objs, objRow);
  CatalogEntry e;
  e.Id = tdefPage;
  e.ParentId = TablesId;
  e.Name = name;
  e.Type = kObjTypeTable;
  e.Where = objRid;
  e.Owner = owner;
  // The in-memory entry rebuilds the same blob that went into the row's LvProp.
  if (!required.empty()) e.LvProp = BuildRequiredBlob(required, f, FileCodePage());
  Catalog.push_back(e);
  // The catalogue indexes are updated after Append, since they need the row's RowId.
  ChangeIndexes(objs, &objRow, objRid);
  for (const auto& r : aceRows) {
    RowId rid = Append(aces, r);
    ChangeIndexes(aces, &r, rid);
  }
}

void Database::Impl::DeleteTable(const CatalogEntry& entry) {
  const CatalogEntry e = entry;  // copy: the catalogue changes below
  // Only entries of kObjTypeTable are deleted here.
  if (e.Type != kObjTypeTable) throw UnsupportedError("deleting linked tables is not supported");
  if (e.IsSystem()) throw UsageError("cannot delete system table '" + Utf16ToUtf8(e.Name) + "'");
  // Tables in relationships cannot be deleted (Jet refuses as well).
  for (const auto& c : Catalog) {
    // Only a table named MSysRelationships under the Tables container is scanned; its name
    // columns, when missing, give -1 and are skipped.
    if (!(c.ParentId == TablesId && c.Type == kObjTypeTable && NamesEqual(c.Name, u"MSysRelationships")))
      continue;
    TableState& rel = State(c.TdefPage());
    int a = rel.Def.IndexOf(u"szObject"), b = rel.Def.IndexOf(u"szReferencedObject");
    ForEachRow(rel, [&](RowId, std::vector<Value>& v) {
      for (int k : {a, b})
        if (k >= 0 && v[static_cast<size_t>(k)].GetKind() == Value::Kind::Text &&
            NamesEqual(v[static_cast<size_t>(k)].AsText(), e.Name))
          throw UsageError("cannot delete table '" + Utf16ToUtf8(e.Name) +
                           "': it participates in one or more relationships");
    });
  }
  TableState& objs = State(kCatalogPage);
  TableState& aces = State(AcesPage());
  PrepareForWriting(objs);
  PrepareForWriting(aces);
  // Collect the table's own pages before anything changes: all it uses that no
  // other table uses (usage-map rows of several tables may share a page).
  const uint32_t tdefPage = e.TdefPage();
  // Long-value pages not listed in any map are gathered first; AddTablePages then adds the pages
  // the table's definition refers to.
  std::set<uint32_t> pages = UnmappedLongValuePages(State(tdefPage));
  AddTablePages(State(tdefPage), pages);
  {
    // Pages 0 and 1, the catalogue page, the global map pages and every page any other table uses
    // are never freed.
    std::set<uint32_t> others = {0, 1, kCatalogPage};
    for (uint32_t p : Pages->GlobalMapPages()) others.insert(p);
    for (const CatalogEntry& c : Catalog)
      if (c.Type == kObjTypeTable && c.TdefPage() != tdefPage) AddTablePages(State(c.TdefPage()), others);
    for (uint32_t p : others) pages.erase(p);
  }
  // ACE rows of the table.
  const TableDef& ad = aces.Def;
  const int aObj = ad.IndexOf(u"ObjectId");
  std::vector<RowId> aceRows;
  ForEachRow(aces, [&](RowId rid, std::vector<Value>& v) {
    // ACE rows are matched on ObjectId equal to the table's Id; without that column none are
    // collected.
    if (aObj >= 0 && v[static_cast<size_t>(aObj)].GetKind() == Value::Kind::Integer &&
        static_cast<uint32_t>(v[static_cast<size_t>(aObj)].AsInt()) == e.Id)
      aceRows.push_back(rid);
  });
  // Make sure the index pages can be updated before changing anything.
  CheckIndexRoom(objs, {});
  // Both calls pass no rows to add, so they check room for removals only.
  CheckIndexRoom(aces, {});

  // The catalogue row goes first: from then on no reader sees the table.
  DeleteRow(objs, e.Where);
  // The in-memory entry is matched by its row place, the row just deleted; the local copy `e`
  // stays valid after `entry` may be erased here.
  Catalog.erase(std::remove_if(Catalog.begin(), Catalog.end(),
                               [&](const CatalogEntry& c) { return c.Where == e.Where; }),
                Catalog.end());
  // A null new row tells ChangeIndexes to remove the old row's keys.
  ChangeIndexes(objs, nullptr, e.Where);
  for (RowId rid : aceRows) {
    DeleteRow(aces, rid);
    ChangeIndexes(aces, nullptr, rid);
  }
  // The cached state of the table is dropped before its pages are freed.
  States.erase(tdefPage);
  // Pages at or past the file's current page count are not marked free.
  for (uint32_t p : pages)
    if (p < Pages->File().PageCount()) Pages->MarkFree(p);
}

}  // namespace jet
