// The exporter base: properties, the run (Execute, PrepareExport,
// FinishExport), data engine creation and the progress window.
#include "engine/ExportDS_Run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "engine/KzEEngDB.h"
#include "engine/KzEEngWW.h"
#include "engine/KzEStat.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace kz {

namespace {

[[noreturn]] void RaisePropertyNotSpecified(TKzECustomBaseComponent& exporter, const char* property) {
  throw rtl::Exception(rtl::Format(exporter.GetLanguageString(msgPropertyNotSpecified), {property}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

std::string TableTypeExtension(TKzETableType tableType) {
  static const char* const kExtensions[] = {".DB",  ".DBF", ".TXT", ".HTM", ".XLS", ".XLS", ".DOC",
                                            ".SLK", ".DIF", ".WK1", ".WQ1", ".SQL", ".XML", ".MDB",
                                            "",     ".RTF", ".SAV", ".PDF", ".LDIF"};
  const auto index = static_cast<size_t>(tableType);
  return index < std::size(kExtensions) ? kExtensions[index] : "";
}

bool ForceDirectoryPath(const std::string& Dir) {
  std::string dir = Dir;
  if (dir.empty()) return true;
  if (dir.back() == '/' || dir.back() == '\\') dir.pop_back();
  // A root ("/", "C:\", "C:") or an existing directory needs nothing.
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':') || rtl::DirectoryExists(dir)) return true;
  const std::string parent = rtl::ExtractFilePathDos(dir);
  if (parent == dir) return true;
  if (!ForceDirectoryPath(parent)) return false;
  return ::mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && rtl::DirectoryExists(dir));
}

std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  return rtl::ExtractFilePath(std::string_view(buffer, static_cast<size_t>(n)));
}

// ---------------------------------------------------------------------------
// Construction, persistence, references
// ---------------------------------------------------------------------------

TKzExportBaseComponent::TKzExportBaseComponent(vcl::TComponent* AOwner)
    : TKzECustomBaseComponent(AOwner),
      FColumns(std::make_unique<TKzEColumns>(this)),
      FBands(std::make_unique<TKzEColumnBands>(this)),
      FDetailSources(std::make_unique<TKzEDataLevels>(this)) {
  ResetDefaultFileName();
}

TKzExportBaseComponent::~TKzExportBaseComponent() {
  FProgressForm.reset();
  FEngine = nullptr;
  FOwnedEngine.reset();
}

void TKzExportBaseComponent::ResetDefaultFileName() {
  FFileName =
      TableType() == etClipboard ? std::string() : ProgramDirectory() + "KzExport" + GetDefaultFileExt();
}

void TKzExportBaseComponent::Assign(const vcl::TPersistent& Source) {
  TKzECustomBaseComponent::Assign(Source);
  const auto* other = dynamic_cast<const TKzExportBaseComponent*>(&Source);
  if (other == nullptr) return;
  FActionAfterExport = other->FActionAfterExport;
  FFileName = other->FFileName;
  SetColumns(*other->FColumns);
  SetBands(*other->FBands);
  SetDBGrid(other->FDBGrid);
  SetDataSet(other->FDataSet);
  SetDataEngine(other->FDataEngine);
  FColumnSource = other->FColumnSource;
  SetSelectedRecord(other->SelectedRecord());
  OnGetNextSelected = other->OnGetNextSelected;
  OnGetSelectedCount = other->OnGetSelectedCount;
  OnBeforeLoadSpecification = other->OnBeforeLoadSpecification;
  OnAfterLoadSpecification = other->OnAfterLoadSpecification;
  OnBeforeSaveSpecification = other->OnBeforeSaveSpecification;
  OnAfterSaveSpecification = other->OnAfterSaveSpecification;
  FLayout = other->FLayout;
  SetExportIfEmpty(other->ExportIfEmpty());
}

void TKzExportBaseComponent::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TKzECustomBaseComponent::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove || AComponent == nullptr) return;
  if (AComponent == FDBGrid) {
    FDBGrid = nullptr;
  } else if (AComponent == static_cast<vcl::TComponent*>(FDataSet)) {
    FDataSet = nullptr;
  } else if (AComponent == static_cast<vcl::TComponent*>(FDataEngine)) {
    FDataEngine = nullptr;
  }
  // A borrowed engine that goes away during a run is forgotten as well.
  if (FOwnedEngine == nullptr && AComponent == static_cast<vcl::TComponent*>(FEngine)) FEngine = nullptr;
}

void TKzExportBaseComponent::SetColumns(const TKzEColumns& Value) {
  if (&Value != FColumns.get()) FColumns->Assign(Value);
}

void TKzExportBaseComponent::SetBands(const TKzEColumnBands& Value) {
  if (&Value != FBands.get()) FBands->Assign(Value);
}

void TKzExportBaseComponent::SetDetailSources(const TKzEDataLevels& Value) {
  if (&Value != FDetailSources.get()) FDetailSources->Assign(Value);
}

void TKzExportBaseComponent::SetDBGrid(vcl::TComponent* Value) {
  if (Value != nullptr) {
    bool isWWGrid = false;
    bool isAdvStringGrid = false;
    if (!IsSupportedGrid(Value, isWWGrid, isAdvStringGrid))
      throw rtl::Exception(rtl::Format(GetLanguageString(msgUnsupportedDBGrid), {Value->Name()}));
    FIsWWGrid = isWWGrid;
    FIsAdvStringGrid = isAdvStringGrid;
  }
  FDBGrid = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TKzExportBaseComponent::SetDataSet(bde::TDataSet* Value) {
  FDataSet = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TKzExportBaseComponent::SetDataEngine(TKzECustomDataEngine* Value) {
  FDataEngine = Value;
  if (Value != nullptr) Value->FreeNotification(this);
}

void TKzExportBaseComponent::SetTableType(TKzETableType Value) {
  if (!FFileName.empty()) FFileName = rtl::ChangeFileExtDos(FFileName, TableTypeExtension(Value));
  StoreTableType(Value);
}

void TKzExportBaseComponent::EnsureFileDirectory(const std::string& FileName) {
  const std::string dir = rtl::ExtractFilePathDos(FileName);
  if (!dir.empty() && !rtl::DirectoryExists(dir)) ForceDirectoryPath(dir);
}

// ---------------------------------------------------------------------------
// Data engine of a run
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::SetEngine(TKzECustomDataEngine* AEngine, bool Owned) {
  FEngine = nullptr;
  FOwnedEngine.reset(Owned ? AEngine : nullptr);
  FEngine = AEngine;
}

void TKzExportBaseComponent::CreateDataEngine() {
  switch (FColumnSource) {
    case csDBGrid: {
      if (FDBGrid == nullptr) RaisePropertyNotSpecified(*this, "DBGrid");
      if (FIsWWGrid) {
        auto engine = std::make_unique<TKzEwwDBGridDataEngine>(nullptr);
        engine->SetDBGrid(FDBGrid);
        SetEngine(engine.release(), true);
      } else if (FIsAdvStringGrid) {
        auto engine = std::make_unique<TKzEDBAdvStringGridDataEngine>(nullptr);
        engine->SetDBGrid(vcl::As<bde::TCustomDBGrid>(FDBGrid));
        SetEngine(engine.release(), true);
      } else {
        auto engine = std::make_unique<TKzEDBGridDataEngine>(nullptr);
        engine->SetDBGrid(vcl::As<bde::TCustomDBGrid>(FDBGrid));
        SetEngine(engine.release(), true);
      }
      break;
    }
    case csDataSet: {
      if (FDataSet == nullptr) RaisePropertyNotSpecified(*this, "Dataset");
      auto engine = std::make_unique<TKzEDatasetDataEngine>(nullptr);
      engine->SetDataset(FDataSet);
      SetEngine(engine.release(), true);
      break;
    }
    case csDataEngine:
    default:
      if (FDataEngine == nullptr) RaisePropertyNotSpecified(*this, "DataEngine");
      SetEngine(FDataEngine, false);
      break;
  }
  FEngine->SetSelectedRecord(SelectedRecord());
  FEngine->SetLevel(0);
}

void TKzExportBaseComponent::FreeDataEngine() { SetEngine(nullptr, false); }

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::Execute() {
  FLastErrorMessage.clear();
  try {
    try {
      PrepareExport();
      ExportData();
    } catch (const std::exception& error) {
      Statistic()->SetResult(erFailed);
      FLastErrorMessage = error.what();
      if (AnimatedStatus()) CloseProgress();
      if (Options().Contains(soShowMessage))
        ShowMessageBox(GetLanguageString(msgExportError) + ": " + FLastErrorMessage, false);
    }
  } catch (...) {
    // The error handler itself failed: the run still finishes.
    Statistic()->SetResult(erFailed);
    FinishExport();
    throw;
  }
  FinishExport();
}

void TKzExportBaseComponent::PrepareExport() {
  FPrepared = TPreparedSteps{};
  FColumnsGiven = false;
  TKzEStatistic& statistic = *Statistic();
  statistic.SetResult(erInProgress);
  statistic.SetCurrentRow(0);
  statistic.SetCurrentColumn(0);

  if (OnBeforeExecute) OnBeforeExecute(this);
  CreateDataEngine();
  FTotalRecords = FEngine->RecordCount();
  statistic.SetCurrentLevel(FEngine->Level());

  TKzEDataFormats& formats = *DataFormats();
  if (formats.UseRegionalSettings()) formats.LoadRegionalSettings();
  rtl::TFormatSettings& process = rtl::FormatSettings();
  FSavedFormatSettings = {process.DecimalSeparator, process.DateSeparator, process.TimeSeparator,
                          process.ThousandSeparator, process.CurrencyString};
  process.DecimalSeparator = formats.DecimalSeparator();
  process.DateSeparator = formats.DateSeparator();
  process.TimeSeparator = formats.TimeSeparator();
  process.ThousandSeparator = formats.ThousandSeparator();
  process.CurrencyString = formats.CurrencyString();
  FPrepared.FormatSettings = true;

  if (Options().Contains(soDisableControls)) {
    FEngine->DisableControls();
    FPrepared.DisableControls = true;
  }
  if (Options().Contains(soWaitCursor)) {
    vcl::Screen().SetCursor(vcl::crHourGlass);
    FPrepared.WaitCursor = true;
  }
  FCanceled = false;

  if (AnimatedStatus()) {
    if (FTotalRecords < 0) FTotalRecords = 0;
    ShowProgress(KeyGenerator(), GetLanguageString(msgExporting), GetLanguageString(msgCancel), 0,
                 FTotalRecords, 0);
  }

  FColumnsGiven = FColumns->Count() > 0;
  FPrepared.Columns = true;
  if (!FColumnsGiven) FEngine->FillColumns(FColumns.get(), FBands.get(), RightToLeft());

  statistic.SetTotalCount(0);
  FVisibleColumnCount = 0;
  for (int i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Visible()) ++FVisibleColumnCount;

  if (rtl::ExtractFileExtDos(FFileName).empty()) FFileName += TableTypeExtension(TableType());
}

void TKzExportBaseComponent::FinishExport() {
  const TPreparedSteps prepared = FPrepared;
  FPrepared = TPreparedSteps{};

  // Undoes the process-wide changes of PrepareExport; runs also when an
  // earlier step of FinishExport raises, so no run leaves them behind.
  auto restore = [&] {
    if (prepared.FormatSettings) {
      rtl::TFormatSettings& process = rtl::FormatSettings();
      process.DecimalSeparator = FSavedFormatSettings.DecimalSeparator;
      process.DateSeparator = FSavedFormatSettings.DateSeparator;
      process.TimeSeparator = FSavedFormatSettings.TimeSeparator;
      process.ThousandSeparator = FSavedFormatSettings.ThousandSeparator;
      process.CurrencyString = FSavedFormatSettings.CurrencyString;
    }
    if (prepared.WaitCursor) vcl::Screen().SetCursor(vcl::crDefault);
    if (prepared.DisableControls && FEngine != nullptr) FEngine->EnableControls();
    FreeDataEngine();
  };

  {
    const rtl::ScopeExit restoreOnExit(restore);
    if (prepared.Columns && !FColumnsGiven) {
      FColumns->Clear();
      FBands->Clear();
    }
    TKzEStatistic& statistic = *Statistic();
    std::string resultText;
    if (statistic.Result() != erFailed) {
      if (IsCanceled()) {
        resultText = GetLanguageString(msgExportCanceled);
        statistic.SetResult(erCanceled);
      } else {
        statistic.SetResult(erCompleted);
        resultText = rtl::Format(GetLanguageString(msgExportSucceeded), {FFileName});
      }
    }
    if (OnProgress) {
      bool abort = false;
      OnProgress(this, FTotalRecords, FTotalRecords, abort);
    }
    if (AnimatedStatus()) {
      UpdateProgress(resultText, FTotalRecords);
      CloseProgress();
    }
    if (Options().Contains(soShowMessage) && !resultText.empty() && !AnimatedStatus())
      ShowMessageBox(resultText, false);
    if (statistic.Result() != erFailed) DoActionAfterExport();
  }
  if (OnAfterExecute) OnAfterExecute(this);
}

void TKzExportBaseComponent::ShowMessageBox(const std::string& Text, bool IsError) {
  vcl::MessageDlg(Text, IsError ? vcl::mtError : vcl::mtInformation, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
}

// ---------------------------------------------------------------------------
// Progress window
// ---------------------------------------------------------------------------

bool TKzExportBaseComponent::ShowProgress(const std::string& Caption, const std::string& StatusText,
                                          const std::string& CancelCaption, int Min, int Max, int Position) {
  CloseProgress();
  try {
    FProgressForm = std::make_unique<TfrmKzEProcess>();
    FProgressForm->ProcessMessages();
    FProgressForm->Caption = Caption;
    FProgressForm->lblStatus = StatusText;
    FProgressForm->btnCancel = CancelCaption;
    FProgressForm->ProgressBar = TKzEProgressBar{Min, Max, Position, Min != 0 || Max != 0};
    FProgressForm->Animation.Active = true;
    FProgressForm->Show();
    FProgressForm->ProcessMessages();
    return true;
  } catch (const std::exception&) {
    FProgressForm.reset();
    ShowMessageBox(CatalogueText(msgCantCreateProcessDialog), true);
    return false;
  }
}

bool TKzExportBaseComponent::UpdateProgress(const std::string& Text, int Value) {
  const int step = Statistic()->UpdateStep();
  if (step > 0 && Value % step != 0) return true;
  if (FProgressForm == nullptr) return false;
  FProgressForm->lblStatus =
      Text + " (" + rtl::IntToStr(Value) + "/" + rtl::IntToStr(FProgressForm->ProgressBar.Max) + ")";
  FProgressForm->ProgressBar.Position = Value;
  FProgressForm->Repaint();
  FProgressForm->ProcessMessages();
  return true;
}

bool TKzExportBaseComponent::CloseProgress() {
  if (FProgressForm == nullptr) return false;
  try {
    FProgressForm->Animation.Active = false;
    FProgressForm->Hide();
    FProgressForm.reset();
    return true;
  } catch (const std::exception&) {
    FProgressForm.reset();
    return false;
  }
}

bool TKzExportBaseComponent::IsCanceled() {
  return FProgressForm != nullptr ? FProgressForm->Canceled() : FCanceled;
}

void TKzExportBaseComponent::SetCanceled(bool Value) {
  if (FProgressForm != nullptr)
    FProgressForm->SetCanceled(Value);
  else
    FCanceled = Value;
}

}  // namespace kz
