// Grids of other makers: classification through published properties, and
// the ww-type and string-type grid engines.
#include "engine/KzEEngWW.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

namespace {

bool IsObjectProperty(const vcl::TObject* object, const char* name) {
  // True only for a published property whose type is an object.
  const vcl::TPropInfo* info = vcl::GetPropInfo(object, name);
  return info != nullptr && info->IsObject();
}

bool IsValueProperty(const vcl::TObject* object, const char* name) {
  // True for a published property that is not an object, such as an ordinal or a string.
  const vcl::TPropInfo* info = vcl::GetPropInfo(object, name);
  return info != nullptr && !info->IsObject();
}

bool IsStringProperty(const vcl::TObject* object, const char* name) {
  // Accepts either string kind.
  return vcl::PropIsType(object, name, vcl::tkLString) || vcl::PropIsType(object, name, vcl::tkString);
}

// A custom control that publishes an object property "DataSource".
bool HasDataSourceProperty(vcl::TComponent* control) {
  // Every grid check starts here: the control must be a TCustomControl and publish a DataSource
  // object.
  return dynamic_cast<vcl::TCustomControl*>(control) != nullptr && IsObjectProperty(control, "DataSource");
}

// The published font of an object when it has one.
vcl::TFont* PublishedFont(const vcl::TObject* object, const char* name) {
  // Null when the object has no object property of that name.
  return IsObjectProperty(object, name) ? vcl::GetObjectProp<vcl::TFont>(object, name) : nullptr;
}

[[noreturn]] void RaiseWrongGrid(vcl::TComponent* control) {
  // The message names the control; both grid setters throw it when the grid is of the wrong kind.
  throw rtl::Exception(rtl::Format(CatalogueText(msgPropertyNotSpecified), {control->Name()}));
}

// The field name of a "Selected" line: the text before the first tab.
std::string SelectedLineField(const std::string& line) { return line.substr(0, line.find('\t')); }

// The label of a "Selected" line: the text after the second tab, else the field name.
std::string SelectedLineLabel(const std::string& line) {
  // e.g. "Name\t20\tCustomer name" gives the label "Customer name", while "Name\t20" or "Name"
  // gives "Name".
  const auto first = line.find('\t');
  const auto second = first == std::string::npos ? first : line.find('\t', first + 1);
  return second == std::string::npos ? SelectedLineField(line) : line.substr(second + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Foreign-grid functions
// ---------------------------------------------------------------------------

bde::TDataSet* GetGridDataSet(vcl::TComponent* control) {
  // A null data source gives no dataset.
  if (!HasDataSourceProperty(control)) return nullptr;
  auto* dataSource = vcl::As<bde::TDataSource>(vcl::GetObjectProp(control, "DataSource"));
  return dataSource != nullptr ? dataSource->DataSet() : nullptr;
}

bool IsSupportedGrid(vcl::TComponent* control, bool& isWwGrid, bool& isAdvStringGrid) {
  if (!HasDataSourceProperty(control)) return false;
  // Checked in order Columns, Selected, Fields, so a grid with several of these is classed by the
  // first one found.
  if (IsObjectProperty(control, "Columns")) {
    vcl::TObject* columns = nullptr;
    // A Columns getter that throws makes the grid unsupported instead of passing the exception on.
    try {
      columns = vcl::GetObjectProp(control, "Columns");
    } catch (const std::exception&) {
      return false;
    }
    const auto* collection = dynamic_cast<vcl::TCollection*>(columns);
    if (collection == nullptr) return false;
    isWwGrid = false;
    isAdvStringGrid = false;
    // A Columns grid is supported only if its item class publishes FieldName; both flags are false
    // for this kind.
    return vcl::IsPublishedProp(collection->ItemClassProperties(), "FieldName");
  }
  if (IsObjectProperty(control, "Selected")) {
    isWwGrid = true;
    isAdvStringGrid = false;
    return true;
  }
  if (IsObjectProperty(control, "Fields")) {
    isWwGrid = false;
    isAdvStringGrid = true;
    return true;
  }
  // The flags are written only on the three classified paths; on every other false return they
  // keep the caller's values.
  return false;
}

vcl::TStrings* GetGridSelectedFields(vcl::TComponent* control) {
  // Unlike IsSupportedGrid, this needs only the two object properties, not a TCustomControl.
  if (control == nullptr || !IsObjectProperty(control, "DataSource") ||
      !IsObjectProperty(control, "Selected"))
    return nullptr;
  return vcl::As<vcl::TStrings>(vcl::GetObjectProp(control, "Selected"));
}

vcl::TCollection* GetGridColumns(vcl::TComponent* control) {
  if (control == nullptr || !IsObjectProperty(control, "DataSource")) return nullptr;
  // Columns is preferred to Fields when a grid has both.
  const char* name = IsObjectProperty(control, "Columns")  ? "Columns"
                     : IsObjectProperty(control, "Fields") ? "Fields"
                                                           : nullptr;
  if (name == nullptr) return nullptr;
  return vcl::As<vcl::TCollection>(vcl::GetObjectProp(control, name));
}

// ---------------------------------------------------------------------------
// TKzEwwDBGridDataEngine
// ---------------------------------------------------------------------------

TKzEwwDBGridDataEngine::TKzEwwDBGridDataEngine(vcl::TComponent* owner) : TKzECustomDBDataEngine(owner) {}

TKzEwwDBGridDataEngine::~TKzEwwDBGridDataEngine() = default;

const vcl::TPropertyTable* TKzEwwDBGridDataEngine::PublishedProperties() const { return &ClassProperties(); }

const vcl::TPropertyTable& TKzEwwDBGridDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEwwDBGridDataEngine>("DBGrid", &TKzEwwDBGridDataEngine::DBGrid,
                                               &TKzEwwDBGridDataEngine::SetDBGrid),
       vcl::ValueProp<TKzEwwDBGridDataEngine>("ExportFooters", &TKzEwwDBGridDataEngine::ExportFooters,
                                              &TKzEwwDBGridDataEngine::SetExportFooters)});
  return table;
}

void TKzEwwDBGridDataEngine::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKzECustomDBDataEngine::Notification(component, operation);
  if (operation == vcl::opRemove && component == dbGrid_) dbGrid_ = nullptr;
}

void TKzEwwDBGridDataEngine::SetDBGrid(vcl::TComponent* value) {
  // A non-null grid is checked before it is stored, so a wrong kind throws and dbGrid_ keeps its
  // old value; null clears without a check.
  if (value != nullptr) {
    bool isWWGrid = false;
    bool isAdvStringGrid = false;
    if (!IsSupportedGrid(value, isWWGrid, isAdvStringGrid) || !isWWGrid) RaiseWrongGrid(value);
    value->FreeNotification(this);
  }
  dbGrid_ = value;
}

void TKzEwwDBGridDataEngine::FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) {
  if (columns != nullptr) columns->Clear();
  if (bands != nullptr) bands->Clear();
  // Lists are cleared before the Selected check, so a grid without Selected leaves them empty.
  vcl::TStrings* selected = GetGridSelectedFields(dbGrid_);
  if (columns == nullptr || selected == nullptr) return;
  bde::TDataSet* dataSet = GetDataset();

  // An empty Selected list is filled into the grid itself with one "name\twidth\tlabel" line per
  // visible field, so later calls find it already filled.
  if (selected->Count() == 0 && dataSet != nullptr) {
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
      bde::TField& field = *dataSet->Fields(i);
      if (!field.Visible()) continue;
      selected->Add(field.FieldName() + "\t" + rtl::IntToStr(field.DisplayWidth()) + "\t" +
                    field.DisplayLabel());
    }
  }

  // The grid's fonts and colour presence are read once and applied to every column.
  vcl::TFont* gridFont = PublishedFont(dbGrid_, "Font");
  vcl::TFont* titleFont = PublishedFont(dbGrid_, "TitleFont");
  const bool hasColor = IsValueProperty(dbGrid_, "Color");
  const int count = selected->Count();
  for (int n = 0; n < count; ++n) {
    const std::string line = selected->Get(reverse ? count - 1 - n : n);
    const std::string fieldName = SelectedLineField(line);
    bde::TField* field = dataSet != nullptr ? dataSet->FindField(fieldName) : nullptr;
    TKzEColumn& column = *columns->Add();
    column.SetFieldName(fieldName);
    TKzEColumnTitle& title = *column.Title();
    // A found field supplies alignment, width, visibility and caption; the width and label in the
    // Selected line are then ignored.
    if (field != nullptr) {
      column.SetAlignment(field->Alignment());
      column.SetWidth(field->DisplayWidth());
      column.SetVisible(field->Visible());
      title.SetCaption(field->DisplayLabel());
      title.SetAlignment(field->Alignment());
    } else {
      // A line naming a field the dataset lacks: an empty visible column.
      column.SetWidth(10);
      column.SetVisible(true);
      title.SetCaption(SelectedLineLabel(line));
    }
    // The grid's Color is read through the property for each column.
    if (hasColor) column.SetColor(static_cast<vcl::TColor>(vcl::GetOrdProp(dbGrid_, "Color")));
    if (gridFont != nullptr) column.SetFont(*gridFont);
    if (titleFont != nullptr) title.SetFont(*titleFont);
    // Title colour is always silver, whatever the grid shows.
    title.SetColor(vcl::clSilver);
  }
}

bool TKzEwwDBGridDataEngine::IsDataRecord(int recordIndex) {
  if (!exportFooters_) return true;
  // With ExportFooters the last record is the footer, e.g. RecordCount 10 makes indices 0 to 8
  // data and 9 not.
  return recordIndex < RecordCount() - 1;
}

void TKzEwwDBGridDataEngine::First() {
  // recordIndex_ is reset before moving so IsDataRecord counts from 0 in step with the dataset.
  recordIndex_ = 0;
  TKzECustomDBDataEngine::First();
}

void TKzEwwDBGridDataEngine::Next() {
  // Counts each step forward, keeping recordIndex_ equal to the position of the current record.
  ++recordIndex_;
  TKzECustomDBDataEngine::Next();
}

// ---------------------------------------------------------------------------
// TKzEDBAdvStringGridDataEngine
// ---------------------------------------------------------------------------

TKzEDBAdvStringGridDataEngine::TKzEDBAdvStringGridDataEngine(vcl::TComponent* owner)
    : TKzECustomDBDataEngine(owner) {}

TKzEDBAdvStringGridDataEngine::~TKzEDBAdvStringGridDataEngine() = default;

const vcl::TPropertyTable* TKzEDBAdvStringGridDataEngine::PublishedProperties() const {
  return &ClassProperties();
}

const vcl::TPropertyTable& TKzEDBAdvStringGridDataEngine::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TKzEDBAdvStringGridDataEngine>("DBGrid", &TKzEDBAdvStringGridDataEngine::DBGrid,
                                                      &TKzEDBAdvStringGridDataEngine::SetDBGrid)});
  return table;
}

void TKzEDBAdvStringGridDataEngine::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKzECustomDBDataEngine::Notification(component, operation);
  if (operation == vcl::opRemove && component == dbGrid_) dbGrid_ = nullptr;
}

void TKzEDBAdvStringGridDataEngine::SetDBGrid(vcl::TComponent* value) {
  if (value != nullptr) {
    bool isWWGrid = false;
    bool isAdvStringGrid = false;
    // Same check as the ww setter, but requires the Fields kind.
    if (!IsSupportedGrid(value, isWWGrid, isAdvStringGrid) || !isAdvStringGrid) RaiseWrongGrid(value);
    value->FreeNotification(this);
  }
  dbGrid_ = value;
}

void TKzEDBAdvStringGridDataEngine::FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) {
  vcl::TCollection* items = GetGridColumns(dbGrid_);
  // Without a column collection, or with an empty one, the base engine's FillColumns builds the
  // columns.
  if (items == nullptr || items->Count() == 0) {
    TKzECustomDBDataEngine::FillColumns(columns, bands, reverse);
    return;
  }
  // Cleared only after the fallback check, since the base method handles the lists itself.
  if (columns != nullptr) columns->Clear();
  if (bands != nullptr) bands->Clear();
  if (columns == nullptr) return;
  bde::TDataSet* dataSet = GetDataset();
  const int count = items->Count();
  for (int n = 0; n < count; ++n) {
    const vcl::TCollectionItem* item = items->Items(reverse ? count - 1 - n : n);
    TKzEColumn& column = *columns->Add();
    // Each property is read only when the item publishes it as a value, so item classes lacking
    // some keep the column's defaults.
    if (IsValueProperty(item, "FieldName")) column.SetFieldName(vcl::GetStrProp(item, "FieldName"));
    if (IsValueProperty(item, "Alignment"))
      column.SetAlignment(static_cast<vcl::TAlignment>(vcl::GetOrdProp(item, "Alignment")));
    if (IsValueProperty(item, "Color"))
      column.SetColor(static_cast<vcl::TColor>(vcl::GetOrdProp(item, "Color")));
    if (vcl::TFont* font = PublishedFont(item, "Font")) column.SetFont(*font);
    if (IsValueProperty(item, "Visible")) column.SetVisible(vcl::GetPropValue(item, "Visible").AsBoolean());
    bde::TField* field = dataSet != nullptr ? dataSet->FindField(column.FieldName()) : nullptr;
    // Width comes from the dataset field matched by the column's FieldName, else 10.
    column.SetWidth(field != nullptr ? field->DisplayWidth() : 10);

    TKzEColumnTitle& title = *column.Title();
    // A Title is read either as an object with its own properties or, failing that, as a plain
    // string caption.
    if (IsObjectProperty(item, "Title")) {
      const vcl::TObject* source = vcl::GetObjectProp(item, "Title");
      if (IsValueProperty(source, "Caption")) title.SetCaption(vcl::GetStrProp(source, "Caption"));
      if (IsValueProperty(source, "Alignment"))
        title.SetAlignment(static_cast<vcl::TAlignment>(vcl::GetOrdProp(source, "Alignment")));
      if (vcl::TFont* font = PublishedFont(source, "Font")) title.SetFont(*font);
      if (IsValueProperty(source, "Color"))
        title.SetColor(static_cast<vcl::TColor>(vcl::GetOrdProp(source, "Color")));
    } else if (IsStringProperty(item, "Title")) {
      title.SetCaption(vcl::GetStrProp(item, "Title"));
    }
  }
}

}  // namespace kz
