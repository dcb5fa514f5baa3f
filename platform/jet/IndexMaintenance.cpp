// Keeping a table's indexes in step with its rows.
#include <algorithm>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"

namespace jet {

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
      size_t before = entries.size();
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const Bytes& e) {
                                     return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4);
                                   }),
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
      entries.push_back(EncodeIndexEntry(st.Def, idx, *added, rid, Fmt->Version));
    } else {
      size_t before = entries.size();
      entries.erase(std::remove_if(entries.begin(), entries.end(),
                                   [&](const Bytes& e) {
                                     return e.size() >= 4 && std::equal(ptr, ptr + 4, e.end() - 4);
                                   }),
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
    Put32(&(*t)[Fmt->TdefHeaderSize + k * Fmt->TdefRealIndexCountSize + Fmt->TdefRealIndexCountOffDistinct],
          distinct);
    Pages->Write(st.Def.TdefPage, *t);
  }
}

}  // namespace jet
