#pragma once
// DAO automation objects over the Jet engine (platform/jet): the members an
// automation client calls on DBEngine, Database, TableDefs, TableDef, Fields,
// Field and Recordset, with DAO's argument lists.
//
//   dao::OleRef<dao::DBEngine> engine = dao::CreateOleObject("DAO.DBEngine.36");
//   dao::OleRef<dao::Database> db = engine->CreateDatabase("out.mdb", dao::dbLangGeneral + ";CP=1252", 0);
//   auto def = db->CreateTableDef("Orders", 0, "", "");
//   auto f = def->CreateField("Name", dao::dbText, 20);
//   f->SetRequired(true);
//   def->Fields()->Append(f);
//   auto key = def->CreateIndex("PrimaryKey");
//   key->SetPrimary(true);
//   key->Fields()->Append(key->CreateField("Name"));
//   def->Indexes()->Append(key);
//   db->TableDefs()->Append(def);
//   auto rs = db->OpenRecordset("Orders", dao::dbOpenTable, 0, dao::dbPessimistic);
//   rs->AddNew(); rs->Fields(0)->SetValue("Smith"); rs->Update(dao::dbUpdateRegular, false);
//   rs->Close(); db->Close();
//
// Names and texts are ANSI bytes, as an automation client of the system's
// ANSI code page hands them over; the database converts them with its code
// page. Every failure raises EOleException with the engine's message (source
// "DAO.DBEngine", "DAO.Database", ...); a member called through an empty
// OleRef raises EOleError (OleErrors.h).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/OleErrors.h"
#include "platform/jet/Database.h"
#include "platform/rtl/Variant.h"

namespace dao {

// DAO constants used by clients.
enum : int32_t {
  dbBoolean = 1,
  dbByte = 2,
  dbInteger = 3,
  dbLong = 4,
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,
  dbBinary = 9,
  dbText = 10,
  dbLongBinary = 11,
  dbMemo = 12
};
// Field attributes: an AutoNumber (Long) field.
enum : int32_t { dbAutoIncrField = 16 };
enum : int32_t { dbOpenTable = 1 };
enum : int32_t { dbPessimistic = 2 };
enum : int32_t { dbUpdateRegular = 1 };
inline constexpr const char* dbLangGeneral = ";LANGID=0x0409;CP=1252;COUNTRY=0";

class Database;
class TableDefs;
class TableDef;
class Fields;
class Field;
class Indexes;
class Index;
class Recordset;
struct DatabaseState;
struct RecordsetState;

// The engine object of a programmatic identifier.
class DBEngine {
 public:
  explicit DBEngine(int jetVersion) : jetVersion_(jetVersion) {}
  int JetVersion() const { return jetVersion_; }

  // Opens an existing database; connect: ";PWD=password" (a database
  // password; ";Password=" is read the same way, other parts are ignored).
  OleRef<Database> OpenDatabase(const std::string& name);
  OleRef<Database> OpenDatabase(const std::string& name, bool exclusive, bool readOnly,
                                const std::string& connect);
  // Creates a database; locale ";LANGID=0x0409;CP=1252;COUNTRY=0" gives the
  // code page of its text. Fails when the file exists.
  OleRef<Database> CreateDatabase(const std::string& name, const std::string& locale, int32_t options);

 private:
  int jetVersion_;
};

// Creates the object of a registered programmatic identifier (any letter
// case): "DAO.DBEngine.36" gives a Jet 4 engine (creates Access 2000 files,
// opens Access 97 and 2000 files), "DAO.DBEngine.35" a Jet 3 engine (creates
// and opens Access 97 files). Any other identifier is not registered:
// EOleSysError "Invalid class string".
OleRef<DBEngine> CreateOleObject(const std::string& progId);
// Attaches to a running instance. There is no table of running objects on
// this platform: always EOleSysError "Operation unavailable".
OleRef<DBEngine> GetActiveOleObject(const std::string& progId);

class Database {
 public:
  explicit Database(std::shared_ptr<DatabaseState> state);
  ~Database();

  std::string Name() const;
  OleRef<dao::TableDefs> TableDefs();
  // A new table definition, to be filled with fields and appended to
  // TableDefs. Attributes, source and connect must be 0 and empty (linked
  // tables are not supported).
  OleRef<TableDef> CreateTableDef(const std::string& name, int32_t attributes, const std::string& source,
                                  const std::string& connect);
  // A table-type recordset (dbOpenTable) for appending rows.
  OleRef<Recordset> OpenRecordset(const std::string& name, int32_t type, int32_t options, int32_t lockEdit);
  // Transactions: changes after BeginTrans reach the file only at CommitTrans,
  // all together; Rollback, or Close with a transaction open, drops them.
  void BeginTrans();
  void CommitTrans();
  void Rollback();
  // Closes the open recordsets and the file. Later calls fail.
  void Close();

 private:
  std::shared_ptr<DatabaseState> state_;
};

class TableDefs {
 public:
  explicit TableDefs(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
  // The tables of the database, system tables included, sorted by name.
  int32_t Count();
  OleRef<TableDef> Item(int32_t index);
  // Deletes a table (name compared ignoring case); "Item not found in this
  // collection." when there is none.
  void Delete(const std::string& name);
  // Creates the table of a definition made by CreateTableDef.
  void Append(const OleRef<TableDef>& tableDef);

 private:
  std::shared_ptr<DatabaseState> state_;
};

// A field definition (CreateField) or a field of a recordset's current row.
class Field {
 public:
  Field(std::string name, int32_t type, int32_t size);                 // a definition
  Field(const std::shared_ptr<RecordsetState>& recordset, int index);  // a recordset field

  std::string Name() const;
  int32_t Type() const;
  int32_t Size() const;
  bool Required() const;
  void SetRequired(bool value);
  // dbAutoIncrField or 0; set on a definition before it is appended (Long
  // fields only: TableDefs.Append refuses it on others).
  int32_t Attributes() const;
  void SetAttributes(int32_t value);
  // The value of a recordset field in the row being added; assigning
  // converts it to the field's type (FieldValues.h).
  void SetValue(const rtl::Variant& value);

 private:
  friend class Fields;
  friend class TableDefs;
  friend class Index;
  bool OfRecordset() const { return index_ >= 0; }

  jet::ColumnDef def_;
  // The recordset owns its fields: a field does not keep it alive.
  std::weak_ptr<RecordsetState> recordset_;
  int index_ = -1;
  bool appended_ = false;
};

class Fields {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  OleRef<Field> Item(int32_t index) const;
  // Adds a field definition of CreateField; names must be unique (ignoring case).
  void Append(const OleRef<Field>& field);

 private:
  friend class TableDefs;
  std::vector<OleRef<Field>> items_;
};

// An index definition (CreateIndex), created with its table: ascending keys
// on the fields appended to Fields, in that order.
class Index {
 public:
  explicit Index(std::string name);
  const std::string& Name() const { return name_; }
  // A key field: the name of a field of the table.
  OleRef<Field> CreateField(const std::string& name);
  OleRef<dao::Fields> Fields() const { return fields_; }
  // A primary key is unique and its fields required, whatever Unique and
  // Required say.
  bool Primary() const { return primary_; }
  void SetPrimary(bool value);
  bool Unique() const { return unique_; }
  void SetUnique(bool value);
  bool Required() const { return required_; }
  void SetRequired(bool value);
  bool IgnoreNulls() const { return ignoreNulls_; }
  void SetIgnoreNulls(bool value);

 private:
  friend class Indexes;
  friend class TableDefs;
  void CheckChangeable() const;
  std::string name_;
  OleRef<dao::Fields> fields_;
  bool primary_ = false, unique_ = false, required_ = false, ignoreNulls_ = false;
  bool appended_ = false;
};

class Indexes {
 public:
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  OleRef<Index> Item(int32_t index) const;
  // Adds an index definition of CreateIndex; names must be unique (ignoring
  // case), it needs a field, and a table has one primary key at most.
  void Append(const OleRef<Index>& index);

 private:
  friend class TableDefs;
  std::vector<OleRef<Index>> items_;
};

class TableDef {
 public:
  explicit TableDef(std::string name);
  const std::string& Name() const { return name_; }
  // A field definition: type a dbBoolean..dbMemo code (except dbByte and
  // dbSingle are taken too), size the length of text and binary fields.
  OleRef<Field> CreateField(const std::string& name, int32_t type, int32_t size);
  OleRef<dao::Fields> Fields() const { return fields_; }
  OleRef<Index> CreateIndex(const std::string& name);
  OleRef<dao::Indexes> Indexes() const { return indexes_; }

 private:
  friend class TableDefs;
  std::string name_;
  OleRef<dao::Fields> fields_;
  OleRef<dao::Indexes> indexes_;
  bool appended_ = false;
};

class Recordset {
 public:
  explicit Recordset(std::shared_ptr<RecordsetState> state) : state_(std::move(state)) {}
  ~Recordset();
  // Starts a new row with every field Null.
  void AddNew();
  // Field `index` (from 0) of the row being added; the same object each time.
  OleRef<Field> Fields(int32_t index);
  // Writes the new row.
  void Update(int32_t type, bool force);
  void Close();

 private:
  std::shared_ptr<RecordsetState> state_;
};

}  // namespace dao
