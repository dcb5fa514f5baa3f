#include "tests/cellfile/MemoryDataEngine.h"

#include <algorithm>
#include <cctype>

namespace kztest {

TMemoryDataEngine::TMemoryDataEngine(std::vector<std::string> FieldNames, std::vector<Row> Rows)
    : FFieldNames(std::move(FieldNames)), FRows(std::move(Rows)) {}

std::vector<TMemoryDataEngine::Row> TMemoryDataEngine::NumberedRows(int Count) {
  std::vector<Row> rows;
  for (int i = 1; i <= Count; ++i) rows.push_back({rtl::Variant(i)});
  return rows;
}

void TMemoryDataEngine::FillColumns(kz::TKzEColumns* Columns, kz::TKzEColumnBands* Bands, bool Reverse) {
  kz::TKzECustomDataEngine::FillColumns(Columns, Bands, Reverse);
  for (const std::string& name : FFieldNames) {
    kz::TKzEColumn* column = Columns->Add();
    column->SetFieldName(name);
    std::string caption = name;
    std::transform(caption.begin(), caption.end(), caption.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    column->Title()->SetCaption(caption);
  }
}

void TMemoryDataEngine::GetFieldValue(kz::TKzEColumn* Column, rtl::Variant& Value) {
  const auto it = std::find(FFieldNames.begin(), FFieldNames.end(), Column->FieldName());
  const auto index = static_cast<std::size_t>(it - FFieldNames.begin());
  if (it == FFieldNames.end() || Eof() || index >= FRows[FIndex].size()) {
    Value = rtl::Variant::Null();
    return;
  }
  Value = FRows[FIndex][index];
}

void TMemoryDataEngine::GetCellParams(int RowNumber, int ColumnIndex, vcl::TAlignment&, vcl::TFont*,
                                      vcl::TColor& Background) {
  if (OnCellParams) OnCellParams(RowNumber, ColumnIndex, Background);
}

}  // namespace kztest
