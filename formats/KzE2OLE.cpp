// KzE2OLE: TKzExportToADODOA, the record loop of the Access writer and the
// cell texts it hands to the hooks.

#include "formats/KzE2OLE.h"

#include "cellfile/CharacterSets.h"
#include "platform/bde/DB.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/SourceFiles.h"

namespace kz {

TKzExportToADODOA::TKzExportToADODOA(vcl::TComponent* owner) : TKzExportBaseComponent(owner) {}

TKzExportToADODOA::~TKzExportToADODOA() = default;

// Copies the base part first; the three database settings are copied only when the source is a
// TKzExportToADODOA or derives from one.
void TKzExportToADODOA::Assign(const vcl::TPersistent& source) {
  TKzExportBaseComponent::Assign(source);
  if (const auto* other = dynamic_cast<const TKzExportToADODOA*>(&source)) {
    useCurrentInstance_ = other->useCurrentInstance_;
    userName_ = other->userName_;
    password_ = other->password_;
  }
}

void TKzExportToADODOA::ConnectEngine() {}
void TKzExportToADODOA::DisconnectEngine() {}
void TKzExportToADODOA::OpenDatabaseFile(const std::string&) {}
// False here, so ExportData always deletes the table and creates it anew unless a subclass reports
// that it can append.
bool TKzExportToADODOA::CanAppendToTable(const std::string&) { return false; }
void TKzExportToADODOA::DeleteTable(const std::string&) {}
void TKzExportToADODOA::CreateTable() {}
void TKzExportToADODOA::OpenTable() {}
void TKzExportToADODOA::AppendRecord() {}
void TKzExportToADODOA::SetFieldValue(int, bde::TField*, const std::string&) {}
// The base asks the cell for its text and passes it, with the cell's field, to SetFieldValue.
void TKzExportToADODOA::SetCellValue(int index, TKzECell& cell) {
  SetFieldValue(index, cell.Field, cell.Text());
}
void TKzExportToADODOA::PostRecord() {}
void TKzExportToADODOA::CommitData() {}

// FillCell calls this only when CharacterSet is not csANSI_WINDOWS.
std::string TKzExportToADODOA::ConvertText(const std::string& text) const {
  return ConvertCharacterSet(text, CharacterSet());
}

void TKzExportToADODOA::ExportData() {
  if (TableName().empty())
    throw rtl::Exception(rtl::Format(GetLanguageString(msgPropertyNotSpecified), {"TableName"}));
  TKzECustomDataEngine* engine = Engine();
  if (engine == nullptr) throw rtl::EInvalidOp("Access export started without a data engine");

  // The release guard is made after this call, so a throw from ConnectEngine itself never reaches
  // DisconnectEngine.
  ConnectEngine();
  // Created per run and reset on exit, so CellFont() is null outside ExportData.
  cell_.Font = std::make_unique<vcl::TFont>();
  const auto release = [this] {
    currentColumn_ = nullptr;
    cell_.Font.reset();
    DisconnectEngine();
  };
  // The error that stopped the run is the one reported; one raised while
  // releasing the engine must not hide it.
  const rtl::ScopeExit releaseOnExit(release);
  std::string name = FileName();
  // The handler may replace the name (index 0) before it is checked, its folder made and the
  // database opened.
  if (OnGetFileName) OnGetFileName(this, 0, name);
  winapi::CheckNotSourceFile(name);
  EnsureFileDirectory(name);
  OpenDatabaseFile(name);
  if (!CanAppendToTable(TableName())) {
    DeleteTable(TableName());
    CreateTable();
  }
  OpenTable();
  WriteRecords(engine);
  // A run cancelled by OnProgress or OnAfterRecord skips the commit.
  if (!IsCanceled()) CommitData();
}

// The ScopeFail guards act only when leaving by exception. Because they are undone in reverse
// order, a failure restores the position before enabling controls. That is the same order the
// success path follows after the block. If SavePosition throws, only EnableControls runs.
void TKzExportToADODOA::WriteRecords(TKzECustomDataEngine* engine) {
  engine->DisableControls();
  {
    // A failed run gives the dataset its controls back, and its position once saved.
    const rtl::ScopeFail enableOnFailure([engine] { engine->EnableControls(); });
    engine->SavePosition();
    const rtl::ScopeFail restoreOnFailure([engine] { engine->RestorePosition(); });
    WriteRecordLoop(engine);
  }
  engine->RestorePosition();
  engine->EnableControls();
}

// TotalCount counts accepted records, CurrentRow counts every record stepped over, and
// CurrentColumn counts visible columns. A record refused by OnBeforeRecord still advances the
// engine and CurrentRow, but not TotalCount.
void TKzExportToADODOA::WriteRecordLoop(TKzECustomDataEngine* engine) {
  engine->First();
  TKzEStatistic& statistic = *Statistic();
  statistic.SetTotalCount(0);
  statistic.SetCurrentRow(0);
  while (!IsCanceled() && !engine->Eof()) {
    if (AnimatedStatus()) UpdateProgress(GetLanguageString(msgExporting), statistic.TotalCount());
    bool accept = true;
    if (OnBeforeRecord) OnBeforeRecord(this, accept);
    if (accept) {
      if (OnProgress) {
        bool abort = false;
        // An abort here breaks before the record is appended and before Next.
        OnProgress(this, statistic.TotalCount(), engine->RecordCount(), abort);
        if (abort) {
          SetCanceled(true);
          break;
        }
      }
      // Raised before the cells are filled, so FillCell's TotalCount() - 1 is this record's
      // zero-based accepted index.
      statistic.SetTotalCount(statistic.TotalCount() + 1);
      AppendRecord();
      statistic.SetCurrentColumn(0);
      for (int i = 0; i < Columns()->Count(); ++i) {
        TKzEColumn* column = Columns()->Items(i);
        if (!column->Visible()) continue;
        TKzECell& cell = FillCell(engine, column);
        currentColumn_ = column;
        // The index counts only visible columns: for visible, hidden, visible columns the hooks
        // get 0 and 1.
        SetCellValue(statistic.CurrentColumn(), cell);
        currentColumn_ = nullptr;
        statistic.SetCurrentColumn(statistic.CurrentColumn() + 1);
      }
      PostRecord();
    }
    engine->Next();
    statistic.SetCurrentRow(statistic.CurrentRow() + 1);
    bool abort = false;
    if (OnAfterRecord) OnAfterRecord(this, abort);
    // The record is already posted; the loop stops at its next check.
    if (abort) SetCanceled(true);
  }
}

namespace {

// Numbers, dates and Booleans keep their variant; anything else is cleared, so the cell carries
// only its text.
bool IsTypedValue(const rtl::Variant& value) {
  return value.IsNumeric() || value.Kind() == rtl::vtDateTime || value.Kind() == rtl::vtBoolean;
}

}  // namespace

TKzECell& TKzExportToADODOA::FillCell(TKzECustomDataEngine* engine, TKzEColumn* column) {
  bde::TField* field = nullptr;
  // A field column on a record that is not a data record has no field and falls to GetFieldValue
  // below.
  if (column->ColumnKind() == ckField && engine->IsDataRecord(Statistic()->TotalCount() - 1))
    field = engine->FindField(column);
  if (field != nullptr) {
    cell_.StartField(field, FieldTypeCellType(field->DataType()), this);
  } else if (column->ColumnKind() == ckConstant) {
    cell_.StartText(column->FieldName(), column->DataType());
  } else {
    rtl::Variant value;
    if (column->ColumnKind() == ckSysVar)
      SystemVariableValue(column->FieldName(), value);
    else
      engine->GetFieldValue(column, value);
    std::string text = value.AsString();
    if (!IsTypedValue(value)) value = rtl::Variant();
    cell_.StartText(std::move(text), column->DataType(), std::move(value));
  }
  // Background, alignment and cell type start from the column for each cell. The event's changes
  // to them stay in locals this method does not read again; the font and the text are kept.
  if (OnGetCellParams) {
    vcl::TColor background = column->Color();
    cell_.Font->Assign(*column->Font());
    vcl::TAlignment alignment = column->Alignment();
    TCellType cellType = column->DataType();
    std::string& text = cell_.MutableText();
    const std::string before = text;
    OnGetCellParams(this, field, text, cell_.Font.get(), alignment, background, cellType);
    // A text the event changes is the user's: the value no longer goes with it.
    if (text != before) cell_.SetTextFromEvent();
  }
  // Converted after the event, so text set by the handler is converted too.
  if (CharacterSet() != csANSI_WINDOWS) {
    std::string& text = cell_.MutableText();
    text = ConvertText(text);
  }
  return cell_;
}

}  // namespace kz
