// KzE2OLE: TKzExportToADODOA, the record loop of the Access writer and the
// cell texts it hands to the hooks.

#include "formats/KzE2OLE.h"

#include "cellfile/CharacterSets.h"
#include "platform/bde/DB.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/SourceFiles.h"

namespace kz {

TKzExportToADODOA::TKzExportToADODOA(vcl::TComponent* owner) : TKzExportBaseComponent(owner) {}

TKzExportToADODOA::~TKzExportToADODOA() = default;

void TKzExportToADODOA::Assign(const vcl::TPersistent& Source) {
  TKzExportBaseComponent::Assign(Source);
  if (const auto* other = dynamic_cast<const TKzExportToADODOA*>(&Source)) {
    useCurrentInstance_ = other->useCurrentInstance_;
    userName_ = other->userName_;
    password_ = other->password_;
  }
}

void TKzExportToADODOA::ConnectEngine() {}
void TKzExportToADODOA::DisconnectEngine() {}
void TKzExportToADODOA::OpenDatabaseFile(const std::string&) {}
bool TKzExportToADODOA::CanAppendToTable(const std::string&) { return false; }
void TKzExportToADODOA::DeleteTable(const std::string&) {}
void TKzExportToADODOA::CreateTable() {}
void TKzExportToADODOA::OpenTable() {}
void TKzExportToADODOA::AppendRecord() {}
void TKzExportToADODOA::SetFieldValue(int, bde::TField*, const std::string&) {}
void TKzExportToADODOA::PostRecord() {}
void TKzExportToADODOA::CommitData() {}

std::string TKzExportToADODOA::ConvertText(const std::string& Text) const {
  return ConvertCharacterSet(Text, CharacterSet());
}

void TKzExportToADODOA::ExportData() {
  if (TableName().empty())
    throw rtl::Exception(rtl::Format(GetLanguageString(msgPropertyNotSpecified), {"TableName"}));
  TKzECustomDataEngine* engine = Engine();
  if (engine == nullptr) throw rtl::EInvalidOp("Access export started without a data engine");

  ConnectEngine();
  cellFont_ = std::make_unique<vcl::TFont>();
  const auto release = [this] {
    currentColumn_ = nullptr;
    cellFont_.reset();
    DisconnectEngine();
  };
  try {
    std::string name = FileName();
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
    if (!IsCanceled()) CommitData();
  } catch (...) {
    // The error that stopped the run is the one reported; one raised while
    // releasing the engine must not hide it.
    try {
      release();
    } catch (...) {
    }
    throw;
  }
  release();
}

void TKzExportToADODOA::WriteRecords(TKzECustomDataEngine* Engine) {
  Engine->DisableControls();
  try {
    Engine->SavePosition();
  } catch (...) {
    Engine->EnableControls();
    throw;
  }
  try {
    WriteRecordLoop(Engine);
  } catch (...) {
    // A failed run also gives the dataset its position and controls back.
    try {
      Engine->RestorePosition();
    } catch (...) {
    }
    Engine->EnableControls();
    throw;
  }
  Engine->RestorePosition();
  Engine->EnableControls();
}

void TKzExportToADODOA::WriteRecordLoop(TKzECustomDataEngine* Engine) {
  Engine->First();
  TKzEStatistic& statistic = *Statistic();
  statistic.SetTotalCount(0);
  statistic.SetCurrentRow(0);
  while (!IsCanceled() && !Engine->Eof()) {
    if (AnimatedStatus()) UpdateProgress(GetLanguageString(msgExporting), statistic.TotalCount());
    bool accept = true;
    if (OnBeforeRecord) OnBeforeRecord(this, accept);
    if (accept) {
      if (OnProgress) {
        bool abort = false;
        OnProgress(this, statistic.TotalCount(), Engine->RecordCount(), abort);
        if (abort) {
          SetCanceled(true);
          break;
        }
      }
      statistic.SetTotalCount(statistic.TotalCount() + 1);
      AppendRecord();
      statistic.SetCurrentColumn(0);
      for (int i = 0; i < Columns()->Count(); ++i) {
        TKzEColumn* column = Columns()->Items(i);
        if (!column->Visible()) continue;
        bde::TField* field = nullptr;
        const std::string& text = CellText(Engine, column, field);
        currentColumn_ = column;
        SetFieldValue(statistic.CurrentColumn(), field, text);
        currentColumn_ = nullptr;
        statistic.SetCurrentColumn(statistic.CurrentColumn() + 1);
      }
      PostRecord();
    }
    Engine->Next();
    statistic.SetCurrentRow(statistic.CurrentRow() + 1);
    bool abort = false;
    if (OnAfterRecord) OnAfterRecord(this, abort);
    if (abort) SetCanceled(true);
  }
}

const rtl::Variant* TKzExportToADODOA::CellValue(const std::string& Text) const {
  if (&Text != &cellText_ || cellValue_.IsNullOrEmpty()) return nullptr;
  return &cellValue_;
}

namespace {

bool IsTypedValue(const rtl::Variant& Value) {
  return Value.IsNumeric() || Value.Kind() == rtl::vtDateTime || Value.Kind() == rtl::vtBoolean;
}

}  // namespace

const std::string& TKzExportToADODOA::CellText(TKzECustomDataEngine* Engine, TKzEColumn* Column,
                                               bde::TField*& Field) {
  Field = nullptr;
  cellValue_ = rtl::Variant();
  if (Column->ColumnKind() == ckField && Engine->IsDataRecord(Statistic()->TotalCount() - 1))
    Field = Engine->FindField(Column);
  std::string text;
  if (Field != nullptr) {
    GetFieldStr(Field, text);
    if (!Field->IsBlob() && !Field->IsNull()) {
      rtl::Variant value = Field->Value();
      if (IsTypedValue(value)) cellValue_ = std::move(value);
    }
  } else if (Column->ColumnKind() == ckConstant) {
    text = Column->FieldName();
  } else {
    rtl::Variant value;
    if (Column->ColumnKind() == ckSysVar)
      SystemVariableValue(Column->FieldName(), value);
    else
      Engine->GetFieldValue(Column, value);
    text = value.AsString();
    if (IsTypedValue(value)) cellValue_ = std::move(value);
  }
  if (OnGetCellParams) {
    vcl::TColor background = Column->Color();
    cellFont_->Assign(*Column->Font());
    vcl::TAlignment alignment = Column->Alignment();
    TCellType cellType = Column->DataType();
    const std::string before = text;
    OnGetCellParams(this, Field, text, cellFont_.get(), alignment, background, cellType);
    // A text the event changes is the user's: the value no longer goes with it.
    if (text != before) cellValue_ = rtl::Variant();
  }
  cellText_ = ConvertText(text);
  return cellText_;
}

}  // namespace kz
