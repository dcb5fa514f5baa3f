// The dataset engine and the DB-grid engine.
#include "engine/KzEEngDB.h"

namespace kz {

// ---------------------------------------------------------------------------
// TKzEDatasetDataEngine
// ---------------------------------------------------------------------------

TKzEDatasetDataEngine::TKzEDatasetDataEngine(vcl::TComponent* AOwner)
    : TKzECustomDBDataEngine(AOwner) {}

TKzEDatasetDataEngine::~TKzEDatasetDataEngine() = default;

const vcl::TPropertyTable* TKzEDatasetDataEngine::PublishedProperties() const {
  return &ClassProperties();
}

const vcl::TPropertyTable& TKzEDatasetDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEDatasetDataEngine>("Dataset", &TKzEDatasetDataEngine::Dataset,
                                              &TKzEDatasetDataEngine::SetDataset)});
  return table;
}

void TKzEDatasetDataEngine::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TKzECustomDBDataEngine::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == static_cast<vcl::TComponent*>(FDataset))
    FDataset = nullptr;
}

void TKzEDatasetDataEngine::SetDataset(bde::TDataSet* Value) {
  FDataset = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

bool TKzEDatasetDataEngine::Eof() {
  return SelectedRecord() ? FSingleRecordDone : TKzECustomDBDataEngine::Eof();
}

void TKzEDatasetDataEngine::First() {
  if (SelectedRecord())
    FSingleRecordDone = false;
  else
    TKzECustomDBDataEngine::First();
}

void TKzEDatasetDataEngine::Next() {
  if (SelectedRecord())
    FSingleRecordDone = true;
  else
    TKzECustomDBDataEngine::Next();
}

int TKzEDatasetDataEngine::RecordCount() {
  return SelectedRecord() ? 1 : TKzECustomDBDataEngine::RecordCount();
}

// ---------------------------------------------------------------------------
// TKzEDBGridDataEngine
// ---------------------------------------------------------------------------

TKzEDBGridDataEngine::TKzEDBGridDataEngine(vcl::TComponent* AOwner)
    : TKzECustomDBDataEngine(AOwner) {}

TKzEDBGridDataEngine::~TKzEDBGridDataEngine() = default;

const vcl::TPropertyTable* TKzEDBGridDataEngine::PublishedProperties() const {
  return &ClassProperties();
}

const vcl::TPropertyTable& TKzEDBGridDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEDBGridDataEngine>("DBGrid", &TKzEDBGridDataEngine::DBGrid,
                                             &TKzEDBGridDataEngine::SetDBGrid)});
  return table;
}

void TKzEDBGridDataEngine::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TKzECustomDBDataEngine::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FDBGrid) FDBGrid = nullptr;
}

void TKzEDBGridDataEngine::SetDBGrid(bde::TCustomDBGrid* Value) {
  FDBGrid = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

bde::TDataSet* TKzEDBGridDataEngine::GetDataset() {
  return FDBGrid != nullptr ? FDBGrid->DataSet() : nullptr;
}

void TKzEDBGridDataEngine::FillColumns(TKzEColumns* Columns, TKzEColumnBands* Bands,
                                       bool Reverse) {
  if (Columns != nullptr) Columns->Clear();
  if (Bands != nullptr) Bands->Clear();
  if (Columns == nullptr || FDBGrid == nullptr) return;
  const bde::TDBGridColumns& gridColumns = *FDBGrid->Columns();
  const int count = gridColumns.Count();
  for (int n = 0; n < count; ++n) {
    const bde::TColumn& source = *gridColumns.Items(Reverse ? count - 1 - n : n);
    TKzEColumn& column = *Columns->Add();
    column.SetFieldName(source.FieldName());
    column.SetAlignment(source.Alignment());
    column.SetColor(source.Color());
    column.SetFont(*source.Font());
    bde::TField* field = source.Field();
    if (field != nullptr) {
      column.SetWidth(field->DisplayWidth());
      column.SetPrecision(FieldColumnPrecision(*field));
      column.SetDataType(ValueCellType(field->DataType(), field->Value(), false));
      column.SetVisible(field->Visible());
    } else {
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
  return FDBGrid != nullptr ? FDBGrid->SelectedRows().Count() : 0;
}

void TKzEDBGridDataEngine::GotoSelected() {
  RequireDataset().GotoBookmark(FDBGrid->SelectedRows().Items(FSelectedIndex));
}

bool TKzEDBGridDataEngine::Eof() {
  if (!SelectedRecord()) return TKzECustomDBDataEngine::Eof();
  return FSelectedIndex >= SelectedCount();
}

void TKzEDBGridDataEngine::First() {
  if (!SelectedRecord()) {
    TKzECustomDBDataEngine::First();
    return;
  }
  FSelectedIndex = 0;
  if (SelectedCount() > 0) GotoSelected();
}

void TKzEDBGridDataEngine::Next() {
  if (!SelectedRecord()) {
    TKzECustomDBDataEngine::Next();
    return;
  }
  ++FSelectedIndex;
  if (!Eof()) GotoSelected();
}

int TKzEDBGridDataEngine::RecordCount() {
  return SelectedRecord() ? SelectedCount() : TKzECustomDBDataEngine::RecordCount();
}

}  // namespace kz
