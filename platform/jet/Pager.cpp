/*
 * Reads and edits the row tables of data pages and the usage maps, and hands out pages through
 * Pager. Rows sit at the end of a data page, growing downward, with one 2-byte offset per row
 * after a header. A UsageMap is a row of a holder data page: inline (a start page and a bitmap) or
 * reference (pointers to bitmap pages that each cover PagesPerMapPage pages). Set edits bits in
 * place, or moves the inline window, enlarges the global row, or converts the row to reference
 * form. In the global map a set bit means free and uncovered pages count as free; Pager uses it to
 * mark pages used or free and to gather reusable pages, which NewPage hands out before allocating
 * new ones.
 */
#include "platform/jet/Pager.h"

#include <algorithm>
#include <map>
#include <set>

namespace jet {

namespace {
const uint32_t kMaxPage = 0x00FFFFFFu;  // pages are addressed with 3 bytes
}

uint16_t DataPageRowCount(const JetFormat& f, const Bytes& page) {
  ByteView v(page);
  uint16_t n = v.U16(f.DataOffRowCount);
  // The offset table takes 2 bytes per row and must end inside the page.
  if (f.DataOffRowTable + 2u * n > page.size()) throw CorruptError("data page row table overflows the page");
  return n;
}

// Row r ends where row r-1 starts, and row 0 ends at the page end, because rows are stacked
// downward; flag bits are masked out of the offsets.
RowBounds DataPageRow(const JetFormat& f, const Bytes& page, uint32_t row) {
  uint16_t n = DataPageRowCount(f, page);
  if (row >= n) throw CorruptError("row " + std::to_string(row) + " does not exist on its page");
  ByteView v(page);
  uint16_t off = v.U16(f.DataOffRowTable + 2 * row);
  RowBounds b;
  b.Start = off & kRowOffsetMask;
  b.End = row == 0 ? static_cast<uint32_t>(page.size())
                   : (v.U16(f.DataOffRowTable + 2 * (row - 1)) & kRowOffsetMask);
  b.Deleted = (off & kRowDeletedFlag) != 0;
  // A deleted row is never reported as an overflow row.
  b.Overflow = (off & kRowOverflowFlag) != 0 && !b.Deleted;
  const uint32_t tableEnd = f.DataOffRowTable + 2u * n;
  // A valid row starts past the offset table, does not start after its end, and ends inside the
  // page.
  if (b.Start < tableEnd || b.Start > b.End || b.End > page.size()) {
    if (b.Deleted) {  // deleted rows may carry stale offsets; treat as empty
      b.Start = b.End = tableEnd;
      return b;
    }
    throw CorruptError("row offsets of a data page are inconsistent");
  }
  return b;
}

uint32_t DataPageFreeSpace(const JetFormat& f, const Bytes& page) {
  // Starts inside the offset table, such as stale offsets of deleted rows, are ignored. With a
  // table ending at 30 and a lowest start of 1000, 970 bytes are free; an empty page is free from
  // the table to the end.
  uint16_t n = DataPageRowCount(f, page);
  uint32_t lowest = static_cast<uint32_t>(page.size());
  for (uint32_t r = 0; r < n; ++r) {
    uint32_t s = Get16(&page[f.DataOffRowTable + 2 * r]) & kRowOffsetMask;
    if (s < lowest && s >= f.DataOffRowTable + 2u * n) lowest = s;
  }
  uint32_t used = f.DataOffRowTable + 2u * n;
  return lowest > used ? lowest - used : 0;
}

void InitDataPage(const JetFormat& f, Bytes& page, uint32_t owner) {
  std::fill(page.begin(), page.end(), 0);
  page[0] = kPageData;
  page[1] = kPageMark;
  // An empty page records everything after the table start as free.
  Put16(&page[f.DataOffFreeSpace], f.PageSize - f.DataOffRowTable);
  Put32(&page[f.DataOffTdef], owner);
}

bool RowFits(const JetFormat& f, const Bytes& page, size_t size) {
  uint16_t n = DataPageRowCount(f, page);
  if (n >= f.MaxRowsPerPage) return false;
  // The 2 extra bytes are the new row's offset entry.
  return size + 2 <= DataPageFreeSpace(f, page);
}

namespace {

// Puts a row below `lowest` (the lowest row start) and lists it as row n.
uint8_t PutRow(const JetFormat& f, Bytes& page, const uint8_t* row, size_t size, uint32_t lowest,
               uint16_t n) {
  // The caller has checked the fit. The free-space field is recomputed with the new offset entry
  // included, and the return value is the new row's index.
  const uint32_t start = lowest - static_cast<uint32_t>(size);
  std::copy(row, row + size, page.begin() + start);
  Put16(&page[f.DataOffRowTable + 2 * n], start);
  ++n;
  Put16(&page[f.DataOffRowCount], n);
  Put16(&page[f.DataOffFreeSpace], start - (f.DataOffRowTable + 2u * n));
  return static_cast<uint8_t>(n - 1);
}

}  // namespace

// No fit check here; the caller checks first, for example with RowFits.
uint8_t AddRowToDataPage(const JetFormat& f, Bytes& page, const uint8_t* row, size_t size) {
  const uint16_t n = DataPageRowCount(f, page);
  uint32_t lowest = static_cast<uint32_t>(page.size());
  for (uint32_t r = 0; r < n; ++r)
    lowest = std::min<uint32_t>(lowest, Get16(&page[f.DataOffRowTable + 2 * r]) & kRowOffsetMask);
  return PutRow(f, page, row, size, lowest, n);
}

bool AddRowIfFits(const JetFormat& f, Bytes& page, const uint8_t* row, size_t size, uint8_t& rowNumber) {
  const uint16_t n = DataPageRowCount(f, page);
  if (n >= f.MaxRowsPerPage) return false;
  // One pass for both: the free space counts the starts past the offset
  // table (as DataPageFreeSpace), the row goes below every start.
  const uint32_t tableEnd = f.DataOffRowTable + 2u * n;
  uint32_t lowest = static_cast<uint32_t>(page.size()), lowestInPlace = lowest;
  for (uint32_t r = 0; r < n; ++r) {
    const uint32_t start = Get16(&page[f.DataOffRowTable + 2 * r]) & kRowOffsetMask;
    lowest = std::min(lowest, start);
    if (start >= tableEnd) lowestInPlace = std::min(lowestInPlace, start);
  }
  // The row limit is checked first; the 2 bytes are again the new offset entry.
  if (size + 2 > (lowestInPlace > tableEnd ? lowestInPlace - tableEnd : 0)) return false;
  rowNumber = PutRow(f, page, row, size, lowest, n);
  return true;
}

// ---------------------------------------------------------------------------

UsageMap::UsageMap(Pager& pager, RowId where, bool global) : pager_(pager), where_(where), global_(global) {}

void UsageMap::ReadRow(const Bytes& holder, uint32_t& start, uint32_t& end) const {
  const JetFormat& f = pager_.Format();
  if (holder[0] != kPageData)
    throw CorruptError("usage map holder page " + std::to_string(where_.Page) + " is not a data page");
  RowBounds b = DataPageRow(f, holder, where_.Row);
  start = b.Start;
  end = b.End;
  // The row needs at least its type byte.
  if (end - start < 1) throw CorruptError("empty usage map row");
}

void UsageMap::Load() {
  const JetFormat& f = pager_.Format();
  PagePtr holder = pager_.Read(where_.Page);
  uint32_t s, e;
  ReadRow(*holder, s, e);
  const Bytes& h = *holder;
  // The first byte of the row selects inline or reference form.
  uint8_t type = h[s];
  bits_.clear();
  mapPages_.clear();
  if (type == kMapInline) {
    if (e - s < 5) throw CorruptError("inline usage map row too short");
    reference_ = false;
    // Inline form: a 4-byte start page, then bits least significant first. A first bitmap byte of
    // 0x05 marks start_ and start_+2.
    start_ = Get32(&h[s + 1]);
    bitmapBytes_ = e - s - 5;
    if (start_ > kMaxPage) start_ = kMaxPage;  // nothing beyond is addressable
    bits_.assign(static_cast<size_t>(bitmapBytes_) * 8, false);
    for (uint32_t i = 0; i < bitmapBytes_ * 8; ++i) bits_[i] = (h[s + 5 + i / 8] >> (i % 8)) & 1;
  } else if (type == kMapReference) {
    reference_ = true;
    // Reference form: 4-byte page numbers after the type byte. Slot k covers pages k*ppm up to
    // (k+1)*ppm-1, and 0 means the slot has no bitmap page.
    slots_ = (e - s - 1) / 4;
    const uint32_t ppm = f.PagesPerMapPage();
    mapPages_.assign(slots_, 0);
    bits_.clear();
    for (uint32_t k = 0; k < slots_; ++k) {
      uint32_t mp = Get32(&h[s + 1 + 4 * k]);
      if (mp == 0) continue;
      // Slots starting past the 3-byte page limit, and every slot after them, are left empty.
      if (static_cast<uint64_t>(k) * ppm > kMaxPage) break;
      PagePtr m = pager_.Read(mp);
      // Each referenced page is checked now, so a bad pointer fails at load rather than at a later
      // Test.
      if ((*m)[0] != kPageUsageMap)
        throw CorruptError("usage map points at page " + std::to_string(mp) + " which is not a map page");
      mapPages_[k] = mp;
    }
    // Bits are kept in the 0x05 pages themselves (read on demand).
  } else {
    throw CorruptError("unknown usage map type " + std::to_string(type));
  }
}

std::vector<uint32_t> UsageMap::MapPages() const {
  std::vector<uint32_t> out;
  for (uint32_t p : mapPages_)
    if (p != 0) out.push_back(p);
  return out;
}

bool UsageMap::Covered(uint32_t page) const {
  if (reference_) {
    uint32_t k = page / pager_.Format().PagesPerMapPage();
    return k < slots_ && mapPages_[k] != 0;
  }
  return page >= start_ && static_cast<uint64_t>(page) - start_ < bits_.size();
}

bool UsageMap::Test(uint32_t page) const {
  // An uncovered page reads as global_: free for the global map, not set for a table map.
  if (!Covered(page)) return global_;
  if (reference_) {
    const JetFormat& f = pager_.Format();
    uint32_t ppm = f.PagesPerMapPage();
    PagePtr m = pager_.Read(mapPages_[page / ppm]);
    uint32_t i = page % ppm;
    return ((*m)[f.UsageMapPageBitmapStart + i / 8] >> (i % 8)) & 1;
  }
  return bits_[page - start_];
}

// Lists set pages in ascending order.
std::vector<uint32_t> UsageMap::Pages() const {
  std::vector<uint32_t> out;
  if (reference_) {
    const JetFormat& f = pager_.Format();
    uint32_t ppm = f.PagesPerMapPage();
    for (uint32_t k = 0; k < slots_; ++k) {
      if (!mapPages_[k]) continue;
      PagePtr m = pager_.Read(mapPages_[k]);
      const Bytes& b = *m;
      for (uint32_t i = 0; i < ppm; ++i) {
        uint8_t byte = b[f.UsageMapPageBitmapStart + i / 8];
        if (byte == 0) {
          // A zero byte is skipped whole: at i = 8 this jumps to 15, and the loop's increment
          // moves to 16.
          i += 7 - (i % 8);
          continue;
        }
        if ((byte >> (i % 8)) & 1) {
          uint64_t p = static_cast<uint64_t>(k) * ppm + i;
          if (p > kMaxPage) break;
          out.push_back(static_cast<uint32_t>(p));
        }
      }
    }
  } else {
    for (size_t i = 0; i < bits_.size(); ++i)
      if (bits_[i] && static_cast<uint64_t>(start_) + i <= kMaxPage)
        out.push_back(static_cast<uint32_t>(start_ + i));
  }
  return out;
}

void UsageMap::Set(uint32_t page, bool on) {
  if (reference_) {
    SetReference(page, on);
    return;
  }
  if (Covered(page)) {
    SetInline(page, on);
    return;
  }
  // Outside the inline window.
  if (global_ ? on : !on) return;  // already in the wanted state
  if (global_) {
    if (GrowGlobalRow(page)) {
      SetInline(page, on);
      return;
    }
    Promote(page, on);
    return;
  }
  // A table map with no set bits slides its window so the page falls in the first byte: page 1234
  // gives start 1232, bit 2.
  bool empty = std::find(bits_.begin(), bits_.end(), true) == bits_.end();
  if (empty && bitmapBytes_ > 0) {
    // Move the window: nothing to keep.
    PagePtr holder = pager_.Read(where_.Page);
    uint32_t s, e;
    ReadRow(*holder, s, e);
    start_ = page & ~7u;
    Put32(&(*holder)[s + 1], start_);
    std::fill(holder->begin() + s + 5, holder->begin() + e, 0);
    std::fill(bits_.begin(), bits_.end(), false);
    bits_[page - start_] = true;
    (*holder)[s + 5 + (page - start_) / 8] |= static_cast<uint8_t>(1u << ((page - start_) % 8));
    pager_.Write(where_.Page, *holder);
    return;
  }
  // Otherwise the inline row cannot hold the page and turns into reference form.
  Promote(page, on);
}

void UsageMap::SetInline(uint32_t page, bool on) {
  uint32_t i = page - start_;
  // An unchanged bit skips the holder write, and with it a new change stamp.
  if (bits_[i] == on) return;
  PagePtr holder = pager_.Read(where_.Page);
  uint32_t s, e;
  ReadRow(*holder, s, e);
  uint8_t& byte = (*holder)[s + 5 + i / 8];
  if (on)
    byte |= static_cast<uint8_t>(1u << (i % 8));
  else
    byte &= static_cast<uint8_t>(~(1u << (i % 8)));
  pager_.Write(where_.Page, *holder);
  bits_[i] = on;
}

void UsageMap::SetReference(uint32_t page, bool on) {
  const JetFormat& f = pager_.Format();
  const uint32_t ppm = f.PagesPerMapPage();
  const uint32_t k = page / ppm;
  const uint32_t i = page % ppm;
  // A slot without a bitmap page follows the same rule as Set: nothing to do when the default is
  // the wanted state. A slot beyond the row cannot be added.
  if (k >= slots_ || mapPages_[k] == 0) {
    if (global_ ? on : !on) return;
    if (k >= slots_) throw UsageError("usage map cannot address page " + std::to_string(page));
    // New bitmap page for this slot, written before the holder points at it.
    uint32_t mp;
    PagePtr m = pager_.NewPage(mp);
    Bytes& b = *m;
    b[0] = kPageUsageMap;
    b[1] = kPageMark;
    // A new global bitmap page starts as all free. If it covers itself, its own bit is cleared
    // because it is in use.
    if (global_) std::fill(b.begin() + f.UsageMapPageBitmapStart, b.end(), 0xFF);
    auto setBit = [&](uint32_t idx, bool v) {
      uint8_t& byte = b[f.UsageMapPageBitmapStart + idx / 8];
      if (v)
        byte |= static_cast<uint8_t>(1u << (idx % 8));
      else
        byte &= static_cast<uint8_t>(~(1u << (idx % 8)));
    };
    setBit(i, on);
    bool selfCovered = mp / ppm == k;
    if (global_ && selfCovered) setBit(mp % ppm, false);
    // Global map pages use Write because WriteNew would call Set on this same map again; for a
    // table map, WriteNew also marks the new page used in the global map.
    if (global_)
      pager_.Write(mp, b);
    else
      pager_.WriteNew(mp, b);
    PagePtr holder = pager_.Read(where_.Page);
    uint32_t s, e;
    ReadRow(*holder, s, e);
    Put32(&(*holder)[s + 1 + 4 * k], mp);
    pager_.Write(where_.Page, *holder);
    mapPages_[k] = mp;
    // A map page lying in another slot is marked used through Set, which may in turn create that
    // slot's bitmap page; mapPages_[k] is already filled, so this slot is not created twice.
    if (global_ && !selfCovered) Set(mp, false);
    return;
  }
  PagePtr m = pager_.Read(mapPages_[k]);
  // The bit is edited in the shared buffer and written only when it changes.
  uint8_t& byte = (*m)[f.UsageMapPageBitmapStart + i / 8];
  bool cur = (byte >> (i % 8)) & 1;
  if (cur == on) return;
  if (on)
    byte |= static_cast<uint8_t>(1u << (i % 8));
  else
    byte &= static_cast<uint8_t>(~(1u << (i % 8)));
  pager_.Write(mapPages_[k], *m);
}

bool UsageMap::GrowGlobalRow(uint32_t page) {
  const JetFormat& f = pager_.Format();
  PagePtr holderPtr = pager_.Read(where_.Page);
  Bytes& h = *holderPtr;
  uint16_t n = DataPageRowCount(f, h);
  // Only a global map kept in row 0 of its holder, and only for a page at or past start_, can grow
  // here.
  if (where_.Row != 0 || page < start_) return false;
  // Current rows of the holder page.
  std::vector<Bytes> rows;
  uint32_t others = 0;
  for (uint32_t r = 0; r < n; ++r) {
    RowBounds b = DataPageRow(f, h, r);
    rows.emplace_back(h.begin() + b.Start, h.begin() + b.End);
    if (r != 0) others += b.End - b.Start;
  }
  const uint32_t tableEnd = f.DataOffRowTable + 2u * n;
  if (f.PageSize < tableEnd + others + 5) return false;
  // The room left after the offset table, the other rows, and row 0's 5-byte head.
  uint32_t maxBitmap = f.PageSize - tableEnd - others - 5;
  // Cover the page plus room for growth, in whole 8-byte steps.
  uint64_t wantPages = static_cast<uint64_t>(page - start_) + 1 + 2048;
  uint32_t want = static_cast<uint32_t>(std::min<uint64_t>((wantPages + 7) / 8, 0xFFFF));
  want = (want + 7) & ~7u;
  if (want > maxBitmap) want = maxBitmap;
  if (static_cast<uint64_t>(want) * 8 <= static_cast<uint64_t>(page - start_)) return false;
  if (want <= bitmapBytes_) return false;
  Bytes row0 = rows[0];
  // Newly covered pages stay free, as Test reported them while uncovered.
  row0.resize(5 + want, 0xFF);  // new pages are free
  rows[0] = std::move(row0);
  // Re-lay the rows from the end of the page.
  Bytes np(f.PageSize, 0);
  // The header before the offset table is kept, and the rows are laid again in order from the page
  // end with new offsets.
  std::copy(h.begin(), h.begin() + f.DataOffRowTable, np.begin());
  uint32_t pos = f.PageSize;
  for (uint32_t r = 0; r < n; ++r) {
    pos -= static_cast<uint32_t>(rows[r].size());
    std::copy(rows[r].begin(), rows[r].end(), np.begin() + pos);
    Put16(&np[f.DataOffRowTable + 2 * r], pos);
  }
  Put16(&np[f.DataOffFreeSpace], pos - tableEnd);
  h = np;
  pager_.Write(where_.Page, h);
  size_t oldBits = bits_.size();
  bitmapBytes_ = want;
  bits_.resize(static_cast<size_t>(want) * 8, true);
  (void)oldBits;
  return true;
}

// The row keeps its length: (row length - 1) / 4 slots, so a 69-byte row gives 17 slots.
void UsageMap::Promote(uint32_t extraPage, bool on) {
  const JetFormat& f = pager_.Format();
  const uint32_t ppm = f.PagesPerMapPage();
  PagePtr holderPtr = pager_.Read(where_.Page);
  uint32_t s, e;
  ReadRow(*holderPtr, s, e);
  const uint32_t slots = (e - s - 1) / 4;
  if (slots == 0) throw UsageError("usage map row too small to grow");
  // Page -> bit for every page that must be recorded explicitly.
  // Table maps record set bits; the global map records used (cleared) bits.
  std::set<uint32_t> marked;
  // Marked pages are those differing from the uncovered default (used pages for the global map,
  // set pages for a table map), adjusted for the page being set.
  for (size_t i = 0; i < bits_.size(); ++i)
    if (bits_[i] != global_) marked.insert(static_cast<uint32_t>(start_ + i));
  if (on != global_)
    marked.insert(extraPage);
  else
    marked.erase(extraPage);
  // Slots needed; allocate their pages.
  std::map<uint32_t, uint32_t> slotPage;  // slot -> new page
  auto need = [&](uint32_t p) {
    uint32_t k = p / ppm;
    if (k >= slots) throw UsageError("usage map cannot address page " + std::to_string(p));
    return k;
  };
  // Only slots holding a marked page get a bitmap page; the others stay 0 and read as the default.
  for (uint32_t p : marked) slotPage[need(p)] = 0;
  std::vector<uint32_t> newPages;
  for (auto& [k, mp] : slotPage) {
    pager_.NewPage(mp);
    newPages.push_back(mp);
  }
  if (global_) {
    // The map's own pages are used pages too.
    for (size_t idx = 0; idx < newPages.size(); ++idx) {
      uint32_t p = newPages[idx];
      marked.insert(p);
      uint32_t k = need(p);
      if (!slotPage.count(k)) {
        uint32_t mp;
        pager_.NewPage(mp);
        slotPage[k] = mp;
        newPages.push_back(mp);
      }
    }
  }
  for (auto& [k, mp] : slotPage) {
    // Read returns the buffer NewPage just created, and it is then filled in full.
    PagePtr m = pager_.Read(mp);
    Bytes& b = *m;
    std::fill(b.begin(), b.end(), 0);
    b[0] = kPageUsageMap;
    b[1] = kPageMark;
    if (global_) std::fill(b.begin() + f.UsageMapPageBitmapStart, b.end(), 0xFF);
    // Only marked pages of this slot are touched: the global map clears their bits and a table map
    // sets them.
    for (auto it = marked.lower_bound(k * ppm); it != marked.end() && *it < (k + 1) * ppm; ++it) {
      uint32_t i = *it - k * ppm;
      uint8_t& byte = b[f.UsageMapPageBitmapStart + i / 8];
      if (global_)
        byte &= static_cast<uint8_t>(~(1u << (i % 8)));
      else
        byte |= static_cast<uint8_t>(1u << (i % 8));
    }
    if (global_)
      pager_.Write(mp, b);
    else
      pager_.WriteNew(mp, b);
  }
  // Only now does the holder row point at the new pages.
  Bytes& h = *pager_.Read(where_.Page);
  ReadRow(h, s, e);
  // The whole row is zeroed, then the type byte and slot pointers are written; the row's bounds
  // stay as they were.
  std::fill(h.begin() + s, h.begin() + e, 0);
  h[s] = kMapReference;
  for (auto& [k, mp] : slotPage) Put32(&h[s + 1 + 4 * k], mp);
  pager_.Write(where_.Page, h);
  reference_ = true;
  slots_ = slots;
  mapPages_.assign(slots, 0);
  for (auto& [k, mp] : slotPage) mapPages_[k] = mp;
  bits_.clear();
  start_ = 0;
  bitmapBytes_ = 0;
}

// ---------------------------------------------------------------------------

void Pager::LoadGlobalMap() {
  // The global map is row 0 of page kGlobalUsageMapPage.
  global_ = std::make_unique<UsageMap>(*this, RowId{kGlobalUsageMapPage, 0}, true);
  global_->Load();
}

PagePtr Pager::NewPage(uint32_t& pageNumber) {
  if (!reusable_.empty()) {
    // reusable_ is filled in descending order, so taking from the back hands out the lowest free
    // page first.
    pageNumber = reusable_.back();
    reusable_.pop_back();
    return file_.Reuse(pageNumber);
  }
  return file_.Allocate(pageNumber);
}

void Pager::SetReusable(const std::set<uint32_t>& inUse) {
  reusable_.clear();
  if (!global_) return;
  const uint32_t end = file_.PageCount();
  // Pages 0 to 2 are never offered. A page must be covered by the global map, free there, and
  // absent from inUse; uncovered pages read as free but are skipped.
  for (uint32_t p = end; p-- > 3;)
    if (!inUse.count(p) && global_->Covered(p) && global_->Test(p)) reusable_.push_back(p);
}

void Pager::TrimFreeTail() {
  uint32_t end = file_.PageCount();
  size_t cut = 0;
  // reusable_[0] is the highest free page; the run descending from the end is cut. PageCount 100
  // with {99, 98, 95, ...} cuts 2 pages and leaves 98.
  while (cut < reusable_.size() && reusable_[cut] + 1 == end) {
    --end;
    ++cut;
  }
  if (cut == 0) return;
  file_.Truncate(end);
  reusable_.erase(reusable_.begin(), reusable_.begin() + std::ptrdiff_t(cut));
}

std::vector<uint32_t> Pager::GlobalMapPages() const {
  std::vector<uint32_t> out;
  if (!global_) return out;
  // The holder page comes first, then the bitmap pages.
  out.push_back(global_->Where().Page);
  for (uint32_t p : global_->MapPages()) out.push_back(p);
  return out;
}

// For a page just taken from NewPage: writes it, then records it as used in the global map.
void Pager::WriteNew(uint32_t page, const Bytes& data) {
  file_.Write(page, data);
  if (global_) global_->Set(page, false);
}

void Pager::MarkFree(uint32_t page) {
  // This only sets the free bit; the page is not added to reusable_.
  if (global_) global_->Set(page, true);
}

}  // namespace jet
