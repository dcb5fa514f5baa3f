#include "tests/cellfile/MemoryDataEngine.h"

#include <algorithm>
#include <cctype>

namespace kztest {

TMemoryDataEngine::TMemoryDataEngine(std::vector<std::string> FieldNames, std::vector<Row> Rows)
    : fieldNames_(std::move(FieldNames)), rows_(std::move(Rows)) {}

std::vector<TMemoryDataEngine::Row> TMemoryDataEngine::NumberedRows(int Count) {
  std::vector<Row> rows;
  for (int i = 1; i <= Count; ++i) rows.push_back({rtl::Variant(i)});
  return rows;
}

void TMemoryDataEngine::FillColumns(kz::TKzEColumns* Columns, kz::TKzEColumnBands* Bands, bool Reverse) {
  kz::TKzECustomDataEngine::FillColumns(Columns, Bands, Reverse);
  for (const std::string& name : fieldNames_) {
    kz::TKzEColumn* column = Columns->Add();
    column->SetFieldName(name);
    std::string caption = name;
    std::transform(caption.begin(), caption.end(), caption.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    column->Title()->SetCaption(caption);
  }
}

void TMemoryDataEngine::GetFieldValue(kz::TKzEColumn* Column, rtl::Variant& Value) {
  const auto it = std::find(fieldNames_.begin(), fieldNames_.end(), Column->FieldName());
  const auto index = static_cast<std::size_t>(it - fieldNames_.begin());
  if (it == fieldNames_.end() || Eof() || index >= rows_[index_].size()) {
    Value = rtl::Variant::Null();
    return;
  }
  Value = rows_[index_][index];
}

void TMemoryDataEngine::GetCellParams(int RowNumber, int ColumnIndex, vcl::TAlignment&, vcl::TFont*,
                                      vcl::TColor& Background) {
  if (OnCellParams) OnCellParams(RowNumber, ColumnIndex, Background);
}

}  // namespace kztest
