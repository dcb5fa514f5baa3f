// The event-driven data engine and the dataset-reading base engine.
#include "engine/KzEEngine_DataEngine.h"

#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

// ---------------------------------------------------------------------------
// TKzECustomDataEngine
// ---------------------------------------------------------------------------

TKzECustomDataEngine::TKzECustomDataEngine(vcl::TComponent* owner) : vcl::TComponent(owner) {}

TKzECustomDataEngine::~TKzECustomDataEngine() = default;

void TKzECustomDataEngine::EnableControls() {}

void TKzECustomDataEngine::DisableControls() {}

// The base engine has no position of its own, so saving it only fires OnBeforeExecute; the dataset
// engine also takes a bookmark.
void TKzECustomDataEngine::SavePosition() {
  if (OnBeforeExecute) OnBeforeExecute(this);
}

void TKzECustomDataEngine::RestorePosition() {
  if (OnAfterExecute) OnAfterExecute(this);
}

// Columns and bands are emptied before OnFillColumns, so the handler starts from empty lists; a
// null columns pointer is still passed to the handler.
void TKzECustomDataEngine::ClearColumnsAndFire(TKzEColumns* columns, TKzEColumnBands* bands) {
  if (columns != nullptr) columns->Clear();
  if (bands != nullptr) bands->Clear();
  if (OnFillColumns) OnFillColumns(columns);
}

void TKzECustomDataEngine::FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool) {
  ClearColumnsAndFire(columns, bands);
}

bool TKzECustomDataEngine::IsDataRecord(int) { return true; }

// The walk ends at once without OnGetValue, or without both OnNext and OnCount. With only OnNext,
// it ends when a handler sets abort. With OnCount returning 3, it ends when delivered_ reaches 3.
// A negative count means no count limit applies.
bool TKzECustomDataEngine::Eof() {
  if (!OnGetValue || (!OnNext && !OnCount) || aborted_) return true;
  if (OnCount) {
    const int count = RecordCount();
    if (count >= 0 && delivered_ >= count) return true;
  }
  return false;
}

// The counter and abort flag are reset before OnFirst, so a restarted walk counts from zero.
void TKzECustomDataEngine::DoFirst() {
  delivered_ = 0;
  aborted_ = false;
  if (OnFirst) OnFirst(this);
}

// abort starts false on each step, so a handler that leaves it untouched continues; the step is
// counted even when it aborts.
void TKzECustomDataEngine::DoNext() {
  bool abort = false;
  if (OnNext) OnNext(this, abort);
  aborted_ = abort;
  ++delivered_;
}

void TKzECustomDataEngine::First() { DoFirst(); }

void TKzECustomDataEngine::Next() { DoNext(); }

void TKzECustomDataEngine::GetFieldValue(TKzEColumn* column, rtl::Variant& value) {
  // The value is reset first, so with no handler, or a handler that sets nothing, the result is
  // Null rather than an earlier record's value.
  value = rtl::Variant::Null();
  if (OnGetValue) OnGetValue(this, column, value);
}

void TKzECustomDataEngine::GetCellParams(int, int, vcl::TAlignment&, vcl::TFont*, vcl::TColor&) {}

int TKzECustomDataEngine::RecordCount() {
  int count = 0;
  // Without OnCount the count is 0.
  if (OnCount) OnCount(this, count);
  return count;
}

bde::TFieldType TKzECustomDataEngine::GetColumnDataType(TKzEColumn* column) {
  // A null column is treated as a string column.
  return CellTypeFieldType(column != nullptr ? column->DataType() : ctString);
}

bool TKzECustomDataEngine::IsColumnRequired(TKzEColumn*) { return false; }

bool TKzECustomDataEngine::IsColumnReadOnly(TKzEColumn*) { return false; }

bde::TField* TKzECustomDataEngine::FindField(TKzEColumn*) { return nullptr; }

// ---------------------------------------------------------------------------
// Columns from fields
// ---------------------------------------------------------------------------

int FieldColumnPrecision(bde::TField& field) {
  const auto* floatField = dynamic_cast<const bde::TFloatField*>(&field);
  if (floatField == nullptr) return 0;
  // A float field whose Precision is 15 is given precision 0, like non-float fields; any other
  // precision passes through.
  return floatField->Precision() == 15 ? 0 : floatField->Precision();
}

void FillColumnFromField(TKzEColumn& column, bde::TField& field) {
  column.SetAlignment(field.Alignment());
  column.SetFieldName(field.FieldName());
  // This must follow SetFieldName, which resets the index to -1.
  column.SetFieldIndex(field.Index());
  column.SetColor(vcl::clWhite);
  column.SetWidth(field.DisplayWidth());
  column.SetVisible(field.Visible());
  column.SetPrecision(FieldColumnPrecision(field));
  column.SetDataType(FieldTypeCellType(field.DataType()));
  TKzEColumnTitle& title = *column.Title();
  title.SetCaption(field.DisplayLabel());
  title.SetAlignment(field.Alignment());
  // Bold is added to the title font's existing style instead of replacing it.
  title.Font()->SetStyle(title.Font()->Style() + vcl::fsBold);
  title.SetColor(vcl::clSilver);
}

// ---------------------------------------------------------------------------
// TKzECustomDBDataEngine
// ---------------------------------------------------------------------------

TKzECustomDBDataEngine::TKzECustomDBDataEngine(vcl::TComponent* owner) : TKzECustomDataEngine(owner) {}

TKzECustomDBDataEngine::~TKzECustomDBDataEngine() = default;

bde::TDataSet* TKzECustomDBDataEngine::GetDataset() { return nullptr; }

std::string TKzECustomDBDataEngine::DatasetPropertyName() {
  // An engine without a Name uses its class name before ".Dataset".
  return (Name().empty() ? std::string(ClassName()) : Name()) + ".Dataset";
}

bde::TDataSet& TKzECustomDBDataEngine::RequireDataset() {
  bde::TDataSet* dataSet = GetDataset();
  if (dataSet == nullptr)
    throw rtl::Exception(rtl::Format(CatalogueText(msgPropertyNotSpecified), {DatasetPropertyName()}));
  return *dataSet;
}

std::string GridDataSourceName(const vcl::TComponent* grid) {
  if (grid == nullptr) return "DBGrid";
  // Example: a grid named Grid1 gives "Grid1.DataSource", an unnamed grid gives its class name,
  // and no grid gives "DBGrid".
  return (grid->Name().empty() ? std::string(grid->ClassName()) : grid->Name()) + ".DataSource";
}

void TKzECustomDBDataEngine::EnableControls() {
  if (bde::TDataSet* dataSet = GetDataset()) dataSet->EnableControls();
}

void TKzECustomDBDataEngine::DisableControls() {
  if (bde::TDataSet* dataSet = GetDataset()) dataSet->DisableControls();
}

void TKzECustomDBDataEngine::SavePosition() {
  TKzECustomDataEngine::SavePosition();
  // OnBeforeExecute has already fired before RequireDataset can throw for a missing dataset.
  savedBookmark_ = RequireDataset().GetBookmark();
}

void TKzECustomDBDataEngine::RestorePosition() {
  TKzECustomDataEngine::RestorePosition();
  bde::TDataSet* dataSet = GetDataset();
  if (dataSet == nullptr) return;
  // The saved position is released even when returning to it fails.
  const rtl::ScopeExit release([&] {
    dataSet->FreeBookmark(savedBookmark_);
    savedBookmark_ = bde::TBookmark{};
  });
  dataSet->GotoBookmark(savedBookmark_);
}

void TKzECustomDBDataEngine::AppendFieldColumns(TKzEColumns* columns, bool reverse) {
  bde::TDataSet* dataSet = GetDataset();
  // The columns are appended to what is already there, not replaced.
  if (columns == nullptr || dataSet == nullptr || dataSet->FieldCount() == 0) return;
  const int count = dataSet->FieldCount();
  for (int n = 0; n < count; ++n) {
    // Example: with fields A, B, C, reverse gives the columns C, B, A.
    bde::TField* field = dataSet->Fields(reverse ? count - 1 - n : n);
    FillColumnFromField(*columns->Add(), *field);
  }
}

void TKzECustomDBDataEngine::FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) {
  // The base call clears the lists and fires OnFillColumns before the field columns are appended,
  // so those columns come after any the handler added.
  TKzECustomDataEngine::FillColumns(columns, bands, reverse);
  AppendFieldColumns(columns, reverse);
}

bool TKzECustomDBDataEngine::Eof() {
  bde::TDataSet* dataSet = GetDataset();
  return dataSet == nullptr || dataSet->Eof();
}

void TKzECustomDBDataEngine::First() {
  // The lookup cache is emptied at the start of each walk, so field pointers from an earlier walk
  // are not reused.
  fieldLookups_.clear();
  lastLookup_ = 0;
  // OnFirst fires before the dataset moves to its first record.
  DoFirst();
  RequireDataset().First();
}

void TKzECustomDBDataEngine::Next() {
  DoNext();
  RequireDataset().Next();
}

void TKzECustomDBDataEngine::GetFieldValue(TKzEColumn* column, rtl::Variant& value) {
  bde::TField* field = FindField(column);
  // A column with no matching field reads as Null.
  value = field != nullptr ? field->Value() : rtl::Variant::Null();
}

int TKzECustomDBDataEngine::RecordCount() {
  // A count of 0 is not kept: an empty or missing dataset is asked again on the next call. A
  // nonzero count is returned from the cache without asking the dataset.
  if (cachedRecordCount_ != 0) return cachedRecordCount_;
  bde::TDataSet* dataSet = GetDataset();
  cachedRecordCount_ = dataSet != nullptr ? dataSet->RecordCount() : 0;
  return cachedRecordCount_;
}

bool TKzECustomDBDataEngine::IsColumnRequired(TKzEColumn* column) {
  bde::TField* field = FindField(column);
  return field != nullptr && field->Required();
}

bool TKzECustomDBDataEngine::IsColumnReadOnly(TKzEColumn* column) {
  bde::TField* field = FindField(column);
  return field != nullptr && field->ReadOnly();
}

TKzECustomDBDataEngine::TFieldLookup& TKzECustomDBDataEngine::LookupOf(const TKzEColumn* column) {
  const size_t count = fieldLookups_.size();
  // The slot after the last hit is tried first, so a walk that asks for columns in the same order
  // on every record finds each one in a single comparison. Example: with entries for a, b, c at 0,
  // 1, 2, after a hit at 1 a query for c checks slot 2 first; after slot 2 the guess wraps to 0.
  const size_t next = lastLookup_ + 1 < count ? lastLookup_ + 1 : 0;
  if (next < count && fieldLookups_[next].Column == column) {
    lastLookup_ = next;
    return fieldLookups_[next];
  }
  for (size_t i = 0; i < count; ++i) {
    if (fieldLookups_[i].Column == column) {
      lastLookup_ = i;
      return fieldLookups_[i];
    }
  }
  // Columns made and dropped between walks must not pile up.
  constexpr size_t kMaxLookups = 1024;
  if (count >= kMaxLookups) fieldLookups_.clear();
  // The new entry becomes the last hit, so the next call tries the slot after it.
  lastLookup_ = fieldLookups_.size();
  fieldLookups_.emplace_back().Column = column;
  return fieldLookups_.back();
}

bde::TField* TKzECustomDBDataEngine::FindField(TKzEColumn* column) {
  if (column == nullptr) return nullptr;
  bde::TDataSet* dataSet = GetDataset();
  if (dataSet == nullptr) return nullptr;
  const std::string& name = column->FieldName();
  // A column filled from the table names its field by position: a second
  // field of the same name is not the first one.
  const int index = column->FieldIndex();
  // Example: with fields Id, Name, Name at positions 0, 1, 2, a column filled from position 2 gets
  // field 2, while a search by name would give field 1.
  if (index >= 0 && index < dataSet->FieldCount()) {
    bde::TField* field = dataSet->Fields(index);
    // If the field at that position now has another name, the search by name below is used
    // instead.
    if (field->FieldName() == name) return field;
  }
  TFieldLookup& lookup = LookupOf(column);
  // Fields live from one opening of the dataset to the next, and keep their
  // names: the same field object at the same position is still the answer.
  if (lookup.Field != nullptr && lookup.DataSet == dataSet && lookup.FieldName == name &&
      lookup.FieldCount == dataSet->FieldCount() && dataSet->Fields(lookup.Index) == lookup.Field &&
      lookup.Field->FieldName() == lookup.FoundName)
    return lookup.Field;
  // A miss is stored with a null Field, so the cache check above fails and the next call searches
  // by name again.
  bde::TField* field = dataSet->FindField(name);
  lookup.DataSet = dataSet;
  lookup.FieldName = name;
  lookup.FieldCount = dataSet->FieldCount();
  lookup.Field = field;
  // Index is only read back while Field is not null, so the 0 for a miss is never used to pick a
  // field.
  lookup.Index = field != nullptr ? field->Index() : 0;
  lookup.FoundName = field != nullptr ? field->FieldName() : std::string();
  return field;
}

}  // namespace kz
