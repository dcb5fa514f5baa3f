// The rollback journal (what a commit stopped half-way leaves, and how the next
// open undoes it) and new databases that get their name only when complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/jet/Database.h"
#include "platform/jet/Journal.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace {

using namespace jet;
using jettest::AllTypesColumns;
using jettest::AllTypesRow;
using jettest::Rows;
namespace fs = std::filesystem;

constexpr uint32_t kPage = 4096;

std::string Pages(int count, char fill) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += std::string(kPage, static_cast<char>(fill + i));
  return bytes;
}

std::vector<std::string> FolderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A four-page file whose pages 1 and 3 went to the journal and were then
// overwritten, and which grew by two pages; `damage` then spoils the journal
// as a run stopped while writing it would.
struct JournalCase {
  const char* Name;
  std::function<void(const fs::path& journal)> Damage;
  int64_t Restored;     // what RollBackJournal answers
  bool Page3Restored;   // the second record survived
  uintmax_t SizeAfter;  // bytes
};

TEST(JetJournal, RollingBackPutsTheOldPagesBackAsFarAsTheJournalIsWhole) {
  const JournalCase cases[] = {
      {"whole", [](const fs::path&) {}, 2, true, 4 * kPage},
      {"torn last record", [](const fs::path& j) { fs::resize_file(j, fs::file_size(j) - 100); }, 1, false,
       4 * kPage},
      {"damaged last record",
       [](const fs::path& j) {
         std::string bytes = kztest::ReadFile(j);
         bytes[bytes.size() - 2000] ^= 0x55;
         kztest::WriteFile(j, bytes);
       },
       1, false, 4 * kPage},
      // Without a whole header nothing was overwritten yet: nothing to undo.
      {"short header", [](const fs::path& j) { fs::resize_file(j, 20); }, 0, false, 6 * kPage},
  };
  for (const JournalCase& c : cases) {
    SCOPED_TRACE(c.Name);
    kztest::TempDir dir;
    const fs::path db = dir / "t.mdb";
    const std::string before = Pages(4, 'a');
    kztest::WriteFile(db, before);
    {
      JournalWriter journal(db.string(), kPage, before.size());
      journal.Add(1, reinterpret_cast<const uint8_t*>(before.data()) + kPage);
      journal.Add(3, reinterpret_cast<const uint8_t*>(before.data()) + 3 * kPage);
      journal.Seal();
    }
    std::string after = before + Pages(2, 'x');
    after.replace(kPage, kPage, std::string(kPage, 'X'));
    after.replace(3 * kPage, kPage, std::string(kPage, 'Y'));
    kztest::WriteFile(db, after);
    c.Damage(JournalPath(db.string()));

    const int fd = ::open(db.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(RollBackJournal(fd, db.string()), c.Restored);
    ::close(fd);
    const std::string now = kztest::ReadFile(db);
    EXPECT_EQ(now.size(), c.SizeAfter);
    EXPECT_EQ(now.substr(0, kPage), before.substr(0, kPage));
    EXPECT_EQ(now.substr(kPage, kPage) == before.substr(kPage, kPage), c.Restored >= 1);
    EXPECT_EQ(now.substr(3 * kPage, kPage) == before.substr(3 * kPage, kPage), c.Page3Restored);
    EXPECT_FALSE(JournalExists(db.string()));
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"t.mdb"});
  }
  kztest::TempDir dir;
  kztest::WriteFile(dir / "none.mdb", "x");
  const int fd = ::open((dir / "none.mdb").c_str(), O_RDWR);
  EXPECT_EQ(RollBackJournal(fd, (dir / "none.mdb").string()), -1) << "no journal";
  ::close(fd);
}

class JetCommitSafety : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // A database holding the table Orders with `rows` rows.
  std::string MakeBase(int rows) {
    const std::string path = Path("base.mdb");
    auto db = Database::Create(path);
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 1; i <= rows; ++i) w->AppendRow(AllTypesRow(i));
    return path;
  }
  static void ReplaceOrders(Database& db, int rows) {
    db.DeleteTable("Orders");
    db.CreateTable("Orders", AllTypesColumns());
    auto w = db.OpenTable("Orders");
    for (int i = 1; i <= rows; ++i) w->AppendRow(AllTypesRow(1000 + i));
  }
  kztest::TempDir dir_;
};

// A commit that stopped after overwriting pages in use (the file holds the
// new state, the journal the old pages): any open, read-only too, brings the
// old database back and says so once.
TEST_F(JetCommitSafety, OpeningADatabaseWithAJournalRollsItBack) {
  const std::string path = MakeBase(30);
  const std::string before = kztest::ReadFile(path);
  {
    auto db = Database::Open(path);
    db->BeginTransaction();
    ReplaceOrders(*db, 200);
    db->CommitTransaction();
  }
  {
    JournalWriter journal(path, kPage, before.size());
    for (uint32_t page = 0; page < before.size() / kPage; ++page)
      journal.Add(page, reinterpret_cast<const uint8_t*>(before.data()) + page * kPage);
    journal.Seal();
  }
  const std::string after = kztest::ReadFile(path);
  ASSERT_NE(after, before);
  const std::string journal = kztest::ReadFile(path + "-journal");
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    testing::internal::CaptureStderr();
    auto db = Database::Open(path, "", readOnly);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(path + ": an unfinished commit was rolled back"), std::string::npos) << said;
    EXPECT_TRUE(kztest::ReadFile(path) == before);
    EXPECT_FALSE(fs::exists(path + "-journal"));
    auto rows = Rows(*db, "Orders");
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows[29], AllTypesRow(30));
    db.reset();
    kztest::WriteFile(path, after);
    kztest::WriteFile(path + "-journal", journal);
  }
}

// A new database has no name until its first commit or Close; dropped
// changes leave nothing, and a name taken meanwhile is not replaced.
TEST_F(JetCommitSafety, ANewDatabaseAppearsOnlyWhenComplete) {
  const std::string path = Path("new.mdb");
  {
    auto db = Database::Create(path);
    db->BeginTransaction();
    db->CreateTable("Orders", AllTypesColumns());
    db->OpenTable("Orders")->AppendRow(AllTypesRow(1));
    EXPECT_TRUE(FolderEntries(dir_.Path()).empty());
    db->CommitTransaction();
    EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"new.mdb"});
    db->BeginTransaction();
    db->OpenTable("Orders")->AppendRow(AllTypesRow(2));
  }
  EXPECT_EQ(Rows(*Database::Open(path, "", true), "Orders").size(), 1u);
  fs::remove(path);
  {
    auto db = Database::Create(path, 1252, 3);
    db->BeginTransaction();
    db->CreateTable("Orders", AllTypesColumns());
  }
  EXPECT_TRUE(FolderEntries(dir_.Path()).empty()) << "closed with the transaction open";
  auto db = Database::Create(path);
  kztest::WriteFile(path, "someone else's");
  EXPECT_THROW(db->Close(), UsageError);
  EXPECT_EQ(kztest::ReadFile(path), "someone else's");
  EXPECT_EQ(FolderEntries(dir_.Path()), std::vector<std::string>{"new.mdb"});
}

}  // namespace
