#pragma once
// KzEEngWW: grids of other makers, reached through their published properties.
//
// A foreign grid is any custom control whose class publishes an object
// property "DataSource" (a data source), and
// - "Columns" (a collection whose items publish "FieldName"): a DB grid;
// - else "Selected" (a string list of "field<TAB>width<TAB>label" lines): a
//   ww-type grid;
// - else "Fields" (a collection of column items): a string-type grid.

#include "engine/KzEEngine_DataEngine.h"
#include "platform/bde/DBGrids.h"

namespace kz {

// The dataset behind a grid's published "DataSource"; none when the control
// publishes none, the property is empty, or it holds no data source.
bde::TDataSet* GetGridDataSet(vcl::TComponent* control);

// Classifies a control as a supported grid and tells its kind.
bool IsSupportedGrid(vcl::TComponent* control, bool& isWwGrid, bool& isAdvStringGrid);

// The grid's published "Selected" string list (with "DataSource"); none otherwise.
vcl::TStrings* GetGridSelectedFields(vcl::TComponent* control);

// The grid's published "Columns" collection, or "Fields" when there is no
// "Columns" (with "DataSource"); none otherwise.
vcl::TCollection* GetGridColumns(vcl::TComponent* control);

// Reads a ww-type grid: its "Selected" list names the exported fields.
class TKzEwwDBGridDataEngine : public TKzECustomDBDataEngine {
 public:
  explicit TKzEwwDBGridDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzEwwDBGridDataEngine() override;
  VCL_CLASS_NAME(TKzEwwDBGridDataEngine)
  const vcl::TPropertyTable* PublishedProperties() const override;
  static const vcl::TPropertyTable& ClassProperties();

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // Columns from the "Selected" lines (filled from the visible fields first
  // when the list is empty); no OnFillColumns.
  void FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) override;
  // With ExportFooters, the last record (a footer row) is not a data record.
  bool IsDataRecord(int recordIndex) override;
  void First() override;
  void Next() override;
  bde::TDataSet* GetDataset() override { return GetGridDataSet(dbGrid_); }
  std::string DatasetPropertyName() override { return GridDataSourceName(dbGrid_); }

  vcl::TComponent* DBGrid() const { return dbGrid_; }
  // Accepts a ww-type grid or none; anything else raises message 0 with the
  // control's name and keeps the previous grid.
  void SetDBGrid(vcl::TComponent* value);
  bool ExportFooters() const { return exportFooters_; }
  void SetExportFooters(bool value) { exportFooters_ = value; }
  int RecordIndex() const { return recordIndex_; }

 private:
  int recordIndex_ = 0;
  vcl::TComponent* dbGrid_ = nullptr;
  bool exportFooters_ = false;
};

// Reads a string-type grid: its column items name the exported fields.
class TKzEDBAdvStringGridDataEngine : public TKzECustomDBDataEngine {
 public:
  explicit TKzEDBAdvStringGridDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzEDBAdvStringGridDataEngine() override;
  VCL_CLASS_NAME(TKzEDBAdvStringGridDataEngine)
  const vcl::TPropertyTable* PublishedProperties() const override;
  static const vcl::TPropertyTable& ClassProperties();

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // Columns from the grid's column items; from the dataset when it has none.
  void FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) override;
  bde::TDataSet* GetDataset() override { return GetGridDataSet(dbGrid_); }
  std::string DatasetPropertyName() override { return GridDataSourceName(dbGrid_); }

  vcl::TComponent* DBGrid() const { return dbGrid_; }
  // Accepts a string-type grid or none; anything else raises message 0 with
  // the control's name and keeps the previous grid.
  void SetDBGrid(vcl::TComponent* value);

 private:
  vcl::TComponent* dbGrid_ = nullptr;
};

}  // namespace kz
