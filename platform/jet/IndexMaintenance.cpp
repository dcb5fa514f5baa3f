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
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const Bytes& e) { return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4); }),
                entries.end());
  return entries.size() != before;
}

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
      if (!IndexSkipsRow(st.Def, idx, r))
        entries.push_back(EncodeIndexEntry(st.Def, idx, r, RowId{0xFFFFFF, 0xFF}, Fmt->Version));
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
  if ((*root)[0] == kPageIndexLeaf) {
    candidates.push_back(idx.RootPage);
  } else if ((*root)[0] == kPageIndexNode) {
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
    if ((*leaf)[0] != kPageIndexLeaf) return false;
    std::vector<Bytes> entries = ReadPageEntries(f, *leaf);
    if (entry) {
      entries.push_back(*entry);
    } else {
      if (!RemoveEntriesOfRow(entries, ptr)) continue;
      if (entries.empty() && page != idx.RootPage) return false;
    }
    std::sort(entries.begin(), entries.end());
    if (WritePageEntries(f, *leaf, entries)) {
      Pages->Write(page, *leaf);
      return true;
    }
    // A full leaf under the root node splits in two.
    return entry && page != idx.RootPage && SplitLeaf(idx, page, std::move(entries));
  }
  return false;
}

namespace {

uint32_t ChildOf(const Bytes& nodeEntry) {
  const size_t n = nodeEntry.size();
  return (uint32_t(nodeEntry[n - 4]) << 24) | (uint32_t(nodeEntry[n - 3]) << 16) |
         (uint32_t(nodeEntry[n - 2]) << 8) | nodeEntry[n - 1];
}

Bytes NodeEntry(const Bytes& leafEntry, uint32_t child) {
  Bytes e = leafEntry;
  for (int k = 3; k >= 0; --k) e.push_back(uint8_t(child >> (8 * k)));
  return e;
}

}  // namespace

// Splits leaf `page` (a child of the root node) holding `entries` (sorted,
// one too many for the page): the upper half moves to a new leaf linked in
// after it, and the root node gets an entry for each half. Written new page
// first, then the leaf, its old right neighbour and the root. False (nothing
// written) when the root node has no room for the extra entry.
bool Database::Impl::SplitLeaf(const RealIndexDesc& idx, uint32_t page, std::vector<Bytes> entries) {
  const JetFormat& f = *Fmt;
  if (entries.size() < 2) return false;
  size_t total = 0, half = 0, cut = 0;
  for (const auto& e : entries) total += e.size();
  while (cut + 1 < entries.size() && half + entries[cut].size() <= total / 2) half += entries[cut++].size();
  if (cut == 0) cut = 1;
  std::vector<Bytes> left(entries.begin(), entries.begin() + long(cut));
  std::vector<Bytes> right(entries.begin() + long(cut), entries.end());

  PagePtr root = Pages->Read(idx.RootPage);
  const std::vector<Bytes> oldNode = ReadPageEntries(f, *root);
  const uint32_t tail = Get32(&(*root)[f.IdxOffTail]);
  // The root node with entries for both halves (the new page's number known
  // only once the root is known to have room).
  auto nodeFor = [&](uint32_t newPage, std::vector<Bytes>& node) {
    node = oldNode;
    auto at = std::find_if(node.begin(), node.end(),
                           [&](const Bytes& e) { return e.size() >= 4 && ChildOf(e) == page; });
    if (at != node.end()) {
      *at = NodeEntry(left.back(), page);
      node.insert(at + 1, NodeEntry(right.back(), newPage));
      return true;
    }
    if (page != tail) return false;
    node.push_back(NodeEntry(left.back(), page));
    return true;
  };
  std::vector<Bytes> node;
  Bytes newRoot = *root;
  if (!nodeFor(0xFFFFFF, node) || !WritePageEntries(f, newRoot, node)) return false;
  uint32_t newPage = 0;
  PagePtr fresh = Pages->NewPage(newPage);
  nodeFor(newPage, node);
  newRoot = *root;
  if (page == tail) Put32(&newRoot[f.IdxOffTail], newPage);
  WritePageEntries(f, newRoot, node);

  PagePtr leaf = Pages->Read(page);
  const uint32_t oldNext = Get32(&(*leaf)[f.IdxOffNext]);
  *fresh = *leaf;
  Put32(&(*fresh)[f.IdxOffPrev], page);
  Put32(&(*fresh)[f.IdxOffNext], oldNext);
  WritePageEntries(f, *fresh, right);  // each half fits: entries are at most half a page
  Bytes newLeaf = *leaf;
  Put32(&newLeaf[f.IdxOffNext], newPage);
  WritePageEntries(f, newLeaf, left);

  UsageMap umap(*Pages, idx.Umap, false);
  umap.Load();
  Pages->WriteNew(newPage, *fresh);
  umap.Set(newPage, true);
  *leaf = newLeaf;
  Pages->Write(page, *leaf);
  if (oldNext != 0) {
    PagePtr next = Pages->Read(oldNext);
    Put32(&(*next)[f.IdxOffPrev], newPage);
    Pages->Write(oldNext, *next);
  }
  *root = newRoot;
  Pages->Write(idx.RootPage, *root);
  return true;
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
    if (!(idx.Flags & 0x01)) continue;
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
    for (const Bytes& e : ReadIndexEntries(*Pages, idx.RootPage)) {
      if (e.size() == key.size() + 4 && std::equal(key.begin(), key.end(), e.begin())) {
        std::u16string table = u"?";
        for (const auto& c : Catalog)
          if (c.TdefPage() == st.Def.TdefPage && c.IsTable()) table = c.Name;
        throw UsageError("the record would duplicate the key (" + shown + ") of the unique index '" +
                         Utf16ToUtf8(IndexName(st.Def, k)) + "' of table '" + Utf16ToUtf8(table) +
                         "'; nothing was written");
      }
    }
  }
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
      entries.push_back(EncodeIndexEntry(st.Def, idx, *added, rid, Fmt->Version));
    } else {
      if (!RemoveEntriesOfRow(entries, ptr)) continue;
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
    Put32(&(*t)[Fmt->TdefHeaderSize + k * Fmt->TdefRealIndexCountSize + Fmt->TdefRealIndexCountOffDistinct],
          distinct);
    Pages->Write(st.Def.TdefPage, *t);
  }
}

}  // namespace jet
