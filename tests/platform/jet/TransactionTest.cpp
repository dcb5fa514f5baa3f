// Transactions, page reuse and the checks made when a database is opened for
// writing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/jet/Bytes.h"
#include "platform/jet/Database.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/TableDef.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace {

using namespace jet;
using jettest::AllTypesColumns;
using jettest::AllTypesRow;
using jettest::Rows;
namespace fs = std::filesystem;

class JetTransaction : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A database holding the table Orders with `rows` rows.
  std::string MakeBase(int rows, int version = 4) {
    const std::string path = Path("base.mdb");
    fs::remove(path);
    auto db = Database::Create(path, 1252, version);
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 1; i <= rows; ++i) w->AppendRow(AllTypesRow(i));
    return path;
  }
  // Replaces Orders with `rows` new rows (and adds the table Extra).
  static void ReplaceOrders(Database& db, int rows) {
    db.DeleteTable("Orders");
    db.CreateTable("Orders", AllTypesColumns());
    db.CreateTable("Extra", {{"Id", ColumnType::Long, 0, false}});
    auto w = db.OpenTable("Orders");
    for (int i = 1; i <= rows; ++i) w->AppendRow(AllTypesRow(1000 + i));
  }
  // Adds the table Again of 300 rows to the database at `path`.
  static void AddTableAgain(const std::string& path) {
    auto db = Database::Open(path);
    db->CreateTable("Again", AllTypesColumns());
    auto w = db->OpenTable("Again");
    for (int i = 1; i <= 300; ++i) w->AppendRow(AllTypesRow(i));
  }
  kztest::TempDir dir_;
};

// Close with a transaction open, Rollback, and a run that fails half-way: the
// file is byte-identical afterwards, and after Rollback the handle goes on.
TEST_F(JetTransaction, WhatIsNotCommittedNeverReachesTheFile) {
  const std::string path = MakeBase(40);
  const std::string before = kztest::ReadFile(path);
  {
    auto db = Database::Open(path);
    db->BeginTransaction();
    ReplaceOrders(*db, 600);
  }
  EXPECT_TRUE(kztest::ReadFile(path) == before) << "closed without commit";
  {
    auto db = Database::Open(path);
    db->BeginTransaction();
    ReplaceOrders(*db, 600);
    db->Rollback();
    EXPECT_TRUE(kztest::ReadFile(path) == before) << "rolled back";
    EXPECT_EQ(db->TableNames(false), std::vector<std::string>{"Orders"});
    EXPECT_EQ(Rows(*db, "Orders").size(), 40u);
    db->BeginTransaction();
    auto w = db->OpenTable("Orders");
    std::vector<Value> bad = AllTypesRow(2);
    bad[1] = Value::Int(40000);  // out of range: the run stops here
    w->AppendRow(AllTypesRow(41));
    EXPECT_THROW(w->AppendRow(bad), UsageError);
  }
  EXPECT_TRUE(kztest::ReadFile(path) == before) << "failed run";
}

// A committed run writes each changed page once (not once per row) and the
// result reads back; the next run of the same kind leaves the file as large.
TEST_F(JetTransaction, ACommitWritesEachPageOnceAndFreedPagesAreReused) {
  const std::string path = MakeBase(40);
  std::vector<uintmax_t> sizes;
  for (int run = 0; run < 20; ++run) {
    auto db = Database::Open(path);
    db->BeginTransaction();
    if (run > 0) db->DeleteTable("Extra");
    ReplaceOrders(*db, 700);
    const uint64_t asked = db->PageWrites(), before = db->DiskWrites();
    db->CommitTransaction();
    const uint64_t written = db->DiskWrites() - before;
    EXPECT_GT(asked, 1400u);
    EXPECT_LE(written, fs::file_size(path) / 4096) << "run " << run;
    db->Close();
    sizes.push_back(fs::file_size(path));
  }
  for (size_t run = 2; run < sizes.size(); ++run) EXPECT_LE(sizes[run], sizes[1]) << "run " << run;
  auto db = Database::Open(path, "", true);
  auto rows = Rows(*db, "Orders");
  ASSERT_EQ(rows.size(), 700u);
  EXPECT_EQ(rows[699], AllTypesRow(1700));
  EXPECT_EQ(db->TableNames(false), (std::vector<std::string>{"Extra", "Orders"}));
}

// Write-through: a deleted table's pages take the next table's rows, long
// values included (Jet 3 lists those pages in no map).
TEST_F(JetTransaction, ADeletedTablesPagesTakeTheNextTable) {
  for (int version : {4, 3}) {
    SCOPED_TRACE(version);
    const std::string path = MakeBase(300, version);
    const uintmax_t full = fs::file_size(path);
    Database::Open(path)->DeleteTable("Orders");
    AddTableAgain(path);
    EXPECT_LE(fs::file_size(path), full);
    EXPECT_EQ(Rows(*Database::Open(path, "", true), "Again").size(), 300u);
  }
}

// A table that grew after a deletion on the same handle looked at its pages
// gives all of them back when it is deleted in turn: the next table takes them.
TEST_F(JetTransaction, PagesATableTookLaterAreFreedWithIt) {
  for (int version : {4, 3}) {
    SCOPED_TRACE(version);
    const std::string path = MakeBase(0, version);
    uintmax_t grown = 0;
    {
      auto db = Database::Open(path);
      db->CreateTable("Gone", {{"Id", ColumnType::Long, 0, false}});
      db->DeleteTable("Gone");
      auto w = db->OpenTable("Orders");
      for (int i = 1; i <= 300; ++i) w->AppendRow(AllTypesRow(i));
      grown = fs::file_size(path);
      db->DeleteTable("Orders");
    }
    AddTableAgain(path);
    EXPECT_LE(fs::file_size(path), grown);
    EXPECT_EQ(Rows(*Database::Open(path, "", true), "Again").size(), 300u);
  }
}

// A commit failing at any page write, among the new pages or the pages in use
// (after the journal holds their old content), leaves the file as it was and
// no journal.
TEST_F(JetTransaction, ACommitFailingAtAnyWriteLeavesTheFileAsItWas) {
  const std::string path = MakeBase(40);
  const std::string before = kztest::ReadFile(path);
  uint64_t commitWrites;
  {
    const std::string copy = Path("copy.mdb");
    kztest::WriteFile(copy, before);
    auto db = Database::Open(copy);
    db->BeginTransaction();
    ReplaceOrders(*db, 300);
    const uint64_t start = db->DiskWrites();
    db->CommitTransaction();
    commitWrites = db->DiskWrites() - start;
    ASSERT_GT((fs::file_size(copy) - before.size()) / 4096, 5u);
  }
  ASSERT_GT(commitWrites, 10u);
  for (uint64_t k = 0; k < commitWrites; ++k) {
    auto db = Database::Open(path);
    db->BeginTransaction();
    ReplaceOrders(*db, 300);
    db->InjectWriteFailure(static_cast<int64_t>(k));
    EXPECT_THROW(db->CommitTransaction(), IoError);
    db.reset();
    ASSERT_TRUE(kztest::ReadFile(path) == before) << "failure at write " << k;
    ASSERT_FALSE(fs::exists(path + "-journal")) << "failure at write " << k;
  }
}

// Fresh pages that went to the file early are cut off again when the batch is dropped.
TEST_F(JetTransaction, PagesWrittenEarlyAreCutOffWhenTheBatchIsDropped) {
  const std::string path = MakeBase(10);
  const std::string before = kztest::ReadFile(path);
  auto file = PageFile::OpenFile(path, true);
  file->SetFormat(&kJet4Format, 0);
  file->SetEarlyFlushPages(4);
  file->BeginBatch();
  for (int i = 0; i < 10; ++i) {
    uint32_t n;
    PagePtr p = file->Allocate(n);
    (*p)[0] = 0x01;
    file->Write(n, *p);
  }
  PagePtr one = file->Read(1);
  (*one)[100] ^= 0xFF;
  file->Write(1, *one);
  EXPECT_EQ(file->DiskWrites(), 8u) << "two early flushes of four fresh pages";
  file->DiscardBatch();
  EXPECT_TRUE(kztest::ReadFile(path) == before);
  EXPECT_EQ(file->Read(1)->at(100), uint8_t(before[4096 + 100]));
}

// Damage in any table refuses writing before anything is written, naming the
// file and the table; readers still get what can be read.
TEST_F(JetTransaction, ADamagedTableRefusesWritingAndNamesTheFileAndTable) {
  const std::string path = MakeBase(20);
  uint32_t tdefPage = 0;
  RowId ownedMap;
  {
    auto file = PageFile::OpenFile(path, false);
    file->SetFormat(&kJet4Format, 0);
    Pager pager(*file);
    for (uint32_t p = file->PageCount(); p-- > 4;)
      if ((*file->Read(p))[0] == 0x02) {
        tdefPage = p;
        break;
      }
    ASSERT_NE(tdefPage, 0u);
    TableDef def = ParseTableDef(pager, tdefPage, 1252);
    ownedMap = def.OwnedMap;
  }
  const std::string good = kztest::ReadFile(path);
  struct Damage {
    const char* What;
    size_t Offset;
    uint8_t Byte;
  };
  const Damage cases[] = {
      {"usage-map page", size_t(ownedMap.Page) * 4096, 0x07},
      {"definition page", size_t(tdefPage) * 4096, 0x04},
      // The first field's type (a table without indexes: right after the header).
      {"unknown field type", size_t(tdefPage) * 4096 + kJet4Format.TdefHeaderSize + kJet4Format.ColOffType,
       0x42},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.What);
    std::string bad = good;
    bad[d.Offset] = char(d.Byte);
    kztest::WriteFile(path, bad);
    try {
      Database::Open(path);
      ADD_FAILURE() << "opened for writing";
    } catch (const CorruptError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(path), std::string::npos) << m;
      EXPECT_NE(m.find("'Orders'"), std::string::npos) << m;
    }
    EXPECT_TRUE(kztest::ReadFile(path) == bad);
  }
}

// Opening fails with the reason, naming the file.
// Damage a strict reader rejects, in the catalogue tables every run writes
// to or in the table a run appends to, refuses the write before anything is
// written, naming the file and the table.
TEST_F(JetTransaction, ATargetAStrictReaderRejectsIsRefusedUntouched) {
  const std::string path = MakeBase(20);
  const std::string good = kztest::ReadFile(path);
  const JetFormat& f = kJet4Format;
  auto pageOf = [&](const std::string& bytes, uint32_t page) { return bytes.data() + size_t{page} * 4096; };
  // The last data page of a table, and the table Orders' definition.
  auto lastDataPage = [&](uint32_t tdef) {
    uint32_t found = 0;
    for (uint32_t p = 3; p < good.size() / 4096; ++p)
      if (pageOf(good, p)[0] == 0x01 &&
          Get32(reinterpret_cast<const uint8_t*>(pageOf(good, p)) + f.DataOffTdef) == tdef)
        found = p;
    return found;
  };
  uint32_t ordersTdef = 0;
  RowId ordersFreeMap;
  {
    auto file = PageFile::OpenFile(path, false);
    file->SetFormat(&f, 0);
    Pager pager(*file);
    for (uint32_t p = file->PageCount(); p-- > 4 && ordersTdef == 0;)
      if ((*file->Read(p))[0] == 0x02) ordersTdef = p;
    ordersFreeMap = ParseTableDef(pager, ordersTdef, 1252).FreeMap;
  }
  ASSERT_NE(ordersTdef, 0u);
  // Flags the last row of a table's last data page deleted, its index entry kept.
  auto dropLastRow = [&](std::string& bytes, uint32_t tdef) {
    uint8_t* page = reinterpret_cast<uint8_t*>(bytes.data()) + size_t{lastDataPage(tdef)} * 4096;
    uint8_t* offset = page + f.DataOffRowTable + 2u * (Get16(page + f.DataOffRowCount) - 1u);
    Put16(offset, Get16(offset) | 0xC000u);
  };
  struct Damage {
    const char* What;
    std::function<void(std::string&)> Apply;
    const char* Table;
    bool AtOpen;  // refused by Open, else by OpenTable
  };
  const Damage cases[] = {
      {"a catalogue row without its index entry", [&](std::string& b) { dropLastRow(b, 2); }, "'MSysObjects'",
       true},
      {"an access-control row without its index entry", [&](std::string& b) { dropLastRow(b, 3); },
       "'MSysACEs'", true},
      {"a free-space map listing a page past the end",
       [&](std::string& b) {
         uint8_t* holder = reinterpret_cast<uint8_t*>(b.data()) + size_t{ordersFreeMap.Page} * 4096;
         const uint32_t start = Get16(holder + f.DataOffRowTable + 2u * ordersFreeMap.Row) & 0x1FFFu;
         Put32(holder + start + 1, static_cast<uint32_t>(b.size() / 4096 + 64));
         holder[start + 5] = 0x01;
       },
       "'Orders'", true},
      {"a row count the rows do not have",
       [&](std::string& b) {
         uint8_t* tdef = reinterpret_cast<uint8_t*>(b.data()) + size_t{ordersTdef} * 4096;
         Put32(tdef + f.TdefOffRowCount, 15512);
       },
       "'Orders'", false},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.What);
    std::string bad = good;
    d.Apply(bad);
    kztest::WriteFile(path, bad);
    try {
      auto db = Database::Open(path);
      EXPECT_FALSE(d.AtOpen) << "opened for writing";
      db->BeginTransaction();
      db->OpenTable("Orders");
      ADD_FAILURE() << "opened the table for appending";
    } catch (const CorruptError& e) {
      const std::string m = e.what();
      EXPECT_NE(m.find(path), std::string::npos) << m;
      EXPECT_NE(m.find(d.Table), std::string::npos) << m;
    }
    EXPECT_TRUE(kztest::ReadFile(path) == bad);
  }
}

TEST_F(JetTransaction, OpenFailuresSayWhy) {
  const std::string path = MakeBase(1);
  auto holder = Database::Open(path);
  try {
    Database::Open(path);
    ADD_FAILURE() << "opened a locked file";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), path + " is locked by another process");
  }
  holder.reset();
  kztest::WriteFile(Path("text.mdb"), std::string(8192, 'x'));
  try {
    Database::Open(Path("text.mdb"));
    ADD_FAILURE() << "opened a text file";
  } catch (const CorruptError& e) {
    EXPECT_EQ(std::string(e.what()), Path("text.mdb") + " is not an Access database");
  }
  const fs::path sample = jettest::SampleDir() / "access2000_with_password.mdb";
  if (!fs::exists(sample)) GTEST_SKIP() << "sample database absent";
  try {
    Database::Open(sample.string(), "wrong", true);
    ADD_FAILURE() << "opened with a wrong password";
  } catch (const PasswordError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open " + sample.string() + ": wrong password");
  }
}

}  // namespace
