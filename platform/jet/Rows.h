#pragma once
// Row and long-value codecs: decoding rows of any Jet 3/4 table, converting
// values to the stored form of a column, and packing Jet 4 rows.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Pager.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Value.h"

namespace jet {

// Reads the stored bytes of the row at `rid` (following one overflow pointer).
// Returns false for deleted rows.
bool ReadRowBytes(Pager& pager, RowId rid, Bytes& out);

// Walks the live rows of one table: every row not flagged deleted on those of
// `pages` that are data pages of the table (other pages are skipped).
class LiveRowCursor {
 public:
  LiveRowCursor(Pager& pager, uint32_t tdefPage, std::vector<uint32_t> pages)
      : pager_(pager), tdefPage_(tdefPage), pages_(std::move(pages)) {}
  // The next live row: its place and stored bytes; false at the end.
  bool Next(RowId& rid, Bytes& row);

 private:
  Pager& pager_;
  uint32_t tdefPage_;
  std::vector<uint32_t> pages_;
  size_t pageIdx_ = 0;
  uint32_t row_ = 0;
};

// Reads a long value (memo/OLE) from its 12-byte definition and the bytes that
// follow it in the row. lvRows, when given, gets the long-value rows read.
Bytes ReadLongValue(Pager& pager, ByteView field, std::vector<RowId>* lvRows = nullptr);

// Decodes one stored field (not Null; long values read through the pager).
Value DecodeField(Pager& pager, const ColumnDesc& c, ByteView d, int codePage,
                  std::vector<RowId>* lvRows = nullptr);
// Decodes a row into one value per column of `def.Columns`.
std::vector<Value> DecodeRow(Pager& pager, const TableDef& def, ByteView row, int codePage,
                             std::vector<RowId>* lvRows = nullptr);

// A column value in stored form, ready for packing.
struct StoredField {
  bool Null = true;
  bool BoolValue = false;  // Boolean columns
  Bytes Data;              // fixed bytes, variable bytes, or long-value content
  bool LongValue = false;  // Data is long-value content still to be placed
};

// Converts a value to the stored form of a column (Jet 4). Raises UsageError
// when the value does not fit (type, range, length, required).
// Jet 3 text is stored in fileCodePage.
StoredField StoreValue(const ColumnDesc& col, const Value& v, int codePage, const JetFormat& f,
                       int fileCodePage = 1252);
// The same into `out`, whose room is reused.
void StoreValue(const ColumnDesc& col, const Value& v, int codePage, const JetFormat& f, int fileCodePage,
                StoredField& out);

// The 12-byte long-value definition forms.
Bytes LongValueInline(const Bytes& data);              // data follows
Bytes LongValueSingle(uint32_t length, RowId where);   // one LVAL row
Bytes LongValueChained(uint32_t length, RowId first);  // chained LVAL rows

// What appending rows to a table reuses from row to row: once grown, a row
// takes no allocation here.
struct RowBuffers {
  std::vector<StoredField> Fields;
  std::vector<Value> Keys;
  Bytes Row;
  Bytes Mask;
  std::vector<const StoredField*> Var;
  std::vector<uint32_t> Offsets;
};

// Packs a row (Jet 3 or Jet 4). fields[i] belongs to def.Columns[i]; long values must
// already hold their final bytes (definition + inline data).
Bytes PackRow(const JetFormat& f, const TableDef& def, const std::vector<StoredField>& fields);
// The same into buffers.Row.
void PackRow(const JetFormat& f, const TableDef& def, const std::vector<StoredField>& fields,
             RowBuffers& buffers);

}  // namespace jet
