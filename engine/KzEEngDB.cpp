// The dataset engine and the DB-grid engine.
#include "engine/KzEEngDB.h"

namespace kz {

// ---------------------------------------------------------------------------
// TKzEDatasetDataEngine
// ---------------------------------------------------------------------------

TKzEDatasetDataEngine::TKzEDatasetDataEngine(vcl::TComponent* owner) : TKzECustomDBDataEngine(owner) {}

TKzEDatasetDataEngine::~TKzEDatasetDataEngine() = default;

const vcl::TPropertyTable* TKzEDatasetDataEngine::PublishedProperties() const { return &ClassProperties(); }

const vcl::TPropertyTable& TKzEDatasetDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEDatasetDataEngine>("Dataset", &TKzEDatasetDataEngine::Dataset,
                                              &TKzEDatasetDataEngine::SetDataset)});
  return table;
}

void TKzEDatasetDataEngine::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKzECustomDBDataEngine::Notification(component, operation);
  // The pointer is cleared when its dataset is removed, so the engine never reads a freed dataset;
  // the cast is needed to compare against the component pointer.
  if (operation == vcl::opRemove && component == static_cast<vcl::TComponent*>(dataset_)) dataset_ = nullptr;
}

void TKzEDatasetDataEngine::SetDataset(bde::TDataSet* value) {
  dataset_ = value;
  // FreeNotification makes the dataset call Notification with opRemove when it is freed, which the
  // check above relies on.
  if (value != nullptr) value->FreeNotification(this);
}

bool TKzEDatasetDataEngine::Eof() {
  // With SelectedRecord, end of data is only the flag; the dataset is never moved.
  return SelectedRecord() ? singleRecordDone_ : TKzECustomDBDataEngine::Eof();
}

void TKzEDatasetDataEngine::First() {
  // Resets the flag without moving the dataset, so the current record is delivered exactly once.
  if (SelectedRecord())
    singleRecordDone_ = false;
  else
    TKzECustomDBDataEngine::First();
}

void TKzEDatasetDataEngine::Next() {
  // Marks the single record done, so the next Eof returns true.
  if (SelectedRecord())
    singleRecordDone_ = true;
  else
    TKzECustomDBDataEngine::Next();
}

int TKzEDatasetDataEngine::RecordCount() {
  return SelectedRecord() ? 1 : TKzECustomDBDataEngine::RecordCount();
}

// ---------------------------------------------------------------------------
// TKzEDBGridDataEngine
// ---------------------------------------------------------------------------

TKzEDBGridDataEngine::TKzEDBGridDataEngine(vcl::TComponent* owner) : TKzECustomDBDataEngine(owner) {}

TKzEDBGridDataEngine::~TKzEDBGridDataEngine() = default;

const vcl::TPropertyTable* TKzEDBGridDataEngine::PublishedProperties() const { return &ClassProperties(); }

const vcl::TPropertyTable& TKzEDBGridDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEDBGridDataEngine>("DBGrid", &TKzEDBGridDataEngine::DBGrid,
                                             &TKzEDBGridDataEngine::SetDBGrid)});
  return table;
}

void TKzEDBGridDataEngine::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKzECustomDBDataEngine::Notification(component, operation);
  // Same removal handling as the dataset engine, for the grid.
  if (operation == vcl::opRemove && component == dbGrid_) dbGrid_ = nullptr;
}

void TKzEDBGridDataEngine::SetDBGrid(bde::TCustomDBGrid* value) {
  dbGrid_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

bde::TDataSet* TKzEDBGridDataEngine::GetDataset() {
  // Null when no grid is set; the grid's own DataSet may also be null.
  return dbGrid_ != nullptr ? dbGrid_->DataSet() : nullptr;
}

void TKzEDBGridDataEngine::FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) {
  // Both lists are cleared before the grid is checked, so a missing grid leaves them empty; bands
  // are never refilled here.
  if (columns != nullptr) columns->Clear();
  if (bands != nullptr) bands->Clear();
  if (columns == nullptr || dbGrid_ == nullptr) return;
  const bde::TDBGridColumns& gridColumns = *dbGrid_->Columns();
  const int count = gridColumns.Count();
  for (int n = 0; n < count; ++n) {
    // With reverse, n maps to count - 1 - n, e.g. 3 columns are read as 2, 1, 0.
    const bde::TColumn& source = *gridColumns.Items(reverse ? count - 1 - n : n);
    TKzEColumn& column = *columns->Add();
    column.SetFieldName(source.FieldName());
    column.SetAlignment(source.Alignment());
    column.SetColor(source.Color());
    column.SetFont(*source.Font());
    bde::TField* field = source.Field();
    if (field != nullptr) {
      column.SetWidth(field->DisplayWidth());
      column.SetPrecision(FieldColumnPrecision(*field));
      // The cell type is taken from the field's value in the current record, without blanking.
      column.SetDataType(ValueCellType(field->DataType(), field->Value(), false));
      column.SetVisible(field->Visible());
    } else {
      // A grid column with no bound field gets width 10 and stays visible, with no precision or
      // data type set.
      column.SetWidth(10);
      column.SetVisible(true);
    }
    TKzEColumnTitle& title = *column.Title();
    title.SetCaption(source.Title()->Caption());
    title.SetAlignment(source.Title()->Alignment());
    title.SetFont(*source.Title()->Font());
    title.SetColor(source.Title()->Color());
  }
}

int TKzEDBGridDataEngine::SelectedCount() const {
  return dbGrid_ != nullptr ? dbGrid_->SelectedRows().Count() : 0;
}

void TKzEDBGridDataEngine::GotoSelected() {
  // Expects a grid and selectedIndex_ below SelectedCount; First and Next call this only after
  // checking both.
  RequireDataset().GotoBookmark(dbGrid_->SelectedRows().Items(selectedIndex_));
}

bool TKzEDBGridDataEngine::Eof() {
  if (!SelectedRecord()) return TKzECustomDBDataEngine::Eof();
  // With SelectedRecord, end of data comes when the index reaches the number of selected rows, so
  // an empty selection is at its end at once.
  return selectedIndex_ >= SelectedCount();
}

void TKzEDBGridDataEngine::First() {
  if (!SelectedRecord()) {
    TKzECustomDBDataEngine::First();
    return;
  }
  selectedIndex_ = 0;
  // Moves to the first bookmark only if one exists, so an empty selection never indexes the list.
  if (SelectedCount() > 0) GotoSelected();
}

void TKzEDBGridDataEngine::Next() {
  if (!SelectedRecord()) {
    TKzECustomDBDataEngine::Next();
    return;
  }
  ++selectedIndex_;
  // Advances the index first and moves only while a selected row remains, so the last step does
  // not read past the list.
  if (!Eof()) GotoSelected();
}

int TKzEDBGridDataEngine::RecordCount() {
  // With SelectedRecord the count is the number of selected rows, 0 without a grid.
  return SelectedRecord() ? SelectedCount() : TKzECustomDBDataEngine::RecordCount();
}

}  // namespace kz
