/*
 * Serves rows held in memory to the exporter as a data engine. FillColumns appends one column per
 * field name, with the name upper-cased as its caption. GetFieldValue finds the column's field
 * name among the names and reads that position from the row under a cursor, which First, Next and
 * Eof move and test. GetCellParams passes the row, the column and the background colour on to
 * OnCellParams when it is set.
 */
#include "tests/cellfile/MemoryDataEngine.h"

#include <algorithm>
#include <cctype>

namespace kztest {

TMemoryDataEngine::TMemoryDataEngine(std::vector<std::string> fieldNames, std::vector<Row> rows)
    : fieldNames_(std::move(fieldNames)), rows_(std::move(rows)) {}

std::vector<TMemoryDataEngine::Row> TMemoryDataEngine::NumberedRows(int count) {
  std::vector<Row> rows;
  // Each row holds the single integer i, so the values run from 1 to count; a count of zero or
  // less gives no rows.
  for (int i = 1; i <= count; ++i) rows.push_back({rtl::Variant(i)});
  return rows;
}

void TMemoryDataEngine::FillColumns(kz::TKzEColumns* columns, kz::TKzEColumnBands* bands, bool reverse) {
  kz::TKzECustomDataEngine::FillColumns(columns, bands, reverse);
  for (const std::string& name : fieldNames_) {
    kz::TKzEColumn* column = columns->Add();
    column->SetFieldName(name);
    std::string caption = name;
    std::transform(caption.begin(), caption.end(), caption.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    column->Title()->SetCaption(caption);
  }
}

void TMemoryDataEngine::GetFieldValue(kz::TKzEColumn* column, rtl::Variant& value) {
  const auto it = std::find(fieldNames_.begin(), fieldNames_.end(), column->FieldName());
  const auto index = static_cast<std::size_t>(it - fieldNames_.begin());
  // Eof is tested before rows_[index_] is read, so the cursor is never used past the last row. A
  // field name not in the list, or a row shorter than the list, also yields Null: with names {A,
  // B} and row {1}, column B gets Null.
  if (it == fieldNames_.end() || Eof() || index >= rows_[index_].size()) {
    value = rtl::Variant::Null();
    return;
  }
  value = rows_[index_][index];
}

void TMemoryDataEngine::GetCellParams(int rowNumber, int columnIndex, vcl::TAlignment&, vcl::TFont*,
                                      vcl::TColor& background) {
  if (OnCellParams) OnCellParams(rowNumber, columnIndex, background);
}

}  // namespace kztest
