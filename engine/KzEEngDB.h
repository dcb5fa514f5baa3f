#pragma once
// KzEEngDB: the dataset engine and the DB-grid engine.

#include "engine/KzEEngine_DataEngine.h"
#include "platform/bde/DBGrids.h"

namespace kz {

// Reads a dataset. With SelectedRecord it delivers only the current record
// and leaves the dataset where it stands.
class TKzEDatasetDataEngine : public TKzECustomDBDataEngine {
 public:
  explicit TKzEDatasetDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzEDatasetDataEngine() override;
  VCL_CLASS_NAME(TKzEDatasetDataEngine)
  const vcl::TPropertyTable* PublishedProperties() const override;
  static const vcl::TPropertyTable& ClassProperties();

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  bool Eof() override;
  void First() override;
  void Next() override;
  int RecordCount() override;
  bde::TDataSet* GetDataset() override { return dataset_; }

  bde::TDataSet* Dataset() const { return dataset_; }
  void SetDataset(bde::TDataSet* value);
  bool SingleRecordDone() const { return singleRecordDone_; }

 private:
  bool singleRecordDone_ = false;
  bde::TDataSet* dataset_ = nullptr;
};

// Reads the dataset behind a DB grid, in the grid's columns. With
// SelectedRecord it delivers the grid's selected rows in list order.
class TKzEDBGridDataEngine : public TKzECustomDBDataEngine {
 public:
  explicit TKzEDBGridDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzEDBGridDataEngine() override;
  VCL_CLASS_NAME(TKzEDBGridDataEngine)
  const vcl::TPropertyTable* PublishedProperties() const override;
  static const vcl::TPropertyTable& ClassProperties();

  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // Columns from the grid's columns; no OnFillColumns.
  void FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) override;
  bool Eof() override;
  void First() override;
  void Next() override;
  int RecordCount() override;
  // The grid's data source's dataset when all three are assigned.
  bde::TDataSet* GetDataset() override;
  std::string DatasetPropertyName() override { return GridDataSourceName(dbGrid_); }

  bde::TCustomDBGrid* DBGrid() const { return dbGrid_; }
  void SetDBGrid(bde::TCustomDBGrid* value);
  int SelectedIndex() const { return selectedIndex_; }

 private:
  int SelectedCount() const;
  void GotoSelected();

  int selectedIndex_ = 0;
  bde::TCustomDBGrid* dbGrid_ = nullptr;
};

}  // namespace kz
