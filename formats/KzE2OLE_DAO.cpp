// KzE2OLE: TKzExportToAccess, the hooks of the Access writer over DAO.

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/KzE2OLE.h"
#include "formats/KzE2OLE_Objects.h"
#include "platform/bde/DB.h"
#include "platform/dao/FieldValues.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Streams.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

constexpr const char* kEngine36 = "DAO.DBEngine.36";
constexpr const char* kEngine35 = "DAO.DBEngine.35";
// The Error of a value the field could not hold, as Access's import words it.
constexpr const char* kImportErrorText = "Type Conversion Failure";

// Tries the steps in order and answers the first engine obtained; the
// failure of the last step is raised.
template <size_t N>
dao::OleRef<dao::DBEngine> FirstEngine(const std::function<dao::OleRef<dao::DBEngine>()> (&steps)[N]) {
  for (size_t i = 0; i + 1 < N; ++i) {
    try {
      return steps[i]();
    } catch (const rtl::Exception&) {
    }
  }
  return steps[N - 1]();
}

std::function<dao::OleRef<dao::DBEngine>()> Create(const char* progId) {
  return [progId] { return dao::CreateOleObject(progId); };
}
std::function<dao::OleRef<dao::DBEngine>()> Attach(const char* progId) {
  return [progId] { return dao::GetActiveOleObject(progId); };
}

bool IsBinaryBlob(const bde::TField* field) {
  return field != nullptr && field->IsBlob() && field->DataType() != bde::ftMemo;
}

bool IsOleField(const bde::TField* field) {
  return field != nullptr && (field->DataType() == bde::ftParadoxOle || field->DataType() == bde::ftDBaseOle);
}

// Whether a field of this DAO type takes a cell's text rather than its value.
bool HoldsText(int32_t type) {
  return type == dao::dbText || type == dao::dbMemo || type == dao::dbBinary || type == dao::dbLongBinary;
}

// Name, or Name_2, Name_3, ... when a column of that name (in any letter
// case) is already in usedNames: a table cannot hold two columns of one name.
// The name returned is added to usedNames.
std::string UniqueColumnName(const std::string& name, std::vector<std::string>& usedNames) {
  const auto taken = [&usedNames](const std::string& candidate) {
    for (const std::string& used : usedNames)
      if (rtl::SameText(used, candidate)) return true;
    return false;
  };
  std::string result = name;
  for (int n = 2; taken(result); ++n) result = name + "_" + std::to_string(n);
  usedNames.push_back(result);
  return result;
}

// Whether the engine keeps index keys for fields of this DAO type.
bool IsKeyType(int32_t type) {
  switch (type) {
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
    case dao::dbSingle:
    case dao::dbDouble:
    case dao::dbDate:
    case dao::dbText:
      return true;
    default:
      return false;
  }
}

// The number of fields of the source table's primary key (0 when it has none).
int PrimaryKeyFieldCount(const bde::TDataSet* dataSet) {
  int count = 0;
  for (int i = 0; dataSet != nullptr && i < dataSet->FieldCount(); ++i)
    if (dataSet->Fields(i)->IsIndexField()) ++count;
  return count;
}

}  // namespace

int32_t DaoFieldType(bde::TFieldType fieldType) {
  switch (fieldType) {
    case bde::ftSmallint:
    case bde::ftWord:
      return dao::dbInteger;
    case bde::ftInteger:
    case bde::ftAutoInc:
      return dao::dbLong;
    case bde::ftBoolean:
      return dao::dbBoolean;
    case bde::ftFloat:
    case bde::ftBCD:
      return dao::dbDouble;
    case bde::ftCurrency:
      return dao::dbCurrency;
    case bde::ftDate:
    case bde::ftTime:
    case bde::ftDateTime:
      return dao::dbDate;
    case bde::ftBytes:
    case bde::ftVarBytes:
    case bde::ftBlob:
    case bde::ftGraphic:
    case bde::ftParadoxOle:
    case bde::ftDBaseOle:
      return dao::dbLongBinary;
    case bde::ftMemo:
    case bde::ftFmtMemo:
      return dao::dbMemo;
    case bde::ftTypedBinary:
      return dao::dbBinary;
    default:
      return dao::dbText;  // ftUnknown, ftString, ftCursor
  }
}

std::string DaoLocale(int codePage) { return ";LANGID=0x0409;CP=" + std::to_string(codePage) + ";COUNTRY=0"; }

TKzExportToAccess::TKzExportToAccess(vcl::TComponent* owner) : TKzExportToADODOA(owner) {
  SetTableType(etAccess);
}

TKzExportToAccess::~TKzExportToAccess() = default;

void TKzExportToAccess::Assign(const vcl::TPersistent& source) {
  TKzExportToADODOA::Assign(source);
  if (const auto* other = dynamic_cast<const TKzExportToAccess*>(&source))
    msAccessVersion_ = other->msAccessVersion_;
}

std::string TKzExportToAccess::GetDefaultFileExt() { return ".MDB"; }

void TKzExportToAccess::GetFieldStr(bde::TField* field, std::string& text) {
  if (field == nullptr || field->IsNull()) {
    TKzExportToADODOA::GetFieldStr(field, text);
    return;
  }
  switch (field->DataType()) {
    case bde::ftBoolean:
      text = dao::OleBoolToText(field->AsBoolean());
      return;
    case bde::ftDate:
    case bde::ftTime:
    case bde::ftDateTime:
      text = dao::OleDateToText(field->AsDateTime());
      return;
    default:
      break;
  }
  if (!field->IsBlob()) {
    TKzExportToADODOA::GetFieldStr(field, text);
    return;
  }
  // The blob's raw bytes, read through the exporter's dataset (the field's
  // own when the run reads a grid or an engine).
  bde::TDataSet* dataSet = DataSet() != nullptr ? DataSet() : field->DataSet();
  const std::unique_ptr<vcl::TStream> stream = dataSet->CreateBlobStream(field, bde::bmRead);
  text.assign(static_cast<size_t>(stream->Size() - stream->Position()), '\0');
  if (!text.empty()) stream->ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TKzExportToAccess::ConnectEngine() {
  TKzExportToADODOA::ConnectEngine();
  // Each run connects anew: references of an earlier run are let go.
  daoRecordset_.Clear();
  daoDatabase_.Clear();
  daoEngine_.Clear();
  if (msAccessVersion_ == avAuto) {
    if (UseCurrentInstance()) {
      const std::function<dao::OleRef<dao::DBEngine>()> steps[] = {Attach(kEngine36), Attach(kEngine35),
                                                                   Create(kEngine36), Create(kEngine35)};
      daoEngine_ = FirstEngine(steps);
    } else {
      const std::function<dao::OleRef<dao::DBEngine>()> steps[] = {Create(kEngine36), Create(kEngine35)};
      daoEngine_ = FirstEngine(steps);
    }
    return;
  }
  // A named version: a failure leaves DaoEngine empty, and the run fails at
  // its first call on it.
  const char* progId = msAccessVersion_ == avAccess97 ? kEngine35 : kEngine36;
  try {
    if (UseCurrentInstance()) {
      const std::function<dao::OleRef<dao::DBEngine>()> steps[] = {Attach(progId), Create(progId)};
      daoEngine_ = FirstEngine(steps);
    } else {
      daoEngine_ = dao::CreateOleObject(progId);
    }
  } catch (const rtl::Exception&) {
  }
}

void TKzExportToAccess::DisconnectEngine() {
  TKzExportToADODOA::DisconnectEngine();
  std::exception_ptr failure;
  try {
    if (!daoRecordset_.Empty()) daoRecordset_->Close();
  } catch (...) {
    failure = std::current_exception();
  }
  try {
    if (!daoDatabase_.Empty() && sharedDatabase_.Empty()) daoDatabase_->Close();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  // A database this run created appears at its name only once the run
  // commits: closing it uncommitted leaves nothing behind, and nothing to remove.
  daoEngine_.Clear();
  if (failure) std::rethrow_exception(failure);
}

void TKzExportToAccess::OpenDatabaseFile(const std::string& fileName) {
  TKzExportToADODOA::OpenDatabaseFile(fileName);
  importErrors_.clear();
  if (!sharedDatabase_.Empty()) {
    daoDatabase_ = sharedDatabase_;
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) {
    if (Password().empty()) {
      daoDatabase_ = daoEngine_->OpenDatabase(fileName);
    } else {
      // The connect string carries the password: it never enters a message.
      const std::string connect =
          UserName().empty() ? ";PWD=" + Password() : ";User ID=" + UserName() + ";Password=" + Password();
      daoDatabase_ = daoEngine_->OpenDatabase(fileName, false, false, connect);
    }
  } else {
    daoDatabase_ = daoEngine_->CreateDatabase(fileName, DaoLocale(winapi::AnsiCodePage()), 0);
  }
  daoDatabase_->BeginTrans();
}

int TKzExportToAccess::FindTable(const std::string& tableName) {
  const dao::OleRef<dao::TableDefs> tableDefs = daoDatabase_->TableDefs();
  const int count = tableDefs->Count();
  for (int i = 0; i < count; ++i)
    if (rtl::SameText(tableDefs->Item(i)->Name(), tableName)) return i;
  return -1;
}

bool TKzExportToAccess::CanAppendToTable(const std::string& tableName) {
  TKzExportToADODOA::CanAppendToTable(tableName);
  return Options().Contains(soMergeData) && FindTable(tableName) >= 0;
}

void TKzExportToAccess::DeleteTable(const std::string& tableName) {
  TKzExportToADODOA::DeleteTable(tableName);
  if (FindTable(tableName) >= 0) daoDatabase_->TableDefs()->Delete(tableName);
  // The import errors of the table's earlier contents go with them.
  const std::string errorsName = tableName + "_ImportErrors";
  if (FindTable(errorsName) >= 0) daoDatabase_->TableDefs()->Delete(errorsName);
}

void TKzExportToAccess::CreateTable() {
  TKzExportToADODOA::CreateTable();
  const dao::OleRef<dao::TableDef> tableDef = daoDatabase_->CreateTableDef(TableName(), 0, "", "");
  std::vector<std::string> usedNames;
  // The source's primary key, when every field of it is a column here of a
  // type that can be a key: the fields' names in key (source) order.
  std::vector<std::pair<int, std::string>> keyFields;
  bool keyKept = true;
  const bde::TDataSet* keySource = nullptr;
  for (int i = 0; i < Columns()->Count(); ++i) {
    TKzEColumn* column = Columns()->Items(i);
    if (!column->Visible()) continue;
    std::string name =
        Options().Contains(soUseFieldNameAsCaption) ? column->Title()->Caption() : column->FieldName();
    TCellType cellType = column->DataType();
    if (OnGetCellParams) {
      vcl::TColor background = column->Title()->Color();
      CellFont()->Assign(*column->Title()->Font());
      vcl::TAlignment alignment = column->Title()->Alignment();
      OnGetCellParams(this, nullptr, name, CellFont(), alignment, background, cellType);
    }
    name = UniqueColumnName(ConvertText(name), usedNames);
    bde::TField* field = column->ColumnKind() == ckField ? Engine()->FindField(column) : nullptr;

    dao::OleRef<dao::Field> fieldDef;
    if (column->DataType() == ctMEMO || column->DataType() == ctGraphic ||
        (field != nullptr && field->IsBlob())) {
      // Text blobs become memos; every other blob an OLE object, which holds
      // any length (a binary field holds at most 510 bytes).
      const int32_t type =
          field == nullptr || field->DataType() == bde::ftMemo ? dao::dbMemo : dao::dbLongBinary;
      fieldDef = tableDef->CreateField(name, type, 0);
    } else {
      int32_t type = dao::dbText;
      if (!Options().Contains(soFieldMask))
        type = DaoFieldType(field != nullptr ? field->DataType() : CellTypeFieldType(cellType));
      fieldDef = tableDef->CreateField(name, type, column->Width());
      // An autoincrement field counts on in Access: an AutoNumber keeping the
      // source's numbers.
      if (type == dao::dbLong && field != nullptr && field->DataType() == bde::ftAutoInc)
        fieldDef->SetAttributes(dao::dbAutoIncrField);
    }
    fieldDef->SetRequired(Engine()->IsColumnRequired(column));
    if (field != nullptr && field->IsIndexField()) {
      keySource = field->DataSet();
      keyKept = keyKept && IsKeyType(fieldDef->Type());
      keyFields.emplace_back(field->Index(), name);
    }
    tableDef->Fields()->Append(fieldDef);
  }
  if (keyKept && !keyFields.empty() &&
      static_cast<int>(keyFields.size()) == PrimaryKeyFieldCount(keySource)) {
    std::sort(keyFields.begin(), keyFields.end());
    const dao::OleRef<dao::Index> primaryKey = tableDef->CreateIndex("PrimaryKey");
    primaryKey->SetPrimary(true);
    for (const auto& [position, name] : keyFields)
      primaryKey->Fields()->Append(primaryKey->CreateField(name));
    tableDef->Indexes()->Append(primaryKey);
  }
  daoDatabase_->TableDefs()->Append(tableDef);
}

void TKzExportToAccess::OpenTable() {
  TKzExportToADODOA::OpenTable();
  daoRecordset_ = daoDatabase_->OpenRecordset(TableName(), dao::dbOpenTable, 0, dao::dbPessimistic);
}

void TKzExportToAccess::AppendRecord() {
  TKzExportToADODOA::AppendRecord();
  daoRecordset_->AddNew();
}

void TKzExportToAccess::SetFieldValue(int index, bde::TField* field, const std::string& text) {
  TKzExportToADODOA::SetFieldValue(index, field, text);
  StoreText(index, field, text, nullptr);
}

void TKzExportToAccess::SetCellValue(int index, TKzECell& cell) {
  const rtl::Variant* value = cell.TypedValue();
  // Blank-if-zero decides by the text, so that text is made.
  if (value != nullptr && !BlankIfZero()) {
    const dao::OleRef<dao::Field> daoField = daoRecordset_->Fields(index);
    if (!HoldsText(daoField->Type())) {
      // The number, date or Boolean itself: no text to make, nor to read
      // back in the run's formats (a two-digit year would lose its century).
      AssignValue(daoField, *value);
      return;
    }
  }
  StoreText(index, cell.Field, cell.Text(), value);
}

void TKzExportToAccess::StoreText(int index, bde::TField* field, const std::string& text,
                                  const rtl::Variant* value) {
  const dao::OleRef<dao::Field> daoField = daoRecordset_->Fields(index);
  if (text.empty()) {
    daoField->SetValue(rtl::Variant::Null());
  } else if (value != nullptr && !HoldsText(daoField->Type())) {
    AssignValue(daoField, *value);
  } else if (IsBinaryBlob(field) ||
             (field == nullptr && CurrentColumn() != nullptr &&
              (CurrentColumn()->DataType() == ctMEMO || CurrentColumn()->DataType() == ctGraphic))) {
    // A picture in an OLE Object field is stored as Access stores an
    // inserted one, so that Access shows it; other bytes as they are. The
    // value of an OLE field is an object of its own already, kept whole.
    std::string picture;
    if (daoField->Type() == dao::dbLongBinary && !IsOleField(field)) picture = AccessPictureObject(text);
    daoField->SetValue(rtl::Variant::FromBytes(picture.empty() ? text : picture));
  } else {
    AssignValue(daoField, rtl::Variant(text));
  }
}

void TKzExportToAccess::AssignValue(const dao::OleRef<dao::Field>& daoField, const rtl::Variant& value) {
  try {
    daoField->SetValue(value);
  } catch (const dao::EFieldOverflow& overflow) {
    // As Access's import does: the row keeps the field empty, and the value
    // is listed among the import errors.
    daoField->SetValue(rtl::Variant::Null());
    importErrors_.push_back({daoField->Name(), Statistic()->TotalCount()});
  }
}

void TKzExportToAccess::PostRecord() {
  TKzExportToADODOA::PostRecord();
  daoRecordset_->Update(dao::dbUpdateRegular, false);
}

std::string TKzExportToAccess::ImportErrorsTableName() const { return TableName() + "_ImportErrors"; }

void TKzExportToAccess::WriteImportErrors() {
  if (importErrors_.empty()) return;
  const std::string name = ImportErrorsTableName();
  if (FindTable(name) < 0) {
    const dao::OleRef<dao::TableDef> tableDef = daoDatabase_->CreateTableDef(name, 0, "", "");
    tableDef->Fields()->Append(tableDef->CreateField("Error", dao::dbText, 255));
    tableDef->Fields()->Append(tableDef->CreateField("Field", dao::dbText, 255));
    tableDef->Fields()->Append(tableDef->CreateField("Row", dao::dbLong, 0));
    daoDatabase_->TableDefs()->Append(tableDef);
  }
  const dao::OleRef<dao::Recordset> errors =
      daoDatabase_->OpenRecordset(name, dao::dbOpenTable, 0, dao::dbPessimistic);
  for (const ImportError& error : importErrors_) {
    errors->AddNew();
    errors->Fields(0)->SetValue(rtl::Variant(std::string(kImportErrorText)));
    errors->Fields(1)->SetValue(rtl::Variant(error.Field));
    errors->Fields(2)->SetValue(rtl::Variant(static_cast<int64_t>(error.Row)));
    errors->Update(dao::dbUpdateRegular, false);
  }
  errors->Close();
}

void TKzExportToAccess::CommitData() {
  TKzExportToADODOA::CommitData();
  WriteImportErrors();
  if (!sharedDatabase_.Empty()) return;  // the caller commits
  daoDatabase_->CommitTrans();
}

}  // namespace kz
