// The DAO objects as an automation client drives them: engine by identifier,
// databases, table definitions, recordsets, and the errors of each.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dao/Dao.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using dao::OleRef;

// Runs `call` and returns the message of the rtl::Exception it raises, storing the class name when
// asked. When nothing raises it returns "(no error)", so a test expecting a message fails visibly.
template <class F>
std::string ErrorOf(F&& call, std::string* className = nullptr) {
  try {
    call();
  } catch (const rtl::Exception& e) {
    if (className) *className = e.ClassName();
    return e.Message();
  }
  return "(no error)";
}

// Reads a table back through jet::Database, bypassing DAO, so the test sees what was actually
// stored in the file.
std::vector<std::vector<jet::Value>> ReadBack(const fs::path& file, const std::string& table) {
  auto db = jet::Database::Open(file.string(), "", true);
  auto reader = db->ReadTable(table);
  std::vector<std::vector<jet::Value>> rows;
  for (std::vector<jet::Value> row; reader->Next(row);) rows.push_back(row);
  return rows;
}

TEST(DaoEngine, TheJet3AndJet4EnginesAreRegisteredAndNothingRuns) {
  // DBEngine.36 gives the Jet 4 engine and DBEngine.35 the Jet 3 one; the identifier's case does
  // not matter.
  EXPECT_EQ(dao::CreateOleObject("DAO.DBEngine.36")->JetVersion(), 4);
  EXPECT_EQ(dao::CreateOleObject("dao.dbengine.36")->JetVersion(), 4) << "identifiers ignore case";
  EXPECT_EQ(dao::CreateOleObject("DAO.DBEngine.35")->JetVersion(), 3);
  // Any other identifier, the empty one included, raises EOleSysError with "Invalid class string".
  for (const char* id : {"DAO.DBEngine.34", "DAO.DBEngine", "Excel.Application", ""}) {
    std::string cls;
    EXPECT_EQ(ErrorOf([&] { dao::CreateOleObject(id); }, &cls), "Invalid class string") << id;
    EXPECT_EQ(cls, "EOleSysError");
  }
  // No engine is running, so GetActiveOleObject must raise MK_E_UNAVAILABLE; ADD_FAILURE catches
  // the case where it returns.
  try {
    dao::GetActiveOleObject("DAO.DBEngine.36");
    ADD_FAILURE();
  } catch (const dao::EOleSysError& e) {
    EXPECT_EQ(e.Message(), "Operation unavailable");
    EXPECT_EQ(e.ErrorCode, dao::MK_E_UNAVAILABLE);
  }
}

TEST(DaoEngine, ACallOnAnEmptyReferenceIsAnAutomationError) {
  // A default OleRef holds no object; calling through it raises EOleError rather than
  // dereferencing nothing.
  OleRef<dao::DBEngine> engine;
  EXPECT_TRUE(engine.Empty());
  std::string cls;
  EXPECT_EQ(ErrorOf([&] { engine->CreateDatabase("x.mdb", dao::dbLangGeneral, 0); }, &cls),
            dao::kEmptyReferenceMessage);
  EXPECT_EQ(cls, "EOleError");
}

TEST(DaoDatabase, CreateFillAndReadBack) {
  kztest::TempDir dir;
  const fs::path file = dir / "new.mdb";
  auto engine = dao::CreateOleObject("DAO.DBEngine.36");
  // The connect string asks for code page 1252, the page the names and texts below are written in.
  auto db = engine->CreateDatabase(file.string(), ";LANGID=0x0409;CP=1252;COUNTRY=0", 0);
  // Kept so the added table can be counted on top of the system tables.
  const int systemTables = db->TableDefs()->Count();
  EXPECT_GE(systemTables, 4) << "the MSys tables are listed too";

  // This 1252 byte 0xC4 comes back below through jet as the UTF-8 pair 0xC3 0x84.
  auto def = db->CreateTableDef("Kunden \xC4", 0, "", "");
  const std::pair<const char*, int32_t> fields[] = {{"Name \xFC", dao::dbText}, {"Qty", dao::dbInteger},
                                                    {"Price", dao::dbCurrency}, {"Day", dao::dbDate},
                                                    {"Paid", dao::dbBoolean},   {"Photo", dao::dbLongBinary}};
  for (const auto& [name, type] : fields) {
    // Only the Text field gets size 20 and is Required; the others may be left Null.
    auto f = def->CreateField(name, type, type == dao::dbText ? 20 : 0);
    f->SetRequired(type == dao::dbText);
    def->Fields()->Append(f);
  }
  // Field names compare without case, so "qty" collides with "Qty", and the message names the
  // duplicate.
  EXPECT_EQ(ErrorOf([&] { def->Fields()->Append(def->CreateField("qty", dao::dbLong, 0)); }),
            "Cannot define field more than once. (field 'qty')");
  db->TableDefs()->Append(def);
  EXPECT_EQ(db->TableDefs()->Count(), systemTables + 1);

  // The table is opened by an upper-case name with a lower-case 0xE4, so lookup ignores case in
  // non-ASCII letters too.
  auto rs = db->OpenRecordset("KUNDEN \xE4", dao::dbOpenTable, 0, dao::dbPessimistic);
  // Setting a value needs AddNew or Edit first.
  EXPECT_EQ(ErrorOf([&] { rs->Fields(0)->SetValue("x"); }), "Update or CancelUpdate without AddNew or Edit.");
  rs->AddNew();
  rs->Fields(0)->SetValue("M\xFCller");
  // Values arrive as strings and are converted to each field's type. "$1,234.50" is stored scaled
  // by 10000 as 12345000, and "3/5/2002 2:07:30 PM" is read month first as 5 March 2002, 14:07:30.
  rs->Fields(1)->SetValue("200");
  rs->Fields(2)->SetValue("$1,234.50");
  rs->Fields(3)->SetValue("3/5/2002 2:07:30 PM");
  rs->Fields(4)->SetValue("True");
  // The length argument keeps the leading NUL byte, which a plain C string would end on.
  rs->Fields(5)->SetValue(rtl::Variant::FromBytes(std::string("\0\1BM", 4)));
  rs->Update(dao::dbUpdateRegular, false);
  rs->AddNew();
  rs->Fields(0)->SetValue("second");
  // The second record sets only the name, so Qty comes back Null and Paid false.
  rs->Update(dao::dbUpdateRegular, false);
  // The six fields sit at indexes 0 to 5.
  EXPECT_EQ(ErrorOf([&] { rs->Fields(6); }), "Item not found in this collection.");
  rs->AddNew();
  // This third AddNew is never saved. The conversion fails, then Update refuses the Required name
  // left Null, so only two rows reach the file.
  EXPECT_EQ(ErrorOf([&] { rs->Fields(1)->SetValue("many"); }), "Data type conversion error. (field 'Qty')");
  EXPECT_NE(ErrorOf([&] { rs->Update(dao::dbUpdateRegular, false); }).find("Null"), std::string::npos)
      << "a required field left Null";
  // Fields hands out one shared object per field, so a kept reference stays tied to that field.
  EXPECT_EQ(rs->Fields(0).Shared(), rs->Fields(0).Shared()) << "one object per field";
  const OleRef<dao::Field> kept = rs->Fields(0);
  EXPECT_EQ(kept->Name(), "Name \xFC");
  rs->Close();
  // A field kept past its recordset's Close turns invalid, and stays so after the recordset
  // reference itself is cleared.
  EXPECT_EQ(ErrorOf([&] { kept->SetValue("x"); }), "Object invalid or no longer set.");
  rs.Clear();
  EXPECT_EQ(ErrorOf([&] { kept->Name(); }), "Object invalid or no longer set.") << "its recordset is gone";
  db->Close();
  EXPECT_EQ(ErrorOf([&] { db->TableDefs(); }), "Object invalid or no longer set.");

  // Names and texts stored in 1252 come back as UTF-8 through jet.
  const auto rows = ReadBack(file, "Kunden \xC3\x84");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0].TextUtf8(), "M\xC3\xBCller");
  EXPECT_EQ(rows[0][1], jet::Value::Int(200));
  EXPECT_EQ(rows[0][2], jet::Value::CurrencyScaled(12345000));
  EXPECT_NEAR(rows[0][3].AsDouble(), rtl::EncodeDateTime(2002, 3, 5, 14, 7, 30, 0), 1e-9);
  EXPECT_EQ(rows[0][4], jet::Value::Bool(true));
  EXPECT_EQ(rows[0][5], jet::Value::Binary(std::string("\0\1BM", 4)));
  EXPECT_TRUE(rows[1][1].IsNull());
  EXPECT_EQ(rows[1][4], jet::Value::Bool(false)) << "a Boolean is never Null";
}

// Indexes and AutoNumbers are defined the DAO way and created with the table.
TEST(DaoDatabase, IndexesAndAutoNumberFields) {
  kztest::TempDir dir;
  const fs::path file = dir / "keyed.mdb";
  // The Jet 3 engine, so indexes and AutoNumbers are checked on that version too.
  auto engine = dao::CreateOleObject("DAO.DBEngine.35");
  auto db = engine->CreateDatabase(file.string(), dao::dbLangGeneral, 0);
  auto def = db->CreateTableDef("Orders", 0, "", "");
  auto id = def->CreateField("Id", dao::dbLong, 0);
  id->SetAttributes(dao::dbAutoIncrField);
  EXPECT_EQ(id->Attributes(), dao::dbAutoIncrField);
  EXPECT_EQ(ErrorOf([&] { id->SetAttributes(2); }), "Invalid argument.");
  def->Fields()->Append(id);
  // Once the field is appended, its attributes can no longer change.
  EXPECT_EQ(ErrorOf([&] { id->SetAttributes(0); }), "Operation is not supported for this type of object.");
  def->Fields()->Append(def->CreateField("Name", dao::dbText, 20));
  auto key = def->CreateIndex("PrimaryKey");
  key->SetPrimary(true);
  // An index with no fields cannot be appended.
  EXPECT_EQ(ErrorOf([&] { def->Indexes()->Append(key); }),
            "No field defined--cannot append TableDef or Index.");
  key->Fields()->Append(key->CreateField("Id"));
  def->Indexes()->Append(key);
  // An appended index is fixed, so SetUnique is refused.
  EXPECT_EQ(ErrorOf([&] { key->SetUnique(false); }), "Operation is not supported for this type of object.");
  auto second = def->CreateIndex("Second");
  second->SetPrimary(true);
  second->Fields()->Append(second->CreateField("Name"));
  // A table takes only one primary key, whatever its fields.
  EXPECT_EQ(ErrorOf([&] { def->Indexes()->Append(second); }), "Primary key already exists.");
  auto same = def->CreateIndex("primarykey");
  same->Fields()->Append(same->CreateField("Name"));
  // Index names compare without case, so "primarykey" collides with "PrimaryKey".
  EXPECT_EQ(ErrorOf([&] { def->Indexes()->Append(same); }), "Index already exists. (index 'primarykey')");
  auto byName = def->CreateIndex("ByName");
  byName->Fields()->Append(byName->CreateField("Name"));
  byName->SetUnique(true);
  def->Indexes()->Append(byName);
  EXPECT_EQ(def->Indexes()->Count(), 2);
  db->TableDefs()->Append(def);

  auto rs = db->OpenRecordset("Orders", dao::dbOpenTable, 0, dao::dbPessimistic);
  EXPECT_EQ(rs->Fields(0)->Attributes(), dao::dbAutoIncrField);
  // Two rows take AutoNumbers 1 and 2, which is why NextAutoNumber is 3 below.
  for (const char* name : {"a", "b"}) {
    rs->AddNew();
    rs->Fields(1)->SetValue(name);
    rs->Update(dao::dbUpdateRegular, false);
  }
  rs->AddNew();
  rs->Fields(1)->SetValue("A");
  // "A" is refused as a duplicate of "a" under the unique ByName, so that key compares without
  // case, and the error names the index.
  EXPECT_NE(ErrorOf([&] { rs->Update(dao::dbUpdateRegular, false); }).find("'ByName'"), std::string::npos);
  rs->Close();
  db->Close();
  auto check = jet::Database::Open(file.string(), "", true);
  EXPECT_EQ(check->Indexes("Orders").size(), 2u);
  EXPECT_EQ(check->NextAutoNumber("Orders"), 3u);

  // AutoNumbers are Long fields.
  auto db2 = engine->CreateDatabase((dir / "text.mdb").string(), dao::dbLangGeneral, 0);
  auto bad = db2->CreateTableDef("T", 0, "", "");
  auto code = bad->CreateField("Code", dao::dbText, 5);
  code->SetAttributes(dao::dbAutoIncrField);
  bad->Fields()->Append(code);
  EXPECT_NE(ErrorOf([&] { db2->TableDefs()->Append(bad); }).find("AutoNumber"), std::string::npos);
}

TEST(DaoDatabase, OpenDeleteAndTheEnginesErrors) {
  kztest::TempDir dir;
  const fs::path file = dir / "db.mdb";
  auto engine = dao::CreateOleObject("DAO.DBEngine.36");
  {
    auto db = engine->CreateDatabase(file.string(), dao::dbLangGeneral, 0);
    auto def = db->CreateTableDef("Orders", 0, "", "");
    // A TableDef with no fields cannot be appended.
    EXPECT_EQ(ErrorOf([&] { db->TableDefs()->Append(def); }),
              "No field defined--cannot append TableDef or Index.");
    def->Fields()->Append(def->CreateField("Id", dao::dbLong, 0));
    db->TableDefs()->Append(def);
    // 99 is no DAO field type.
    EXPECT_EQ(ErrorOf([&] { def->CreateField("Bad", 99, 0); }), "Invalid field data type.");
    db->Close();
  }
  std::string cls;
  // Creating over an existing file raises EOleException, and the message names the file.
  const std::string exists =
      ErrorOf([&] { engine->CreateDatabase(file.string(), dao::dbLangGeneral, 0); }, &cls);
  EXPECT_EQ(cls, "EOleException");
  EXPECT_NE(exists.find("already exists"), std::string::npos) << exists;
  EXPECT_NE(exists.find("db.mdb"), std::string::npos) << "names the file: " << exists;

  // The connect string carries a password, yet this database created without one still opens.
  auto db = engine->OpenDatabase(file.string(), false, false, ";PWD=ignored");
  auto defs = db->TableDefs();
  bool found = false;
  // Names here compare exactly, and the collection also lists the system tables.
  for (int i = 0; i < defs->Count(); ++i) found = found || defs->Item(i)->Name() == "Orders";
  EXPECT_TRUE(found);
  // Item(Count) is one past the last index.
  EXPECT_EQ(ErrorOf([&] { defs->Item(defs->Count()); }), "Item not found in this collection.");
  EXPECT_EQ(ErrorOf([&] { defs->Delete("Nothing"); }), "Item not found in this collection.");
  // Delete finds the table regardless of case.
  defs->Delete("ORDERS");
  // Opening the deleted table must raise EOleException; only a non-empty message is required.
  EXPECT_EQ(
      ErrorOf([&] { db->OpenRecordset("Orders", dao::dbOpenTable, 0, dao::dbPessimistic); }, &cls).empty(),
      false);
  EXPECT_EQ(cls, "EOleException");
  db->Close();

  // The text is long enough for a header, so the refusal comes from its content, not its size.
  kztest::WriteFile(dir / "text.mdb",
                    "not a database at all, but long enough to have a header ......"
                    "................................................................"
                    "................................................................"
                    "................................................................");
  const std::string notDb = ErrorOf([&] { engine->OpenDatabase((dir / "text.mdb").string()); }, &cls);
  EXPECT_EQ(cls, "EOleException");
  EXPECT_NE(notDb.find("Access database"), std::string::npos) << notDb;
  EXPECT_NE(notDb.find("text.mdb"), std::string::npos) << "names the file: " << notDb;
  // A missing file's error names it as well.
  EXPECT_NE(ErrorOf([&] { engine->OpenDatabase((dir / "missing.mdb").string()); }).find("missing.mdb"),
            std::string::npos);
}

TEST(DaoDatabase, APasswordIsCheckedAndNeverShown) {
  // Needs the test data directory; if the sample itself is absent, the test is skipped.
  KZ_REQUIRE_TESTDATA();
  const fs::path sample = kztest::TestDataDir() / "mdb" / "access2000_with_password.mdb";
  if (!fs::exists(sample)) GTEST_SKIP() << "sample database absent";
  auto engine = dao::CreateOleObject("DAO.DBEngine.36");
  const std::string error =
      ErrorOf([&] { engine->OpenDatabase(sample.string(), false, true, ";PWD=wrong-secret"); });
  // The exact match shows the wrong password given never appears in the message.
  EXPECT_EQ(error, "cannot open " + sample.string() + ": wrong password");
}

}  // namespace
