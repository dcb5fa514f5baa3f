/*
 * Implements DAO automation objects over the Jet engine. DBEngine opens or creates a jet::Database
 * and wraps it in one shared DatabaseState, which Database, TableDefs and Recordset objects all
 * hold, so a Database::Close reaches every object made from it. TableDef, Field and Index are
 * plain in-memory definitions until TableDefs::Append converts their ANSI names to UTF-8 and has
 * the engine create the table; after that they are marked appended and refuse changes. A Recordset
 * wraps a table writer: AddNew fills a row with Nulls, Field::SetValue converts values into that
 * row, and Update appends it. Engine errors become EOleException through Guard or FileCall, with a
 * source naming the object.
 */
#include "platform/dao/Dao.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

#include "platform/dao/FieldValues.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Iconv.h"
#include "platform/rtl/Locale.h"
#include "platform/rtl/StrUtils.h"

namespace dao {

// The open database shared by its Database, TableDefs and Recordset objects.
struct DatabaseState {
  std::string Name;
  std::unique_ptr<jet::Database> Db;
  // Weak so the database does not keep recordsets alive; Close walks this list to drop each live
  // recordset's writer.
  std::vector<std::weak_ptr<RecordsetState>> Recordsets;
  // Set by Close; OpenDb refuses a closed state even though Db is still present.
  bool Closed = false;
};

// An open table-type recordset: the table's writer and the row being added.
// The database is declared first so that it outlives the writer.
struct RecordsetState {
  std::shared_ptr<DatabaseState> Database;
  std::unique_ptr<jet::TableWriter> Writer;
  // One value per writer column, sized by AddNew; only meaningful while Editing is true.
  std::vector<jet::Value> Row;
  std::vector<OleRef<Field>> Fields;  // made on first use
  // True between AddNew and a successful Update; SetValue and Update refuse to run otherwise.
  bool Editing = false;
};

namespace {

// DAO's own messages for the failures the automation layer itself finds.
constexpr const char* kItemNotFound = "Item not found in this collection.";
constexpr const char* kObjectClosed = "Object invalid or no longer set.";
constexpr const char* kNoCurrentEdit = "Update or CancelUpdate without AddNew or Edit.";
constexpr const char* kInvalidArgument = "Invalid argument.";

// Every failure found here goes out as DISP_E_EXCEPTION with the given source, such as
// "DAO.Database".
[[noreturn]] void Raise(const std::string& message, const char* source) {
  throw EOleException(message, DISP_E_EXCEPTION, source);
}

// Runs an engine call, turning the engine's errors into automation errors
// carrying its message.
template <class F>
decltype(auto) Guard(const char* source, F&& call) {
  // decltype(auto) passes on whatever the call returns, so void calls and value calls share this
  // wrapper; exception types other than the two caught pass through unchanged.
  try {
    return call();
  } catch (const jet::Error& e) {
    Raise(e.Message(), source);
  } catch (const rtl::EConvertError& e) {
    Raise(e.Message(), source);
  }
}

using rtl::SameText;

jet::Database& OpenDb(DatabaseState& state, const char* source) {
  if (state.Closed || !state.Db) Raise(kObjectClosed, source);
  return *state.Db;
}

std::string Utf8ToAnsi(const jet::Database& db, const std::string& utf8) {
  // Engine names come back as UTF-8; they are converted with the charset of the database's current
  // code page, which OpenDatabase sets to the process ANSI page.
  return rtl::IconvConvert(utf8, "UTF-8", rtl::CodePageCharset(db.CodePage()));
}

// The database password of a connect string (";PWD=..." or ";Password=...").
std::string ConnectPassword(const std::string& connect) {
  std::string password;
  size_t start = 0;
  // The loop runs once past the last ';' so the final part is read: ";PWD=abc" splits into "" and
  // "PWD=abc", giving "abc". A later key overrides an earlier one, and parts without '=' are
  // skipped.
  while (start <= connect.size()) {
    // find returns npos when no ';' remains; min clamps that to the end of the string.
    const size_t end = std::min(connect.find(';', start), connect.size());
    const std::string_view part(connect.data() + start, end - start);
    const auto eq = part.find('=');
    if (eq != std::string_view::npos) {
      // Keys are compared ignoring case but are not trimmed, so " PWD" does not match.
      const std::string_view key = part.substr(0, eq);
      if (SameText(key, "PWD") || SameText(key, "Password")) password = std::string(part.substr(eq + 1));
    }
    // When end is the string's size, start becomes size + 1 and the loop stops; an empty connect
    // string runs once and yields "".
    start = end + 1;
  }
  return password;
}

OleRef<Database> MakeDatabase(const std::string& name, std::unique_ptr<jet::Database> db) {
  // Each opened or created file gets its own state; every object later made from this Database
  // shares it.
  auto state = std::make_shared<DatabaseState>();
  state->Name = name;
  state->Db = std::move(db);
  return OleRef<Database>(std::make_shared<Database>(std::move(state)));
}

// Opens or creates a database file; an engine message that does not name
// the file gets its name.
template <class F>
OleRef<Database> FileCall(const std::string& name, F&& call) {
  try {
    return MakeDatabase(name, call());
  } catch (const jet::Error& e) {
    std::string message = e.Message();
    // A message that lacks the file name gets it: "Could not find file." for "a.mdb" becomes
    // "Could not find file: a.mdb".
    if (message.find(name) == std::string::npos) {
      if (!message.empty() && message.back() == '.') message.pop_back();
      message += ": " + name;
    }
    Raise(message, "DAO.DBEngine");
  } catch (const rtl::EConvertError& e) {
    Raise(e.Message(), "DAO.DBEngine");
  }
}

RecordsetState& OpenRecordsetState(const std::shared_ptr<RecordsetState>& state) {
  // A recordset counts as closed once its writer is gone (its own Close or Database::Close) or its
  // database is closed.
  if (!state || !state->Writer || state->Database->Closed) Raise(kObjectClosed, "DAO.Recordset");
  return *state;
}

}  // namespace

// ---- Engine ----------------------------------------------------------------

OleRef<DBEngine> CreateOleObject(const std::string& progId) {
  // The number passed is the Jet version; it is handed to Create for new files and decides which
  // files OpenDatabase accepts.
  if (SameText(progId, "DAO.DBEngine.36")) return OleRef<DBEngine>(std::make_shared<DBEngine>(4));
  if (SameText(progId, "DAO.DBEngine.35")) return OleRef<DBEngine>(std::make_shared<DBEngine>(3));
  throw EOleSysError("Invalid class string", CO_E_CLASSSTRING);
}

OleRef<DBEngine> GetActiveOleObject(const std::string&) {
  throw EOleSysError("Operation unavailable", MK_E_UNAVAILABLE);
}

OleRef<Database> DBEngine::OpenDatabase(const std::string& name) {
  return OpenDatabase(name, false, false, "");
}

OleRef<Database> DBEngine::OpenDatabase(const std::string& name, bool /*exclusive*/, bool readOnly,
                                        const std::string& connect) {
  // FileCall wraps the result in a Database and adds the file name to engine errors, including the
  // UnsupportedError thrown inside.
  return FileCall(name, [&] {
    // The 3.5 engine knows Access 97 files only; the 3.6 engine opens both.
    if (jetVersion_ == 3 && jet::Database::FileVersion(name) == 4)
      throw jet::UnsupportedError("Unrecognized database format '" + name + "'.");
    // ConnectPassword gives an empty string when the connect string names no password.
    std::unique_ptr<jet::Database> db = jet::Database::Open(name, ConnectPassword(connect), readOnly);
    // Callers hand text over in the process's ANSI code page, whatever the
    // file was made with (a new database is created with that code page too).
    db->SetCodePage(rtl::LocaleCodePages().Ansi);
    return db;
  });
}

OleRef<Database> DBEngine::CreateDatabase(const std::string& name, const std::string& locale,
                                          int32_t /*options*/) {
  return FileCall(name, [&] {
    // The locale string picks the code page for stored text; jetVersion_ is passed on for the file
    // format.
    return jet::Database::Create(name, jet::Database::CodePageFromLocale(locale), jetVersion_);
  });
}

// ---- Database --------------------------------------------------------------

Database::Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
Database::~Database() = default;

std::string Database::Name() const { return state_->Name; }

OleRef<dao::TableDefs> Database::TableDefs() {
  // Called only to refuse a closed database; the collection shares state_, so it also sees a later
  // Close.
  OpenDb(*state_, "DAO.Database");
  return OleRef<dao::TableDefs>(std::make_shared<dao::TableDefs>(state_));
}

OleRef<TableDef> Database::CreateTableDef(const std::string& name, int32_t attributes,
                                          const std::string& source, const std::string& connect) {
  OpenDb(*state_, "DAO.Database");
  if (attributes != 0 || !source.empty() || !connect.empty())
    Raise("Linked and attached tables are not supported.", "DAO.Database");
  return OleRef<TableDef>(std::make_shared<TableDef>(name));
}

OleRef<Recordset> Database::OpenRecordset(const std::string& name, int32_t type, int32_t /*options*/,
                                          int32_t /*lockEdit*/) {
  jet::Database& db = OpenDb(*state_, "DAO.Database");
  // Only table-type recordsets exist here; any other type gives "Invalid argument."
  if (type != dbOpenTable) Raise(kInvalidArgument, "DAO.Database");
  auto rs = std::make_shared<RecordsetState>();
  rs->Database = state_;
  rs->Writer = Guard("DAO.Database", [&] { return db.OpenTable(db.AnsiToUtf8(name)); });
  // Registered so Database::Close can drop its writer.
  state_->Recordsets.push_back(rs);
  return OleRef<Recordset>(std::make_shared<Recordset>(std::move(rs)));
}

void Database::BeginTrans() {
  jet::Database& db = OpenDb(*state_, "DAO.Database");
  Guard("DAO.Database", [&] { db.BeginTransaction(); });
}

void Database::CommitTrans() {
  jet::Database& db = OpenDb(*state_, "DAO.Database");
  Guard("DAO.Database", [&] { db.CommitTransaction(); });
}

void Database::Rollback() {
  jet::Database& db = OpenDb(*state_, "DAO.Database");
  Guard("DAO.Database", [&] { db.Rollback(); });
}

void Database::Close() {
  // A second Close does nothing.
  if (state_->Closed) return;
  // Writers are released before the file is closed; the recordsets then fail through
  // OpenRecordsetState.
  for (const auto& weak : state_->Recordsets)
    if (const auto rs = weak.lock()) rs->Writer.reset();
  state_->Recordsets.clear();
  // Marked closed before the engine call, so the objects stay closed even if closing the file
  // raises.
  state_->Closed = true;
  Guard("DAO.Database", [&] { state_->Db->Close(); });
}

// ---- TableDefs -------------------------------------------------------------

int32_t TableDefs::Count() {
  jet::Database& db = OpenDb(*state_, "DAO.TableDefs");
  return Guard("DAO.TableDefs", [&] { return static_cast<int32_t>(db.TableNames(true).size()); });
}

OleRef<TableDef> TableDefs::Item(int32_t index) {
  jet::Database& db = OpenDb(*state_, "DAO.TableDefs");
  // The names are fetched on every call, so Item follows tables created or deleted since the last
  // call; Count uses the same list, system tables included.
  const auto names = Guard("DAO.TableDefs", [&] { return db.TableNames(true); });
  if (index < 0 || static_cast<size_t>(index) >= names.size()) Raise(kItemNotFound, "DAO.TableDefs");
  auto def = std::make_shared<TableDef>(Utf8ToAnsi(db, names[static_cast<size_t>(index)]));
  // Marked appended so it cannot be appended again or given indexes; its Fields and Indexes
  // collections are empty, not read from the table.
  def->appended_ = true;
  return OleRef<TableDef>(std::move(def));
}

void TableDefs::Delete(const std::string& name) {
  jet::Database& db = OpenDb(*state_, "DAO.TableDefs");
  Guard("DAO.TableDefs", [&] {
    const std::string utf8 = db.AnsiToUtf8(name);
    // Checked first so a missing table gives DAO's own "Item not found" text rather than an engine
    // message.
    if (!db.HasTable(utf8)) Raise(kItemNotFound, "DAO.TableDefs");
    db.DeleteTable(utf8);
  });
}

void TableDefs::Append(const OleRef<TableDef>& tableDef) {
  jet::Database& db = OpenDb(*state_, "DAO.TableDefs");
  TableDef& def = *tableDef;
  if (def.appended_) Raise("Object is already in a collection; cannot append.", "DAO.TableDefs");
  // A definition without fields is refused before anything reaches the engine.
  if (def.fields_->Count() == 0) Raise("No field defined--cannot append TableDef or Index.", "DAO.TableDefs");
  Guard("DAO.TableDefs", [&] {
    std::vector<jet::ColumnDef> columns;
    for (const OleRef<Field>& field : def.fields_->items_) {
      // The definition is copied, so converting its name to UTF-8 leaves the client's Field
      // unchanged.
      jet::ColumnDef column = field->def_;
      column.Name = db.AnsiToUtf8(column.Name);
      columns.push_back(std::move(column));
    }
    std::vector<jet::IndexDef> indexes;
    for (const OleRef<Index>& item : def.indexes_->items_) {
      const Index& index = *item;
      jet::IndexDef key;
      key.Name = db.AnsiToUtf8(index.name_);
      for (const OleRef<Field>& field : index.fields_->items_)
        key.Columns.push_back(db.AnsiToUtf8(field->def_.Name));
      key.Primary = index.primary_;
      key.Unique = index.unique_;
      key.Required = index.required_;
      key.IgnoreNulls = index.ignoreNulls_;
      indexes.push_back(std::move(key));
    }
    // Columns and indexes go to the engine in one call; if it throws, appended_ stays false and
    // the definition can be appended again.
    db.CreateTable(db.AnsiToUtf8(def.name_), columns, indexes);
  });
  def.appended_ = true;
}

// ---- TableDef, Fields, Field -----------------------------------------------

TableDef::TableDef(std::string name)
    : name_(std::move(name)),
      fields_(std::make_shared<dao::Fields>()),
      indexes_(std::make_shared<dao::Indexes>()) {}

OleRef<Index> TableDef::CreateIndex(const std::string& name) {
  // Once the table exists, new indexes can no longer reach it through this definition.
  if (appended_) Raise("Operation is not supported for this type of object.", "DAO.TableDef");
  return OleRef<Index>(std::make_shared<Index>(name));
}

// ---- Indexes, Index --------------------------------------------------------

OleRef<Index> Indexes::Item(int32_t index) const {
  // Count is items_.size(), so valid indexes run from 0 to size - 1; anything else gives "Item not
  // found".
  if (index < 0 || index >= Count()) Raise(kItemNotFound, "DAO.Indexes");
  return items_[static_cast<size_t>(index)];
}

void Indexes::Append(const OleRef<Index>& index) {
  Index& i = *index;
  if (i.appended_) Raise("Object is already in a collection; cannot append.", "DAO.Indexes");
  if (i.fields_->Count() == 0) Raise("No field defined--cannot append TableDef or Index.", "DAO.Indexes");
  // Names are compared ignoring case, and at most one appended index may be primary.
  for (const OleRef<Index>& item : items_) {
    if (SameText(item->name_, i.name_))
      Raise("Index already exists. (index '" + i.name_ + "')", "DAO.Indexes");
    if (item->primary_ && i.primary_) Raise("Primary key already exists.", "DAO.Indexes");
  }
  // Marking it appended locks Primary, Unique, Required and IgnoreNulls through CheckChangeable.
  i.appended_ = true;
  items_.push_back(index);
}

Index::Index(std::string name) : name_(std::move(name)), fields_(std::make_shared<dao::Fields>()) {}

OleRef<Field> Index::CreateField(const std::string& name) {
  // Only the name is used when the table is created; dbLong and size 0 just fill the definition.
  return OleRef<Field>(std::make_shared<Field>(name, dbLong, 0));
}

void Index::CheckChangeable() const {
  if (appended_) Raise("Operation is not supported for this type of object.", "DAO.Index");
}

void Index::SetPrimary(bool value) {
  CheckChangeable();
  primary_ = value;
}
void Index::SetUnique(bool value) {
  CheckChangeable();
  unique_ = value;
}
void Index::SetRequired(bool value) {
  CheckChangeable();
  required_ = value;
}
void Index::SetIgnoreNulls(bool value) {
  CheckChangeable();
  ignoreNulls_ = value;
}

OleRef<Field> TableDef::CreateField(const std::string& name, int32_t type, int32_t size) {
  // Any code from 1 to 12 passes, including dbByte (2) and dbSingle (6); 0 or 13 raise.
  if (type < dbBoolean || type > dbMemo) Raise("Invalid field data type.", "DAO.TableDef");
  if (size < 0) Raise("Invalid field size.", "DAO.TableDef");
  return OleRef<Field>(std::make_shared<Field>(name, type, size));
}

OleRef<Field> Fields::Item(int32_t index) const {
  if (index < 0 || index >= Count()) Raise(kItemNotFound, "DAO.Fields");
  return items_[static_cast<size_t>(index)];
}

void Fields::Append(const OleRef<Field>& field) {
  Field& f = *field;
  // A recordset field (index_ 0 or more) or a field already in a collection is refused.
  if (f.OfRecordset() || f.appended_)
    Raise("Object is already in a collection; cannot append.", "DAO.Fields");
  for (const OleRef<Field>& item : items_)
    if (SameText(item->def_.Name, f.def_.Name))
      Raise("Cannot define field more than once. (field '" + f.def_.Name + "')", "DAO.Fields");
  f.appended_ = true;
  items_.push_back(field);
}

Field::Field(std::string name, int32_t type, int32_t size) {
  def_.Name = std::move(name);
  def_.Type = static_cast<jet::ColumnType>(type);
  def_.Size = size;
}

Field::Field(const std::shared_ptr<RecordsetState>& recordset, int index)
    : recordset_(recordset), index_(index) {
  // The name stays as the engine gives it (UTF-8) until it is asked for.
  const jet::ColumnInfo& info = recordset->Writer->Columns()[static_cast<size_t>(index)];
  def_.Name = info.Name;
  def_.Type = info.Type;
  def_.Size = info.Size;
  def_.Required = info.Required;
  def_.AutoNumber = info.AutoNumber;
}

std::string Field::Name() const {
  // Definition names are already the client's bytes; recordset names are converted on each call
  // and need the recordset still alive.
  if (!OfRecordset()) return def_.Name;
  const auto rs = recordset_.lock();
  if (!rs) Raise(kObjectClosed, "DAO.Field");
  return Utf8ToAnsi(*rs->Database->Db, def_.Name);
}
int32_t Field::Type() const { return static_cast<int32_t>(def_.Type); }
int32_t Field::Size() const { return def_.Size; }
bool Field::Required() const { return def_.Required; }

void Field::SetRequired(bool value) {
  // Required is fixed once the field belongs to a recordset or a collection.
  if (OfRecordset() || appended_) Raise("Operation is not supported for this type of object.", "DAO.Field");
  def_.Required = value;
}

int32_t Field::Attributes() const { return def_.AutoNumber ? dbAutoIncrField : 0; }

void Field::SetAttributes(int32_t value) {
  if (OfRecordset() || appended_) Raise("Operation is not supported for this type of object.", "DAO.Field");
  // Only bit 16 may be set: 16 sets AutoNumber, 0 clears it, 17 gives "Invalid argument".
  if ((value & ~dbAutoIncrField) != 0) Raise(kInvalidArgument, "DAO.Field");
  def_.AutoNumber = (value & dbAutoIncrField) != 0;
}

void Field::SetValue(const rtl::Variant& value) {
  if (!OfRecordset()) Raise("Operation is not supported for this type of object.", "DAO.Field");
  // lock() yields null once the recordset state is destroyed, which OpenRecordsetState reports as
  // "Object invalid".
  RecordsetState& rs = OpenRecordsetState(recordset_.lock());
  if (!rs.Editing) Raise(kNoCurrentEdit, "DAO.Field");
  try {
    // Row has one slot per column since AddNew, and index_ was range-checked by Recordset::Fields.
    rs.Row[static_cast<size_t>(index_)] = FieldValue(value, def_.Type);
  } catch (EOleException& e) {
    // The field's name is added to the conversion message, for example "... (field 'Name')".
    e.SetMessage(e.Message() + " (field '" + Name() + "')");
    throw;
  }
}

// ---- Recordset -------------------------------------------------------------

Recordset::~Recordset() = default;

void Recordset::AddNew() {
  RecordsetState& rs = OpenRecordsetState(state_);
  // A second AddNew discards any values set since the previous one.
  rs.Row.assign(rs.Writer->Columns().size(), jet::Value::Null());
  rs.Editing = true;
}

OleRef<Field> Recordset::Fields(int32_t index) {
  RecordsetState& rs = OpenRecordsetState(state_);
  if (index < 0 || static_cast<size_t>(index) >= rs.Writer->Columns().size())
    Raise(kItemNotFound, "DAO.Recordset");
  // The cache is sized on first use; each slot keeps its Field, so an index returns the same
  // object each time.
  if (rs.Fields.empty()) rs.Fields.resize(rs.Writer->Columns().size());
  OleRef<Field>& field = rs.Fields[static_cast<size_t>(index)];
  if (field.Empty()) field = OleRef<Field>(std::make_shared<Field>(state_, index));
  return field;
}

void Recordset::Update(int32_t /*type*/, bool /*force*/) {
  RecordsetState& rs = OpenRecordsetState(state_);
  if (!rs.Editing) Raise(kNoCurrentEdit, "DAO.Recordset");
  // If AppendRow raises, Editing stays true and the row is kept, so a value can be corrected and
  // Update called again.
  Guard("DAO.Recordset", [&] { rs.Writer->AppendRow(rs.Row); });
  rs.Editing = false;
}

void Recordset::Close() {
  // Raises on a recordset that is already closed or whose database is closed.
  OpenRecordsetState(state_);
  // Resetting Writer is what marks the recordset closed; its weak entry in the database's list
  // stays until Database::Close.
  state_->Writer.reset();
  state_->Editing = false;
}

}  // namespace dao
