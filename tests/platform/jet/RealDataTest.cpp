// The engine on real Access and Jet files (shared/testdata/mdb, PROVENANCE.md).
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/jet/Database.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace {

using namespace jet;
using jettest::Rows;
namespace fs = std::filesystem;

// Expected facts of one sample file. An empty Password means it opens without one, and an empty
// Created means the file has no creation date.
struct SampleFacts {
  std::string File;
  int Version;
  std::string Created;  // creation date as mdb-reader 3.2 reports it (UTC of its Date)
  std::string Password;
  std::map<std::string, uint32_t> Tables;  // user tables and row counts
};

// Built once on first call. The two Version 3 files have an empty Created, and HeadersAndTables
// expects a NaN CreationDate for them.
const std::vector<SampleFacts>& Samples() {
  static const std::vector<SampleFacts> s = {
      {"access2000_512rows_index.mdb", 4, "2006-09-25T09:52:34.820Z", "", {{"Table1", 512}}},
      {"access2000_alltypes.mdb",
       4,
       "2004-05-28T17:46:29.851Z",
       "",
       {{"Table1", 2}, {"Table2", 0}, {"Table3", 0}, {"Table4", 0}}},
      {"access2000_empty.mdb", 4, "2004-06-05T13:06:59.655Z", "", {}},
      {"access2000_indexes_relations.mdb",
       4,
       "2006-07-29T22:25:51.190Z",
       "",
       {{"Table1", 4}, {"Table2", 3}, {"Table3", 4}}},
      {"access2000_memo_ole_indexes.mdb", 4, "2006-06-13T12:26:01.052Z", "", {{"MSP_PROJECTS", 1}}},
      {"access2000_with_password.mdb", 4, "2022-01-07T16:14:46.037Z", "password", {{"Table1", 3}}},
      {"access97_alltypes.mdb", 3, "", "", {{"Table1", 2}, {"Table2", 0}, {"Table3", 0}, {"Table4", 0}}},
      {"access97_memo_ole_indexes.mdb", 3, "", "", {{"MSP_PROJECTS", 1}}},
      {"jet4_engine_created_adox.mdb", 4, "2015-11-21T22:40:30.980Z", "", {}},
      {"jet4_engine_created_empty.mdb", 4, "2017-04-25T11:33:57.278Z", "", {}},
  };
  return s;
}

// A Jet date as JavaScript's Date(Math.round((d - 25569) * 86400000)).toISOString().
std::string AsJavaScriptIso(double d) {
  // floor keeps rest in [0, 86400000) for dates before 25569 too. For example, d = 25568.5 gives
  // ms -43200000, days -1 and rest 43200000, so 12:00:00.000 on the day before. d = 25569.75 gives
  // days 0 and rest 64800000, so 18:00:00.000.
  double ms = std::round((d - 25569.0) * 86400000.0);
  double days = std::floor(ms / 86400000.0);
  double rest = ms - days * 86400000.0;
  DateParts p = SplitDate(days + 25569.0);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", p.Year, p.Month, p.Day,
                int(rest / 3600000), int(std::fmod(rest / 60000, 60)), int(std::fmod(rest / 1000, 60)),
                int(std::fmod(rest, 1000)));
  return buf;
}

TEST(JetRealData, HeadersAndTables) {
  KZ_REQUIRE_TESTDATA();
  for (const auto& s : Samples()) {
    SCOPED_TRACE(s.File);
    // Read-only open with the sample's password, so the shared sample files are not changed.
    auto db = Database::Open((jettest::SampleDir() / s.File).string(), s.Password, true);
    EXPECT_EQ(db->Version(), s.Version);
    EXPECT_EQ(db->HasPassword(), !s.Password.empty());
    if (s.Created.empty())
      EXPECT_TRUE(std::isnan(db->CreationDate()));
    else
      EXPECT_EQ(AsJavaScriptIso(db->CreationDate()), s.Created);
    std::map<std::string, uint32_t> tables;
    // Row counts from RowCount must match both the expected map and the rows actually read. Called
    // with true below, TableNames also lists system tables, which only need to read without
    // throwing.
    for (const auto& t : db->TableNames(false)) {
      tables[t] = db->RowCount(t);
      EXPECT_EQ(Rows(*db, t).size(), db->RowCount(t)) << t;
    }
    EXPECT_EQ(tables, s.Tables);
    // System tables read too.
    for (const auto& t : db->TableNames(true)) EXPECT_NO_THROW(Rows(*db, t)) << t;
  }
}

TEST(JetRealData, KnownValues) {
  KZ_REQUIRE_TESTDATA();
  for (const char* file : {"access2000_alltypes.mdb", "access97_alltypes.mdb"}) {
    SCOPED_TRACE(file);
    auto db = Database::Open((jettest::SampleDir() / file).string(), "", true);
    auto rows = Rows(*db, "Table1");
    ASSERT_EQ(rows.size(), 2u);
    // Puts the "abcdefg" row first so the value checks below do not depend on storage order.
    if (rows[0][0] != Value::Utf8("abcdefg")) std::swap(rows[0], rows[1]);  // storage order differs
    EXPECT_EQ(rows[0][0], Value::Utf8("abcdefg"));
    EXPECT_EQ(rows[0][1], Value::Utf8("hijklmnop"));
    EXPECT_EQ(rows[0][2], Value::Int(2));
    EXPECT_EQ(rows[0][3], Value::Int(222));
    EXPECT_EQ(rows[0][4], Value::Int(333333333));
    EXPECT_EQ(rows[0][5], Value::Double(444.555));
    EXPECT_EQ(FormatDate(rows[0][6].AsDouble()), "1974-09-21 00:00:00");
    EXPECT_EQ(rows[0][7], Value::CurrencyScaled(35000));
    EXPECT_EQ(rows[0][8], Value::Bool(true));
    std::vector<ColumnInfo> cols = db->Columns("Table1");
    EXPECT_EQ(cols[0].Type, ColumnType::Text);
    EXPECT_EQ(cols[0].Size, 50);
    EXPECT_EQ(cols[2].Type, ColumnType::Byte);
  }
}

TEST(JetRealData, PasswordSample) {
  KZ_REQUIRE_TESTDATA();
  const std::string f = (jettest::SampleDir() / "access2000_with_password.mdb").string();
  EXPECT_THROW(Database::Open(f, "", true), PasswordError);
  EXPECT_THROW(Database::Open(f, "wrong", true), PasswordError);
  EXPECT_NO_THROW(Database::Open(f, "password", true));
}

TEST(JetRealData, Jet3OpensForWriting) {
  KZ_REQUIRE_TESTDATA();
  kztest::TempDir dir;
  jettest::CopySample("access97_alltypes.mdb", dir / "a97.mdb");
  EXPECT_EQ(Database::FileVersion((dir / "a97.mdb").string()), 3);
  auto db = Database::Open((dir / "a97.mdb").string());
  EXPECT_EQ(db->Version(), 3);
  EXPECT_FALSE(db->ReadOnly());
  // A missing file reports version 0 rather than throwing.
  EXPECT_EQ(Database::FileVersion((dir / "missing.mdb").string()), 0);
}

// Adding, replacing and deleting tables in Access-made files leaves every other
// table's rows as they were.
TEST(JetRealData, EditsKeepOtherTables) {
  KZ_REQUIRE_TESTDATA();
  for (const auto& s : Samples()) {
    // Only Version 4 samples are edited. Their tables are captured first through a read-only open.
    if (s.Version != 4) continue;
    SCOPED_TRACE(s.File);
    kztest::TempDir dir;
    const fs::path file = dir / s.File;
    jettest::CopySample(s.File, file);
    std::map<std::string, std::vector<std::vector<Value>>> before;
    {
      auto db = Database::Open(file.string(), s.Password, true);
      for (const auto& t : db->TableNames()) before[t] = Rows(*db, t);
    }
    {
      auto db = Database::Open(file.string(), s.Password);
      // Two runs, so the second one has to delete the Export table made by the first before
      // recreating it.
      for (int run = 0; run < 2; ++run) {
        if (db->HasTable("Export")) db->DeleteTable("Export");
        db->CreateTable("Export", jettest::AllTypesColumns());
        auto w = db->OpenTable("Export");
        for (int i = 0; i < 30; ++i) w->AppendRow(jettest::AllTypesRow(i));
      }
    }
    auto db = Database::Open(file.string(), s.Password, true);
    auto rows = Rows(*db, "Export");
    ASSERT_EQ(rows.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(rows[size_t(i)], jettest::AllTypesRow(i));
    for (const auto& [t, r] : before) {
      if (t == "MSysObjects" || t == "MSysACEs") continue;  // they hold the new table
      EXPECT_EQ(Rows(*db, t), r) << t;
    }
  }
}

TEST(JetRealData, RefusesWhatItCannotDoSafely) {
  KZ_REQUIRE_TESTDATA();
  kztest::TempDir dir;
  jettest::CopySample("access2000_indexes_relations.mdb", dir / "rel.mdb");
  const std::string before = kztest::ReadFile(dir / "rel.mdb");
  {
    auto db = Database::Open((dir / "rel.mdb").string());
    EXPECT_THROW(db->DeleteTable("Table1"), UsageError);      // in relationships
    EXPECT_THROW(db->OpenTable("Table2"), UnsupportedError);  // indexed table
  }
  // Both refused operations must leave the file byte-for-byte unchanged.
  EXPECT_EQ(kztest::ReadFile(dir / "rel.mdb"), before);
}

}  // namespace
