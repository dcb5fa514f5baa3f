// Which pages the database's objects use: every table's definition, usage maps,
// data and long-value pages and index trees. Opening a database for writing
// takes this census, so a database with a table that cannot be read is refused
// before anything is written, and a page the global map calls free is handed out
// again only when no table reaches it. The catalogue tables, which every run
// writes to, are also checked as strictly as a strict reader checks them.
#include <algorithm>
#include <cstdio>
#include <map>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"
#include "platform/jet/Rows.h"
#include "platform/jet/Text.h"

namespace jet {

namespace {

void AddMap(Pager& pager, RowId where, std::set<uint32_t>& pages) {
  if (where.Page == 0) return;  // no map (Access leaves some tables' free-space map unset)
  pages.insert(where.Page);
  UsageMap map(pager, where, false);
  map.Load();
  for (uint32_t p : map.MapPages()) pages.insert(p);
  const uint32_t end = pager.File().PageCount();
  for (uint32_t p : map.Pages()) {
    if (p >= end)
      throw CorruptError("a usage map lists page " + std::to_string(p) + ", past the end of the file");
    pages.insert(p);
  }
}

}  // namespace

std::set<uint32_t> Database::Impl::TablePages(TableState& st) {
  std::set<uint32_t> pages;
  const TableDef& d = st.Def;
  // Access's own system tables use the undocumented types 0x0D and 0x11; any
  // other code no version of Jet defines means a damaged definition.
  for (const ColumnDesc& c : d.Columns)
    if (const uint8_t t = static_cast<uint8_t>(c.Type); !IsKnownColumnType(t) && t != 0x0D && t != 0x11) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", static_cast<unsigned>(t));
      throw CorruptError("field '" + Utf16ToUtf8(c.Name) + "' has an unknown type (" + code + ")");
    }
  for (uint32_t p : d.TdefPages) pages.insert(p);
  AddMap(*Pages, d.OwnedMap, pages);
  AddMap(*Pages, d.FreeMap, pages);
  for (const ColumnDesc& c : d.Columns)
    if (c.HasLvMaps) {
      AddMap(*Pages, c.LvOwned, pages);
      AddMap(*Pages, c.LvFree, pages);
    }
  for (const RealIndexDesc& idx : d.RealIndexes) {
    AddMap(*Pages, idx.Umap, pages);
    if (idx.RootPage == 0) continue;
    std::vector<uint32_t> tree;
    ReadIndexEntries(*Pages, idx.RootPage, &tree);
    pages.insert(idx.RootPage);
    pages.insert(tree.begin(), tree.end());
  }
  return pages;
}

void Database::Impl::AddTablePages(TableState& st, std::set<uint32_t>& pages) {
  // The pages found are a function of these pages' contents alone (definition,
  // maps, index trees): unchanged since they were found, they stand.
  if (st.UsedPagesKnown && std::all_of(st.UsedPages.begin(), st.UsedPages.end(),
                                       [&](uint32_t p) { return File->ChangedAt(p) <= st.UsedPagesStamp; })) {
    pages.insert(st.UsedPages.begin(), st.UsedPages.end());
    return;
  }
  const uint64_t stamp = File->ChangeStamp();
  std::set<uint32_t> used = TablePages(st);
  pages.insert(used.begin(), used.end());
  st.UsedPages = std::move(used);
  st.UsedPagesStamp = stamp;
  st.UsedPagesKnown = true;
}

std::set<uint32_t> Database::Impl::UnmappedLongValuePages(TableState& st) {
  const TableDef& d = st.Def;
  if (std::none_of(d.Columns.begin(), d.Columns.end(),
                   [](const ColumnDesc& c) { return IsLongValueType(c.Type) && !c.HasLvMaps; }))
    return {};
  std::vector<RowId> lvRows;
  LiveRowCursor rows(*Pages, d.TdefPage, st.Owned->Pages());
  RowId rid;
  Bytes bytes;
  while (rows.Next(rid, bytes)) DecodeRow(*Pages, d, ByteView(bytes), FileCodePage(), &lvRows);
  std::map<uint32_t, std::set<uint32_t>> rowsByPage;
  for (const RowId& r : lvRows) rowsByPage[r.Page].insert(r.Row);
  std::set<uint32_t> pages;
  for (const auto& [page, taken] : rowsByPage) {
    PagePtr pg = Pages->Read(page);
    if ((*pg)[0] != kPageData || Get32(&(*pg)[Fmt->DataOffTdef]) != kLvalOwner) continue;
    // A page that also holds rows of other values stays theirs.
    bool own = true;
    const uint16_t count = DataPageRowCount(*Fmt, *pg);
    for (uint32_t r = 0; r < count && own; ++r) own = taken.count(r) > 0 || DataPageRow(*Fmt, *pg, r).Deleted;
    if (own) pages.insert(page);
  }
  return pages;
}

std::set<uint32_t> Database::Impl::PagesInUse() {
  std::set<uint32_t> pages = {0, 1, kCatalogPage};
  for (uint32_t p : Pages->GlobalMapPages()) pages.insert(p);
  for (const CatalogEntry& e : Catalog) {
    if (e.Type != kObjTypeTable) continue;
    try {
      AddTablePages(State(e.TdefPage()), pages);
    } catch (const Error& err) {
      throw CorruptError("table '" + Utf16ToUtf8(e.Name) + "' cannot be read: " + err.what());
    }
  }
  return pages;
}

namespace {}  // namespace

uint32_t Database::Impl::CheckRowsAndIndexes(TableState& st) {
  uint32_t rows = 0;
  LiveRowCursor cursor(*Pages, st.Def.TdefPage, st.Owned->Pages());
  RowId rid;
  Bytes bytes;
  while (cursor.Next(rid, bytes)) {
    DecodeRow(*Pages, st.Def, ByteView(bytes), FileCodePage());
    ++rows;
  }
  for (size_t i = 0; i < st.Def.RealIndexes.size(); ++i) {
    const RealIndexDesc& idx = st.Def.RealIndexes[i];
    const size_t entries = idx.RootPage == 0 ? 0 : ReadIndexEntries(*Pages, idx.RootPage).size();
    if (entries > rows || (entries < rows && (idx.Flags & kIndexIgnoreNulls) == 0))
      throw CorruptError("its index " + std::to_string(i) + " holds " + std::to_string(entries) +
                         " entries for " + std::to_string(rows) + " rows");
  }
  return rows;
}

void Database::Impl::CheckCatalogTables() {
  const uint32_t end = File->PageCount();
  for (const uint32_t tdef : {kCatalogPage, AcesPage()}) {
    TableState& st = State(tdef);
    try {
      for (const uint32_t page : st.Owned->Pages()) {
        if (page >= end)
          throw CorruptError("its usage map lists page " + std::to_string(page) +
                             ", past the end of the file");
        const PagePtr pg = Pages->Read(page);
        if ((*pg)[0] != kPageData || Get32(&(*pg)[Fmt->DataOffTdef]) != tdef)
          throw CorruptError("its usage map lists page " + std::to_string(page) +
                             ", which is not one of its data pages");
      }
      // Access leaves the row counts of its system tables behind at times
      // (readers accept that); their indexes are exact.
      CheckRowsAndIndexes(st);
    } catch (const Error& e) {
      throw CorruptError(std::string("table '") + (tdef == kCatalogPage ? "MSysObjects" : "MSysACEs") +
                         "' is damaged: " + e.what());
    }
  }
}

void Database::Impl::CheckTableForAppending(TableState& st, std::string_view name) {
  try {
    const uint32_t rows = CheckRowsAndIndexes(st);
    if (rows != st.Def.RowCount)
      throw CorruptError("its definition says " + std::to_string(st.Def.RowCount) + " rows, its pages hold " +
                         std::to_string(rows));
  } catch (const Error& e) {
    throw CorruptError("cannot write to " + Path + ": table '" + std::string(name) +
                       "' is damaged: " + e.what());
  }
}

}  // namespace jet
