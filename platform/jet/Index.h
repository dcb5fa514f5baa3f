#pragma once
// Index keys and index pages: the entries of any table's indexes (Long,
// Integer, Byte, Currency, Single, Double, Date and Text keys, ascending or
// descending) and the pages that hold them.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Pager.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Value.h"

namespace jet {

// Sort key of a text (ascending, without the 0x7F flag): Jet 4 "General
// Legacy" or Jet 3 "General 97" (version 3). Both orders give every UTF-16
// code unit a code (some are ignored).
Bytes EncodeTextKey(std::u16string_view text, int version = 4);

// The index entry of a row: for each key column the flag byte and the key, then
// the row's page (3 bytes, big-endian) and row number.
Bytes EncodeIndexEntry(const TableDef& def, const RealIndexDesc& index, const std::vector<Value>& row,
                       RowId rid, int version = 4);

// Entries of one index page (prefix compression undone). Node entries keep
// their trailing 4-byte child page.
std::vector<Bytes> ReadPageEntries(const JetFormat& f, const Bytes& page);
// Entries of a leaf root page; UnsupportedError for node pages.
std::vector<Bytes> ReadLeafEntries(const JetFormat& f, const Bytes& page);
// Rewrites a leaf page with the given entries (sorted here), keeping its
// header. Returns false when they do not fit one page; the page is then unchanged.
bool WriteLeafEntries(const JetFormat& f, Bytes& page, std::vector<Bytes> entries);
// Rewrites a leaf or node page with entries already in order, keeping its
// header (type, owner, links). False when they do not fit; the page is then unchanged.
bool WritePageEntries(const JetFormat& f, Bytes& page, const std::vector<Bytes>& entries);

// All entries of an index in key order, walking node pages from the root;
// `pages` receives every page of the tree except the root.
std::vector<Bytes> ReadIndexEntries(Pager& pager, uint32_t root, std::vector<uint32_t>* pages = nullptr);

// Whether the index holds an entry with exactly this key (an entry without its
// row pointer). Reads one page per level of the tree.
bool IndexHoldsKey(Pager& pager, uint32_t root, const Bytes& key);
// Inserts an entry where it belongs, splitting full pages up to the root (which
// keeps its page number; the tree grows a level below it). New pages are
// written first (each then passed to `pageAdded`, to list it in the index's
// map), then the changed pages from the leaves up. Entries must take at most
// half a page's entry space, their node entries included (MaxIndexEntry).
void InsertIndexEntry(Pager& pager, uint32_t root, const Bytes& entry,
                      const std::function<void(uint32_t)>& pageAdded);
// The longest leaf entry InsertIndexEntry takes.
size_t MaxIndexEntry(const JetFormat& f);

// A whole index rebuilt from its entries: a single root leaf when they fit one
// page, else a root node over leaves (Jet's layout: one node entry per leaf
// holding the leaf's last entry and its page, the last leaf as the node's
// "tail" instead). LeafCount() pages must be allocated for Build.
class IndexTreePlan {
 public:
  IndexTreePlan(const JetFormat& f, std::vector<Bytes> entries);  // UnsupportedError beyond two levels
  size_t LeafCount() const { return leaves_.size() > 1 ? leaves_.size() : 0; }
  // Page images: root first, then one per allocated leaf page.
  std::vector<Bytes> Build(uint32_t tdefPage, const std::vector<uint32_t>& leafPages) const;
  const std::vector<Bytes>& Entries() const { return entries_; }

 private:
  const JetFormat& f_;
  std::vector<Bytes> entries_;
  std::vector<std::pair<size_t, size_t>> leaves_;  // [first, last) entry ranges
};

// Number of distinct keys among entries (entry minus its 4-byte row pointer).
uint32_t DistinctKeys(const std::vector<Bytes>& entries);

}  // namespace jet
