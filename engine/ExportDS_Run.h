#pragma once
// ExportDS run: TKzExportBaseComponent, the exporter base that adds the data
// source (grid, dataset or ready data engine), the column list and the run
// itself to the shared settings of TKzECustomBaseComponent.
//
// Execute = PrepareExport -> ExportData -> FinishExport. An error of the first
// two steps ends the run as erFailed (its message kept in LastErrorMessage);
// FinishExport undoes exactly the preparation steps that were reached.
//
// Files: ExportDS_Run.cpp (properties, run, progress), ExportDS_ValueFormat.cpp
// (cell texts, cell types, system variables, date patterns), ExportDS_Actions.cpp
// (open and mail after the run).

#include <memory>
#include <string>

#include "engine/ExportDS.h"
#include "engine/KzEEngine.h"
#include "engine/KzEEngine_DataEngine.h"

namespace kz {

class TfrmKzEProcess;

// Extension added to a file name without one for a target kind: ".XLS" for
// etXLS and etExcel, "" for etClipboard and any value outside the list.
std::string TableTypeExtension(TKzETableType tableType);

// Creates Dir with every missing parent. True for an empty Dir, for a Dir of
// fewer than 3 characters, an existing directory or a root; otherwise whether
// the creation succeeded. "/", "\" and ":" all separate directories.
bool ForceDirectoryPath(const std::string& Dir);

// Directory of the running program with its trailing "/".
std::string ProgramDirectory();

class TKzExportBaseComponent : public TKzECustomBaseComponent {
public:
  explicit TKzExportBaseComponent(vcl::TComponent* AOwner = nullptr);
  ~TKzExportBaseComponent() override;

  void Assign(const vcl::TPersistent& Source) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  // Runs one export. Errors of PrepareExport and ExportData end the run as
  // erFailed and do not escape; an error of FinishExport does.
  void Execute();

  // ---- Progress window ----
  bool ShowProgress(const std::string& Caption, const std::string& StatusText,
                    const std::string& CancelCaption, int Min, int Max, int Position);
  bool UpdateProgress(const std::string& Text, int Value);
  bool CloseProgress();
  bool IsCanceled();
  void SetCanceled(bool Value);
  // The window while it exists, else none.
  TfrmKzEProcess* ProgressForm() const { return FProgressForm.get(); }
  // Whether a cancelled run keeps the output written up to the cancel (the
  // default) or drops it, leaving any earlier file of that name as it was.
  bool KeepCanceledOutput() const { return keepCanceledOutput_; }
  void SetKeepCanceledOutput(bool value) { keepCanceledOutput_ = value; }

  // Creates the directory part of FileName (up to the last "/", "\" or ":")
  // when it does not exist; a failure shows when the file is created.
  void EnsureFileDirectory(const std::string& FileName);

  // ---- Value formatting ----
  // Base text of a field's current value (soFieldMask, BlankIfZero).
  void GetFieldStr(bde::TField* Field, std::string& Text) override;
  // Cell type of a field's current value; ctString without a field.
  TCellType FieldCellType(bde::TField* Field, bool BlankIfZero) const;
  // ROWNO, COLNO, COUNT, ERRCOUNT, GENERATOR (any case); Null for others.
  void SystemVariableValue(const std::string& Name, rtl::Variant& Value) const;

  // ---- Virtual operations of the run ----
  // Stores the type and re-extends FileName (an etClipboard type removes it).
  void SetTableType(TKzETableType Value) override;
  void CreateDataEngine() override;
  void FreeDataEngine() override;
  void PrepareExport() override;
  void FinishExport() override;
  // aeOpenView: xdg-open FileName; aeEMail: SendMail(FileName, "").
  void DoActionAfterExport() override;

  // ---- Published properties ----
  TKzEColumns* Columns() const { return FColumns.get(); }
  void SetColumns(const TKzEColumns& Value);  // copies the items
  TKzEColumnBands* Bands() const { return FBands.get(); }
  void SetBands(const TKzEColumnBands& Value);  // copies the items
  vcl::TComponent* DBGrid() const { return FDBGrid; }
  // Refuses an unsupported control with message 1, keeping the previous grid.
  void SetDBGrid(vcl::TComponent* Value);
  bde::TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(bde::TDataSet* Value);
  TKzECustomDataEngine* DataEngine() const { return FDataEngine; }
  void SetDataEngine(TKzECustomDataEngine* Value);
  TColumnSource ColumnSource() const { return FColumnSource; }
  void SetColumnSource(TColumnSource Value) { FColumnSource = Value; }
  const std::string& SpecificationDir() const { return FSpecificationDir; }
  void SetSpecificationDir(const std::string& Value) { FSpecificationDir = Value; }

  TKzEGetNextSelected OnGetNextSelected;
  TKzEGetSelectedCount OnGetSelectedCount;
  TKzESpecificationEvent OnBeforeLoadSpecification;
  TKzESpecificationEvent OnAfterLoadSpecification;
  TKzESpecificationEvent OnBeforeSaveSpecification;
  TKzESpecificationEvent OnAfterSaveSpecification;

  // ---- Held here, published by subclasses ----
  TActionAfterExport ActionAfterExport() const { return FActionAfterExport; }
  void SetActionAfterExport(TActionAfterExport Value) { FActionAfterExport = Value; }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& Value) { FFileName = Value; }
  TKzEDataLevels* DetailSources() const { return FDetailSources.get(); }
  void SetDetailSources(const TKzEDataLevels& Value);  // copies the levels
  TKzELayout Layout() const { return FLayout; }
  void SetLayout(TKzELayout Value) { FLayout = Value; }

  // ---- Run state ----
  // Message of the error that ended the last run as erFailed; empty otherwise.
  const std::string& LastErrorMessage() const { return FLastErrorMessage; }
  TKzECustomDataEngine* Engine() const { return FEngine; }
  int VisibleColumnCount() const { return FVisibleColumnCount; }
  int TotalRecords() const { return FTotalRecords; }
  bool ColumnsGiven() const { return FColumnsGiven; }
  bool IsWWGrid() const { return FIsWWGrid; }
  bool IsAdvStringGrid() const { return FIsAdvStringGrid; }

protected:
  // Recomputes the default FileName (program directory + "KzExport" +
  // GetDefaultFileExt of the most derived class); a writer's constructor may
  // call it. The base constructor can only reach its own ".EXP", which
  // SetTableType then replaces by the writer's extension.
  void ResetDefaultFileName();
  // Lets a derived class build its engine and hand it to the run.
  void SetEngine(TKzECustomDataEngine* AEngine, bool Owned);

private:
  bool keepCanceledOutput_ = true;
  // Process-wide settings in force before the run.
  struct TSavedFormatSettings {
    char DecimalSeparator = '.';
    char DateSeparator = '/';
    char TimeSeparator = ':';
    char ThousandSeparator = ',';
    std::string CurrencyString;
  };
  // Which preparation steps of the current run were reached.
  struct TPreparedSteps {
    bool FormatSettings = false;
    bool DisableControls = false;
    bool WaitCursor = false;
    bool Columns = false;
  };

  void ShowMessageBox(const std::string& Text, bool IsError);

  std::unique_ptr<TKzEColumns> FColumns;
  std::unique_ptr<TKzEColumnBands> FBands;
  std::unique_ptr<TKzEDataLevels> FDetailSources;
  vcl::TComponent* FDBGrid = nullptr;
  bde::TDataSet* FDataSet = nullptr;
  TKzECustomDataEngine* FDataEngine = nullptr;
  TColumnSource FColumnSource = csDBGrid;
  std::string FSpecificationDir;
  TActionAfterExport FActionAfterExport = aeNone;
  std::string FFileName;
  TKzELayout FLayout = elColumnar;

  int FVisibleColumnCount = 0;
  int FTotalRecords = 0;
  bool FColumnsGiven = false;
  TSavedFormatSettings FSavedFormatSettings;
  TPreparedSteps FPrepared;
  bool FCanceled = false;
  std::unique_ptr<TfrmKzEProcess> FProgressForm;
  bool FIsWWGrid = false;
  bool FIsAdvStringGrid = false;
  TKzECustomDataEngine* FEngine = nullptr;
  std::unique_ptr<TKzECustomDataEngine> FOwnedEngine;
  std::string FLastErrorMessage;
};

}  // namespace kz
