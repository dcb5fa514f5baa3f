#pragma once
// One description per Jet file version: page size and the offsets of every
// structure the engine reads or writes. Code asks this table, never "if Jet3".
#include <cstdint>

namespace jet {

// Page types: the first byte of every page.
enum PageType : uint8_t {
  kPageHeader = 0x00,     // page 0, the database definition
  kPageData = 0x01,       // rows; also usage-map holders and long values
  kPageTableDef = 0x02,   // table definition
  kPageIndexNode = 0x03,  // index page pointing at other index pages
  kPageIndexLeaf = 0x04,  // index page holding row pointers
  kPageUsageMap = 0x05,   // bitmap page of a reference usage map
};

// The second byte of every data and usage-map page Jet writes.
constexpr uint8_t kPageMark = 0x01;

// The first byte of a usage map row: the bitmap is in the row itself, or the
// row lists the pages holding it.
enum UsageMapKind : uint8_t {
  kMapInline = 0x00,
  kMapReference = 0x01,
};

// The global map of free pages: row 0 of this page.
constexpr uint32_t kGlobalUsageMapPage = 1;

// The two top bits of a long value's length word: where its bytes are.
constexpr uint32_t kLongValueFormMask = 0xC0000000u;
constexpr uint32_t kLongValueInline = 0x80000000u;      // in the row itself
constexpr uint32_t kLongValueSinglePage = 0x40000000u;  // one long-value row
// Neither: a chain of long-value rows.

// Flags of a catalogue object (MSysObjects.Flags) that mark the engine's own.
constexpr uint32_t kObjectSystem = 0x80000000u;
constexpr uint32_t kObjectHidden = 0x00000002u;

// An entry of a data page's row offset table: the row's start and two flags.
constexpr uint16_t kRowOffsetMask = 0x1FFF;
constexpr uint16_t kRowDeletedFlag = 0x8000;   // the row is gone
constexpr uint16_t kRowOverflowFlag = 0x4000;  // alone: the row points at its overflow row

struct JetFormat {
  int Version;        // 3 or 4
  const char* Name;   // "Jet 3", "Jet 4"
  uint32_t PageSize;  // 2048 / 4096
  bool UnicodeText;   // UCS-2 text (Jet 4) or code-page bytes (Jet 3)
  bool Writable;      // the engine writes this version

  // Page 0 (database definition page).
  uint32_t HeaderMaskStart;   // 0x18
  uint32_t HeaderMaskLength;  // 126 / 128
  uint32_t OffCodePage;       // u16
  uint32_t OffEncodingKey;    // u32, non-zero = RC4-encoded pages
  uint32_t OffPassword;
  uint32_t PasswordLength;  // bytes
  uint32_t OffSortOrder;    // u16 LCID (+ version byte in Jet 4)
  int32_t OffCreationDate;  // double, -1 when absent (Jet 3)

  // Data pages.
  uint32_t DataOffFreeSpace;  // u16
  uint32_t DataOffTdef;       // u32 owning TDEF page
  uint32_t DataOffRowCount;   // u16
  uint32_t DataOffRowTable;   // first row offset entry
  uint32_t MaxRowSize;
  uint32_t MaxRowsPerPage;

  // Table definition pages.
  uint32_t TdefOffLength;
  uint32_t TdefOffRowCount;
  uint32_t TdefOffAutoNumber;
  uint32_t TdefOffTableType;
  uint32_t TdefOffMaxCols;
  uint32_t TdefOffVarCols;
  uint32_t TdefOffColCount;
  uint32_t TdefOffLogicalIndexCount;
  uint32_t TdefOffRealIndexCount;
  uint32_t TdefOffOwnedMap;
  uint32_t TdefOffFreeMap;
  uint32_t TdefHeaderSize;                 // start of the per-real-index counters
  uint32_t TdefRealIndexCountSize;         // 12 / 8 bytes per real index in the header
  uint32_t TdefRealIndexCountOffDistinct;  // offset of "distinct keys" inside
  uint32_t ColDescSize;                    // 25 / 18
  uint32_t ColOffType;
  uint32_t ColOffNumber;
  uint32_t ColOffVarIndex;
  uint32_t ColOffFlags;
  int32_t ColOffExtFlags;  // -1 when absent
  uint32_t ColOffFixedOffset;
  uint32_t ColOffLength;
  uint32_t ColOffSortOrder;
  uint32_t NameLengthSize;       // 2 / 1
  uint32_t RealIndexSize;        // 52 / 39
  uint32_t RealIndexColsOffset;  // 4 / 0: skip before the 10 column slots
  uint32_t RealIndexUmapOffset;  // after the column slots
  uint32_t RealIndexRootOffset;
  uint32_t RealIndexFlagsOffset;
  uint32_t LogicalIndexSize;  // 28 / 20
  uint32_t LogicalOffIndexNumber;
  uint32_t LogicalOffRealIndex;
  uint32_t LogicalOffType;

  // Rows.
  uint32_t RowColCountSize;   // 2 / 1
  uint32_t RowVarOffsetSize;  // 2 / 1

  // Usage maps.
  uint32_t UsageMapBitmapBytes;      // 64 / 128 in an inline map row
  uint32_t UsageMapPageBitmapStart;  // 4: bitmap offset on a 0x05 page

  // Index pages.
  uint32_t IdxOffPrev;
  uint32_t IdxOffNext;
  uint32_t IdxOffTail;
  uint32_t IdxOffPrefixLen;
  uint32_t IdxOffBitmap;
  uint32_t IdxOffEntries;

  // Long values.
  uint32_t LvInlineMax;      // 64
  uint32_t LvSingleMax;      // 4076 / 2032: one LVAL row
  uint32_t LvChunkMax;       // data bytes per chained row (row minus the 4-byte link)
  uint32_t TextCompressMax;  // 1024 characters

  uint32_t UsageMapRowSize() const { return 5 + UsageMapBitmapBytes; }
  uint32_t PagesPerMapPage() const { return (PageSize - UsageMapPageBitmapStart) * 8; }
};

extern const JetFormat kJet3Format;
extern const JetFormat kJet4Format;

}  // namespace jet
