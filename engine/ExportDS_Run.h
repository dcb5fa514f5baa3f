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
#include <vector>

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
bool ForceDirectoryPath(const std::string& path);

// Directory of the running program with its trailing "/".
std::string ProgramDirectory();

class TKzExportBaseComponent : public TKzECustomBaseComponent {
 public:
  explicit TKzExportBaseComponent(vcl::TComponent* owner = nullptr);
  ~TKzExportBaseComponent() override;

  void Assign(const vcl::TPersistent& source) override;
  void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

  // Runs one export. Errors of PrepareExport and ExportData end the run as
  // erFailed and do not escape; an error of FinishExport does.
  void Execute();

  // ---- Progress window ----
  bool ShowProgress(const std::string& caption, const std::string& statusText,
                    const std::string& cancelCaption, int min, int max, int position);
  bool UpdateProgress(const std::string& text, int value);
  bool CloseProgress();
  bool IsCanceled();
  void SetCanceled(bool value);
  // The window while it exists, else none.
  TfrmKzEProcess* ProgressForm() const { return progressForm_.get(); }
  // Whether a cancelled run keeps the output written up to the cancel (the
  // default) or drops it, leaving any earlier file of that name as it was.
  bool KeepCanceledOutput() const { return keepCanceledOutput_; }
  void SetKeepCanceledOutput(bool value) { keepCanceledOutput_ = value; }

  // Creates the directory part of FileName (up to the last "/": a "\" or ":"
  // is part of a file name on Linux) when it does not exist; a failure shows
  // when the file is created. A run that fails, or is cancelled without
  // keeping its output, removes the folders it created again.
  void EnsureFileDirectory(const std::string& fileName);

  // ---- Value formatting ----
  // Base text of a field's current value (soFieldMask, BlankIfZero).
  void GetFieldStr(bde::TField* field, std::string& text) override;
  // Cell type of a field's current value; ctString without a field.
  TCellType FieldCellType(bde::TField* field, bool blankIfZero) const;
  // ROWNO, COLNO, COUNT, ERRCOUNT, GENERATOR (any case); Null for others.
  void SystemVariableValue(const std::string& variableName, rtl::Variant& value) const;

  // ---- Virtual operations of the run ----
  // Stores the type and re-extends FileName (an etClipboard type removes it).
  void SetTableType(TKzETableType value) override;
  void CreateDataEngine() override;
  void FreeDataEngine() override;
  void PrepareExport() override;
  void FinishExport() override;
  // aeOpenView: xdg-open FileName; aeEMail: SendMail(FileName, "").
  void DoActionAfterExport() override;

  // ---- Published properties ----
  TKzEColumns* Columns() const { return columns_.get(); }
  void SetColumns(const TKzEColumns& value);  // copies the items
  TKzEColumnBands* Bands() const { return bands_.get(); }
  void SetBands(const TKzEColumnBands& value);  // copies the items
  vcl::TComponent* DBGrid() const { return dbGrid_; }
  // Refuses an unsupported control with message 1, keeping the previous grid.
  void SetDBGrid(vcl::TComponent* value);
  bde::TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(bde::TDataSet* value);
  TKzECustomDataEngine* DataEngine() const { return dataEngine_; }
  void SetDataEngine(TKzECustomDataEngine* value);
  TColumnSource ColumnSource() const { return columnSource_; }
  void SetColumnSource(TColumnSource value) { columnSource_ = value; }
  const std::string& SpecificationDir() const { return specificationDir_; }
  void SetSpecificationDir(const std::string& value) { specificationDir_ = value; }

  TKzEGetNextSelected OnGetNextSelected;
  TKzEGetSelectedCount OnGetSelectedCount;
  TKzESpecificationEvent OnBeforeLoadSpecification;
  TKzESpecificationEvent OnAfterLoadSpecification;
  TKzESpecificationEvent OnBeforeSaveSpecification;
  TKzESpecificationEvent OnAfterSaveSpecification;

  // ---- Held here, published by subclasses ----
  TActionAfterExport ActionAfterExport() const { return actionAfterExport_; }
  void SetActionAfterExport(TActionAfterExport value) { actionAfterExport_ = value; }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(const std::string& value) { fileName_ = value; }
  TKzEDataLevels* DetailSources() const { return detailSources_.get(); }
  void SetDetailSources(const TKzEDataLevels& value);  // copies the levels
  TKzELayout Layout() const { return layout_; }
  void SetLayout(TKzELayout value) { layout_ = value; }

  // ---- Run state ----
  // Message of the error that ended the last run as erFailed; empty otherwise.
  const std::string& LastErrorMessage() const { return lastErrorMessage_; }
  TKzECustomDataEngine* Engine() const { return engine_; }
  int VisibleColumnCount() const { return visibleColumnCount_; }
  int TotalRecords() const { return totalRecords_; }
  bool ColumnsGiven() const { return columnsGiven_; }
  bool IsWWGrid() const { return isWWGrid_; }
  bool IsAdvStringGrid() const { return isAdvStringGrid_; }

 protected:
  // Recomputes the default FileName (program directory + "KzExport" +
  // GetDefaultFileExt of the most derived class); a writer's constructor may
  // call it. The base constructor can only reach its own ".EXP", which
  // SetTableType then replaces by the writer's extension.
  void ResetDefaultFileName();
  // Lets a derived class build its engine and hand it to the run.
  void SetEngine(TKzECustomDataEngine* engine, bool owned);

 private:
  bool keepCanceledOutput_ = true;
  // Folders EnsureFileDirectory made during the current run.
  std::vector<std::string> createdFolders_;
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

  void ShowMessageBox(const std::string& text, bool isError);

  std::unique_ptr<TKzEColumns> columns_;
  std::unique_ptr<TKzEColumnBands> bands_;
  std::unique_ptr<TKzEDataLevels> detailSources_;
  vcl::TComponent* dbGrid_ = nullptr;
  bde::TDataSet* dataSet_ = nullptr;
  TKzECustomDataEngine* dataEngine_ = nullptr;
  TColumnSource columnSource_ = csDBGrid;
  std::string specificationDir_;
  TActionAfterExport actionAfterExport_ = aeNone;
  std::string fileName_;
  TKzELayout layout_ = elColumnar;

  int visibleColumnCount_ = 0;
  int totalRecords_ = 0;
  bool columnsGiven_ = false;
  TSavedFormatSettings savedFormatSettings_;
  TPreparedSteps prepared_;
  bool canceled_ = false;
  std::unique_ptr<TfrmKzEProcess> progressForm_;
  bool isWWGrid_ = false;
  bool isAdvStringGrid_ = false;
  TKzECustomDataEngine* engine_ = nullptr;
  std::unique_ptr<TKzECustomDataEngine> ownedEngine_;
  std::string lastErrorMessage_;
};

}  // namespace kz
