#pragma once
// KzE2OLE: the Access database writer.
//
// TKzExportToADODOA holds the record loop of a writer that reaches its
// database through automation, written against ten hooks that do nothing
// here: ConnectEngine, OpenDatabaseFile, CanAppendToTable, DeleteTable,
// CreateTable, OpenTable, then per record AppendRecord, SetFieldValue per
// visible column (by position), PostRecord; DisconnectEngine at the end,
// whatever happened. TKzExportToAccess implements the hooks with DAO
// (platform/dao): one table of an .mdb file, created anew from the visible
// columns or, with soMergeData, appended to when it exists.
//
// Files: KzE2OLE.cpp (TKzExportToADODOA: the body, cell texts),
// KzE2OLE_DAO.cpp (TKzExportToAccess: engine, database, table, records).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ExportDS_Cell.h"
#include "engine/ExportDS_Run.h"
#include "platform/dao/Dao.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Graphics.h"

namespace kz {

enum TMSAccessVersion : uint8_t { avAuto, avAccess97, avAccess2000 };

class TKzExportToADODOA : public TKzExportBaseComponent {
 public:
  explicit TKzExportToADODOA(vcl::TComponent* owner = nullptr);
  ~TKzExportToADODOA() override;
  VCL_CLASS_NAME(TKzExportToADODOA)

  // Also copies UseCurrentInstance, UserName and Password of another
  // database writer.
  void Assign(const vcl::TPersistent& source) override;

  // The record loop: TableName checked, engine connected, database opened,
  // table kept (soMergeData and it exists) or built anew, one row per
  // accepted record; DisconnectEngine runs whatever happens after the engine
  // was connected.
  void ExportData() override;

  // ---- Hooks, in slot order (nothing here; CanAppendToTable: false) ----
  virtual void ConnectEngine();
  virtual void DisconnectEngine();
  virtual void OpenDatabaseFile(const std::string& fileName);
  virtual bool CanAppendToTable(const std::string& tableName);
  virtual void DeleteTable(const std::string& tableName);
  virtual void CreateTable();
  virtual void OpenTable();
  virtual void AppendRecord();
  // Index: position of the column among the visible columns; Field: the
  // column's field for this record, or none.
  virtual void SetFieldValue(int index, bde::TField* field, const std::string& text);
  // The cell of a visible column for the current record, with its typed
  // value and its text made on demand. Base: SetFieldValue with the cell's
  // field and text; a writer that takes typed values overrides it and asks
  // for the text only where it needs it.
  virtual void SetCellValue(int index, TKzECell& cell);
  virtual void PostRecord();
  // After the last record of a run that was not cancelled: makes the run's
  // changes permanent (a run that stops before leaves the database as it was).
  virtual void CommitData();

  // ---- Published properties ----
  bool UseCurrentInstance() const { return useCurrentInstance_; }
  void SetUseCurrentInstance(bool value) { useCurrentInstance_ = value; }
  const std::string& UserName() const { return userName_; }
  void SetUserName(const std::string& value) { userName_ = value; }
  const std::string& Password() const { return password_; }
  void SetPassword(const std::string& value) { password_ = value; }

 protected:
  // The font handed to OnGetCellParams; exists only while the body runs.
  vcl::TFont* CellFont() const { return cell_.Font.get(); }
  // The column whose value SetFieldValue is writing; none outside the loop.
  TKzEColumn* CurrentColumn() const { return currentColumn_; }
  // Text converted by CharacterSet (OEM or EBCDIC; ANSI unchanged).
  std::string ConvertText(const std::string& text) const;

 private:
  // The cell of a visible column for the current record: its field, typed
  // value and (made on demand) text, through OnGetCellParams.
  TKzECell& FillCell(TKzECustomDataEngine* engine, TKzEColumn* column);
  // Steps the data engine through the records (position saved and given
  // back, controls disabled meanwhile, also when a record fails).
  void WriteRecords(TKzECustomDataEngine* engine);
  void WriteRecordLoop(TKzECustomDataEngine* engine);

  bool useCurrentInstance_ = false;
  std::string userName_;
  std::string password_;
  TKzEColumn* currentColumn_ = nullptr;
  TKzECell cell_;
};

// DAO field type (dbText, dbLong, ...) of a source field type.
int32_t DaoFieldType(bde::TFieldType fieldType);

// The locale argument of CreateDatabase for an ANSI code page:
// ";LANGID=0x0409;CP=<code page>;COUNTRY=0".
std::string DaoLocale(int codePage);

class TKzExportToAccess : public TKzExportToADODOA {
 public:
  explicit TKzExportToAccess(vcl::TComponent* owner = nullptr);
  ~TKzExportToAccess() override;
  VCL_CLASS_NAME(TKzExportToAccess)

  // Also copies MSAccessVersion of another Access writer.
  void Assign(const vcl::TPersistent& source) override;

  // Booleans and dates as the automation layer writes them (so that the
  // engine reads them back), blobs as their raw bytes; everything else (and
  // null fields) as the base text.
  void GetFieldStr(bde::TField* field, std::string& text) override;
  std::string GetDefaultFileExt() override;

  // By MSAccessVersion and UseCurrentInstance: attach and/or create
  // "DAO.DBEngine.36" / "DAO.DBEngine.35"; only avAuto's last attempt raises.
  void ConnectEngine() override;
  void DisconnectEngine() override;
  // Opens an existing file (password in the connect string) or creates the
  // database when there is none; an existing file that does not open fails the
  // run with the reason. The run's changes form one transaction.
  void OpenDatabaseFile(const std::string& fileName) override;
  // With soMergeData: whether the database has the table (letter case ignored).
  bool CanAppendToTable(const std::string& tableName) override;
  void DeleteTable(const std::string& tableName) override;
  // A table with one field per visible column, in column order.
  void CreateTable() override;
  void OpenTable() override;
  void AppendRecord() override;
  void SetFieldValue(int index, bde::TField* field, const std::string& text) override;
  // A number, date or Boolean goes in as its typed value, its text unmade;
  // everything else as SetFieldValue writes it.
  void SetCellValue(int index, TKzECell& cell) override;
  void PostRecord() override;
  // Also lists the run's import errors in the table <TableName>_ImportErrors
  // (Error, Field, Row; created when missing).
  void CommitData() override;

  // The values of the run that their fields could not hold (a date before
  // year 100 or after 9999, a number beyond the field type's range): each
  // left empty in its row and listed in ImportErrorsTableName() (a new table
  // drops the list of its predecessor).
  size_t ImportErrorCount() const { return importErrors_.size(); }
  std::string ImportErrorsTableName() const;

  // ---- Published property ----
  TMSAccessVersion MSAccessVersion() const { return msAccessVersion_; }
  void SetMSAccessVersion(TMSAccessVersion value) { msAccessVersion_ = value; }

  // A database the caller opened for several runs (the tables of a folder):
  // each run writes its table into it, inside the caller's transaction, and
  // neither commits nor closes it; FileName only names it in messages.
  // Empty (the default): each run opens FileName itself.
  void SetSharedDatabase(dao::OleRef<dao::Database> database) { sharedDatabase_ = std::move(database); }

  // The automation references of the run (for inspection).
  const dao::OleRef<dao::DBEngine>& DaoEngine() const { return daoEngine_; }
  const dao::OleRef<dao::Database>& DaoDatabase() const { return daoDatabase_; }
  const dao::OleRef<dao::Recordset>& DaoRecordset() const { return daoRecordset_; }

 private:
  // The index of TableName among the database's tables, -1 when absent.
  int FindTable(const std::string& tableName);
  // Assigns a value to a field of the row being added; a value the field
  // cannot hold leaves it Null and is listed as an import error.
  void AssignValue(const dao::OleRef<dao::Field>& daoField, const rtl::Variant& value);
  void WriteImportErrors();

  struct ImportError {
    std::string Field;  // the field's name
    int Row;            // the record's number in the run, from 1
  };
  // A cell's text (and its typed value beside it, or none) into field Index.
  void StoreText(int index, bde::TField* field, const std::string& text, const rtl::Variant* value);

  TMSAccessVersion msAccessVersion_ = avAuto;
  dao::OleRef<dao::DBEngine> daoEngine_;
  dao::OleRef<dao::Database> daoDatabase_;
  dao::OleRef<dao::Recordset> daoRecordset_;
  std::vector<ImportError> importErrors_;
  dao::OleRef<dao::Database> sharedDatabase_;
};

}  // namespace kz
