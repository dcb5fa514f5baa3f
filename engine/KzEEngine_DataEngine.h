#pragma once
// KzEEngine data engines: where an exporter's records come from.
//
// TKzECustomDataEngine is the event-driven engine: a program feeds records
// through its events. TKzECustomDBDataEngine reads a dataset (GetDataset);
// the dataset, DB-grid and foreign-grid engines derive from it (KzEEngDB.h,
// KzEEngWW.h).
//
// A record walk calls, in this order: FillColumns (when the exporter has no
// columns), DisableControls, SavePosition, First, then while not Eof: per
// column IsDataRecord, FindField, GetFieldValue, GetColumnDataType,
// GetCellParams, then Next; RestorePosition, EnableControls.

#include <functional>
#include <string>
#include <vector>

#include "engine/ExportDS.h"
#include "engine/KzEEngine.h"
#include "platform/bde/DB.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

namespace kz {

using TKzEGetNext = std::function<void(vcl::TObject* sender, bool& abort)>;
using TKzEGetCount = std::function<void(vcl::TObject* sender, int& count)>;
using TKzEGetValue = std::function<void(vcl::TObject* sender, TKzEColumn* column, rtl::Variant& value)>;

// The event-driven engine.
//
// Its records are delivered by its events: First fires OnFirst, Next fires
// OnNext, GetFieldValue fires OnGetValue for the current record. The walk
// ends when an OnNext handler sets Abort, or when OnCount has given a
// non-negative count and that many records were delivered. An engine with no
// OnGetValue handler, or with neither OnNext nor OnCount (which could never
// end), has no records: Eof answers true at once.
class TKzECustomDataEngine : public vcl::TComponent {
 public:
  explicit TKzECustomDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzECustomDataEngine() override;
  VCL_CLASS_NAME(TKzECustomDataEngine)

  // ---- Virtual operations, in slot order ----
  virtual void EnableControls();
  virtual void DisableControls();
  // Fires OnBeforeExecute.
  virtual void SavePosition();
  // Fires OnAfterExecute.
  virtual void RestorePosition();
  // Clears Columns and Bands, then fires OnFillColumns with Columns as Sender.
  virtual void FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse);
  // Whether the cells of record RecordIndex (from 0) are data cells.
  virtual bool IsDataRecord(int recordIndex);
  virtual bool Eof();
  virtual void First();
  virtual void Next();
  // Value of Column for the current record (Null without a handler).
  virtual void GetFieldValue(TKzEColumn* column, rtl::Variant& value);
  // Cell settings of a data cell (row number, position among visible columns).
  virtual void GetCellParams(int rowNumber, int columnIndex, vcl::TAlignment& alignment, vcl::TFont* font,
                             vcl::TColor& background);
  // 0, then OnCount may change it.
  virtual int RecordCount();
  // CellTypeFieldType of the column's DataType.
  virtual bde::TFieldType GetColumnDataType(TKzEColumn* column);
  virtual bool IsColumnRequired(TKzEColumn* column);
  virtual bool IsColumnReadOnly(TKzEColumn* column);
  // The field behind a column; none here.
  virtual bde::TField* FindField(TKzEColumn* column);

  // ---- Not published ----
  bool SelectedRecord() const { return selectedRecord_; }
  void SetSelectedRecord(bool value) { selectedRecord_ = value; }
  // 0 for an exporter's own engine, 1 for a detail level's engine.
  int Level() const { return level_; }
  void SetLevel(int value) { level_ = value; }

  // ---- Published events ----
  vcl::TNotifyEvent OnFirst;
  TKzEGetNext OnNext;
  TKzEGetCount OnCount;
  vcl::TNotifyEvent OnBeforeExecute;
  vcl::TNotifyEvent OnAfterExecute;
  vcl::TNotifyEvent OnFillColumns;
  TKzEGetValue OnGetValue;

 protected:
  // The base steps of First and Next (events and the event-driven walk),
  // for engines that fire the events themselves.
  void DoFirst();
  void DoNext();
  // The base step of FillColumns: clear both collections, fire OnFillColumns.
  void ClearColumnsAndFire(TKzEColumns* columns, TKzEColumnBands* bands);

 private:
  bool selectedRecord_ = false;
  int level_ = 0;
  // Event-driven walk: records delivered since First, and the stop request.
  int delivered_ = 0;
  bool aborted_ = false;
};

// An engine that reads a dataset.
class TKzECustomDBDataEngine : public TKzECustomDataEngine {
 public:
  explicit TKzECustomDBDataEngine(vcl::TComponent* owner = nullptr);
  ~TKzECustomDBDataEngine() override;
  VCL_CLASS_NAME(TKzECustomDBDataEngine)

  void EnableControls() override;
  void DisableControls() override;
  void SavePosition() override;
  void RestorePosition() override;
  // Columns from the dataset's fields (after the base step).
  void FillColumns(TKzEColumns* columns, TKzEColumnBands* bands, bool reverse) override;
  bool Eof() override;
  void First() override;
  void Next() override;
  void GetFieldValue(TKzEColumn* column, rtl::Variant& value) override;
  // The dataset's count, kept once it is not 0.
  int RecordCount() override;
  bool IsColumnRequired(TKzEColumn* column) override;
  bool IsColumnReadOnly(TKzEColumn* column) override;
  // The dataset's FindField of the column's FieldName; none without a dataset.
  // A column's field is looked up by name once and then taken by position
  // while the dataset, its fields and the column's FieldName stay the same.
  bde::TField* FindField(TKzEColumn* column) override;
  // The dataset read; none here.
  virtual bde::TDataSet* GetDataset();

  // ---- Not published ----
  const bde::TBookmark& SavedBookmark() const { return savedBookmark_; }
  int CachedRecordCount() const { return cachedRecordCount_; }

 protected:
  // The dataset, or an error naming the missing property when there is none.
  bde::TDataSet& RequireDataset();
  // The property that would give the dataset, for that error ("Engine1.Dataset").
  virtual std::string DatasetPropertyName();
  // Appends one column per field of the dataset (reversed when Reverse).
  void AppendFieldColumns(TKzEColumns* columns, bool reverse);

 private:
  // The field found for a column, and what it was found in.
  struct TFieldLookup {
    const TKzEColumn* Column = nullptr;
    bde::TDataSet* DataSet = nullptr;
    std::string FieldName;
    int FieldCount = 0;
    bde::TField* Field = nullptr;  // none: not found, looked up again
    int Index = 0;                 // Field's position
    std::string FoundName;         // Field's name
  };

  // The lookup of a column (added when new); columns come in the same order
  // in every record, so the one after the last used is tried first.
  TFieldLookup& LookupOf(const TKzEColumn* column);

  bde::TBookmark savedBookmark_{};
  int cachedRecordCount_ = 0;
  // One per column asked for since First.
  std::vector<TFieldLookup> fieldLookups_;
  size_t lastLookup_ = 0;
};

// "<grid name>.DataSource" (or the class name), "DBGrid" without a grid: the
// property that lacks the dataset of a grid engine.
std::string GridDataSourceName(const vcl::TComponent* grid);

// Fills a column from a field: alignment, name, width, visibility, precision
// (15 becomes 0), cell type, and a bold silver title with the display label.
void FillColumnFromField(TKzEColumn& column, bde::TField& field);
// Precision of a float field for a column: 15 (the default) gives 0; 0 for
// fields that are not float fields.
int FieldColumnPrecision(bde::TField& field);

}  // namespace kz
