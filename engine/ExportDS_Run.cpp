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
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/winapi/FileSystem.h"

namespace kz {

namespace {

// Builds message 0 in the exporter's language with the missing property's name filled in; with the
// default text, "DBGrid" gives "Property DBGrid is not specified." Being noreturn, it lets
// CreateDataEngine use the pointer it checked without a further test.
[[noreturn]] void RaisePropertyNotSpecified(TKzECustomBaseComponent& exporter, const char* property) {
  throw rtl::Exception(rtl::Format(exporter.GetLanguageString(msgPropertyNotSpecified), {property}));
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions
// ---------------------------------------------------------------------------

std::string TableTypeExtension(TKzETableType tableType) {
  // Indexed by the value of TKzETableType, so this list must follow the order of that enum.
  static const char* const kExtensions[] = {".DB",  ".DBF", ".TXT", ".HTM", ".XLS", ".XLS", ".DOC",
                                            ".SLK", ".DIF", ".WK1", ".WQ1", ".SQL", ".XML", ".MDB",
                                            "",     ".RTF", ".SAV", ".PDF", ".LDIF"};
  // A negative enum value cast to size_t becomes a huge index, so it also fails the bounds test
  // and gives "".
  const auto index = static_cast<size_t>(tableType);
  return index < std::size(kExtensions) ? kExtensions[index] : "";
}

// Recursive: it makes sure the parent exists first, then creates this level. Only one trailing
// separator is dropped, so for "/tmp/a/b/" the path checked is "/tmp/a/b". Any separator that
// ExtractFilePathDos leaves on the parent is stripped in turn by the recursive call.
bool ForceDirectoryPath(const std::string& path) {
  std::string dir = path;
  if (dir.empty()) return true;
  if (dir.back() == '/' || dir.back() == '\\') dir.pop_back();
  // A root ("/", "C:\", "C:") or an existing directory needs nothing.
  if (dir.empty() || (dir.size() == 2 && dir[1] == ':') || rtl::DirectoryExists(dir)) return true;
  const std::string parent = rtl::ExtractFilePathDos(dir);
  // Stops the recursion when the parent part cannot get any shorter.
  if (parent == dir) return true;
  if (!ForceDirectoryPath(parent)) return false;
  // The mode 0777 is still reduced by the process umask. EEXIST counts as success only when the
  // existing entry is a directory, for instance one created meanwhile by someone else; a plain
  // file of that name makes the call fail.
  return ::mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && rtl::DirectoryExists(dir));
}

// Reads the /proc/self/exe link, so it works only where that link exists. When it cannot be read,
// it falls back to the current directory "./".
std::string ProgramDirectory() {
  char buffer[PATH_MAX];
  // readlink writes no terminating NUL, so the byte count n, and not a C-string scan, marks the
  // end of the path.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  return rtl::ExtractFilePath(std::string_view(buffer, static_cast<size_t>(n)));
}

// ---------------------------------------------------------------------------
// Construction, persistence, references
// ---------------------------------------------------------------------------

TKzExportBaseComponent::TKzExportBaseComponent(vcl::TComponent* owner)
    : TKzECustomBaseComponent(owner),
      columns_(std::make_unique<TKzEColumns>(this)),
      bands_(std::make_unique<TKzEColumnBands>(this)),
      detailSources_(std::make_unique<TKzEDataLevels>(this)) {
  ResetDefaultFileName();
}

// The progress window goes first. engine_ is cleared before the owned engine is destroyed, so no
// raw pointer refers to the engine while it is being freed.
TKzExportBaseComponent::~TKzExportBaseComponent() {
  progressForm_.reset();
  engine_ = nullptr;
  ownedEngine_.reset();
}

void TKzExportBaseComponent::ResetDefaultFileName() {
  // A clipboard target writes no file, so it gets an empty name. Any other type gets the default
  // name in the program's directory.
  fileName_ =
      TableType() == etClipboard ? std::string() : ProgramDirectory() + "KzExport" + GetDefaultFileExt();
}

// The base settings are copied first. The members below are copied only when the source is also an
// export component; any other TPersistent stops after the base part.
void TKzExportBaseComponent::Assign(const vcl::TPersistent& source) {
  TKzECustomBaseComponent::Assign(source);
  const auto* other = dynamic_cast<const TKzExportBaseComponent*>(&source);
  if (other == nullptr) return;
  actionAfterExport_ = other->actionAfterExport_;
  fileName_ = other->fileName_;
  SetColumns(*other->columns_);
  SetBands(*other->bands_);
  // Goes through SetDBGrid, so the grid is checked again and registered for free notification; an
  // unsupported grid raises an error here.
  SetDBGrid(other->dbGrid_);
  SetDataSet(other->dataSet_);
  SetDataEngine(other->dataEngine_);
  columnSource_ = other->columnSource_;
  SetSelectedRecord(other->SelectedRecord());
  OnGetNextSelected = other->OnGetNextSelected;
  OnGetSelectedCount = other->OnGetSelectedCount;
  OnBeforeLoadSpecification = other->OnBeforeLoadSpecification;
  OnAfterLoadSpecification = other->OnAfterLoadSpecification;
  OnBeforeSaveSpecification = other->OnBeforeSaveSpecification;
  OnAfterSaveSpecification = other->OnAfterSaveSpecification;
  layout_ = other->layout_;
  SetExportIfEmpty(other->ExportIfEmpty());
}

// Clears each stored reference to a component that is being freed, so no run starts with a
// dangling grid, dataset or engine. Only opRemove matters here.
void TKzExportBaseComponent::Notification(vcl::TComponent* component, vcl::TOperation operation) {
  TKzECustomBaseComponent::Notification(component, operation);
  if (operation != vcl::opRemove || component == nullptr) return;
  if (component == dbGrid_) {
    dbGrid_ = nullptr;
  } else if (component == static_cast<vcl::TComponent*>(dataSet_)) {
    dataSet_ = nullptr;
  } else if (component == static_cast<vcl::TComponent*>(dataEngine_)) {
    dataEngine_ = nullptr;
  }
  // A borrowed engine that goes away during a run is forgotten as well.
  if (ownedEngine_ == nullptr && component == static_cast<vcl::TComponent*>(engine_)) engine_ = nullptr;
}

// Skips assigning the list to itself.
void TKzExportBaseComponent::SetColumns(const TKzEColumns& value) {
  if (&value != columns_.get()) columns_->Assign(value);
}

void TKzExportBaseComponent::SetBands(const TKzEColumnBands& value) {
  if (&value != bands_.get()) bands_->Assign(value);
}

void TKzExportBaseComponent::SetDetailSources(const TKzEDataLevels& value) {
  if (&value != detailSources_.get()) detailSources_->Assign(value);
}

// The grid is checked before anything is stored, so a rejected control leaves dbGrid_ and both
// kind flags unchanged. Clearing the grid with nullptr also keeps the old flags, which is harmless
// because CreateDataEngine rejects a null grid before it reads them.
void TKzExportBaseComponent::SetDBGrid(vcl::TComponent* value) {
  if (value != nullptr) {
    bool isWWGrid = false;
    bool isAdvStringGrid = false;
    if (!IsSupportedGrid(value, isWWGrid, isAdvStringGrid))
      throw rtl::Exception(rtl::Format(GetLanguageString(msgUnsupportedDBGrid), {value->Name()}));
    isWWGrid_ = isWWGrid;
    isAdvStringGrid_ = isAdvStringGrid;
  }
  dbGrid_ = value;
  // Registers for free notification, so that Notification clears dbGrid_ when the grid is
  // destroyed.
  if (value != nullptr) value->FreeNotification(this);
}

void TKzExportBaseComponent::SetDataSet(bde::TDataSet* value) {
  dataSet_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TKzExportBaseComponent::SetDataEngine(TKzECustomDataEngine* value) {
  dataEngine_ = value;
  if (value != nullptr) value->FreeNotification(this);
}

void TKzExportBaseComponent::SetTableType(TKzETableType value) {
  // Only a non-empty name is re-extended. For example, "out/data.txt" becomes "out/data.HTM" when
  // the new type's extension is ".HTM". The name is changed before the type is stored.
  if (!fileName_.empty()) fileName_ = rtl::ChangeFileExtDos(fileName_, TableTypeExtension(value));
  StoreTableType(value);
}

void TKzExportBaseComponent::EnsureFileDirectory(const std::string& fileName) {
  const std::string dir = rtl::ExtractFilePath(fileName);
  if (dir.empty() || rtl::DirectoryExists(dir)) return;
  // Keeps the folders that were actually created, so that Execute can remove exactly those if the
  // run leaves no output.
  const std::vector<std::string> made = winapi::CreateFolders(dir);
  createdFolders_.insert(createdFolders_.end(), made.begin(), made.end());
}

// ---------------------------------------------------------------------------
// Data engine of a run
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::SetEngine(TKzECustomDataEngine* engine, bool owned) {
  // engine_ is cleared before reset() destroys any previously owned engine, so that engine is
  // never reachable while it is being deleted. A borrowed engine (owned false) is only pointed to,
  // and ownedEngine_ is left empty.
  engine_ = nullptr;
  ownedEngine_.reset(owned ? engine : nullptr);
  engine_ = engine;
}

// Each engine built here has no owner. The unique_ptr holds it until SetEngine takes ownership
// through release(), so an exception from SetDBGrid or SetDataset frees it. The grid kind flags
// stored by SetDBGrid choose among the three grid engines.
void TKzExportBaseComponent::CreateDataEngine() {
  switch (columnSource_) {
    case csDBGrid: {
      if (dbGrid_ == nullptr) RaisePropertyNotSpecified(*this, "DBGrid");
      if (isWWGrid_) {
        auto engine = std::make_unique<TKzEwwDBGridDataEngine>(nullptr);
        engine->SetDBGrid(dbGrid_);
        SetEngine(engine.release(), true);
      } else if (isAdvStringGrid_) {
        auto engine = std::make_unique<TKzEDBAdvStringGridDataEngine>(nullptr);
        engine->SetDBGrid(vcl::As<bde::TCustomDBGrid>(dbGrid_));
        SetEngine(engine.release(), true);
      } else {
        auto engine = std::make_unique<TKzEDBGridDataEngine>(nullptr);
        engine->SetDBGrid(vcl::As<bde::TCustomDBGrid>(dbGrid_));
        SetEngine(engine.release(), true);
      }
      break;
    }
    case csDataSet: {
      if (dataSet_ == nullptr) RaisePropertyNotSpecified(*this, "Dataset");
      auto engine = std::make_unique<TKzEDatasetDataEngine>(nullptr);
      engine->SetDataset(dataSet_);
      SetEngine(engine.release(), true);
      break;
    }
    // Any column source not handled above also uses the ready engine. That engine is borrowed and
    // is never deleted by the run.
    case csDataEngine:
    default:
      if (dataEngine_ == nullptr) RaisePropertyNotSpecified(*this, "DataEngine");
      SetEngine(dataEngine_, false);
      break;
  }
  // Every engine, new or borrowed, starts a run at level 0 with the current SelectedRecord
  // setting.
  engine_->SetSelectedRecord(SelectedRecord());
  engine_->SetLevel(0);
}

// Deletes an owned engine; a borrowed one is only forgotten.
void TKzExportBaseComponent::FreeDataEngine() { SetEngine(nullptr, false); }

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::Execute() {
  lastErrorMessage_.clear();
  createdFolders_.clear();
  // A run that leaves no output leaves none of the folders it made either.
  const auto removeFoldersOfNoOutput = [this] {
    if (Statistic()->Result() == erFailed || (IsCanceled() && !KeepCanceledOutput()))
      winapi::RemoveFolders(createdFolders_);
    createdFolders_.clear();
  };
  // The inner catch handles std::exception from the two steps and does not rethrow. The outer
  // catch(...) covers an exception the inner handler raises itself, such as from the message box,
  // and any exception not derived from std::exception. It finishes the run and then rethrows.
  try {
    try {
      PrepareExport();
      ExportData();
    } catch (const std::exception& error) {
      Statistic()->SetResult(erFailed);
      // The whole message: what() would stop at a NUL byte inside it.
      const auto* own = dynamic_cast<const rtl::Exception*>(&error);
      lastErrorMessage_ = own != nullptr ? own->Message() : std::string(error.what());
      // The progress window is closed before the error message box appears.
      if (AnimatedStatus()) CloseProgress();
      if (Options().Contains(soShowMessage))
        ShowMessageBox(GetLanguageString(msgExportError) + ": " + lastErrorMessage_, false);
    }
  } catch (...) {
    // The error handler itself failed: the run still finishes.
    Statistic()->SetResult(erFailed);
    removeFoldersOfNoOutput();
    FinishExport();
    throw;
  }
  removeFoldersOfNoOutput();
  FinishExport();
}

// prepared_ is reset first, and each flag is set right after its step succeeds. If a later step
// throws, FinishExport undoes only the steps that were reached.
void TKzExportBaseComponent::PrepareExport() {
  prepared_ = TPreparedSteps{};
  columnsGiven_ = false;
  TKzEStatistic& statistic = *Statistic();
  statistic.SetResult(erInProgress);
  statistic.SetCurrentRow(0);
  statistic.SetCurrentColumn(0);

  if (OnBeforeExecute) OnBeforeExecute(this);
  CreateDataEngine();
  // RecordCount may be negative; it is clamped to 0 only when the animated status is shown.
  totalRecords_ = engine_->RecordCount();
  statistic.SetCurrentLevel(engine_->Level());

  TKzEDataFormats& formats = *DataFormats();
  // Regional settings are loaded into DataFormats before its values are copied into the
  // process-wide settings below.
  if (formats.UseRegionalSettings()) formats.LoadRegionalSettings();
  rtl::TFormatSettings& process = rtl::FormatSettings();
  // The process values are saved before any of them is overwritten, so that FinishExport can put
  // them back.
  savedFormatSettings_ = {process.DecimalSeparator, process.DateSeparator, process.TimeSeparator,
                          process.ThousandSeparator, process.CurrencyString};
  process.DecimalSeparator = formats.DecimalSeparator();
  process.DateSeparator = formats.DateSeparator();
  process.TimeSeparator = formats.TimeSeparator();
  process.ThousandSeparator = formats.ThousandSeparator();
  process.CurrencyString = formats.CurrencyString();
  prepared_.FormatSettings = true;

  if (Options().Contains(soDisableControls)) {
    engine_->DisableControls();
    prepared_.DisableControls = true;
  }
  if (Options().Contains(soWaitCursor)) {
    vcl::Screen().SetCursor(vcl::crHourGlass);
    prepared_.WaitCursor = true;
  }
  canceled_ = false;

  if (AnimatedStatus()) {
    if (totalRecords_ < 0) totalRecords_ = 0;
    ShowProgress(KeyGenerator(), GetLanguageString(msgExporting), GetLanguageString(msgCancel), 0,
                 totalRecords_, 0);
  }

  columnsGiven_ = columns_->Count() > 0;
  // Flagged before FillColumns runs, so a throwing FillColumns still lets FinishExport clear any
  // columns that were partly filled.
  prepared_.Columns = true;
  // Columns set by the user are used as they are. Otherwise the engine fills them for this run
  // only, and FinishExport clears them again.
  if (!columnsGiven_) engine_->FillColumns(columns_.get(), bands_.get(), RightToLeft());

  statistic.SetTotalCount(0);
  visibleColumnCount_ = 0;
  for (int i = 0; i < columns_->Count(); ++i)
    if (columns_->Items(i)->Visible()) ++visibleColumnCount_;

  // An extension is appended only when the name has none. For example, "report" becomes
  // "report.XLS" for etXLS, while "report.csv" is kept.
  if (rtl::ExtractFileExtDos(fileName_).empty()) fileName_ += TableTypeExtension(TableType());
}

void TKzExportBaseComponent::FinishExport() {
  // The flags are copied and then cleared, so a second call to FinishExport finds nothing left to
  // undo.
  const TPreparedSteps prepared = prepared_;
  prepared_ = TPreparedSteps{};

  // Undoes the process-wide changes of PrepareExport; runs also when an
  // earlier step of FinishExport raises, so no run leaves them behind.
  auto restore = [&] {
    if (prepared.FormatSettings) {
      rtl::TFormatSettings& process = rtl::FormatSettings();
      process.DecimalSeparator = savedFormatSettings_.DecimalSeparator;
      process.DateSeparator = savedFormatSettings_.DateSeparator;
      process.TimeSeparator = savedFormatSettings_.TimeSeparator;
      process.ThousandSeparator = savedFormatSettings_.ThousandSeparator;
      process.CurrencyString = savedFormatSettings_.CurrencyString;
    }
    if (prepared.WaitCursor) vcl::Screen().SetCursor(vcl::crDefault);
    // The engine_ check covers a borrowed engine that Notification forgot because it was freed
    // during the run.
    if (prepared.DisableControls && engine_ != nullptr) engine_->EnableControls();
    // Freed last, after EnableControls has used the engine.
    FreeDataEngine();
  };

  {
    const rtl::ScopeExit restoreOnExit(restore);
    // Auto-filled columns are removed so that the next run fills them again from the current
    // source.
    if (prepared.Columns && !columnsGiven_) {
      columns_->Clear();
      bands_->Clear();
    }
    TKzEStatistic& statistic = *Statistic();
    std::string resultText;
    // A failed run keeps erFailed and an empty resultText, so no success or cancel message
    // follows. IsCanceled is read here, before CloseProgress frees the window that holds the flag.
    if (statistic.Result() != erFailed) {
      if (IsCanceled()) {
        resultText = GetLanguageString(msgExportCanceled);
        statistic.SetResult(erCanceled);
      } else {
        statistic.SetResult(erCompleted);
        resultText = rtl::Format(GetLanguageString(msgExportSucceeded), {fileName_});
      }
    }
    if (OnProgress) {
      bool abort = false;
      // The last progress call reports total out of total; the abort flag it returns is ignored.
      OnProgress(this, totalRecords_, totalRecords_, abort);
    }
    if (AnimatedStatus()) {
      UpdateProgress(resultText, totalRecords_);
      CloseProgress();
    }
    // With the animated status, the result text was already shown in the progress window, so the
    // message box appears only without it.
    if (Options().Contains(soShowMessage) && !resultText.empty() && !AnimatedStatus())
      ShowMessageBox(resultText, false);
    // A cancelled run also runs the after-export action; only erFailed skips it.
    if (statistic.Result() != erFailed) DoActionAfterExport();
  }
  // Runs after the scope guard has restored the settings and freed the engine. It is not reached
  // when that scope raises an error.
  if (OnAfterExecute) OnAfterExecute(this);
}

void TKzExportBaseComponent::ShowMessageBox(const std::string& text, bool isError) {
  vcl::MessageDlg(text, isError ? vcl::mtError : vcl::mtInformation, vcl::TMsgDlgButtons{vcl::mbOK}, 0);
}

// ---------------------------------------------------------------------------
// Progress window
// ---------------------------------------------------------------------------

bool TKzExportBaseComponent::ShowProgress(const std::string& caption, const std::string& statusText,
                                          const std::string& cancelCaption, int min, int max, int position) {
  // Any earlier window is closed first, so at most one exists at a time. If creating the window
  // fails, the message comes from the catalogue through CatalogueText rather than
  // GetLanguageString, and the result is false.
  CloseProgress();
  try {
    progressForm_ = std::make_unique<TfrmKzEProcess>();
    progressForm_->ProcessMessages();
    progressForm_->Caption = caption;
    progressForm_->lblStatus = statusText;
    progressForm_->btnCancel = cancelCaption;
    // The fourth field is false only when both bounds are 0.
    progressForm_->ProgressBar = TKzEProgressBar{min, max, position, min != 0 || max != 0};
    progressForm_->Animation.Active = true;
    progressForm_->Show();
    progressForm_->ProcessMessages();
    return true;
  } catch (const std::exception&) {
    progressForm_.reset();
    ShowMessageBox(CatalogueText(msgCantCreateProcessDialog), true);
    return false;
  }
}

// Throttled by UpdateStep. With a step of 10, the value 25 returns true with no redraw, while 30
// updates the window. A step of 0 or less updates on every call. A skipped call reports true even
// when no window exists.
bool TKzExportBaseComponent::UpdateProgress(const std::string& text, int value) {
  const int step = Statistic()->UpdateStep();
  if (step > 0 && value % step != 0) return true;
  if (progressForm_ == nullptr) return false;
  progressForm_->lblStatus =
      text + " (" + rtl::IntToStr(value) + "/" + rtl::IntToStr(progressForm_->ProgressBar.Max) + ")";
  progressForm_->ProgressBar.Position = value;
  // Forces the repaint when the last position is reached; for example, with Max 100 this happens
  // at value 99.
  progressForm_->RepaintThrottled(value + 1 >= progressForm_->ProgressBar.Max);
  progressForm_->ProcessMessages();
  return true;
}

// Returns false when there is no window. An exception while hiding the window is swallowed, and
// the window is freed in either case.
bool TKzExportBaseComponent::CloseProgress() {
  if (progressForm_ == nullptr) return false;
  try {
    progressForm_->Animation.Active = false;
    progressForm_->Hide();
    progressForm_.reset();
    return true;
  } catch (const std::exception&) {
    progressForm_.reset();
    return false;
  }
}

// While the window exists, its own Canceled flag is the one that counts. Once it is freed, only
// canceled_ is left, so a cancel made in the window is no longer visible after CloseProgress.
bool TKzExportBaseComponent::IsCanceled() {
  return progressForm_ != nullptr ? progressForm_->Canceled() : canceled_;
}

void TKzExportBaseComponent::SetCanceled(bool value) {
  if (progressForm_ != nullptr)
    progressForm_->SetCanceled(value);
  else
    canceled_ = value;
}

}  // namespace kz
