// Keeping a table's indexes in step with its rows.
#include <algorithm>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"

namespace jet {

namespace {

// Drops the entries that point at the row `ptr` (page and row, 4 bytes);
// false when there was none.
bool RemoveEntriesOfRow(std::vector<Bytes>& entries, const uint8_t* ptr) {
  const size_t before = entries.size();
  entries.erase(
      std::remove_if(entries.begin(), entries.end(),
                     [&](const Bytes& e) { return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4); }),
      entries.end());
  return entries.size() != before;
}

bool KeyAllNull(const TableDef& d, const RealIndexDesc& idx, const std::vector<Value>& row) {
  for (const auto& [col, order] : idx.Columns) {
    (void)order;
    for (size_t i = 0; i < d.Columns.size(); ++i)
      if (d.Columns[i].Number == col && !row[i].IsNull()) return false;
  }
  return true;
}

bool IndexSkipsRow(const TableDef& d, const RealIndexDesc& idx, const std::vector<Value>& row) {
  // "ignore nulls": rows whose key is all Null are not indexed
  return (idx.Flags & kIndexIgnoreNulls) != 0 && KeyAllNull(d, idx, row);
}
}  // namespace

// Checks, before anything is written, that the indexes can take the rows
// (each entry goes into its leaf, pages split as they fill), or, with no rows,
// that a removal can write an index anew from its entries when its leaf cannot
// take the change in place.
void Database::Impl::CheckIndexRoom(TableState& st, const std::vector<std::vector<Value>>& rows) {
  for (const RealIndexDesc& idx : st.Def.RealIndexes) {
    if (rows.empty()) IndexTreePlan plan(*Fmt, ReadIndexEntries(*Pages, idx.RootPage));
    for (const auto& r : rows)
      if (!IndexSkipsRow(st.Def, idx, r) &&
          EncodeIndexEntry(st.Def, idx, r, RowId{0xFFFFFF, 0xFF}, Fmt->Version).size() > MaxIndexEntry(*Fmt))
        throw UnsupportedError("index entry too long");
    UsageMap umap(*Pages, idx.Umap, false);
    umap.Load();
  }
}

// Removes the entry ending in `ptr` from the leaf that holds it, when the
// index has at most two levels and the leaf does not become empty. A root
// node's entry repeats its leaf's last entry: when that one goes, the entry
// takes the leaf's new last one (leaf written first, then the root). False
// when the tree must be rebuilt.
bool Database::Impl::RemoveFromLeafInPlace(const RealIndexDesc& idx, const uint8_t* ptr) {
  const JetFormat& f = *Fmt;
  PagePtr root = Pages->Read(idx.RootPage);
  std::vector<Bytes> nodeEntries;
  std::vector<uint32_t> candidates;
  if ((*root)[0] == kPageIndexLeaf) {
    candidates.push_back(idx.RootPage);
  } else if ((*root)[0] == kPageIndexNode) {
    nodeEntries = ReadPageEntries(f, *root);
    for (const Bytes& e : nodeEntries) {
      if (e.size() < 4) return false;
      candidates.push_back((static_cast<uint32_t>(e[e.size() - 4]) << 24) |
                           (static_cast<uint32_t>(e[e.size() - 3]) << 16) |
                           (static_cast<uint32_t>(e[e.size() - 2]) << 8) | e[e.size() - 1]);
    }
    if (uint32_t tail = Get32(&(*root)[f.IdxOffTail])) candidates.push_back(tail);
  } else {
    return false;
  }
  for (size_t i = 0; i < candidates.size(); ++i) {
    const uint32_t page = candidates[i];
    if (page == 0 || page >= Pages->File().PageCount()) return false;
    PagePtr leaf = Pages->Read(page);
    if ((*leaf)[0] != kPageIndexLeaf) return false;
    std::vector<Bytes> entries = ReadPageEntries(f, *leaf);
    const Bytes last = entries.empty() ? Bytes() : entries.back();
    if (!RemoveEntriesOfRow(entries, ptr)) continue;
    if (entries.empty() && page != idx.RootPage) return false;
    Bytes rootImage;
    if (i < nodeEntries.size() && entries.back() != last) {
      std::vector<Bytes> changed = nodeEntries;
      changed[i] = entries.back();
      for (int k = 3; k >= 0; --k) changed[i].push_back(static_cast<uint8_t>(page >> (8 * k)));
      rootImage = *root;
      if (!WritePageEntries(f, rootImage, changed)) return false;
    }
    if (!WritePageEntries(f, *leaf, entries)) return false;
    Pages->Write(page, *leaf);
    if (!rootImage.empty()) {
      *root = rootImage;
      Pages->Write(idx.RootPage, *root);
    }
    return true;
  }
  return false;
}

// The name of the index a real index serves (its first logical index).
static std::u16string IndexName(const TableDef& d, size_t realIndex) {
  for (const auto& l : d.LogicalIndexes)
    if (l.RealIndex == realIndex) return l.Name;
  return u"#" + Utf8ToUtf16(std::to_string(realIndex));
}

void Database::Impl::CheckUniqueKeys(TableState& st, const std::vector<Value>& row) {
  for (size_t k = 0; k < st.Def.RealIndexes.size(); ++k) {
    const RealIndexDesc& idx = st.Def.RealIndexes[k];
    // Keys this engine cannot encode stop the row before it is written.
    Bytes key = EncodeIndexEntry(st.Def, idx, row, RowId{}, Fmt->Version);
    if (key.size() > MaxIndexEntry(*Fmt))
      throw UnsupportedError("the key of the record is too long for the index '" +
                             Utf16ToUtf8(IndexName(st.Def, k)) + "'; nothing was written");
    if (!(idx.Flags & kIndexUnique)) continue;
    // Rows whose key is all Null never collide.
    bool allNull = true;
    std::string shown;
    for (const auto& [col, order] : idx.Columns) {
      (void)order;
      for (size_t i = 0; i < st.Def.Columns.size(); ++i)
        if (st.Def.Columns[i].Number == col) {
          allNull = allNull && row[i].IsNull();
          if (!shown.empty()) shown += ", ";
          shown += row[i].IsNull() ? "Null" : row[i].ToDisplay();
        }
    }
    if (allNull) continue;
    key.resize(key.size() - 4);
    if (IndexHoldsKey(*Pages, idx.RootPage, key)) {
      std::u16string table = u"?";
      for (const auto& c : Catalog)
        if (c.TdefPage() == st.Def.TdefPage && c.IsTable()) table = c.Name;
      throw UsageError("the record would duplicate the key (" + shown + ") of the unique index '" +
                       Utf16ToUtf8(IndexName(st.Def, k)) + "' of table '" + Utf16ToUtf8(table) +
                       "'; nothing was written");
    }
  }
}

// Adds the entries of one row (added != nullptr) or removes those of row `rid`
// in every index of a table. An added entry goes into its leaf (pages split as
// they fill). A removal changes the leaf in place, or writes the index anew
// from its entries: new leaf pages first, then the root (the switch), then the
// old pages are freed.
void Database::Impl::ChangeIndexes(TableState& st, const std::vector<Value>* added, RowId rid,
                                   bool uniqueChecked) {
  const uint8_t ptr[4] = {static_cast<uint8_t>(rid.Page >> 16), static_cast<uint8_t>(rid.Page >> 8),
                          static_cast<uint8_t>(rid.Page), rid.Row};
  for (size_t k = 0; k < st.Def.RealIndexes.size(); ++k) {
    const RealIndexDesc& idx = st.Def.RealIndexes[k];
    const size_t countAt =
        Fmt->TdefHeaderSize + k * Fmt->TdefRealIndexCountSize + Fmt->TdefRealIndexCountOffDistinct;
    if (added) {
      // One entry goes in where it belongs; the distinct-key count, taken
      // once per table and run, grows when the key is new.
      if (IndexSkipsRow(st.Def, idx, *added)) continue;
      const Bytes entry = EncodeIndexEntry(st.Def, idx, *added, rid, Fmt->Version);
      auto count = st.KeyCounts.find(k);
      if (count == st.KeyCounts.end())
        count = st.KeyCounts.emplace(k, DistinctKeys(ReadIndexEntries(*Pages, idx.RootPage))).first;
      // A key CheckUniqueKeys found absent from a unique index is new there.
      const bool knownNew = uniqueChecked && (idx.Flags & kIndexUnique) && !KeyAllNull(st.Def, idx, *added);
      if (knownNew || !IndexHoldsKey(*Pages, idx.RootPage, Bytes(entry.begin(), entry.end() - 4)))
        ++count->second;
      std::unique_ptr<UsageMap> umap;
      InsertIndexEntry(*Pages, idx.RootPage, entry, [&](uint32_t page) {
        if (!umap) {
          umap = std::make_unique<UsageMap>(*Pages, idx.Umap, false);
          umap->Load();
        }
        umap->Set(page, true);
      });
      PagePtr t = Pages->Read(st.Def.TdefPage);
      Put32(&(*t)[countAt], count->second);
      Pages->Write(st.Def.TdefPage, *t);
      continue;
    }
    std::vector<uint32_t> oldPages;
    std::vector<Bytes> entries = ReadIndexEntries(*Pages, idx.RootPage, &oldPages);
    if (!RemoveEntriesOfRow(entries, ptr)) continue;
    const uint32_t distinct = DistinctKeys(entries);
    st.KeyCounts[k] = distinct;
    // Common case: the one leaf concerned takes the change in place.
    if (RemoveFromLeafInPlace(idx, ptr)) {
      PagePtr t = Pages->Read(st.Def.TdefPage);
      Put32(&(*t)[countAt], distinct);
      Pages->Write(st.Def.TdefPage, *t);
      continue;
    }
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
    Put32(&(*t)[countAt], distinct);
    Pages->Write(st.Def.TdefPage, *t);
  }
}

}  // namespace jet
