#pragma once
// The Jet database engine: creates, reads and edits Access (.mdb) files in
// the Jet 3 (Access 97) and Jet 4 (Access 2000) formats. DAO-shaped: CreateDatabase /
// OpenDatabase, TableDefs (names, delete, append), OpenRecordset + AddNew/Update.
//
// Writes go straight to the file in an order that keeps the database readable
// after a failure at any point (new pages are written before anything points at
// them; row counts follow the rows), or, inside a transaction, reach the file
// only when it is committed, through a rollback journal (NAME-journal) that
// undoes a commit stopped at any write: the next Open rolls it back. While a
// database is open for writing the file holds an exclusive advisory lock
// (flock). Pages of deleted tables are reused.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/jet/Error.h"
#include "platform/jet/Value.h"

namespace jet {

// A field of a table to create (DAO CreateField(Name, Type, Size) + Required
// + Attributes). Size: Text in characters (1..255, 0 = 255), Binary in bytes
// (1..510, 0 = 510); ignored for the other types. AutoNumber (dbAutoIncrField)
// is for Long fields only: a row that leaves it Null gets the table's next
// number, one that gives a value raises the next number above it.
struct ColumnDef {
  std::string Name;  // UTF-8
  ColumnType Type = ColumnType::Text;
  int Size = 0;
  bool Required = false;
  bool AutoNumber = false;
};

// An index of a table to create (DAO CreateIndex + Fields.Append + Primary,
// Unique, Required, IgnoreNulls). Keys are ascending; at most ten fields, of
// the types the engine keeps index entries for (Byte, Integer, Long,
// Currency, Single, Double, Date/Time, Text). A primary key is unique and
// required.
struct IndexDef {
  std::string Name;                  // UTF-8
  std::vector<std::string> Columns;  // UTF-8 field names, in key order
  bool Primary = false;
  bool Unique = false;
  bool Required = false;
  bool IgnoreNulls = false;
};

// A field of an existing table.
struct ColumnInfo {
  std::string Name;  // UTF-8
  ColumnType Type = ColumnType::Text;
  int Size = 0;  // Text: characters; Binary and fixed types: bytes; Memo/OLE: 0
  bool Required = false;
  bool AutoNumber = false;
};

class Database;

// Appends rows to one table (DAO table-type recordset: AddNew, Fields(i).Value,
// Update). Each AppendRow is written through before it returns. A writer must
// not outlive its Database.
class TableWriter {
 public:
  ~TableWriter();
  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  // One value per field in field order; missing trailing values are Null.
  // Text values given as Value::Ansi are converted with the database's code page.
  void AppendRow(const std::vector<Value>& values);
  uint32_t RowCount() const;

 private:
  friend class Database;
  TableWriter(Database& db, uint32_t tdefPage, std::vector<ColumnInfo> cols);
  Database& db_;
  uint32_t tdefPage_;
  std::vector<ColumnInfo> columns_;
};

// Reads the rows of one table in storage order.
class TableReader {
 public:
  ~TableReader();
  const std::vector<ColumnInfo>& Columns() const { return columns_; }
  // Row count stored in the table definition.
  uint32_t RowCount() const { return rowCount_; }
  // Next row (one value per field); false at the end.
  bool Next(std::vector<Value>& row);

 private:
  friend class Database;
  struct State;
  TableReader(Database& db, std::unique_ptr<State> state, std::vector<ColumnInfo> cols, uint32_t rowCount);
  Database& db_;
  std::unique_ptr<State> state_;
  std::vector<ColumnInfo> columns_;
  uint32_t rowCount_;
};

class Database {
 public:
  // DBEngine.CreateDatabase: a new Jet 4 database made from the engine-made
  // empty image. Fails when the file exists. The file gets its name only at
  // the first CommitTransaction or at Close (not when Close rolls a
  // transaction back): a run that stops before leaves nothing behind. codePage is the ANSI code page of
  // the locale string (";LANGID=0x0409;CP=1252;COUNTRY=0"), used to convert
  // ANSI text to the file's Unicode text.
  // version 3 makes an Access 97 (Jet 3) database from an Access-made image
  // instead (DBEngine 3.5); its text is stored in code page 1252.
  static std::unique_ptr<Database> Create(const std::string& path, int codePage = 1252, int version = 4);
  // DBEngine.OpenDatabase. A journal beside the file (a commit that did not
  // finish) is rolled back first, saying so in one line on standard error. A
  // database with a password needs that password
  // (PasswordError otherwise); one without ignores it. Page-encoded files open
  // read-only, ACE files not at all (UnsupportedError).
  static std::unique_ptr<Database> Open(const std::string& path, const std::string& password = "",
                                        bool readOnly = false);
  // The Jet version of an existing database file (3 or 4), 0 when the file
  // cannot be read or is no Jet database.
  static int FileVersion(const std::string& path);
  // Read-only database over bytes in memory.
  static std::unique_ptr<Database> OpenBytes(std::string bytes, const std::string& password = "");
  // Parses DAO's locale string ";LANGID=0x0409;CP=1252;COUNTRY=0" for its code page
  // (1252 when absent). UsageError for a code page iconv does not know.
  static int CodePageFromLocale(std::string_view locale);
  // The password of a DAO connect string: ";PWD=secret" or
  // ";User ID=name;Password=secret" (keys ignore case; empty when absent).
  static std::string PasswordFromConnect(std::string_view connect);

  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Flushes to disk and releases the file; further calls fail. Idempotent.
  void Close();

  int Version() const;  // 3 or 4
  bool ReadOnly() const;
  int CodePage() const;
  void SetCodePage(int codePage);
  // Creation date in the header (Jet date), or NaN for Jet 3.
  double CreationDate() const;
  bool HasPassword() const;
  std::string AnsiToUtf8(std::string_view ansi) const;

  // TableDefs: names of local and linked tables, system tables included unless
  // asked otherwise, sorted by name ignoring case.
  std::vector<std::string> TableNames(bool includeSystem = true) const;
  bool HasTable(std::string_view name) const;  // ignoring case, as Access compares
  std::vector<ColumnInfo> Columns(std::string_view table) const;
  uint32_t RowCount(std::string_view table) const;
  // The table's indexes (foreign-key indexes among them), in definition order.
  std::vector<IndexDef> Indexes(std::string_view table) const;
  // The number the table's AutoNumber field gives the next row that leaves
  // it Null.
  uint32_t NextAutoNumber(std::string_view table) const;
  // TableDefs.Delete.
  void DeleteTable(std::string_view name);
  // CreateTableDef + CreateField + Fields.Append (+ CreateIndex +
  // Indexes.Append) + TableDefs.Append. The indexes start empty.
  void CreateTable(std::string_view name, const std::vector<ColumnDef>& columns,
                   const std::vector<IndexDef>& indexes = {});
  // OpenRecordset(name, dbOpenTable).
  std::unique_ptr<TableWriter> OpenTable(std::string_view name);
  std::unique_ptr<TableReader> ReadTable(std::string_view name);

  // DAO's BeginTrans / CommitTrans / Rollback. Inside a transaction nothing the
  // file's readers can reach changes until CommitTransaction, which writes
  // every changed page once: the new pages first, then the old content of the
  // pages in use to the journal, then those pages, the global free-page map
  // last. Close, a failed run and a failed commit roll it back; the file keeps
  // its tables and rows exactly. Pages freed inside a
  // transaction are reused only after it is committed.
  void BeginTransaction();
  void CommitTransaction();
  void Rollback();

  // Test hook: the page write to the file after `writes` more successful ones
  // fails.
  void InjectWriteFailure(int64_t writes);
  // Page writes asked for, and page writes that reached the file.
  uint64_t PageWrites() const;
  uint64_t DiskWrites() const;

  struct Impl;

 private:
  friend class TableWriter;
  friend class TableReader;
  explicit Database(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace jet
