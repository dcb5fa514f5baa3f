#pragma once
// Page-level services shared by the engine's parts: reading pages, rows of data
// pages, page allocation with the global free-page map, and usage maps.
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/PageFile.h"

namespace jet {

class Pager;

// Location of a row: page and row number on that page.
struct RowId {
  uint32_t Page = 0;
  uint8_t Row = 0;
  bool operator==(const RowId& o) const { return Page == o.Page && Row == o.Row; }
  // Packed "row byte + 3-byte page" form used in TDEFs and long-value pointers.
  uint32_t Packed() const { return (Page << 8) | Row; }
  static RowId FromPacked(uint32_t v) { return RowId{v >> 8, static_cast<uint8_t>(v & 0xFF)}; }
};

// Row offset table of a data page.
struct RowBounds {
  uint32_t Start = 0, End = 0;  // [Start, End) within the page
  bool Deleted = false;         // 0x4000 or 0x8000 flag set
  bool Overflow = false;        // 0x4000 without 0x8000: an overflow pointer row
};
uint16_t DataPageRowCount(const JetFormat& f, const Bytes& page);
// Bounds of row `row` (validated: CorruptError when outside the page).
RowBounds DataPageRow(const JetFormat& f, const Bytes& page, uint32_t row);
// Free bytes of a data page computed from its rows (ignores the stored field).
uint32_t DataPageFreeSpace(const JetFormat& f, const Bytes& page);
// Initialises a data page: type 1, owner (TDEF page or "LVAL" magic), no rows.
void InitDataPage(const JetFormat& f, Bytes& page, uint32_t owner);
// Appends a row; returns its row number. The caller checks that it fits
// (size + 2 <= free space, fewer than MaxRowsPerPage rows).
uint8_t AddRowToDataPage(const JetFormat& f, Bytes& page, const uint8_t* row, size_t size);
bool RowFits(const JetFormat& f, const Bytes& page, size_t size);
// RowFits and AddRowToDataPage in one pass over the row offsets: false, the
// page untouched, when the row does not fit.
bool AddRowIfFits(const JetFormat& f, Bytes& page, const uint8_t* row, size_t size, uint8_t& rowNumber);

// A usage map: a row on a holder page, inline (bitmap) or reference (pointers to
// bitmap pages of type 0x05). The global free-page map uses bit = 1 for free
// and counts pages outside its reach as free.
class UsageMap {
 public:
  UsageMap(Pager& pager, RowId where, bool global);
  // Reads the map (CorruptError on damage).
  void Load();
  RowId Where() const { return where_; }
  bool Test(uint32_t page) const;
  // Pages whose bit is set, ascending (table maps).
  std::vector<uint32_t> Pages() const;
  // Sets or clears the bit of a page, writing through. Grows the map as needed:
  // an empty inline map moves its window, a full one becomes a reference map.
  void Set(uint32_t page, bool on);
  bool IsReference() const { return reference_; }
  // The bitmap pages of a reference map (none for an inline map).
  std::vector<uint32_t> MapPages() const;
  uint32_t InlineStart() const { return start_; }

 private:
  friend class Pager;
  void SetInline(uint32_t page, bool on);
  void SetReference(uint32_t page, bool on);
  void Promote(uint32_t extraPage, bool on);
  bool GrowGlobalRow(uint32_t page);
  void ReadRow(const Bytes& holder, uint32_t& start, uint32_t& end) const;
  bool Covered(uint32_t page) const;

  Pager& pager_;
  RowId where_;
  bool global_;
  bool reference_ = false;
  uint32_t start_ = 0;              // inline: first page
  uint32_t bitmapBytes_ = 0;        // inline: bitmap length
  uint32_t slots_ = 0;              // reference: pointer count
  std::vector<uint32_t> mapPages_;  // reference: 0x05 page per slot (0 = none)
  std::vector<bool> bits_;          // absolute page -> bit (covered range only)
};

class Pager {
 public:
  explicit Pager(PageFile& file) : file_(file) {}
  PageFile& File() { return file_; }
  const JetFormat& Format() const { return file_.Format(); }
  uint32_t PageSize() const { return file_.PageSize(); }
  PagePtr Read(uint32_t page) { return file_.Read(page); }
  void Write(uint32_t page, const Bytes& data) { file_.Write(page, data); }

  // Loads the global free-page map (page 1, row 0). Needed before allocating.
  void LoadGlobalMap();
  UsageMap* GlobalMap() { return global_.get(); }

  // Reserves a page, a reusable free one first (lowest number first), else the
  // next one at the end of the file, and returns its zeroed buffer. Write it with
  // WriteNew, which also marks it used in the global map.
  PagePtr NewPage(uint32_t& pageNumber);
  void WriteNew(uint32_t page, const Bytes& data);
  // Marks pages free in the global map (after a table is deleted). They are
  // reused from the next SetReusable on, never within the same run.
  void MarkFree(uint32_t page);
  // The pages NewPage may hand out again: free in the global map and used by
  // nothing the caller found (inUse).
  void SetReusable(const std::set<uint32_t>& inUse);
  size_t ReusableCount() const { return reusable_.size(); }
  // Cuts reusable pages off the end of the file.
  void TrimFreeTail();
  // The global map's own pages (its row's page and its bitmap pages).
  std::vector<uint32_t> GlobalMapPages() const;

 private:
  PageFile& file_;
  std::unique_ptr<UsageMap> global_;
  std::vector<uint32_t> reusable_;  // descending: the lowest is taken first
};

}  // namespace jet
