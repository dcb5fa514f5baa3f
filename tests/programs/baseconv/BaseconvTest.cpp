// BASECONV run as a user runs it: the README's sample, re-runs into the same
// database, the error reports. What the four converters share is tested in
// tests/programs/common/ConverterProgramTest.cpp.
#include <gtest/gtest.h>

#include "platform/rtl/FormatSettings.h"
#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;
using kztest::access::ReadRows;
using kztest::access::UserTables;

TEST(Baseconv, ConvertsTheReadmeSampleAndReplacesTheTableOnASecondRun) {
  TempDir dir;
  RunResult r = Baseconv({SampleTable().string(), "out.mdb", "Customers"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "") << "a successful run prints nothing";
  const auto rows = ReadRows(dir / "out.mdb", "Customers");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][1].TextUtf8(), "M\xC3\xBCller & S\xC3\xB6hne");

  // Again, into a table of another letter case, with a password switch
  // (the table needs none): one table, the second run's rows.
  r = Baseconv({SampleTable().string(), "out.mdb", "CUSTOMERS", "/p:unused"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(UserTables(dir / "out.mdb"), std::vector<std::string>{"CUSTOMERS"});
  EXPECT_EQ(ReadRows(dir / "out.mdb", "Customers").size(), 4u);

  r = Baseconv({SampleTable().string(), "out.mdb", "Second"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(UserTables(dir / "out.mdb"), (std::vector<std::string>{"CUSTOMERS", "Second"}));
}

TEST(Baseconv, AppendSwitchAddsToTheTableOrCreatesIt) {
  TempDir dir;
  const std::string src = SampleTable().string();
  // A missing table is created; an existing one (any letter case) gets the
  // rows appended; a run without the switch replaces it again.
  for (const auto& [args, rows] : std::vector<std::pair<std::vector<std::string>, size_t>>{
           {{src, "out.mdb", "Customers", "/a"}, 4},
           {{src, "out.mdb", "CUSTOMERS", "/A"}, 8},
           {{src, "out.mdb", "customers", "/a", "/p:unused"}, 12},
           {{src, "out.mdb", "Customers"}, 4}}) {
    const RunResult r = Baseconv(args, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    EXPECT_EQ(ReadRows(dir / "out.mdb", "Customers").size(), rows) << args.size();
  }
  EXPECT_EQ(UserTables(dir / "out.mdb").size(), 1u);
}

TEST(Baseconv, AnAccess97TargetStaysAnAccess97Database) {
  KZ_REQUIRE_TESTDATA();
  TempDir dir;
  const fs::path file = dir / "old97.mdb";
  fs::copy_file(TestDataDir() / "mdb" / "access97_made_by_access.mdb", file);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  for (const auto& args : {std::vector<std::string>{SampleTable().string(), "old97.mdb", "Orders"},
                           std::vector<std::string>{SampleTable().string(), "old97.mdb", "Orders", "/a"}}) {
    const RunResult r = Baseconv(args, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }
  EXPECT_EQ(jet::Database::FileVersion(file.string()), 3);
  EXPECT_EQ(UserTables(file), (std::vector<std::string>{"Orders", "Table1"}));
  const auto rows = ReadRows(file, "Orders");
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[4][1].TextUtf8(), "M\xC3\xBCller & S\xC3\xB6hne");
}

TEST(Baseconv, AnExistingDatabaseTakesTextInTheRunsCodePage) {
  // Under a UTF-8 locale the run's text is UTF-8, whatever code page the
  // target file was made with: a database of our own on its second run, an
  // engine-made and an Access 97 database.
  KZ_REQUIRE_TESTDATA();
  ScopedEnv env;
  env.Set("KZ_ANSI_CP", "65001");
  TempDir dir;
  fs::copy_file(TestDataDir() / "mdb" / "access2000_empty.mdb", dir / "a2000.mdb");
  fs::copy_file(TestDataDir() / "mdb" / "access97_made_by_access.mdb", dir / "a97.mdb");
  for (const char* name : {"a2000.mdb", "a97.mdb"})
    fs::permissions(dir / name, fs::perms::owner_write, fs::perm_options::add);
  for (const char* name : {"own.mdb", "own.mdb", "a2000.mdb", "a97.mdb"}) {
    const RunResult r = Baseconv({SampleTable().string(), name, "Customers"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << name << r.Out << r.Err;
    const auto rows = ReadRows(dir / name, "Customers");
    ASSERT_EQ(rows.size(), 4u) << name;
    EXPECT_EQ(rows[0][1].TextUtf8(), "M\xC3\xBCller & S\xC3\xB6hne") << name;
  }
}

TEST(Baseconv, DatabasePasswordFromTheSwitchOrTheEnvironment) {
  KZ_REQUIRE_TESTDATA();
  TempDir dir;
  const fs::path file = dir / "locked.mdb";
  fs::copy_file(TestDataDir() / "mdb" / "access2000_with_password.mdb", file);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  const std::string before = ReadFile(file);
  const std::string src = SampleTable().string();

  // A wrong password fails without changing the file or echoing the password.
  RunResult r = Baseconv({src, "locked.mdb", "T", "/dbp:Sesame-wrong"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ((r.Out + r.Err).find("Sesame-wrong"), std::string::npos) << r.Out << r.Err;
  EXPECT_EQ(ReadFile(file), before);

  r = Baseconv({src, "locked.mdb", "ViaSwitch", "/dbp:password"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  {
    // The environment variable wins over the switch.
    ScopedEnv env;
    env.Set("KZ_MDB_PASSWORD", "password");
    r = Baseconv({src, "locked.mdb", "ViaEnv", "/dbp:Sesame-wrong", "/a"}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }
  auto db = jet::Database::Open(file.string(), "password", true);
  EXPECT_EQ(db->RowCount("ViaSwitch"), 4u);
  EXPECT_EQ(db->RowCount("ViaEnv"), 4u);
}

TEST(Baseconv, RegionalSettingsWithDecimalCommaAndTwoDigitYears) {
  // Numbers and dates pass through texts: they must read back whatever the
  // separators, and a two-digit year must not lose its century.
  ScopedEnv env;
  env.Set(rtl::kFormatOverridesEnv,
          "DecimalSeparator=,;ThousandSeparator=.;ShortDateFormat=dd.MM.yy;"
          "DateSeparator=.;LongTimeFormat=HH:mm:ss");
  TempDir dir;
  const RunResult r = Baseconv({SampleTable().string(), "out.mdb", "Customers"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto rows = ReadRows(dir / "out.mdb", "Customers");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][3], jet::Value::Double(-42.25));
  EXPECT_NEAR(rows[3][4].AsDouble(), 32873, 1e-9) << "1989-12-31";
}

// A folder as the source: each Paradox and dBase table of it becomes a table
// named after its file, all in one run; /a appends each. A table that fails
// fails the whole run, naming it, and the database keeps nothing of it.
TEST(Baseconv, AFolderOfTablesBecomesOneDatabase) {
  TempDir dir;
  const fs::path folder = dir / "tables";
  fs::create_directory(folder);
  fs::copy_file(SampleTable(), folder / "customers.dbf");
  fs::copy_file(fs::path(SampleTable()).replace_extension(".dbt"), folder / "customers.dbt");
  kztest::access::WriteAllTypesTable(folder, "Types.DB");
  WriteFile(folder / "notes.txt", "not a table");
  fs::create_directory(folder / "sub.db");  // a folder, not a table
  RunResult r = Baseconv({folder.string(), "out"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(r.Out + r.Err, "");
  EXPECT_EQ(UserTables(dir / "out.MDB"), (std::vector<std::string>{"customers", "Types"}));
  EXPECT_EQ(ReadRows(dir / "out.MDB", "Types").size(), 4u);
  r = Baseconv({folder.string(), "out.MDB", "/a"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(ReadRows(dir / "out.MDB", "customers").size(), 8u);
  EXPECT_EQ(ReadRows(dir / "out.MDB", "Types").size(), 8u);

  // A damaged table: nothing of the run is kept, a new database is not made.
  const std::string before = ReadFile(dir / "out.MDB");
  WriteFile(folder / "zz_broken.db", std::string(300, '\x07'));
  r = Baseconv({folder.string(), "out.MDB"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE((r.Out + r.Err).find("zz_broken.db"), std::string::npos) << r.Out << r.Err;
  EXPECT_TRUE(ReadFile(dir / "out.MDB") == before) << "the database keeps its bytes";
  r = Baseconv({folder.string(), "new.mdb"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_FALSE(fs::exists(dir / "new.mdb"));
  fs::remove(folder / "zz_broken.db");

  // Two files that would fill one table, and a folder without tables.
  fs::copy_file(SampleTable(), folder / "TYPES.dbf");
  r = Baseconv({folder.string(), "new.mdb"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("would both become the table"), std::string::npos) << r.Out;
  r = Baseconv({(folder / "sub.db").string(), "new.mdb"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Out.find("holds no Paradox or dBase table"), std::string::npos) << r.Out;
  EXPECT_FALSE(fs::exists(dir / "new.mdb"));
  // The target may not be a file of the source folder.
  r = Baseconv({folder.string(), (folder / "notes.txt").string()}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_EQ(ReadFile(folder / "notes.txt"), "not a table");
}

TEST(Baseconv, ATargetThatIsNotADatabaseFailsTheRunAndIsLeftAlone) {
  TempDir dir;
  WriteFile(dir / "out.mdb", "plain text");
  const RunResult r = Baseconv({SampleTable().string(), "out.mdb", "T"}, dir.Path());
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("out.mdb is not an Access database"), std::string::npos) << r.Err;
  EXPECT_EQ(ReadFile(dir / "out.mdb"), "plain text");
}

TEST(Baseconv, EveryFieldTypeWithNullsAndLongBlobs) {
  TempDir dir;
  const fs::path table = kztest::access::WriteAllTypesTable(dir.Path());
  const RunResult r = Baseconv({table.string(), "types.mdb", "Types"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto rows = ReadRows(dir / "types.mdb", "Types");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1][13], jet::Value::Binary(kztest::access::LongBlob()));
  // A Boolean is never Null; an AutoNumber left empty takes the next number.
  for (size_t i = 0; i < rows[2].size(); ++i)
    EXPECT_TRUE(i == 5 || i == 10 || rows[2][i].IsNull()) << "field " << i;
  EXPECT_EQ(rows[2][5], jet::Value::Int(3));
}

}  // namespace
}  // namespace kztest::baseconv
