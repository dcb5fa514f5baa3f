#pragma once
// Table definitions (TDEF pages): parsing any Jet 3/4 definition and building
// the definition of a new Jet 4 table.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Value.h"

namespace jet {

// Flags of a column definition, and its extra flags (Jet 4).
constexpr uint8_t kColumnFixedLength = 0x01;
constexpr uint8_t kColumnUpdatable = 0x02;
constexpr uint8_t kColumnAutoNumber = 0x04;
constexpr uint8_t kColumnReplicationId = 0x40;  // an AutoNumber of GUIDs
constexpr uint8_t kColumnCompressedText = 0x01;

struct ColumnDesc {
  std::u16string Name;
  uint8_t RawType = 0;
  ColumnType Type = ColumnType::Text;
  uint16_t Number = 0;       // null-mask bit and column order
  uint16_t VarIndex = 0;     // position in the variable-offset table
  uint16_t FixedOffset = 0;  // from the first byte after the column count
  uint16_t Length = 0;
  uint8_t Flags = 0;     // kColumnFixedLength, kColumnUpdatable, kColumnAutoNumber, ...
  uint8_t ExtFlags = 0;  // kColumnCompressedText (Jet 4)
  uint8_t Precision = 0, Scale = 0;
  bool Required = false;   // from the table's LvProp blob
  bool HasLvMaps = false;  // long-value column with its own usage maps
  RowId LvOwned, LvFree;
  bool Fixed() const { return (Flags & kColumnFixedLength) != 0; }
  bool Compressed() const { return (ExtFlags & kColumnCompressedText) != 0; }
};

struct RealIndexDesc {
  std::vector<std::pair<uint16_t, uint8_t>> Columns;  // column number, order (1 = ascending)
  RowId Umap;
  uint32_t RootPage = 0;
  uint8_t Flags = 0;
};

struct LogicalIndexDesc {
  uint32_t Number = 0;
  uint32_t RealIndex = 0;
  uint8_t Type = 0;              // 1 primary key, 2 foreign key
  uint8_t RelatedTableType = 0;  // foreign keys: 1 on the referenced (primary) table's side
  std::u16string Name;
};

struct TableDef {
  uint32_t TdefPage = 0;
  std::vector<uint32_t> TdefPages;  // the chain, first page first
  uint32_t RowCount = 0;
  uint8_t TableType = 0;  // 0x4E user, 0x53 system
  uint16_t MaxCols = 0, VarCols = 0, ColCount = 0;
  RowId OwnedMap, FreeMap;
  std::vector<ColumnDesc> Columns;  // sorted by Number
  std::vector<RealIndexDesc> RealIndexes;
  std::vector<LogicalIndexDesc> LogicalIndexes;
  uint16_t FixedSize = 0;  // bytes of the fixed area (max fixed offset + length)

  const ColumnDesc* Find(std::u16string_view name) const;
  int IndexOf(std::u16string_view name) const;  // position in Columns, -1 when absent
};

// Reads the definition starting at `page`. codePage decodes Jet 3 names.
TableDef ParseTableDef(Pager& pager, uint32_t page, int codePage);

// A column of a table to create (DAO shape). Sizes: Text in characters (0 means
// 255), Binary in bytes (0 means 510); other types ignore it.
struct NewColumn {
  std::u16string Name;
  ColumnType Type = ColumnType::Text;
  int Size = 0;
  bool Required = false;
  bool AutoNumber = false;  // Long only
};

// Lays out a new table: numbers, offsets, flags. Validates types and
// sizes (UsageError).
std::vector<ColumnDesc> LayoutColumns(const std::vector<NewColumn>& cols, const JetFormat& f = kJet4Format);

// Real index flags.
constexpr uint8_t kIndexUnique = 0x01, kIndexIgnoreNulls = 0x02, kIndexRequired = 0x08;
// Set on every real index a Jet 4 engine writes.
constexpr uint8_t kIndexJet4Mark = 0x80;
// Logical index types.
constexpr uint8_t kIndexPrimaryKey = 1, kIndexForeignKey = 2;

// Builds the complete TDEF bytes of a new table (Jet 3 names in codePage)
// (before splitting into pages): its columns (long-value columns with their
// owned and free map rows), then its real indexes (columns, map row, root
// page, flags) and the logical indexes naming them.
Bytes BuildTableDef(const JetFormat& f, const std::vector<ColumnDesc>& cols, RowId owned, RowId freeMap,
                    int codePage = 1252, const std::vector<RealIndexDesc>& realIndexes = {},
                    const std::vector<LogicalIndexDesc>& logicalIndexes = {});

// Splits TDEF bytes over pages: returns one page image per page number given
// (pages.size() must equal TableDefPageCount()).
size_t TableDefPageCount(const JetFormat& f, size_t tdefSize);
std::vector<Bytes> SplitTableDef(const JetFormat& f, const Bytes& tdef, const std::vector<uint32_t>& pages);

}  // namespace jet
