// The Access writer run in process over fixture tables: the table it builds,
// the values it writes, re-runs with and without soMergeData, the engine
// choice, the errors, and the record loop's hooks and events.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "formats/KzE2OLE.h"
#include "platform/bde/DBTables.h"
#include "platform/rtl/DateTime.h"
#include "tests/formats/access/AccessFixtures.h"

namespace kz {
namespace {

namespace fs = std::filesystem;
using jet::ColumnType;
using jet::Value;
using kztest::access::ReadRows;
using kztest::access::UserTables;

// Before each test, writes types.db into a temporary directory, opens it as the source table, and
// sets up x_ to export that table as "Types" into out.mdb in the same directory.
class AccessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The Paradox file has to exist before the table can open it, and Configure needs the opened
    // table.
    kztest::access::WriteAllTypesTable(dir_.Path());
    table_.SetDatabaseName(dir_.Path().string());
    table_.SetTableName("types.db");
    table_.Open();
    Configure(x_);
  }
  // Used both by the fixture and by tests that build a second writer, so every writer exports the
  // same dataset to the same file and table. SetOptions sets soBlankRowAfterCaptions as the only
  // option, which means each run rebuilds the table instead of merging into it.
  void Configure(TKzExportToADODOA& x) {
    x.SetAnimatedStatus(false);
    x.SetOptions(TKzOptions{soBlankRowAfterCaptions});
    x.SetColumnSource(csDataSet);
    x.SetDataSet(&table_);
    x.SetFileName(File().string());
    x.SetTableName("Types");
  }
  fs::path File() const { return dir_ / "out.mdb"; }
  // On failure the message shows the writer's last error. Because the assertion is fatal, only Run
  // returns early and the calling test keeps going.
  void Run(TKzExportToADODOA& x) {
    x.Execute();
    ASSERT_EQ(x.Statistic()->Result(), erCompleted) << x.LastErrorMessage();
  }

  // Members are destroyed in reverse order: the writer first, then the table, and the directory
  // last, after nothing uses its files any more.
  kztest::TempDir dir_;
  bde::TTable table_;
  TKzExportToAccess x_;
};

TEST_F(AccessRun, EveryFieldTypeBecomesItsDaoTypeAndValue) {
  Run(x_);
  EXPECT_EQ(UserTables(File()), std::vector<std::string>{"Types"});
  const auto columns = jet::Database::Open(File().string(), "", true)->Columns("Types");
  struct Want {
    const char* Name;
    ColumnType Type;
    int Size;
  };
  const Want want[] = {{"Name", ColumnType::Text, 20},        {"Amount", ColumnType::Double, 8},
                       {"Price", ColumnType::Currency, 8},    {"Qty", ColumnType::Integer, 2},
                       {"Id", ColumnType::Long, 4},           {"Auto", ColumnType::Long, 4},
                       {"Exact", ColumnType::Double, 8},      {"Day", ColumnType::DateTime, 8},
                       {"Clock", ColumnType::DateTime, 8},    {"Stamp", ColumnType::DateTime, 8},
                       {"Paid", ColumnType::Boolean, 1},      {"Raw", ColumnType::LongBinary, 0},
                       {"Note", ColumnType::Memo, 0},         {"Data", ColumnType::LongBinary, 0},
                       {"Styled", ColumnType::LongBinary, 0}, {"Object", ColumnType::LongBinary, 0},
                       {"Photo", ColumnType::LongBinary, 0}};
  ASSERT_EQ(columns.size(), std::size(want));
  for (size_t i = 0; i < columns.size(); ++i) {
    EXPECT_EQ(columns[i].Name, want[i].Name);
    EXPECT_EQ(columns[i].Type, want[i].Type) << want[i].Name;
    // Only text columns have their size compared; the other sizes in the list are not checked.
    if (want[i].Type == ColumnType::Text) {
      EXPECT_EQ(columns[i].Size, want[i].Size) << want[i].Name;
    }
    EXPECT_EQ(columns[i].AutoNumber, want[i].Name == std::string("Auto")) << want[i].Name;
  }
  // The source table has no key, so the writer creates no index.
  EXPECT_TRUE(jet::Database::Open(File().string(), "", true)->Indexes("Types").empty()) << "an unkeyed table";

  const auto rows = ReadRows(File(), "Types");
  ASSERT_EQ(rows.size(), 4u);
  const auto& r = rows[0];
  // The source's single-byte text is read back as UTF-8.
  EXPECT_EQ(r[0].TextUtf8(), "M\xC3\xBCller & S\xC3\xB6hne");
  EXPECT_EQ(r[1], Value::Double(1234.5));
  // Currency is stored in ten-thousandths: 19.99 becomes 199900.
  EXPECT_EQ(r[2], Value::CurrencyScaled(199900));
  EXPECT_EQ(r[3], Value::Int(200));
  EXPECT_EQ(r[4], Value::Int(70000));
  EXPECT_EQ(r[5], Value::Int(1)) << "autoincrement";
  EXPECT_EQ(r[6], Value::Double(12.34));
  EXPECT_NEAR(r[7].AsDouble(), rtl::EncodeDate(2002, 3, 5), 1e-9);
  EXPECT_NEAR(r[8].AsDouble(), rtl::EncodeTime(14, 7, 30, 0), 1e-9);
  EXPECT_NEAR(r[9].AsDouble(), rtl::EncodeDateTime(2002, 3, 5, 14, 7, 30, 0), 1e-9);
  EXPECT_EQ(r[10], Value::Bool(true));
  EXPECT_EQ(r[11], Value::Binary("\x01\x02\x03\x04"));
  EXPECT_EQ(r[12].TextUtf8(), "First line\r\nsecond line") << "a memo is written as text";
  EXPECT_EQ(r[13], Value::Binary("BLOB"));
  EXPECT_EQ(r[14], Value::Binary("{\\rtf styled}"));
  EXPECT_EQ(r[15], Value::Binary("OLE"));
  EXPECT_EQ(r[16], Value::Binary(kztest::GraphicBlob("BMxxxx"))) << "a graphic's raw bytes";

  const auto& s = rows[1];
  EXPECT_EQ(s[0].TextUtf8(), "Caf\xC3\xA9 \xE2\x82\xAC 5");
  EXPECT_EQ(s[3], Value::Int(-32767));
  EXPECT_EQ(s[5], Value::Int(2));
  EXPECT_NEAR(s[7].AsDouble(), rtl::EncodeDate(1850, 1, 1), 1e-9);
  EXPECT_NEAR(s[8].AsDouble(), 0, 1e-9) << "midnight";
  EXPECT_NEAR(s[9].AsDouble(), rtl::EncodeDateTime(2100, 12, 31, 23, 59, 59, 0), 1e-9);
  EXPECT_EQ(s[10], Value::Bool(false));
  EXPECT_EQ(s[12].TextUtf8(), std::string(5000, 'm'));
  for (int i : {13, 14, 15})
    EXPECT_EQ(s[i], Value::Binary(kztest::access::LongBlob())) << "blobs past 510 bytes";

  // The third source row is all nulls. Index 5 (the AutoNumber) and index 10 (the Boolean) are
  // left out of the null check.
  for (size_t i = 0; i < rows[2].size(); ++i)
    EXPECT_TRUE(i == 5 || i == 10 || rows[2][i].IsNull()) << "null field " << i << " arrives as Null";
  // Rows 1 and 2 took the numbers 1 and 2, so the empty counter gets 3.
  EXPECT_EQ(rows[2][5], Value::Int(3)) << "an empty AutoNumber takes the next number";
}

// A keyed Paradox table's key becomes the primary key, its autoincrement field
// an AutoNumber counting on above the highest number, in both versions; with
// a key field left out there is no key to keep.
TEST_F(AccessRun, KeyedSourcesKeepTheirKeyAndTheirCounter) {
  using V = kztest::TableValue;
  {
    kztest::ParadoxWriterOptions keyed;
    keyed.Keyed = true;
    // The first two fields, Region and Id, form the source key.
    keyed.KeyFields = 2;
    kztest::ParadoxWriter w(dir_ / "keyed.db",
                            {{"Region", 'A', 10}, {"Id", 'I'}, {"Auto", '+'}, {"Name", 'A', 20}}, keyed);
    w.Add({V::Str("north"), V::Int64(2), V::Int64(5), V::Str("a")});
    w.Add({V::Str("north"), V::Int64(7), V::Int64(9), V::Str("b")});
    w.Add({V::Str("south"), V::Int64(1), V::Int64(3), V::Str("c")});
    w.Close();
  }
  table_.Close();
  table_.SetTableName("keyed.db");
  table_.Open();
  for (const TMSAccessVersion version : {avAccess2000, avAccess97}) {
    SCOPED_TRACE(version);
    // The file is removed before each version, so each version creates a fresh database rather
    // than opening one made by the other version.
    fs::remove(File());
    x_.SetMSAccessVersion(version);
    x_.SetTableName("Keyed");
    Run(x_);
    auto db = jet::Database::Open(File().string(), "", true);
    const auto indexes = db->Indexes("Keyed");
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(indexes[0].Name, "PrimaryKey");
    EXPECT_EQ(indexes[0].Columns, (std::vector<std::string>{"Region", "Id"}));
    EXPECT_TRUE(indexes[0].Primary && indexes[0].Unique && indexes[0].Required);
    const auto columns = db->Columns("Keyed");
    EXPECT_TRUE(columns[2].AutoNumber);
    // The highest Auto value in the source is 9, so the counter goes on at 10.
    EXPECT_EQ(db->NextAutoNumber("Keyed"), 10u);
    EXPECT_EQ(ReadRows(File(), "Keyed")[1][2], Value::Int(9)) << "the source's numbers";
  }
  x_.Columns()->Clear();
  // Id is left out, so only half of the two-field key is exported and no primary key is built.
  // Auto is now at index 1 and is still an AutoNumber.
  for (const char* name : {"Region", "Auto", "Name"}) x_.Columns()->Add()->SetFieldName(name);
  Run(x_);
  auto db = jet::Database::Open(File().string(), "", true);
  EXPECT_TRUE(db->Indexes("Keyed").empty()) << "half a key is no key";
  EXPECT_TRUE(db->Columns("Keyed")[1].AutoNumber);
}

// Values a field cannot hold (dates before year 100, money beyond Currency's
// range) leave the field empty, the row kept, and are listed as Access's
// import lists them; a rebuilt table starts a new list, a merge adds to it.
TEST_F(AccessRun, ValuesTheFieldsCannotHoldAreLeftEmptyAndListed) {
  using V = kztest::TableValue;
  {
    kztest::ParadoxWriter w(dir_ / "odd.db", {{"Name", 'A', 10}, {"Day", 'D'}, {"Price", '$'}});
    w.Add({V::Str("fine"), V::DateOf(2002, 3, 5), V::Float(1.5)});
    w.Add({V::Str("old"), V::DateOf(-1, 6, 1), V::Float(2)});
    w.Add({V::Str("rich"), V::DateOf(2000, 1, 1), V::Float(1e300)});
    w.Add({V::Str("both"), V::DateOf(50, 1, 1), V::Float(-1e20)});
    w.Close();
  }
  table_.Close();
  table_.SetTableName("odd.db");
  table_.Open();
  x_.SetTableName("Odd");
  Run(x_);
  // One error for each bad cell: row 2's day, row 3's price, and both of row 4's fields.
  EXPECT_EQ(x_.ImportErrorCount(), 4u);
  EXPECT_EQ(x_.ImportErrorsTableName(), "Odd_ImportErrors");
  const auto rows = ReadRows(File(), "Odd");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_TRUE(rows[1][1].IsNull());
  EXPECT_EQ(rows[1][2], Value::CurrencyScaled(20000)) << "the rest of the row is kept";
  EXPECT_FALSE(rows[2][1].IsNull());
  EXPECT_TRUE(rows[2][2].IsNull());
  EXPECT_TRUE(rows[3][1].IsNull() && rows[3][2].IsNull());
  const auto listed = [&] {
    std::vector<std::string> out;
    for (const auto& r : ReadRows(File(), "Odd_ImportErrors"))
      out.push_back(r[0].TextUtf8() + "|" + r[1].TextUtf8() + "|" + r[2].ToDisplay());
    return out;
  };
  const std::vector<std::string> want = {"Type Conversion Failure|Day|2", "Type Conversion Failure|Price|3",
                                         "Type Conversion Failure|Day|4", "Type Conversion Failure|Price|4"};
  EXPECT_EQ(listed(), want);
  // Without soMergeData the table and its list are rebuilt, so the list again holds only these
  // four lines.
  Run(x_);
  EXPECT_EQ(listed(), want) << "the rebuilt table's list replaces the old one";
  x_.SetOptions(TKzOptions{soMergeData});
  // Merging appends the four rows again and four more errors, so both the table and the list reach
  // 8.
  Run(x_);
  EXPECT_EQ(listed().size(), 8u);
  EXPECT_EQ(ReadRows(File(), "Odd").size(), 8u);

  // Without such values there is no list, and the old one goes with the table.
  x_.SetOptions(TKzOptions{soBlankRowAfterCaptions});
  // Only the "fine" row passes, so the rebuilt table has no bad values and no error table is left
  // beside it.
  x_.OnBeforeRecord = [&](vcl::TObject*, bool& accept) {
    accept = table_.FieldByName("Name")->AsString() == "fine";
  };
  Run(x_);
  EXPECT_EQ(x_.ImportErrorCount(), 0u);
  EXPECT_EQ(UserTables(File()), std::vector<std::string>{"Odd"});
}

TEST_F(AccessRun, BlankIfZeroAndEmptyTextsArriveAsNull) {
  x_.SetBlankIfZero(true);
  Run(x_);
  const auto rows = ReadRows(File(), "Types");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3][0].TextUtf8(), "zeros");
  // Zero in the number, money, integer and BCD fields becomes Null, while false in the Boolean
  // field at index 10 stays false.
  for (int i : {1, 2, 3, 4, 6}) EXPECT_TRUE(rows[3][i].IsNull()) << "zero in field " << i;
  EXPECT_EQ(rows[3][10], Value::Bool(false));
}

TEST_F(AccessRun, ARerunReplacesTheTableUnlessMergingAndNamesIgnoreCase) {
  Run(x_);
  // The name matches the existing table without regard to case, so without merge that table is
  // dropped and recreated under the new spelling.
  x_.SetTableName("TYPES");
  Run(x_);
  EXPECT_EQ(UserTables(File()), std::vector<std::string>{"TYPES"}) << "rebuilt under the new spelling";
  EXPECT_EQ(ReadRows(File(), "Types").size(), 4u) << "only the second run's rows";

  x_.SetOptions(TKzOptions{soMergeData});
  // A merge under yet another spelling appends to the same table, so its rows become 4 + 4.
  x_.SetTableName("types");
  Run(x_);
  EXPECT_EQ(UserTables(File()), std::vector<std::string>{"TYPES"});
  EXPECT_EQ(ReadRows(File(), "Types").size(), 8u) << "both runs' rows";

  // A merge into a name that does not exist creates the table; the earlier table stays.
  x_.SetTableName("Other");
  Run(x_);
  EXPECT_EQ(UserTables(File()), (std::vector<std::string>{"Other", "TYPES"}))
      << "merge creates a missing table";
}

// A cancelled run changes nothing: a database it made is gone again, an
// existing one keeps its bytes.
TEST_F(AccessRun, AbortOnTheThirdRecordLeavesTheDatabaseAsItWasAndRestoresThePosition) {
  // Moves the source off its first record so the check at 692 can show the position is put back.
  table_.Next();
  std::vector<std::pair<int, int>> calls;
  x_.OnProgress = [&](vcl::TObject*, int current, int max, bool& abort) {
    calls.emplace_back(current, max);
    // Sets abort on the third progress call, which reports current 2 of max 4.
    abort = calls.size() == 3;
  };
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erCanceled);
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0], std::make_pair(0, 4));
  EXPECT_EQ(calls[2], std::make_pair(2, 4));
  // The run created this file, so canceling the run deletes the file.
  EXPECT_FALSE(fs::exists(File())) << "the database the run made is removed";
  EXPECT_EQ(table_.FieldByName("Name")->AsString(), "Caf\xE9 \x80 5") << "back at the record it started on";
  EXPECT_FALSE(table_.ControlsDisabled());

  // A separate writer finishes a run, so out.mdb exists before x_'s canceled run.
  TKzExportToAccess first;
  Configure(first);
  Run(first);
  const std::string before = kztest::ReadFile(File());
  // Emptying the list makes x_'s second run abort again on its third progress call.
  calls.clear();
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erCanceled);
  EXPECT_TRUE(kztest::ReadFile(File()) == before) << "the existing database is untouched";
}

TEST_F(AccessRun, EngineChoice) {
  // Access 97's engine creates an Access 97 database; it cannot open an
  // Access 2000 one (the run then fails: the file exists).
  x_.SetMSAccessVersion(avAccess97);
  Run(x_);
  EXPECT_EQ(jet::Database::FileVersion(File().string()), 3);
  EXPECT_EQ(ReadRows(File(), "Types").size(), 4u);
  fs::remove(File());

  // Four runs in all: Access 2000 and automatic choice, each with and without the current
  // instance. Each run rebuilds the table, so only 4 rows remain at the end.
  for (const TMSAccessVersion version : {avAccess2000, avAuto}) {
    for (const bool current : {false, true}) {
      x_.SetMSAccessVersion(version);
      x_.SetUseCurrentInstance(current);
      Run(x_);
      EXPECT_TRUE(x_.DaoEngine().Empty()) << "released after the run";
    }
  }
  EXPECT_EQ(ReadRows(File(), "Types").size(), 4u);
  EXPECT_EQ(jet::Database::FileVersion(File().string()), 4);
  x_.SetMSAccessVersion(avAccess97);
  // The Access 97 engine is now asked to open the Access 2000 file that the loop left behind.
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_NE(x_.LastErrorMessage().find("Unrecognized database format"), std::string::npos)
      << x_.LastErrorMessage();
}

TEST_F(AccessRun, FailuresEndTheRunWithAClearMessage) {
  // An empty table name fails before any file is created.
  x_.SetTableName("");
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_EQ(x_.LastErrorMessage(), "Property TableName is not specified.");
  EXPECT_FALSE(fs::exists(File()));

  // A file that is not a database: it does not open and cannot be created.
  kztest::WriteFile(File(), std::string(4096, 'x'));
  x_.SetTableName("Types");
  x_.SetPassword("s3cret-word");
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_EQ(x_.LastErrorMessage(), File().string() + " is not an Access database");
  EXPECT_EQ(x_.LastErrorMessage().find("s3cret"), std::string::npos) << "never shows the password";
  EXPECT_EQ(kztest::ReadFile(File()), std::string(4096, 'x')) << "the file is left alone";
  // Data controls are enabled again after a failed run.
  EXPECT_FALSE(table_.ControlsDisabled());
}

TEST_F(AccessRun, AppendingToATableWithFewerFieldsFails) {
  // soMergeData is still set when x_ runs into Short at 768, so that run appends rather than
  // rebuilding.
  x_.SetOptions(TKzOptions{soMergeData});
  Run(x_);
  // The same table name, fewer fields than visible columns: by position, the
  // extra column has no field to go to.
  x_.Columns()->Clear();
  for (const char* name : {"Name", "Amount"}) x_.Columns()->Add()->SetFieldName(name);
  x_.Columns()->Add()->SetFieldName("Qty");
  {
    TKzExportToAccess y;
    Configure(y);
    y.SetTableName("Short");
    y.Columns()->Assign(*x_.Columns());
    // y hides Qty, so Short is created with only Name and Amount and gets the source's four rows.
    y.Columns()->Items(2)->SetVisible(false);
    Run(y);  // creates Short(Name, Amount)
  }
  x_.SetTableName("Short");
  const std::string before = kztest::ReadFile(File());
  // Fields are matched by position, and x_ has three visible columns against two fields, so the
  // third column finds no field.
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_EQ(x_.LastErrorMessage(), "Item not found in this collection.");
  EXPECT_EQ(ReadRows(File(), "Short").size(), 4u) << "no row of the failed run";
  EXPECT_TRUE(kztest::ReadFile(File()) == before) << "the database keeps its bytes";
}

TEST_F(AccessRun, AccessMadeDatabases) {
  KZ_REQUIRE_TESTDATA();
  const fs::path samples = kztest::TestDataDir() / "mdb";
  // Appending to a table of a database Access made.
  fs::copy_file(samples / "access2000_empty.mdb", File());
  // The copied sample may carry read-only permissions; write permission is added so the writer can
  // change the copy.
  fs::permissions(File(), fs::perms::owner_write, fs::perm_options::add);
  x_.SetOptions(TKzOptions{soMergeData});
  // Both runs merge into the one Types table created in the empty sample, giving 4 + 4 rows.
  Run(x_);
  Run(x_);
  EXPECT_EQ(UserTables(File()), std::vector<std::string>{"Types"});
  EXPECT_EQ(ReadRows(File(), "Types").size(), 8u);

  // A database with a password opens with it and gets the table; without
  // it the run fails and the file stays as it was.
  const fs::path locked = dir_ / "locked.mdb";
  fs::copy_file(samples / "access2000_with_password.mdb", locked);
  fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
  const std::string before = kztest::ReadFile(locked);
  x_.SetFileName(locked.string());
  // With no password set the run fails and the locked file keeps its bytes.
  x_.Execute();
  EXPECT_EQ(x_.Statistic()->Result(), erFailed);
  EXPECT_NE(x_.LastErrorMessage().find("password"), std::string::npos) << x_.LastErrorMessage();
  EXPECT_EQ(kztest::ReadFile(locked), before);
  x_.SetPassword("password");
  Run(x_);
  EXPECT_EQ(jet::Database::Open(locked.string(), "password", true)->RowCount("Types"), 4u);
  x_.SetUserName("admin");
  // Merging again with a user name as well adds four more rows.
  Run(x_);
  EXPECT_EQ(jet::Database::Open(locked.string(), "password", true)->RowCount("Types"), 8u)
      << "user name and password in the connect string";
}

// A writer whose hooks record what the record loop hands them.
class RecordingWriter : public TKzExportToADODOA {
 public:
  std::vector<std::string> Calls;
  // The overrides only record the call, so the record loop runs without any database being
  // touched.
  void ConnectEngine() override { Calls.push_back("Connect"); }
  void DisconnectEngine() override { Calls.push_back("Disconnect"); }
  void OpenDatabaseFile(const std::string& fileName) override {
    Calls.push_back("Open " + fs::path(fileName).filename().string());
  }
  bool CanAppendToTable(const std::string& tableName) override {
    Calls.push_back("CanAppend " + tableName);
    // Returning false makes the run delete and recreate the table, as the expected sequence shows.
    return false;
  }
  void DeleteTable(const std::string& tableName) override { Calls.push_back("Delete " + tableName); }
  void CreateTable() override { Calls.push_back("Create"); }
  void OpenTable() override { Calls.push_back("OpenTable"); }
  void AppendRecord() override { Calls.push_back("Append"); }
  void SetFieldValue(int index, bde::TField* field, const std::string& text) override {
    // The index counts visible columns only. "field" or "none" tells whether a dataset field came
    // with the text.
    Calls.push_back("Set " + std::to_string(index) + (field ? " field " : " none ") + text);
  }
  void PostRecord() override { Calls.push_back("Post"); }
};

TEST_F(AccessRun, TheLoopCallsTheHooksInOrderWithTheCellTexts) {
  RecordingWriter w;
  Configure(w);
  auto* name = w.Columns()->Add();
  name->SetFieldName("Name");
  auto* hidden = w.Columns()->Add();
  hidden->SetFieldName("Amount");
  hidden->SetVisible(false);
  auto* constant = w.Columns()->Add();
  constant->SetColumnKind(ckConstant);
  // With csASCII_MSDOS set, both the constant and the field texts arrive in the DOS code page form
  // shown in want.
  constant->SetFieldName("K\xFC");
  auto* count = w.Columns()->Add();
  count->SetColumnKind(ckSysVar);
  count->SetFieldName("count");
  w.SetCharacterSet(csASCII_MSDOS);
  w.OnGetCellParams = [](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont* font,
                         vcl::TAlignment&, vcl::TColor&, TCellType&) {
    ASSERT_NE(font, nullptr);
    // Only a cell with no field and the text "2" is changed, which is the count column on the
    // second exported record.
    if (field == nullptr && text == "2") text = "two";
  };
  // Only the first two source records are accepted; the other two are walked but not exported.
  w.OnBeforeRecord = [&](vcl::TObject*, bool& accept) { accept = w.Statistic()->CurrentRow() < 2; };
  // Called once, with number 0. The file name it returns is the one the run opens.
  w.OnGetFileName = [](vcl::TObject*, int number, std::string& file) {
    EXPECT_EQ(number, 0);
    file = "renamed.mdb";
  };
  Run(w);
  const std::vector<std::string> want = {"Connect",
                                         "Open renamed.mdb",
                                         "CanAppend Types",
                                         "Delete Types",
                                         "Create",
                                         "OpenTable",
                                         "Append",
                                         "Set 0 field M\x81ller & S\x94hne",
                                         "Set 1 none K\x81",
                                         "Set 2 none 1",
                                         "Post",
                                         "Append",
                                         "Set 0 field Caf\x82 ? 5",
                                         "Set 1 none K\x81",
                                         "Set 2 none two",
                                         "Post",
                                         "Disconnect"};
  EXPECT_EQ(w.Calls, want);
  EXPECT_EQ(w.Statistic()->TotalCount(), 2);
  // Two records were exported, but all four source records were walked.
  EXPECT_EQ(w.Statistic()->CurrentRow(), 4);
}

TEST_F(AccessRun, CellsKeepTheirValuesUnlessTheEventChangesTheirText) {
  // A number's text has 15 digits: the value keeps them all.
  {
    using V = kztest::TableValue;
    kztest::ParadoxWriter w(dir_ / "values.db",
                            {{"Day", 'D'}, {"Stamp", '@'}, {"Amount", 'N'}, {"Qty", 'S'}, {"Paid", 'L'}});
    for (int i = 0; i < 2; ++i)
      w.Add({V::DateOf(1959, 1, 3), V::Stamp(1959, 1, 3, 10, 20, 30), V::Float(0.1 + 0.2), V::Int64(200),
             V::Bool(true)});
    w.Close();
  }
  bde::TTable values;
  values.SetDatabaseName(dir_.Path().string());
  values.SetTableName("values.db");
  values.Open();
  x_.SetDataSet(&values);
  // The second record's day and amount get texts of the user's: those are
  // what the fields hold.
  x_.OnGetCellParams = [this](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont*,
                              vcl::TAlignment&, vcl::TColor&, TCellType&) {
    // The texts change only on the second exported record, so the first keeps its values from the
    // dataset.
    if (field == nullptr || x_.Statistic()->TotalCount() != 2) return;
    if (field->FieldName() == "Day") text = "1989-12-31";
    if (field->FieldName() == "Amount") text = "1234.5";
  };
  Run(x_);
  auto rows = ReadRows(File(), "Types");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][0], Value::Date(rtl::EncodeDate(1959, 1, 3)));
  EXPECT_NEAR(rows[0][1].AsDouble(), rtl::EncodeDateTime(1959, 1, 3, 10, 20, 30, 0), 1e-9);
  // The stored value equals 0.1 + 0.2 exactly, with no rounding through a shorter text.
  EXPECT_EQ(rows[0][2], Value::Double(0.1 + 0.2)) << "every digit of the double";
  EXPECT_EQ(rows[0][3], Value::Int(200));
  EXPECT_EQ(rows[0][4], Value::Bool(true));
  EXPECT_EQ(rows[1][0], Value::Date(rtl::EncodeDate(1989, 12, 31)));
  // An edited text is parsed into the field, so the user's texts become the stored values.
  EXPECT_EQ(rows[1][2], Value::Double(1234.5));

  // Fields that are all text take the cell's text, not its value.
  x_.OnGetCellParams = nullptr;
  // soFieldMask makes every field text, and only Day is exported, so the one column holds Day's
  // display text.
  x_.SetOptions(TKzOptions{soFieldMask});
  x_.Columns()->Add()->SetFieldName("Day");
  Run(x_);
  rows = ReadRows(File(), "Types");
  EXPECT_EQ(rows[0][0].TextUtf8(), "1/3/1959");
}

// Counts the texts made of the values of number, money, date, time and
// Boolean fields.
class TypedTextCountingWriter : public TKzExportToAccess {
 public:
  int TypedTexts = 0;
  void GetFieldStr(bde::TField* field, std::string& text) override {
    // A cell with no field counts as a string cell.
    const TCellType cellType = field != nullptr ? FieldTypeCellType(field->DataType()) : ctString;
    if ((IsTypedCell(cellType) || cellType == ctBoolean) && !field->IsNull()) ++TypedTexts;
    TKzExportToAccess::GetFieldStr(field, text);
  }
};

TEST_F(AccessRun, NoTextIsMadeForATypedValue) {
  TypedTextCountingWriter w;
  Configure(w);
  Run(w);
  // Without a cell event, typed and Boolean values are written straight from the fields and no
  // text is made for them.
  EXPECT_EQ(w.TypedTexts, 0);
  EXPECT_EQ(ReadRows(File(), "Types").size(), 4u);

  // An event sees every cell's text.
  w.OnGetCellParams = [](vcl::TObject*, bde::TField*, std::string&, vcl::TFont*, vcl::TAlignment&,
                         vcl::TColor&, TCellType&) {};
  // A handler, even an empty one, needs every cell's text, so text is now made for typed values as
  // well.
  Run(w);
  EXPECT_GT(w.TypedTexts, 0);
}

TEST_F(AccessRun, CaptionsAsFieldNamesAndTheCellParamsOfTheTitles) {
  x_.Columns()->Add()->SetFieldName("Name");
  x_.Columns()->Items(0)->Title()->SetCaption("Kunde");
  auto* constant = x_.Columns()->Add();
  constant->SetColumnKind(ckConstant);
  constant->SetFieldName("42");
  constant->Title()->SetCaption("Answer");
  // With this option the table's field names come from the columns' title captions, "Kunde" and
  // "Answer".
  x_.SetOptions(TKzOptions{soUseFieldNameAsCaption});
  x_.OnGetCellParams = [](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont*, vcl::TAlignment&,
                          vcl::TColor&, TCellType& type) {
    // The title cell of the constant column gets the integer type, so that column becomes Long and
    // its "42" is stored as 42.
    if (field == nullptr && text == "Answer") type = ctInteger;
  };
  Run(x_);
  const auto columns = jet::Database::Open(File().string(), "", true)->Columns("Types");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].Name, "Kunde");
  EXPECT_EQ(columns[1].Name, "Answer");
  EXPECT_EQ(columns[1].Type, ColumnType::Long) << "the cell type the handler chose";
  EXPECT_EQ(ReadRows(File(), "Types")[0][1], Value::Int(42));
}

TEST(AccessWriter, FieldTypeTableLocaleDefaultsAndAssign) {
  // Most byte types map to LongBinary, but ftTypedBinary maps to Binary; BCD becomes Double;
  // unknown and cursor types fall back to Text.
  const std::pair<bde::TFieldType, int32_t> table[] = {
      {bde::ftUnknown, dao::dbText},        {bde::ftString, dao::dbText},
      {bde::ftSmallint, dao::dbInteger},    {bde::ftInteger, dao::dbLong},
      {bde::ftWord, dao::dbInteger},        {bde::ftBoolean, dao::dbBoolean},
      {bde::ftFloat, dao::dbDouble},        {bde::ftCurrency, dao::dbCurrency},
      {bde::ftBCD, dao::dbDouble},          {bde::ftDate, dao::dbDate},
      {bde::ftTime, dao::dbDate},           {bde::ftDateTime, dao::dbDate},
      {bde::ftBytes, dao::dbLongBinary},    {bde::ftVarBytes, dao::dbLongBinary},
      {bde::ftAutoInc, dao::dbLong},        {bde::ftBlob, dao::dbLongBinary},
      {bde::ftMemo, dao::dbMemo},           {bde::ftGraphic, dao::dbLongBinary},
      {bde::ftFmtMemo, dao::dbMemo},        {bde::ftParadoxOle, dao::dbLongBinary},
      {bde::ftDBaseOle, dao::dbLongBinary}, {bde::ftTypedBinary, dao::dbBinary},
      {bde::ftCursor, dao::dbText}};
  for (const auto& [fieldType, daoType] : table)
    EXPECT_EQ(DaoFieldType(fieldType), daoType) << int(fieldType);
  EXPECT_EQ(DaoLocale(1252), ";LANGID=0x0409;CP=1252;COUNTRY=0");
  // Checks the defaults: Access table type, the .MDB extension, automatic engine choice, and no
  // current instance.
  TKzExportToAccess x;
  EXPECT_EQ(x.TableType(), etAccess);
  EXPECT_EQ(x.GetDefaultFileExt(), ".MDB");
  EXPECT_EQ(x.MSAccessVersion(), avAuto);
  EXPECT_FALSE(x.UseCurrentInstance());

  x.SetMSAccessVersion(avAccess2000);
  x.SetUseCurrentInstance(true);
  x.SetUserName("admin");
  x.SetPassword("pw");
  x.SetTableName("Orders");
  TKzExportToAccess copy;
  // Assign copies the engine choice, the instance flag, the user name, the password and the table
  // name.
  copy.Assign(x);
  EXPECT_EQ(copy.MSAccessVersion(), avAccess2000);
  EXPECT_TRUE(copy.UseCurrentInstance());
  EXPECT_EQ(copy.UserName(), "admin");
  EXPECT_EQ(copy.Password(), "pw");
  EXPECT_EQ(copy.TableName(), "Orders");
}

}  // namespace
}  // namespace kz
