// Databases written by the jet engine, read back by readers nobody here wrote:
// mdbtools (mdb-ver, mdb-tables, mdb-schema, mdb-count, mdb-prop, mdb-export)
// and the npm package mdb-reader (through tests/node/jet_rows.mjs).
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/jet/Database.h"
#include "platform/jet/JetFormat.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace {

using namespace jet;
using jettest::AllTypesColumns;
using jettest::AllTypesRow;
using jettest::Lines;
namespace fs = std::filesystem;

// Runs an external tool and returns its standard output. A non-zero exit is recorded as a
// non-fatal failure, with the tool's name and its standard error, so the calling test keeps going
// and compares whatever output there is.
std::string Tool(const std::vector<std::string>& args) {
  kztest::RunResult r = kztest::Run(args);
  EXPECT_EQ(r.ExitCode, 0) << args[0] << ": " << r.Err;
  return r.Out;
}

// Fixes the date and date-time formats and prints binary fields as hex. This makes the output
// independent of locale and tool defaults, so it can be compared byte for byte with JetExport's
// output and with snapshots taken earlier in the same test.
std::string Export(const fs::path& file, const std::string& table) {
  return Tool({"mdb-export", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex", file.string(),
               table});
}

// Our reader, printing like mdb-export.
std::string JetExport(const fs::path& file, const std::string& table, const std::string& password = "") {
  // Builds the jetdump command line. The password is passed as a fourth argument only when it is
  // non-empty, so unprotected files get exactly the three-argument form.
  std::vector<std::string> args = {kztest::BuiltProgram("tests/platform/jet/jetdump").string(), "export",
                                   file.string(), table};
  if (!password.empty()) args.push_back(password);
  return Tool(args);
}

// mdb-tables -1 prints one table name per line. Empty entries are removed so an exact comparison
// against a list of names, or a set built from it, is not thrown off by a blank line.
std::vector<std::string> UserTables(const fs::path& file) {
  std::vector<std::string> out = Lines(Tool({"mdb-tables", "-1", file.string()}));
  out.erase(std::remove(out.begin(), out.end(), ""), out.end());
  return out;
}

// The CREATE TABLE body mdb-schema prints for a table, one field per line.
std::vector<std::string> Schema(const fs::path& file, const std::string& table) {
  // Collects the field lines of the CREATE TABLE body that mdb-schema prints for the table named
  // by -T.
  std::vector<std::string> out;
  // Becomes true at the CREATE TABLE line. Only tab-indented lines after it, and before the
  // closing ");" line, count as fields.
  bool in = false;
  for (std::string line : Lines(Tool({"mdb-schema", "-T", table, file.string(), "access"}))) {
    // rfind with position 0 checks only whether the line starts with the text. This is a prefix
    // test that cannot match further along the line.
    if (line.rfind("CREATE TABLE", 0) == 0)
      in = true;
    else if (in && line.rfind(");", 0) == 0)
      break;
    else if (in && !line.empty() && line[0] == '\t') {
      while (!line.empty() && (line.back() == ',' || line.back() == ' ')) line.pop_back();
      // Trailing commas and spaces are already stripped. Every run of tabs now collapses to one
      // space, and a leading tab adds nothing. Example: "\t[Name]\t\t\tText (40) NOT NULL,"
      // becomes "[Name] Text (40) NOT NULL".
      std::string norm;
      for (char c : line) {
        if (c == '\t') {
          // A tab adds a space only after a non-space character. The second and third tab of a run
          // therefore add nothing, and a tab at the start of the line adds nothing either.
          if (!norm.empty() && norm.back() != ' ') norm.push_back(' ');
        } else {
          norm.push_back(c);
        }
      }
      // A line whose text began with a literal space after its tab would start with one. It is
      // trimmed so the entries match kOrdersSchema exactly.
      if (!norm.empty() && norm[0] == ' ') norm.erase(0, 1);
      out.push_back(norm);
    }
  }
  return out;
}

// mdb-reader's view of a table, compared line by line with what we wrote.
void ExpectMdbReaderRows(const fs::path& file, const std::string& table, const std::vector<ColumnInfo>& cols,
                         const std::vector<std::vector<Value>>& rows, const std::string& password = "") {
  // The helper prints a "password" line, a "rowCount N" line, one "column" line per field and one
  // "row" line per record. Only the row lines and the count are checked here.
  kztest::RunResult r = jettest::MdbReaderRows(file, table, password);
  // ASSERT rather than EXPECT: without a clean run there is no output worth comparing.
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::string> got = Lines(r.Out);
  std::vector<std::string> rowLines;
  for (const auto& l : got)
    if (l.rfind("row ", 0) == 0) rowLines.push_back(l);
  // The count line must say exactly rows.size(), however many row lines follow.
  EXPECT_NE(std::find(got.begin(), got.end(), "rowCount " + std::to_string(rows.size())), got.end());
  std::vector<std::string> want = jettest::ExpectedReaderRows(cols, rows);
  // Sizes are compared first so the loop below never indexes past either vector. The loop stops at
  // the first differing row and reports its number.
  ASSERT_EQ(rowLines.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(rowLines[i], want[i]) << "row " << i;
}

// gtest builds a new fixture for each test, so each test has its own TempDir. Path only joins a
// file name onto that directory.
class JetInterop : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }
  kztest::TempDir dir_;
};

// The schema mdb-schema prints for the table of every field type.
const std::vector<std::string> kOrdersSchema{
    "[Flag] Boolean NOT NULL",
    "[Small] Integer",
    "[Big] Long Integer NOT NULL",
    "[Money] Currency",
    "[Real] Double",
    "[When] DateTime",
    "[Raw] Binary",
    "[Name] Text (40) NOT NULL",
    "[Picture] OLE (255)",
    "[Notes] Memo/Hyperlink (255)",
};

// Create without a version argument gives a Jet 4 file, as mdb-ver confirms below. The inner block
// ends the Database before any external tool opens the file.
TEST_F(JetInterop, NewDatabaseWithEveryType) {
  JET_REQUIRE_MDBTOOLS();
  const fs::path file = Path("all types.mdb");
  std::vector<std::vector<Value>> rows;
  {
    auto db = Database::Create(file.string(), 1252);
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 0; i < 300; ++i) {
      rows.push_back(AllTypesRow(i));
      w->AppendRow(rows.back());
    }
    db->Close();
  }
  EXPECT_EQ(Tool({"mdb-ver", file.string()}), "JET4\n");
  EXPECT_EQ(UserTables(file), std::vector<std::string>{"Orders"});
  // -S adds the system tables to the list. The expected line count pins the catalogue tables the
  // new file carries beside Orders.
  EXPECT_EQ(Lines(Tool({"mdb-tables", "-1", "-S", file.string()})).size(), 5u);
  EXPECT_EQ(Schema(file, "Orders"), kOrdersSchema);
  EXPECT_EQ(Tool({"mdb-count", file.string(), "Orders"}), "300\n");
  // mdb-prop shows the Required property for Big and Name, the fields whose definitions pass true
  // as their fourth member.
  std::string props = Tool({"mdb-prop", file.string(), "Orders"});
  EXPECT_NE(props.find("name: Big\n\tRequired: yes"), std::string::npos) << props;
  EXPECT_NE(props.find("name: Name\n\tRequired: yes"), std::string::npos) << props;
  // Values: mdb-export prints exactly what our reader prints, and our reader
  // returns exactly the values written (unit tests).
  std::string exported = Export(file, "Orders");
  EXPECT_EQ(exported, JetExport(file, "Orders"));
  EXPECT_NE(exported.find("\"Grüße €uro 3\""), std::string::npos);
  EXPECT_NE(exported.find("\"Ελληνικά 2\""), std::string::npos);
  // Row 1 holds the extremes: 32767 for the 16-bit Small, 2147483647 for the 32-bit Big, and a
  // currency value with all four decimals.
  EXPECT_NE(exported.find("\n1,32767,2147483647,-48.7655,"), std::string::npos);  // row 1 extremes
  EXPECT_NE(exported.find("\"2000-01-01 23:59:59\""), std::string::npos);
  // 301 lines: one header line plus the 300 rows.
  EXPECT_EQ(Lines(exported).size(), 301u);

  // Everything below needs mdb-reader. The mdbtools checks above have already run whether or not
  // it is installed.
  JET_REQUIRE_MDBREADER();
  auto db = Database::Open(file.string(), "", true);
  std::vector<ColumnInfo> cols = db->Columns("Orders");
  kztest::RunResult r = jettest::MdbReaderRows(file, "Orders");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  EXPECT_EQ(lines[0], "password null");
  std::vector<std::string> colLines(lines.begin() + 2, lines.begin() + 12);
  // Text (40) is reported as 80 bytes because Jet 4 stores text as two-byte UTF-16 units.
  EXPECT_EQ(colLines, (std::vector<std::string>{
                          "column " + jettest::Hex("Flag") + " boolean 0",
                          "column " + jettest::Hex("Small") + " integer 2",
                          "column " + jettest::Hex("Big") + " long 4",
                          "column " + jettest::Hex("Money") + " currency 8",
                          "column " + jettest::Hex("Real") + " double 8",
                          "column " + jettest::Hex("When") + " datetime 8",
                          "column " + jettest::Hex("Raw") + " binary 50",
                          "column " + jettest::Hex("Name") + " text 80",
                          "column " + jettest::Hex("Picture") + " ole 0",
                          "column " + jettest::Hex("Notes") + " memo 0",
                      }));
  ExpectMdbReaderRows(file, "Orders", cols, rows);
}

// Row i of the all-types table with text Access 97 can hold (code page 1252).
std::vector<Value> Access97Row(int i) {
  // Columns 7 and 9 are Name and Notes in kOrdersSchema order. Null and empty values are kept as
  // they are.
  std::vector<Value> row = AllTypesRow(i);
  for (size_t c : {7u, 9u}) {
    if (row[c].IsNull() || row[c].AsText().empty()) continue;
    // Each UTF-16 unit above 0xFF, except the euro sign, becomes 'x'; a surrogate pair becomes two
    // x's. Example: "Ελληνικά 2" turns into "xxxxxxxx 2", while "Grüße €uro 3" is unchanged.
    std::u16string t = row[c].AsText();
    for (char16_t& ch : t)
      if (ch > 0xFF && ch != u'€') ch = u'x';
    row[c] = Value::Text(t);
  }
  return row;
}

// Same checks as the Jet 4 test, with version 3 passed to Create and rows limited by Access97Row
// to text the file's code page can hold.
TEST_F(JetInterop, NewAccess97DatabaseWithEveryType) {
  JET_REQUIRE_MDBTOOLS();
  const fs::path file = Path("all types 97.mdb");
  std::vector<std::vector<Value>> rows;
  {
    auto db = Database::Create(file.string(), 1252, 3);
    // The version passed to Create must be what Version reports before any table is written.
    EXPECT_EQ(db->Version(), 3);
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 0; i < 300; ++i) {
      rows.push_back(Access97Row(i));
      w->AppendRow(rows.back());
    }
    db->Close();
  }
  EXPECT_EQ(Tool({"mdb-ver", file.string()}), "JET3\n");
  EXPECT_EQ(UserTables(file), std::vector<std::string>{"Orders"}) << "the image's own table is dropped";
  EXPECT_EQ(Schema(file, "Orders"), kOrdersSchema);
  EXPECT_EQ(Tool({"mdb-count", file.string(), "Orders"}), "300\n");
  std::string exported = Export(file, "Orders");
  EXPECT_EQ(exported, JetExport(file, "Orders"));
  EXPECT_NE(exported.find("\"Grüße €uro 3\""), std::string::npos);
  EXPECT_NE(exported.find("\n1,32767,2147483647,-48.7655,"), std::string::npos);
  EXPECT_EQ(Lines(exported).size(), 301u);
  {
    auto db = Database::Open(file.string(), "", true);
    // Our own reader must return exactly the values written, including the text Access97Row
    // changed to 'x'.
    EXPECT_EQ(jettest::Rows(*db, "Orders"), rows);
  }
  // MdbCheck is optional. An empty string from it means no problems were reported.
  if (jettest::HaveMdbCheck()) {
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
  }
  JET_REQUIRE_MDBREADER();
  auto db = Database::Open(file.string(), "", true);
  ExpectMdbReaderRows(file, "Orders", db->Columns("Orders"), rows);
}

// A case over one sample file, named after it.
template <class Case>
std::string SampleName(const ::testing::TestParamInfo<Case>& info) {
  // Names each case after its file without the extension, so "access2000_empty.mdb" becomes
  // "access2000_empty". These file names use only letters, digits and underscores before the dot.
  return info.param.File.substr(0, info.param.File.find('.'));
}

// File names the sample copied into the temp directory. Password is passed to Open and is empty
// for unprotected samples. Replace names a table to delete and recreate, and is empty when no
// table is replaced.
struct SampleCase {
  std::string File, Password, Replace;
};
// Lets gtest print a case as its file name in failure messages instead of raw bytes.
void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.File; }
class JetAccessSample : public JetInterop, public ::testing::WithParamInterface<SampleCase> {};

// Every Access-made sample (Access 2000 and 97): add a table, replace it,
// replace one of Access's own tables; the other tables stay byte for byte the
// same, and Jackcess finds every index intact.
TEST_P(JetAccessSample, TakesNewAndReplacedTables) {
  // Each check has its requirement: sample data and mdbtools are needed here, while MdbCheck and
  // mdb-reader are tested for further down and skipped if absent.
  KZ_REQUIRE_TESTDATA();
  JET_REQUIRE_MDBTOOLS();
  const SampleCase& s = GetParam();
  const fs::path file = Path(s.File);
  jettest::CopySample(s.File, file);
  std::vector<std::string> before = UserTables(file);
  std::map<std::string, std::string> exports;
  // Snapshots every table's export before any change, to prove later that untouched tables read
  // back the same.
  for (const auto& t : before) exports[t] = Export(file, t);
  std::vector<std::vector<Value>> rows;
  // Access 97 samples get rows limited to the file's code page.
  const bool access97 = Database::FileVersion(file.string()) == 3;
  auto rowOf = [&](int i) { return access97 ? Access97Row(i) : AllTypesRow(i); };
  {
    // The inner block closes the database before external tools read the file.
    auto db = Database::Open(file.string(), s.Password);
    db->CreateTable("Added", AllTypesColumns());
    auto w = db->OpenTable("Added");
    for (int i = 0; i < 40; ++i) w->AppendRow(rowOf(i));
    // The non-merge rerun: delete and build anew.
    db->DeleteTable("added");
    db->CreateTable("Added", AllTypesColumns());
    w = db->OpenTable("Added");
    for (int i = 0; i < 60; ++i) {
      // Rows 1 to 60 differ from the 40 rows of the deleted table, which used 0 to 39. Any
      // leftover from the first table would show up in the export and in mdb-reader's rows.
      rows.push_back(rowOf(i + 1));
      w->AppendRow(rows.back());
    }
    if (!s.Replace.empty()) {
      db->DeleteTable(s.Replace);
      // The replacement has a required Long Id and a 20-character Text, so its export is the fixed
      // two-line text checked below.
      db->CreateTable(s.Replace, {{"Id", ColumnType::Long, 0, true}, {"Text", ColumnType::Text, 20, false}});
      db->OpenTable(s.Replace)->AppendRow({Value::Int(1), Value::Utf8("replaced")});
    }
    db->Close();
  }
  std::vector<std::string> after = UserTables(file);
  std::set<std::string> want(before.begin(), before.end());
  want.insert("Added");
  // Sets are compared because mdb-tables may list the tables in any order.
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()), want);
  for (const auto& t : before) {
    if (t == s.Replace) {
      // A replaced table must show only the new row. Every other table must match its snapshot
      // exactly.
      EXPECT_EQ(Export(file, t), "Id,Text\n1,\"replaced\"\n");
    } else {
      EXPECT_EQ(Export(file, t), exports[t]) << t;
    }
  }
  EXPECT_EQ(Export(file, "Added"), JetExport(file, "Added", s.Password));
  EXPECT_EQ(Tool({"mdb-count", file.string(), "Added"}), "60\n");
  // The checker runs only on files without a password.
  if (jettest::HaveMdbCheck() && s.Password.empty()) {
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
    if (!access97) {  // Jackcess writes Jet 4 files only
      // The check given a table name runs on a copy, which leaves the file written by our code as
      // it is.
      const fs::path copy = Path("jackcess-" + s.File);
      fs::copy_file(file, copy);
      EXPECT_EQ(jettest::MdbCheckProblems(copy, "Added"), "");
    }
  }
  // mdb-reader must read the new table row by row and still open every table the sample had
  // before.
  if (jettest::HaveMdbReader()) {
    auto db = Database::Open(file.string(), s.Password, true);
    ExpectMdbReaderRows(file, "Added", db->Columns("Added"), rows, s.Password);
    // mdb-reader still reads every other table.
    for (const auto& t : before) {
      kztest::RunResult r = jettest::MdbReaderRows(file, t, s.Password);
      EXPECT_EQ(r.ExitCode, 0) << t << ": " << r.Err;
    }
  }
}

// Each sample becomes its own test, named by SampleName. A non-empty third field makes the test
// replace that table.
INSTANTIATE_TEST_SUITE_P(Samples, JetAccessSample,
                         ::testing::Values(SampleCase{"access2000_empty.mdb", "", ""},
                                           SampleCase{"access2000_alltypes.mdb", "", "Table2"},
                                           SampleCase{"access2000_memo_ole_indexes.mdb", "", ""},
                                           // its tables are in relationships
                                           SampleCase{"access2000_indexes_relations.mdb", "", ""},
                                           SampleCase{"access2000_512rows_index.mdb", "", "Table1"},
                                           SampleCase{"access2000_with_password.mdb", "password", ""},
                                           SampleCase{"jet4_engine_created_empty.mdb", "", ""},
                                           SampleCase{"access97_alltypes.mdb", "", "Table2"},
                                           SampleCase{"access97_made_by_access.mdb", "", "Table1"},
                                           SampleCase{"access97_memo_ole_indexes.mdb", "", ""}),
                         SampleName<SampleCase>);

// A row for any table: value k in every field, fitted to the field's type
// and size (text keys with and without accents).
std::vector<Value> RowForColumns(const std::vector<ColumnInfo>& cols, int k) {
  // Builds one value per column from k, in column order, so the row fits any table's layout.
  std::vector<Value> row;
  for (const auto& c : cols) {
    switch (c.Type) {
      case ColumnType::Long:
        row.push_back(Value::Int(k));
        break;
      case ColumnType::Integer:
        // Keeps the value inside a 16-bit field, and the Byte case below inside 0 to 255.
        row.push_back(Value::Int(k % 30000));
        break;
      case ColumnType::Byte:
        row.push_back(Value::Int(k % 250));
        break;
      case ColumnType::Double:
        row.push_back(Value::Double(k * 1.5 - 1000));
        break;
      case ColumnType::DateTime:
        row.push_back(Value::Date(30000 + k * 0.37));
        break;
      case ColumnType::Currency:
        // Scaled so that successive k give distinct, partly negative amounts: k = 0 gives -5000000
        // scaled units.
        row.push_back(Value::CurrencyScaled(int64_t(k) * 12345 - 5000000));
        break;
      case ColumnType::Boolean:
        row.push_back(Value::Bool(k % 2 != 0));
        break;
      // Wide text fields get "Zeile k" plus " Grüße" when k is not a multiple of 3, otherwise "
      // abc". Example: k = 4 gives "Zeile 4 Grüße" and k = 6 gives "Zeile 6 abc".
      case ColumnType::Text: {
        std::string t = "Zeile " + std::to_string(k) + (k % 3 ? " Grüße" : " abc");
        // Fields under 16 characters get only the last digit of k, cut to the field size. Example:
        // k = 1234 in a Text (10) field gives "4".
        if (c.Size < 16) t = std::to_string(k % 10).substr(0, size_t(c.Size));
        row.push_back(Value::Utf8(t));
        break;
      }
      // Any other type, such as Memo, OLE or Binary, gets a null value.
      default:
        row.push_back(Value());
        break;
    }
  }
  return row;
}

// Table is the indexed table appended to. UniqueIndex is the index name expected in the
// duplicate-key error, and is empty to skip that check. First is the first k passed to
// RowForColumns.
struct IndexedAppendCase {
  std::string File, Table, UniqueIndex;
  int First;
};
void PrintTo(const IndexedAppendCase& c, std::ostream* os) { *os << c.File << " " << c.Table; }

// One case a sample file: the cases run side by side.
class JetIndexedAppend : public JetInterop, public ::testing::WithParamInterface<IndexedAppendCase> {};

// Thousands of rows appended to Access-made tables with their own indexes
// (primary keys, descending and text keys; full leaves split under the root
// node): Jackcess walks every index page and finds every row by its key. A
// row whose key a unique index already holds is refused by name, and the file
// stays byte for byte as it was.
TEST_P(JetIndexedAppend, AppendingIntoIndexedAccessTables) {
  KZ_REQUIRE_TESTDATA();
  JET_REQUIRE_MDBTOOLS();
  const IndexedAppendCase& c = GetParam();
  // 3000 rows with k from First to First + 2999 give enough entries to split full leaves under the
  // root node.
  const int n = 3000;
  const fs::path file = Path(c.File);
  jettest::CopySample(c.File, file);
  uint32_t before = 0;
  {
    auto db = Database::Open(file.string());
    // The count is taken before appending so the mdb-count check adds exactly n.
    before = db->RowCount(c.Table);
    auto w = db->OpenTable(c.Table);
    for (int k = c.First; k < c.First + n; ++k) w->AppendRow(RowForColumns(w->Columns(), k));
    db->Close();
  }
  EXPECT_EQ(Tool({"mdb-count", file.string(), c.Table}), std::to_string(before + n) + "\n");
  if (jettest::HaveMdbCheck()) {
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
    // The Jackcess walk runs only on Jet 4 files, and on a copy.
    if (Database::FileVersion(file.string()) == 4) {
      const fs::path copy = Path("jackcess-" + c.File);
      fs::copy_file(file, copy);
      EXPECT_EQ(jettest::MdbCheckProblems(copy, c.Table), "");
    }
  }
  // Tables with no named unique index skip the duplicate check.
  if (c.UniqueIndex.empty()) return;
  // Snapshot of the whole file after the good appends. The refused row must leave it byte for byte
  // the same.
  const std::string image = kztest::ReadFile(file);
  {
    auto db = Database::Open(file.string());
    auto w = db->OpenTable(c.Table);
    try {
      // k = First + 5 was already appended above, so the unique index holds this key and AppendRow
      // must throw.
      w->AppendRow(RowForColumns(w->Columns(), c.First + 5));
      ADD_FAILURE() << "duplicate key accepted";
    } catch (const UsageError& e) {
      const std::string m = e.what();
      // The message must name the index and the table in quotes and the key in parentheses. With
      // First = 1000 it must contain "(1005)".
      EXPECT_NE(m.find("'" + c.UniqueIndex + "'"), std::string::npos) << m;
      EXPECT_NE(m.find("'" + c.Table + "'"), std::string::npos) << m;
      EXPECT_NE(m.find("(" + std::to_string(c.First + 5) + ")"), std::string::npos) << m;
    }
    db->Close();
  }
  // Even after Close, nothing from the refused row may have reached the file.
  EXPECT_EQ(kztest::ReadFile(file), image);
}

// Only the MSP_PROJECTS cases name a unique index. The other cases check counts and index
// integrity only.
INSTANTIATE_TEST_SUITE_P(
    Samples, JetIndexedAppend,
    ::testing::Values(
        IndexedAppendCase{"access2000_512rows_index.mdb", "Table1", "", 100000},
        IndexedAppendCase{"access2000_indexes_relations.mdb", "Table2", "", 1000},
        IndexedAppendCase{"access2000_memo_ole_indexes.mdb", "MSP_PROJECTS", "I_MSP_PROJECTS", 1000},
        IndexedAppendCase{"access97_alltypes.mdb", "Table1", "", 1000},
        IndexedAppendCase{"access97_memo_ole_indexes.mdb", "MSP_PROJECTS", "I_MSP_PROJECTS", 1000}),
    SampleName<IndexedAppendCase>);

// Table1 refers to Table2 and Table3 (enforced relationships): refused.
TEST_F(JetInterop, TablesReferringToOthersTakeNoRows) {
  // The sample's Table1 takes part in enforced relationships. Opening it for writing is refused
  // before any row is offered.
  KZ_REQUIRE_TESTDATA();
  const fs::path file = Path("relations.mdb");
  jettest::CopySample("access2000_indexes_relations.mdb", file);
  auto db = Database::Open(file.string());
  EXPECT_THROW(db->OpenTable("Table1"), UnsupportedError);
}

// Levels of the deepest index tree in a file: node pages (type 3) followed
// down their tail pointers to a leaf.
int DeepestIndexTree(const fs::path& file) {
  // The whole file is read into memory. The page size comes from the format matching the file
  // version, and a partial last page is not counted.
  const std::string bytes = kztest::ReadFile(file);
  const JetFormat& f = Database::FileVersion(file.string()) == 3 ? kJet3Format : kJet4Format;
  const size_t pages = bytes.size() / f.PageSize;
  // The page type is the page's first byte. A page number past the end reads as 0, which ends any
  // walk.
  auto type = [&](size_t p) { return p < pages ? uint8_t(bytes[p * f.PageSize]) : 0; };
  // Reads the tail pointer as a little-endian 32-bit page number at the format's IdxOffTail. The
  // top byte is widened to uint32_t first so the 24-bit shift cannot overflow an int.
  auto tail = [&](size_t p) {
    const unsigned char* t =
        reinterpret_cast<const unsigned char*>(bytes.data()) + p * f.PageSize + f.IdxOffTail;
    return size_t(t[0] | t[1] << 8 | t[2] << 16 | uint32_t(t[3]) << 24);
  };
  int deepest = 0;
  // Every page from 1 on is tried as a start, so the root's walk gives the full depth. Example:
  // root node to node to leaf counts 3.
  for (size_t p = 1; p < pages; ++p) {
    int levels = 1;
    // Walks while the page is a node (type 3). The cap of 16 levels stops the loop if tail
    // pointers form a cycle.
    for (size_t q = p; type(q) == 3 && levels < 16; q = tail(q)) ++levels;
    deepest = std::max(deepest, levels);
  }
  return deepest;
}

// Levels is the least tree depth the appends must reach, checked with EXPECT_GE.
struct DeepIndexCase {
  std::string File;
  int Levels;
};
void PrintTo(const DeepIndexCase& c, std::ostream* os) { *os << c.File; }
class JetDeepIndex : public JetInterop, public ::testing::WithParamInterface<DeepIndexCase> {};

// Long text keys fill index pages after a few entries, so a thousand rows
// in scattered key order split leaves, node pages and the root again and
// again (Jet 4 and Jet 3): Jackcess walks every index page and finds every
// row by its key, mdbtools and mdb-reader read every row.
TEST_P(JetDeepIndex, AppendingSplitsIndexNodesAtEveryLevel) {
  KZ_REQUIRE_TESTDATA();
  JET_REQUIRE_MDBTOOLS();
  const std::string& sample = GetParam().File;
  const int levels = GetParam().Levels;
  const fs::path file = Path("deep-" + sample);
  jettest::CopySample(sample, file);
  const int n = 1200;
  size_t total = 0;
  {
    auto db = Database::Open(file.string());
    // The existing rows plus n, computed before the appends, is what mdb-count and mdb-reader must
    // report.
    total = db->RowCount("MSP_PROJECTS") + size_t(n);
    auto w = db->OpenTable("MSP_PROJECTS");
    const std::vector<ColumnInfo> cols = w->Columns();
    // Keys come from 5000 + k. PROJ_NAME is overwritten in every row so the index on that field
    // receives long, out-of-order keys.
    for (int k = 0; k < n; ++k) {
      std::vector<Value> row = RowForColumns(cols, 5000 + k);
      for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].Name == "PROJ_NAME")
          row[i] = Value::Utf8(std::to_string((k * 7919) % 10007) + " Grüße " +
                               std::string(190, char('a' + k % 26)));
      w->AppendRow(row);
    }
    db->Close();
  }
  // At least the expected depth: a shallower tree would mean the root and node pages never split.
  EXPECT_GE(DeepestIndexTree(file), levels);
  EXPECT_EQ(Tool({"mdb-count", file.string(), "MSP_PROJECTS"}), std::to_string(total) + "\n");
  if (jettest::HaveMdbCheck()) {
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
  }
  if (jettest::HaveMdbReader()) {
    kztest::RunResult r = jettest::MdbReaderRows(file, "MSP_PROJECTS");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("rowCount " + std::to_string(total) + "\n"), std::string::npos);
  }
}

// Jet 4: a root over nodes over leaves; Jet 3 (2 KB pages): a level more.
INSTANTIATE_TEST_SUITE_P(Samples, JetDeepIndex,
                         ::testing::Values(DeepIndexCase{"access2000_memo_ole_indexes.mdb", 3},
                                           DeepIndexCase{"access97_memo_ole_indexes.mdb", 4}),
                         SampleName<DeepIndexCase>);

// Hundreds of tables created and every second one deleted: the catalogue
// indexes grow to two levels and lose entries from their leaves. Jackcess
// finds every index intact, and adds a table of its own into them.
// New tables with a primary key over two fields, a second index and an
// AutoNumber, filled in scattered key order (leaves split): mdbtools shows the
// key and the counter, Jackcess finds every row by each key and, writing into
// the Jet 4 file, numbers its rows on from the highest.
TEST_F(JetInterop, NewKeyedTablesWithAutoNumbers) {
  // The same scenario runs for a Jet 3 and a Jet 4 file, and SCOPED_TRACE labels each failure with
  // its version.
  JET_REQUIRE_MDBTOOLS();
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const fs::path file = Path("keyed" + std::to_string(version) + ".mdb");
    {
      auto db = Database::Create(file.string(), 1252, version);
      // Id is an AutoNumber, yet every row below passes its own Id value.
      ColumnDef id{"Id", ColumnType::Long, 0, false};
      id.AutoNumber = true;
      // The primary key lists Name before Id. mdb-schema must print the fields in that order.
      IndexDef key{"PrimaryKey", {"Name", "Id"}};
      key.Primary = true;
      db->CreateTable("Orders",
                      {id, {"Name", ColumnType::Text, 20, false}, {"Amount", ColumnType::Currency, 0, false}},
                      {key, IndexDef{"ByAmount", {"Amount"}}});
      auto w = db->OpenTable("Orders");
      for (int i = 0; i < 400; ++i) {
        // 7919 mod 400 is 319, which shares no factor with 400, so i = 0 to 399 yields each of 1
        // to 400 exactly once, out of order. Example: i = 1 gives 320 and i = 2 gives 239.
        const int k = i * 7919 % 400 + 1;
        // Names repeat every 13 values of k, but Id keeps each (Name, Id) pair unique.
        w->AppendRow(
            {Value::Int(k), Value::Utf8("name " + std::to_string(k % 13)), Value::CurrencyScaled(k * 100)});
      }
    }
    const std::string schema = Tool({"mdb-schema", "--indexes", file.string(), "postgres"});
    EXPECT_NE(schema.find("PRIMARY KEY (\"name\", \"id\")"), std::string::npos) << schema;
    // mdb-schema's postgres output shows the AutoNumber field as SERIAL.
    EXPECT_NE(schema.find("\"id\"\t\t\tSERIAL"), std::string::npos) << schema;
    // Without the checker the rest is skipped for this version only; the loop goes on to the next.
    if (!jettest::HaveMdbCheck()) continue;
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
    if (version == 3) continue;  // Jackcess writes Jet 4 files only
    // Run on the file itself: the NextAutoNumber check below reads what the checker wrote.
    EXPECT_EQ(jettest::MdbCheckProblems(file, "Orders"), "");
    // The highest Id written is 400 and the checker's two rows take 401 and 402, so the next
    // number must be 403.
    EXPECT_EQ(Database::Open(file.string(), "", true)->NextAutoNumber("Orders"), 403u)
        << "Jackcess added two";
  }
}

// 300 tables are created and the 150 with even numbers deleted, leaving removed entries in
// catalogue index leaves.
TEST_F(JetInterop, ManyTablesKeepTheCatalogueIndexesIntact) {
  JET_REQUIRE_MDBCHECK();
  const fs::path file = Path("many.mdb");
  {
    auto db = Database::Create(file.string());
    for (int i = 0; i < 300; ++i)
      db->CreateTable("Table number " + std::to_string(i), {{"A", ColumnType::Long, 0, false}});
    // Only even numbers are deleted, so "Table number 1", the table Jackcess writes into below,
    // still exists.
    for (int i = 0; i < 300; i += 2) db->DeleteTable("Table number " + std::to_string(i));
    db->Close();
  }
  EXPECT_EQ(jettest::MdbCheckProblems(file), "");
  // Jackcess's write goes to a copy, so the first check's file stays as our code wrote it.
  const fs::path copy = Path("jackcess-many.mdb");
  fs::copy_file(file, copy);
  EXPECT_EQ(jettest::MdbCheckProblems(copy, "Table number 1"), "");
}

// Table names and indexed text in any script (Jet 4): Jackcess finds each
// table through the catalogue's name index and each row through the text
// index of an Access-made table, so every key must be the one Jet computes
// (accents, kana marks and small kana, Arabic vowel signs, unprintable
// characters, surrogate pairs).
TEST_F(JetInterop, NamesAndTextKeysInAnyScript) {
  // Table names in several scripts exercise the catalogue's name-index keys. The second half
  // exercises text keys in an Access-made table.
  JET_REQUIRE_MDBTOOLS();
  const std::vector<std::string> names{"Таблица", "表格", "Ωμέγα", "カタカナ表", "עברית"};
  const fs::path file = Path("scripts.mdb");
  {
    auto db = Database::Create(file.string());
    for (const auto& n : names) {
      db->CreateTable(n, {{"Id", ColumnType::Long, 0, false}, {"Name", ColumnType::Text, 50, false}});
      db->OpenTable(n)->AppendRow({Value::Int(1), Value::Utf8(n)});
    }
    db->Close();
  }
  // Both lists are sorted because mdb-tables may print names in any order.
  std::vector<std::string> want = names;
  std::sort(want.begin(), want.end());
  std::vector<std::string> got = UserTables(file);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  if (jettest::HaveMdbCheck()) {
    EXPECT_EQ(jettest::MdbCheckProblems(file), "");
  }
  if (jettest::HaveMdbReader()) {
    for (const auto& n : names) {
      kztest::RunResult r = jettest::MdbReaderRows(file, n);
      ASSERT_EQ(r.ExitCode, 0) << n << ": " << r.Err;
      EXPECT_NE(r.Out.find("rowCount 1\n"), std::string::npos) << n;
    }
  }

  // The second half needs sample data. The first half's checks have already run without it.
  KZ_REQUIRE_TESTDATA();
  const fs::path sample = Path("scripts-index.mdb");
  jettest::CopySample("access2000_memo_ole_indexes.mdb", sample);
  const std::vector<std::string> texts{
      "Москва",           "москва", "Ёжик",      "Ελληνικά", "ΆΈΉ",  "中文名称", "表格", "ガギグ", "ぁぃぅ",
      "カタカナ",         "ｶﾀｶﾅ",   "العربية",   "مُحَمَّد",     "שָׁלוֹם", "한국어",   "ไทย",  "a\x01b", "Tab\tle",
      "\U0001D11E music", "Zoë ŒŸ", "ﬁ ligature"};
  {
    auto db = Database::Open(sample.string());
    auto w = db->OpenTable("MSP_PROJECTS");
    const std::vector<ColumnInfo> cols = w->Columns();
    for (size_t k = 0; k < texts.size(); ++k) {
      std::vector<Value> row = RowForColumns(cols, 7000 + int(k));
      for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].Name == "PROJ_NAME")
          row[i] = Value::Utf8(texts[k] + " " + std::to_string(k));  // a unique index
      w->AppendRow(row);
    }
    db->Close();
  }
  // The expected count is the number of appended texts plus one, the row MSP_PROJECTS already
  // holds in this sample.
  EXPECT_EQ(Tool({"mdb-count", sample.string(), "MSP_PROJECTS"}), std::to_string(texts.size() + 1) + "\n");
  if (jettest::HaveMdbCheck()) {
    EXPECT_EQ(jettest::MdbCheckProblems(sample), "");
  }
}

// 200 000 rows: thousands of data pages, reference usage maps, a global
// free-page map grown past its first row.
TEST_F(JetInterop, LargeTable) {
  JET_REQUIRE_MDBTOOLS();
  const fs::path file = Path("large.mdb");
  // Enough rows for thousands of data pages.
  const int n = 200000;
  {
    auto db = Database::Create(file.string());
    db->CreateTable("Big", {{"Id", ColumnType::Long, 0, true},
                            {"Name", ColumnType::Text, 30, false},
                            {"Amount", ColumnType::Currency, 0, false},
                            {"Note", ColumnType::Memo, 0, false}});
    auto w = db->OpenTable("Big");
    for (int i = 0; i < n; ++i)
      w->AppendRow({Value::Int(i), Value::Utf8("name " + std::to_string(i)),
                    Value::CurrencyScaled(i * 10000LL),
                    i % 1000 == 0 ? Value::Utf8(std::string(5000, 'n')) : Value()});
    db->Close();
  }
  // Proves the file grew beyond 512 pages of 4096 bytes.
  EXPECT_GT(fs::file_size(file), 512ull * 4096);
  EXPECT_EQ(Tool({"mdb-count", file.string(), "Big"}), std::to_string(n) + "\n");
  std::vector<std::string> lines = Lines(Export(file, "Big"));
  // One header line plus n rows.
  ASSERT_EQ(lines.size(), size_t(n) + 1);
  // Row 0 has the 5000-character memo and a currency of 0, printed with four decimals.
  EXPECT_EQ(lines[1], "0,\"name 0\",0.0000,\"" + std::string(5000, 'n') + "\"");
  // Row 199999 has no memo, so its last field is empty after the final comma.
  EXPECT_EQ(lines.back(), "199999,\"name 199999\",199999.0000,");
  JET_REQUIRE_MDBREADER();
  kztest::RunResult r = jettest::MdbReaderRows(file, "Big");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::string> got = Lines(r.Out);
  // A password line, a row-count line, one line for each of the four fields, and n row lines.
  ASSERT_EQ(got.size(), size_t(n) + 2 + 4);
  EXPECT_EQ(got[1], "rowCount 200000");
  // A null memo prints as \N, and text prints as hex.
  EXPECT_EQ(got.back(), "row 199999\t" + jettest::Hex("name 199999") + "\t199999.0000\t\\N");
}

// 255 fields with long names: the definition spans several TDEF pages and the
// Required properties need an LVAL row of MSysObjects.
TEST_F(JetInterop, WideTable) {
  JET_REQUIRE_MDBTOOLS();
  const fs::path file = Path("wide.mdb");
  std::vector<ColumnDef> cols;
  // Fields cycle through Memo, Long and Text (size 10). The fourth member makes every 50th field,
  // 0 to 250, Required.
  for (int i = 0; i < 255; ++i)
    cols.push_back({"A rather long field name number " + std::to_string(i),
                    i % 3 == 0 ? ColumnType::Memo : (i % 3 == 1 ? ColumnType::Long : ColumnType::Text), 10,
                    i % 50 == 0});
  std::vector<std::vector<Value>> rows;
  {
    auto db = Database::Create(file.string());
    db->CreateTable("Wide", cols);
    auto w = db->OpenTable("Wide");
    for (int r = 0; r < 5; ++r) {
      std::vector<Value> v;
      // Each value matches its field's type: a memo "memo i", a Long i·r, or a text "t" plus i,
      // which fits in 10 characters even for i = 254.
      for (int i = 0; i < 255; ++i)
        v.push_back(i % 3 == 0 ? Value::Utf8("memo " + std::to_string(i))
                               : (i % 3 == 1 ? Value::Int(i * r) : Value::Utf8("t" + std::to_string(i))));
      rows.push_back(v);
      w->AppendRow(v);
    }
    db->Close();
  }
  std::vector<std::string> schema = Schema(file, "Wide");
  ASSERT_EQ(schema.size(), 255u);
  // Field 0 is a Memo and the first Required field. mdb-schema shows a memo as Memo/Hyperlink
  // (255) whatever size was given.
  EXPECT_EQ(schema[0], "[A rather long field name number 0] Memo/Hyperlink (255) NOT NULL");
  // 254 mod 3 is 2, so field 254 is Text (10). It is not a multiple of 50, so it has no NOT NULL.
  EXPECT_EQ(schema[254], "[A rather long field name number 254] Text (10)");
  EXPECT_EQ(Export(file, "Wide"), JetExport(file, "Wide"));
  JET_REQUIRE_MDBREADER();
  auto db = Database::Open(file.string(), "", true);
  ExpectMdbReaderRows(file, "Wide", db->Columns("Wide"), rows);
}

TEST_F(JetInterop, AccentedTableName) {
  JET_REQUIRE_MDBTOOLS();
  const fs::path file = Path("accents.mdb");
  // The name includes accented letters, an ampersand and an en dash.
  const std::string name = "Bücher & Cafés – Übersicht";
  {
    auto db = Database::Create(file.string());
    db->CreateTable(name, {{"Titel", ColumnType::Text, 50, false}, {"Größe", ColumnType::Double, 0, false}});
    db->OpenTable(name)->AppendRow({Value::Utf8("Schöne Grüße"), Value::Double(1.5)});
    db->Close();
  }
  EXPECT_EQ(UserTables(file), std::vector<std::string>{name});
  EXPECT_EQ(Export(file, name), "Titel,Größe\n\"Schöne Grüße\",1.5\n");
  JET_REQUIRE_MDBREADER();
  // An empty table name makes the helper list the tables. Exactly one table must be listed, under
  // the accented name.
  kztest::RunResult r = jettest::MdbReaderRows(file, "");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Lines(r.Out), (std::vector<std::string>{"password null", "table " + jettest::Hex(name)}));
  r = jettest::MdbReaderRows(file, name);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // 1.5 is the IEEE double 0x3FF8000000000000. Printed as its little-endian bytes, that is
  // 000000000000f83f.
  EXPECT_EQ(Lines(r.Out).back(), "row " + jettest::Hex("Schöne Grüße") + "\t000000000000f83f");
}

TEST_F(JetInterop, PasswordProtectedSample) {
  KZ_REQUIRE_TESTDATA();
  const fs::path file = Path("pw.mdb");
  jettest::CopySample("access2000_with_password.mdb", file);
  // Snapshot taken before the failed opens, to prove neither of them wrote anything.
  const std::string original = kztest::ReadFile(file);
  EXPECT_THROW(Database::Open(file.string()), PasswordError);
  // A password differing only in case is refused too.
  EXPECT_THROW(Database::Open(file.string(), "Password"), PasswordError);
  EXPECT_EQ(kztest::ReadFile(file), original);  // nothing written
  {
    // Only the exact password opens the file. The new table must be written so that mdb-reader,
    // given the same password, can read it.
    auto db = Database::Open(file.string(), "password");
    EXPECT_TRUE(db->HasPassword());
    db->CreateTable("New", {{"A", ColumnType::Long, 0, false}});
    db->OpenTable("New")->AppendRow({Value::Int(42)});
  }
  JET_REQUIRE_MDBREADER();
  kztest::RunResult r = jettest::MdbReaderRows(file, "New", "password");
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::vector<std::string> lines = Lines(r.Out);
  // The first output line carries the password mdb-reader used, in hex. The last is the single
  // row.
  EXPECT_EQ(lines.front(), "password " + jettest::Hex("password"));
  EXPECT_EQ(lines.back(), "row 42");
}

// The page writes are shared out among four cases that run side by side.
const int kWriteFailureShards = 4;
// The parameter is the shard number, 0 to 3. Each shard takes every fourth write.
class JetWriteFailure : public JetInterop, public ::testing::WithParamInterface<int> {};

// A failure at each page write of a small run: mdbtools and mdb-reader still
// open the database and read every table.
TEST_P(JetWriteFailure, AtEveryPageWrite) {
  JET_REQUIRE_MDBTOOLS();
  // Each case first builds base.mdb with three rows in a table named Old. Its bytes are restored
  // before every attempt.
  const fs::path file = Path("f.mdb");
  {
    auto db = Database::Create(Path("base.mdb").string());
    db->CreateTable("Old", AllTypesColumns());
    auto w = db->OpenTable("Old");
    for (int i = 0; i < 3; ++i) w->AppendRow(AllTypesRow(i));
  }
  const std::string base = kztest::ReadFile(Path("base.mdb"));
  // Deletes Old, creates Orders and appends 8 rows. posted counts only appends that returned, so
  // after a failure it gives the rows that must be readable.
  auto run = [&](Database& db, int& posted) {
    db.DeleteTable("Old");
    db.CreateTable("Orders", AllTypesColumns());
    auto w = db.OpenTable("Orders");
    for (int i = 1; i <= 8; ++i) {
      w->AppendRow(AllTypesRow(i == 8 ? 50 : i));  // the last one with chained long values
      ++posted;
    }
  };
  // The number of page writes in a run without a failure. It bounds the failure points tried
  // below.
  uint64_t total;
  {
    kztest::WriteFile(file, base);
    auto db = Database::Open(file.string());
    int posted = 0;
    run(*db, posted);
    total = db->PageWrites();
  }
  // Shard s tries writes s, s + 4, s + 8 and so on below total. Example: shard 1 tries 1, 5, 9 and
  // onward.
  for (uint64_t k = uint64_t(GetParam()); k < total; k += kWriteFailureShards) {
    SCOPED_TRACE("failure at page write " + std::to_string(k));
    kztest::WriteFile(file, base);
    int posted = 0;
    {
      auto db = Database::Open(file.string());
      db->InjectWriteFailure(int64_t(k));
      // Each tried failure point lies inside the run, so every attempt must end in IoError.
      EXPECT_THROW(run(*db, posted), IoError);
    }
    // After the failed run, every table mdb-tables lists must still export.
    std::vector<std::string> tables = UserTables(file);
    for (const auto& t : tables) {
      std::vector<std::string> lines = Lines(Export(file, t));
      if (t == "Orders") {
        // At least the header plus every row whose append returned before the failure.
        EXPECT_GE(lines.size(), size_t(posted) + 1);
      }
      if (jettest::HaveMdbReader()) {
        kztest::RunResult r = jettest::MdbReaderRows(file, t);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
      }
    }
  }
}

// Four cases, one per shard, whose page writes do not overlap.
INSTANTIATE_TEST_SUITE_P(Shards, JetWriteFailure, ::testing::Range(0, kWriteFailureShards));

}  // namespace
