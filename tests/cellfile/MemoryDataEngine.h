#pragma once
// A data engine over rows held in memory, for driving the cell-file exporter
// without a table: one value per named field and row.

#include <functional>
#include <string>
#include <vector>

#include "engine/KzEEngine_DataEngine.h"

namespace kztest {

class TMemoryDataEngine : public kz::TKzECustomDataEngine {
 public:
  using Row = std::vector<rtl::Variant>;
  TMemoryDataEngine(std::vector<std::string> fieldNames, std::vector<Row> rows);
  // Rows numbered 1..Count in a single integer field "N".
  static std::vector<Row> NumberedRows(int count);

  void SavePosition() override { ++SavePositionCalls; }
  void RestorePosition() override { ++RestorePositionCalls; }
  // One column per field, its caption the field name in upper case.
  void FillColumns(kz::TKzEColumns* columns, kz::TKzEColumnBands* bands, bool reverse) override;
  bool Eof() override { return index_ >= static_cast<int>(rows_.size()); }
  void First() override { index_ = 0; }
  void Next() override { ++index_; }
  int RecordCount() override { return static_cast<int>(rows_.size()); }
  void GetFieldValue(kz::TKzEColumn* column, rtl::Variant& value) override;
  void GetCellParams(int rowNumber, int columnIndex, vcl::TAlignment& alignment, vcl::TFont* font,
                     vcl::TColor& background) override;

  // Called from GetCellParams when set.
  std::function<void(int rowNumber, int columnIndex, vcl::TColor& background)> OnCellParams;
  int SavePositionCalls = 0;
  int RestorePositionCalls = 0;

 private:
  std::vector<std::string> fieldNames_;
  std::vector<Row> rows_;
  int index_ = 0;
};

}  // namespace kztest
