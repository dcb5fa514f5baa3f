/*
 * Exercises jet::Database from end to end: creating files from the embedded empty version-4 image,
 * reading code pages and passwords out of connect strings, and appending rows through table
 * writers and reading them back. It also checks names, indexes, AutoNumber counters, locks and
 * read-only modes. Several tests alter raw bytes (patching table definitions, masking a password
 * into the header, RC4-encoding pages) to reach states the API cannot make.
 * ExpectCatalogueIndexesMatchRows rebuilds the expected entries of the catalogue indexes from live
 * rows and compares them with the stored trees. The last tests feed damaged bytes and injected
 * write failures, and they accept only jet::Error outcomes and files that still read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/jet/Bytes.h"
#include "platform/jet/Database.h"
#include "platform/jet/Index.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Rows.h"
#include "platform/jet/TableDef.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace jet {
extern const unsigned char kEmptyJet4Image[];
extern const size_t kEmptyJet4ImageSize;
}  // namespace jet

namespace {

using namespace jet;
using jettest::AllTypesColumns;
using jettest::AllTypesRow;
using jettest::Rows;

// Copied into a std::string so tests can compare it with files byte for byte and alter copies
// freely.
std::string Image() {
  return std::string(reinterpret_cast<const char*>(kEmptyJet4Image), kEmptyJet4ImageSize);
}

// The catalogue indexes hold exactly one entry per live row of MSysObjects and
// MSysACEs (and their distinct-key counters agree), whatever shape the tree has.
void ExpectCatalogueIndexesMatchRows(const std::string& path) {
  auto file = PageFile::OpenFile(path, false);
  // The format is set before the pager reads any page. Pages 2 and 3 are then the table
  // definitions of MSysObjects and MSysACEs.
  file->SetFormat(&kJet4Format, 0);
  Pager pager(*file);
  for (uint32_t tdef : {2u, 3u}) {
    TableDef d = ParseTableDef(pager, tdef, 1252);
    UsageMap owned(pager, d.OwnedMap, false);
    owned.Load();
    std::vector<std::vector<Bytes>> want(d.RealIndexes.size());
    for (uint32_t page : owned.Pages()) {
      PagePtr pg = pager.Read(page);
      // Only data pages (type byte 0x01) whose owner field at offset 4 names this definition hold
      // its rows. Other owned pages, such as index pages, are skipped.
      if ((*pg)[0] != 0x01 || Get32(&(*pg)[4]) != tdef) continue;
      for (uint32_t r = 0; r < DataPageRowCount(kJet4Format, *pg); ++r) {
        Bytes row;
        // Slots that do not read as a row contribute no entry.
        if (!ReadRowBytes(pager, RowId{page, uint8_t(r)}, row)) continue;
        std::vector<Value> v = DecodeRow(pager, d, ByteView(row), 1252);
        // Each live row yields one expected entry per real index, carrying the row's page and
        // slot.
        for (size_t k = 0; k < d.RealIndexes.size(); ++k)
          want[k].push_back(EncodeIndexEntry(d, d.RealIndexes[k], v, RowId{page, uint8_t(r)}));
      }
    }
    for (size_t k = 0; k < d.RealIndexes.size(); ++k) {
      std::vector<Bytes> got = ReadIndexEntries(pager, d.RealIndexes[k].RootPage);
      // Entries read from the tree must already be in order, so only the expected side is sorted
      // before the lists are compared.
      std::sort(want[k].begin(), want[k].end());
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
      EXPECT_EQ(got, want[k]) << "table page " << tdef << " index " << k;
      // Index k's 12-byte record in the definition starts at byte 63 + 12k, and the 32-bit field 4
      // bytes into it holds the distinct-key count. For k = 1 that field is at offset 79.
      EXPECT_EQ(Get32(&(*pager.Read(tdef))[63 + 12 * k + 4]), DistinctKeys(got));
      // A root node's entries repeat the last entries of their leaves.
      PagePtr root = pager.Read(d.RealIndexes[k].RootPage);
      // A tree that fits in one leaf has no node page to check.
      if ((*root)[0] != kPageIndexNode) continue;
      for (const Bytes& e : ReadPageEntries(kJet4Format, *root)) {
        // The child page number is the entry's last 4 bytes, big-endian: 00 00 01 2A names page
        // 298.
        const uint32_t leaf = uint32_t(e[e.size() - 4]) << 24 | uint32_t(e[e.size() - 3]) << 16 |
                              uint32_t(e[e.size() - 2]) << 8 | e[e.size() - 1];
        const std::vector<Bytes> entries = ReadPageEntries(kJet4Format, *pager.Read(leaf));
        ASSERT_FALSE(entries.empty());
        // Without that pointer, the node entry must equal the last entry of its leaf.
        EXPECT_EQ(Bytes(e.begin(), e.end() - 4), entries.back()) << "table page " << tdef << " leaf " << leaf;
      }
    }
  }
}

// Each test gets its own temporary directory, and Path names files inside it.
class JetDatabase : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  kztest::TempDir dir_;
};

// Create writes the image unchanged: after Close, the file matches it byte for byte. TableNames
// lists the four system tables, and false leaves them out.
TEST_F(JetDatabase, CreateCopiesTheEngineImage) {
  auto db = Database::Create(Path("new.mdb"), 1252);
  EXPECT_EQ(db->Version(), 4);
  EXPECT_EQ(db->CodePage(), 1252);
  EXPECT_FALSE(db->HasPassword());
  EXPECT_EQ(db->TableNames(),
            (std::vector<std::string>{"MSysACEs", "MSysObjects", "MSysQueries", "MSysRelationships"}));
  EXPECT_TRUE(db->TableNames(false).empty());
  db->Close();
  EXPECT_EQ(kztest::ReadFile(Path("new.mdb")), Image());
}

// A refused Create leaves the existing file as it was. An unknown code page is a usage error, and
// a missing directory is an I/O error.
TEST_F(JetDatabase, CreateRefusesAnExistingFile) {
  kztest::WriteFile(Path("x.mdb"), "keep me");
  EXPECT_THROW(Database::Create(Path("x.mdb")), UsageError);
  EXPECT_EQ(kztest::ReadFile(Path("x.mdb")), "keep me");
  EXPECT_THROW(Database::Create(Path("y.mdb"), 99999), UsageError);
  EXPECT_THROW(Database::Create(Path("no/such/dir/z.mdb")), IoError);
}

TEST_F(JetDatabase, LocaleStringGivesTheCodePage) {
  // The CP field sets the code page. Without it, 1252 is assumed, and a non-numeric value is
  // refused.
  EXPECT_EQ(Database::CodePageFromLocale(";LANGID=0x0409;CP=1252;COUNTRY=0"), 1252);
  EXPECT_EQ(Database::CodePageFromLocale(";LANGID=0x0409;CP=1251;COUNTRY=0"), 1251);
  EXPECT_EQ(Database::CodePageFromLocale(";LANGID=0x0409"), 1252);
  EXPECT_THROW(Database::CodePageFromLocale(";CP=abc"), UsageError);
  // The code page converts ANSI text.
  auto db = Database::Create(Path("cp.mdb"), 1251);
  db->CreateTable("T", {{"Name", ColumnType::Text, 20, false}});
  // The ANSI bytes are stored as given and come back as UTF-8, decoded through code page 1251.
  db->OpenTable("T")->AppendRow({Value::Ansi("\xCF\xF0\xE8\xE2\xE5\xF2")});
  EXPECT_EQ(Rows(*db, "T")[0][0], Value::Utf8("Привет"));
  EXPECT_EQ(db->AnsiToUtf8("\xC0"), "А");
}

TEST_F(JetDatabase, PasswordFromConnectString) {
  // Keys match without regard to case and may be PWD or Password. The value runs to the next ';'
  // and may contain '='.
  EXPECT_EQ(Database::PasswordFromConnect(";PWD=secret"), "secret");
  EXPECT_EQ(Database::PasswordFromConnect(";User ID=admin;Password=p;w"), "p");
  EXPECT_EQ(Database::PasswordFromConnect(";pwd=a=b"), "a=b");
  EXPECT_EQ(Database::PasswordFromConnect(""), "");
}

TEST_F(JetDatabase, AllTypesRoundTrip) {
  {
    auto db = Database::Create(Path("all.mdb"));
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("orders");  // names compare ignoring case
    ASSERT_EQ(w->Columns().size(), 10u);
    for (int i = 0; i < 300; ++i) w->AppendRow(AllTypesRow(i));
    EXPECT_EQ(w->RowCount(), 300u);
    db->Close();
  }
  // The third argument true opens the file read-only.
  auto db = Database::Open(Path("all.mdb"), "", true);
  EXPECT_EQ(db->TableNames(false), std::vector<std::string>{"Orders"});
  std::vector<ColumnInfo> cols = db->Columns("ORDERS");
  EXPECT_EQ(cols[7].Name, "Name");
  EXPECT_EQ(cols[7].Size, 40);
  EXPECT_TRUE(cols[7].Required);
  EXPECT_TRUE(cols[2].Required);
  EXPECT_FALSE(cols[3].Required);
  EXPECT_EQ(cols[6].Size, 50);
  EXPECT_EQ(db->RowCount("Orders"), 300u);
  auto rows = Rows(*db, "Orders");
  ASSERT_EQ(rows.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(rows[size_t(i)], AllTypesRow(i)) << "row " << i;
}

TEST_F(JetDatabase, MissingValuesAreNullAndExtraValuesRefused) {
  auto db = Database::Create(Path("m.mdb"));
  db->CreateTable("T", {{"A", ColumnType::Long, 0, false}, {"B", ColumnType::Text, 10, false}});
  auto w = db->OpenTable("T");
  // Fields left without a value get Null; more values than fields are refused.
  w->AppendRow({Value::Int(1)});
  EXPECT_THROW(w->AppendRow({Value::Int(1), Value(), Value()}), UsageError);
  auto rows = Rows(*db, "T");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0][1].IsNull());
}

TEST_F(JetDatabase, RefusedRowsLeaveNothingBehind) {
  auto db = Database::Create(Path("r.mdb"));
  db->CreateTable("T", AllTypesColumns());
  auto w = db->OpenTable("T");
  w->AppendRow(AllTypesRow(1));
  // Recorded after a good row. The three refused appends below must leave this count unchanged,
  // which shows that each check runs before any page is written.
  const uint64_t writes = db->PageWrites();
  std::vector<Value> bad = AllTypesRow(2);
  bad[7] = Value();  // Required
  EXPECT_THROW(w->AppendRow(bad), UsageError);
  bad = AllTypesRow(2);
  bad[7] = Value::Utf8(std::string(41, 'x'));  // longer than Text(40)
  EXPECT_THROW(w->AppendRow(bad), UsageError);
  bad = AllTypesRow(2);
  bad[1] = Value::Int(40000);
  EXPECT_THROW(w->AppendRow(bad), UsageError);
  EXPECT_EQ(db->PageWrites(), writes);
  EXPECT_EQ(w->RowCount(), 1u);
  w->AppendRow(AllTypesRow(2));  // still usable
  EXPECT_EQ(Rows(*db, "T").size(), 2u);
}

// Access-made tables may have an AutoNumber field: Null gets the next number.
TEST_F(JetDatabase, AutoNumberFields) {
  {
    auto db = Database::Create(Path("auto.mdb"));
    db->CreateTable("T", {{"Id", ColumnType::Long, 0, false}, {"Name", ColumnType::Text, 10, false}});
  }
  {
    // Mark Id as AutoNumber (column flag 0x04) in the table definition.
    auto file = PageFile::OpenFile(Path("auto.mdb"), true);
    file->SetFormat(&kJet4Format, 0);
    // Every table-definition page (type 0x02) from page 16 up is patched, and the lower pages are
    // left alone.
    for (uint32_t p = 16; p < file->PageCount(); ++p) {
      PagePtr pg = file->Read(p);
      if ((*pg)[0] != 0x02) continue;
      (*pg)[63 + 15] |= 0x04;
      file->Write(p, *pg);
    }
  }
  auto db = Database::Open(Path("auto.mdb"));
  auto w = db->OpenTable("T");
  w->AppendRow({Value(), Value::Utf8("a")});
  w->AppendRow({Value(), Value::Utf8("b")});
  w->AppendRow({Value::Int(10), Value::Utf8("c")});
  // Worked: the Nulls get 1, then 2. The explicit 10 is kept and moves the counter, so the next
  // Null gets 11.
  w->AppendRow({Value(), Value::Utf8("d")});
  auto rows = Rows(*db, "T");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0][0], Value::Int(1));
  EXPECT_EQ(rows[1][0], Value::Int(2));
  EXPECT_EQ(rows[2][0], Value::Int(10));
  EXPECT_EQ(rows[3][0], Value::Int(11));
}

// Tables created with a primary key over two fields and an AutoNumber field,
// in both versions: the key and the counter survive reopening, rows go into
// the index in any order, a duplicate key is refused, and the AutoNumber
// counts on from the highest number given.
TEST_F(JetDatabase, KeysAndAutoNumbersOfNewTables) {
  for (int version : {3, 4}) {
    SCOPED_TRACE(version);
    const std::string file = Path("keyed" + std::to_string(version) + ".mdb");
    {
      auto db = Database::Create(file, 1252, version);
      ColumnDef id{"Id", ColumnType::Long, 0, false};
      id.AutoNumber = true;
      IndexDef key{"PrimaryKey", {"Name", "Id"}};
      key.Primary = true;
      IndexDef byAmount{"ByAmount", {"Amount"}};
      db->CreateTable("Orders",
                      {id, {"Name", ColumnType::Text, 20, false}, {"Amount", ColumnType::Currency, 0, false}},
                      {key, byAmount});
      auto w = db->OpenTable("Orders");
      EXPECT_TRUE(w->Columns()[0].AutoNumber);
      EXPECT_FALSE(w->Columns()[1].AutoNumber);
      // All four ids are odd, so every Name is "b". The keys arrive out of order: (b,7), (b,3),
      // (b,41), (b,5).
      for (int i : {7, 3, 41, 5})
        w->AppendRow({Value::Int(i), Value::Utf8(i % 2 ? "b" : "a"), Value::CurrencyScaled(i * 100)});
      // (B,3) duplicates (b,3), because key text compares without regard to case.
      EXPECT_THROW(w->AppendRow({Value::Int(3), Value::Utf8("B"), Value::Null()}), UsageError);
      // The Null id takes 42, one past the highest given (41). The counter moves to 43, and the
      // reopen must keep that value.
      w->AppendRow({Value::Null(), Value::Utf8("c"), Value::Null()});
      EXPECT_EQ(db->NextAutoNumber("Orders"), 43u);
    }
    auto db = Database::Open(file);
    const std::vector<IndexDef> indexes = db->Indexes("Orders");
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0].Name, "PrimaryKey");
    EXPECT_EQ(indexes[0].Columns, (std::vector<std::string>{"Name", "Id"}));
    EXPECT_TRUE(indexes[0].Primary && indexes[0].Unique && indexes[0].Required);
    EXPECT_EQ(indexes[1].Columns, std::vector<std::string>{"Amount"});
    EXPECT_FALSE(indexes[1].Primary || indexes[1].Unique || indexes[1].Required);
    EXPECT_EQ(db->NextAutoNumber("Orders"), 43u);
    auto rows = Rows(*db, "Orders");
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4][0], Value::Int(42));
    // (b,5) is already taken, and the missing Amount would be Null. (a,5) differs in Name and is
    // accepted.
    EXPECT_THROW(db->OpenTable("Orders")->AppendRow({Value::Int(5), Value::Utf8("b")}), UsageError);
    db->OpenTable("Orders")->AppendRow({Value::Int(5), Value::Utf8("a")});
    db->DeleteTable("Orders");  // its index pages go with it
    EXPECT_FALSE(db->HasTable("Orders"));
  }
}

TEST_F(JetDatabase, IndexAndAutoNumberDefinitionsAreChecked) {
  auto db = Database::Create(Path("bad.mdb"));
  const std::vector<ColumnDef> cols = {{"Id", ColumnType::Long, 0, false},
                                       {"Note", ColumnType::Memo, 0, false},
                                       {"Name", ColumnType::Text, 10, false}};
  auto primary = [](std::vector<std::string> fields) {
    IndexDef d{"PrimaryKey", std::move(fields)};
    d.Primary = true;
    return d;
  };
  // Refused in turn: an unknown field, a memo field, no fields, a field twice, a second index
  // whose name differs only in case, two primary keys, and a name containing '.'.
  const std::vector<std::vector<IndexDef>> refused = {
      {primary({"Missing"})},
      {primary({"Note"})},  // no keys of memos
      {primary({})},
      {primary({"Id", "Id"})},
      {primary({"Id"}), IndexDef{"primarykey", {"Name"}}},
      {primary({"Id"}),
       [&] {
         IndexDef second = primary({"Name"});
         second.Name = "Other";
         return second;
       }()},
      {IndexDef{"Bad.Name", {"Id"}}},
  };
  for (const auto& indexes : refused) {
    // Whatever the reason for the refusal, no table is left behind.
    EXPECT_THROW(db->CreateTable("T", cols, indexes), Error) << indexes[0].Name;
    EXPECT_FALSE(db->HasTable("T"));
  }
  ColumnDef autoText{"Code", ColumnType::Text, 10, false};
  autoText.AutoNumber = true;
  EXPECT_THROW(db->CreateTable("T", {autoText}), UsageError);
  EXPECT_FALSE(db->HasTable("T"));
}

TEST_F(JetDatabase, RecordTooLarge) {
  auto db = Database::Create(Path("big.mdb"));
  std::vector<ColumnDef> cols;
  // Twenty Text(255) fields filled to 255 characters make a row too large to store, and it is
  // refused.
  for (int i = 0; i < 20; ++i) cols.push_back({"T" + std::to_string(i), ColumnType::Text, 255, false});
  db->CreateTable("T", cols);
  std::vector<Value> row(20, Value::Utf8(std::string(255, 'x')));
  EXPECT_THROW(db->OpenTable("T")->AppendRow(row), UsageError);
  // Long values move out of the row when it would be too large.
  std::vector<ColumnDef> memos;
  for (int i = 0; i < 100; ++i) memos.push_back({"M" + std::to_string(i), ColumnType::Memo, 0, false});
  db->CreateTable("Memos", memos);
  // A hundred memos of 60 characters, at least 6000 bytes, exceed a 4096-byte page. The append
  // still succeeds, and every value reads back.
  std::vector<Value> m(100, Value::Utf8(std::string(60, 'm')));
  db->OpenTable("Memos")->AppendRow(m);
  EXPECT_EQ(Rows(*db, "Memos")[0], m);
}

TEST_F(JetDatabase, TableAndFieldNamesAreChecked) {
  auto db = Database::Create(Path("n.mdb"));
  // Refused: an empty name, a '.', a leading space, 65 characters, brackets in a field name, no
  // fields, and a system table's name.
  EXPECT_THROW(db->CreateTable("", {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_THROW(db->CreateTable("a.b", {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_THROW(db->CreateTable(" lead", {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_THROW(db->CreateTable(std::string(65, 'x'), {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_THROW(db->CreateTable("T", {{"A[1]", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_THROW(db->CreateTable("T", {}), UsageError);
  EXPECT_THROW(db->CreateTable("MSysObjects", {{"A", ColumnType::Long, 0, false}}), UsageError);
  db->CreateTable("Straße", {{"A", ColumnType::Long, 0, false}});
  // Names compare with full case folding, so "Straße" and "STRASSE" clash, as do the Cyrillic
  // names. The listed names keep their original spelling.
  EXPECT_THROW(db->CreateTable("STRASSE", {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_TRUE(db->HasTable("strasse"));
  db->CreateTable("Таблица", {{"A", ColumnType::Long, 0, false}});
  EXPECT_THROW(db->CreateTable("ТАБЛИЦА", {{"A", ColumnType::Long, 0, false}}), UsageError);
  EXPECT_EQ(db->TableNames(false), (std::vector<std::string>{"Straße", "Таблица"}));
}

TEST_F(JetDatabase, DeleteAndRecreate) {
  auto db = Database::Create(Path("d.mdb"));
  db->CreateTable("Keep", {{"A", ColumnType::Long, 0, false}});
  db->OpenTable("Keep")->AppendRow({Value::Int(7)});
  for (int run = 0; run < 3; ++run) {
    // Deleted by a differently cased name. Each run recreates the table with one more row: 20, 21,
    // 22.
    if (db->HasTable("Orders")) db->DeleteTable("ORDERS");
    EXPECT_FALSE(db->HasTable("Orders"));
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 0; i < 20 + run; ++i) w->AppendRow(AllTypesRow(i));
  }
  {
    auto w = db->OpenTable("Orders");
    db->DeleteTable("Orders");
    // A writer opened before its table was deleted refuses further rows.
    EXPECT_THROW(w->AppendRow(AllTypesRow(1)), UsageError);
    db->CreateTable("Orders", AllTypesColumns());
    w = db->OpenTable("Orders");
    for (int i = 0; i < 22; ++i) w->AppendRow(AllTypesRow(i));
  }
  EXPECT_THROW(db->DeleteTable("MSysObjects"), UsageError);
  EXPECT_THROW(db->DeleteTable("Nope"), UsageError);
  // System tables can be neither deleted nor opened for appending.
  EXPECT_THROW(db->OpenTable("MSysACEs"), UsageError);
  db->Close();
  auto again = Database::Open(Path("d.mdb"), "", true);
  EXPECT_EQ(again->TableNames(false), (std::vector<std::string>{"Keep", "Orders"}));
  EXPECT_EQ(Rows(*again, "Orders").size(), 22u);
  EXPECT_EQ(Rows(*again, "Keep")[0][0], Value::Int(7));
  again->Close();
  // After repeated deletes and creates, the catalogue indexes must still match the catalogue rows.
  ExpectCatalogueIndexesMatchRows(Path("d.mdb"));
}

TEST_F(JetDatabase, ManyTables) {
  auto db = Database::Create(Path("many.mdb"));
  // Past what one index page holds: the catalogue indexes grow to two levels.
  for (int i = 0; i < 300; ++i)
    db->CreateTable("Table number " + std::to_string(i), {{"A", ColumnType::Long, 0, false}});
  // Deleting the even numbers leaves 150 tables, and 40 new ones make 190. Table 299 is odd and
  // stays; table 298 is gone.
  for (int i = 0; i < 300; i += 2) db->DeleteTable("Table number " + std::to_string(i));
  for (int i = 0; i < 40; ++i)
    db->CreateTable("Again " + std::to_string(i), {{"A", ColumnType::Long, 0, false}});
  db->Close();
  auto again = Database::Open(Path("many.mdb"), "", true);
  EXPECT_EQ(again->TableNames(false).size(), 190u);
  EXPECT_TRUE(again->HasTable("table NUMBER 299"));
  EXPECT_FALSE(again->HasTable("Table number 298"));
  again->Close();
  ExpectCatalogueIndexesMatchRows(Path("many.mdb"));
}

TEST_F(JetDatabase, WriterHoldsAnExclusiveLock) {
  auto db = Database::Create(Path("l.mdb"));
  // While a writer holds the file, neither a writer nor a reader may open it.
  EXPECT_THROW(Database::Open(Path("l.mdb")), IoError);
  EXPECT_THROW(Database::Open(Path("l.mdb"), "", true), IoError);
  db->Close();
  EXPECT_NO_THROW(Database::Open(Path("l.mdb")));
  auto r1 = Database::Open(Path("l.mdb"), "", true);
  auto r2 = Database::Open(Path("l.mdb"), "", true);  // readers share
  EXPECT_THROW(Database::Open(Path("l.mdb")), IoError);
}

TEST_F(JetDatabase, ReadOnlyAndClosedDatabasesRefuseWrites) {
  { Database::Create(Path("ro.mdb")); }
  auto db = Database::Open(Path("ro.mdb"), "", true);
  EXPECT_THROW(db->CreateTable("T", {{"A", ColumnType::Long, 0, false}}), UsageError);
  db->Close();
  // A second Close is accepted, but any later use is refused.
  db->Close();
  EXPECT_THROW(db->TableNames(), UsageError);
}

// A password-protected copy of the engine image: the password field (0x42, 40
// bytes, masked with the creation date and the header RC4 stream) set to "secret".
std::string WithPassword(const std::u16string& pw) {
  std::string img = Image();
  uint8_t* h = reinterpret_cast<uint8_t*>(img.data());
  static const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  // The 128 header bytes from 0x18 are RC4-masked with a fixed key. XORing with the same stream
  // again below restores the mask.
  Rc4Xor(key, 4, h + 0x18, 128);
  // The whole days of the creation date stored at 0x72 give the 4-byte mask for the password
  // bytes.
  int32_t date = int32_t(std::floor(GetDouble(h + 0x72)));
  uint8_t mask[4];
  Put32(mask, uint32_t(date));
  for (int i = 0; i < 40; ++i) {
    // Each UTF-16 unit takes two bytes, low byte first, and unused bytes are zero. For "secret",
    // byte 0 is 's', byte 1 is 0, and bytes 12 to 39 are 0 before masking.
    uint8_t c = i / 2 < int(pw.size()) ? uint8_t(pw[size_t(i / 2)] >> (8 * (i % 2))) : 0;
    h[0x42 + i] = c ^ mask[i % 4];
  }
  Rc4Xor(key, 4, h + 0x18, 128);
  return img;
}

TEST_F(JetDatabase, PasswordIsChecked) {
  std::string img = WithPassword(u"secret");
  EXPECT_TRUE(Database::OpenBytes(img, "secret")->HasPassword());
  // The password must match exactly: a change of case fails, and so does an empty one.
  EXPECT_THROW(Database::OpenBytes(img, "Secret"), PasswordError);
  EXPECT_THROW(Database::OpenBytes(img, ""), PasswordError);
  kztest::WriteFile(Path("pw.mdb"), img);
  EXPECT_THROW(Database::Open(Path("pw.mdb"), "wrong"), PasswordError);
  EXPECT_EQ(kztest::ReadFile(Path("pw.mdb")), img);  // nothing written
  auto db = Database::Open(Path("pw.mdb"), "secret");
  db->CreateTable("T", {{"A", ColumnType::Long, 0, false}});
  // A database without a password ignores the one given (as DAO does).
  EXPECT_NO_THROW(Database::OpenBytes(Image(), "anything"));
}

// Page-encoded databases (header key non-zero, pages RC4-encoded with key XOR
// page number) are read; writing them is refused.
TEST_F(JetDatabase, PageEncodedDatabasesAreReadOnly) {
  std::string plain;
  {
    auto db = Database::Create(Path("plain.mdb"));
    db->CreateTable("Orders", AllTypesColumns());
    auto w = db->OpenTable("Orders");
    for (int i = 0; i < 30; ++i) w->AppendRow(AllTypesRow(i));
  }
  plain = kztest::ReadFile(Path("plain.mdb"));
  std::string enc = plain;
  uint8_t* h = reinterpret_cast<uint8_t*>(enc.data());
  static const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  const uint32_t dbKey = 0x5A17C0DE;
  Rc4Xor(key, 4, h + 0x18, 128);
  // The database key at 0x3E lies inside the masked header, so the header is unmasked, the key is
  // set, and the header is masked again.
  Put32(h + 0x3E, dbKey);
  Rc4Xor(key, 4, h + 0x18, 128);
  // Page 0 stays plain. Every later page p is RC4-encoded with dbKey XOR p as its 4-byte key.
  for (uint32_t p = 1; p < enc.size() / 4096; ++p) {
    uint8_t k[4];
    Put32(k, dbKey ^ p);
    Rc4Xor(k, 4, h + size_t(p) * 4096, 4096);
  }
  auto db = Database::OpenBytes(enc);
  EXPECT_EQ(db->TableNames(false), std::vector<std::string>{"Orders"});
  auto rows = Rows(*db, "Orders");
  ASSERT_EQ(rows.size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rows[size_t(i)], AllTypesRow(i));
  kztest::WriteFile(Path("enc.mdb"), enc);
  // Opening for writing refuses the encoded file, while a read-only open works.
  EXPECT_THROW(Database::Open(Path("enc.mdb")), UnsupportedError);
  EXPECT_NO_THROW(Database::Open(Path("enc.mdb"), "", true));
}

TEST_F(JetDatabase, DamagedFilesFailCleanly) {
  EXPECT_THROW(Database::OpenBytes(""), CorruptError);
  // Empty input, all zeros and a two-page prefix all count as damage.
  EXPECT_THROW(Database::OpenBytes(std::string(5000, '\0')), CorruptError);
  EXPECT_THROW(Database::OpenBytes(Image().substr(0, 4096 * 2)), CorruptError);
  std::string ace = Image();
  // A different signature (16 bytes, with its terminating zero) is an unsupported format rather
  // than damage.
  std::memcpy(&ace[4], "Standard ACE DB", 16);
  EXPECT_THROW(Database::OpenBytes(ace), UnsupportedError);
  std::string v3 = Image();
  // A version-4 image whose version byte at 0x14 says 3 is unsupported.
  v3[0x14] = 3;
  EXPECT_THROW(Database::OpenBytes(v3), UnsupportedError);
  // Truncated by part of a page: readable, but not writable.
  kztest::WriteFile(Path("t.mdb"), Image().substr(0, 4096 * 15 + 100));
  EXPECT_THROW(Database::Open(Path("t.mdb")), CorruptError);
  // MSysObjects' TDEF page damaged.
  std::string bad = Image();
  // Page 2's type byte is set to 0x01, a data page, where a table definition is expected.
  bad[2 * 4096] = 0x01;
  EXPECT_THROW(Database::OpenBytes(bad), CorruptError);
  EXPECT_THROW(Database::Open(Path("missing.mdb")), IoError);
}

// Bytes flipped all over the image: every open either works or fails with a
// jet::Error — never a crash (the fuzzer does this at scale).
TEST_F(JetDatabase, RandomDamageNeverCrashes) {
  auto src = Database::Create(Path("src.mdb"));
  src->CreateTable("Orders", AllTypesColumns());
  auto w = src->OpenTable("Orders");
  for (int i = 0; i < 60; ++i) w->AppendRow(AllTypesRow(i));
  src->Close();
  const std::string good = kztest::ReadFile(Path("src.mdb"));
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run damages the same bytes and any
  // failure repeats.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::string b = good;
    // Round r changes 1 + r mod 20 bytes, from 1 up to 20.
    for (int k = 0; k < 1 + round % 20; ++k) b[next() % b.size()] = char(next() >> 16);
    try {
      auto db = Database::OpenBytes(b);
      // Every table, system ones included, is read to the end. Any jet::Error is accepted.
      for (const auto& t : db->TableNames()) {
        auto r = db->ReadTable(t);
        std::vector<Value> row;
        while (r->Next(row)) {
        }
      }
    } catch (const Error&) {
    }
  }
}

// A failure at any page write leaves a database that opens and reads, holding
// every row whose append returned.
TEST_F(JetDatabase, WriteFailureAtEveryPageWrite) {
  {
    auto db = Database::Create(Path("base.mdb"));
    db->CreateTable("Old", AllTypesColumns());
    auto w = db->OpenTable("Old");
    for (int i = 0; i < 5; ++i) w->AppendRow(AllTypesRow(i));
  }
  const std::string base = kztest::ReadFile(Path("base.mdb"));
  // The run deletes Old, creates Orders and appends rows 1 to 60. posted counts only appends that
  // returned.
  auto run = [&](Database& db, int& posted) {
    db.DeleteTable("Old");
    db.CreateTable("Orders", AllTypesColumns());
    auto w = db.OpenTable("Orders");
    for (int i = 1; i <= 60; ++i) {
      w->AppendRow(AllTypesRow(i));
      ++posted;
    }
  };
  // How many page writes the whole run takes.
  uint64_t total;
  {
    kztest::WriteFile(Path("f.mdb"), base);
    auto db = Database::Open(Path("f.mdb"));
    int posted = 0;
    const uint64_t before = db->PageWrites();
    run(*db, posted);
    // The page writes one whole run takes. Each of them is then made to fail in turn.
    total = db->PageWrites() - before;
  }
  // More than 60 writes means the failure points reach into the appends, not only the delete and
  // create.
  ASSERT_GT(total, 60u);
  for (uint64_t k = 0; k < total; ++k) {
    kztest::WriteFile(Path("f.mdb"), base);
    int posted = 0;
    {
      auto db = Database::Open(Path("f.mdb"));
      db->InjectWriteFailure(int64_t(k));
      EXPECT_THROW(run(*db, posted), IoError) << "failure at write " << k;
      EXPECT_THROW(db->TableNames(), IoError);  // unusable until reopened
    }
    auto db = Database::Open(Path("f.mdb"), "", true);
    for (const auto& t : db->TableNames()) Rows(*db, t);  // everything reads
    if (db->HasTable("Orders")) {
      auto rows = Rows(*db, "Orders");
      // Every append that returned is present. At most one more row, from the append that was cut
      // off, may have landed.
      ASSERT_GE(rows.size(), size_t(posted)) << "write " << k;
      ASSERT_LE(rows.size(), size_t(posted) + 1) << "write " << k;
      // Row i holds AllTypesRow(i + 1), because the run starts at 1.
      for (int i = 0; i < posted; ++i) ASSERT_EQ(rows[size_t(i)], AllTypesRow(i + 1)) << "write " << k;
    } else {
      // With no Orders table, the failure came before any append returned.
      EXPECT_EQ(posted, 0);
    }
    // It also stays writable, unless the write stopped between a catalogue
    // row and its index entry: that is refused, naming the file, and left as it is.
    db.reset();
    std::unique_ptr<Database> again;
    const std::string stopped = kztest::ReadFile(Path("f.mdb"));
    try {
      again = Database::Open(Path("f.mdb"));
    } catch (const CorruptError& e) {
      // The only refusal allowed names the file and a system table, and it leaves the file byte
      // for byte as it stopped.
      EXPECT_NE(std::string(e.what()).find("f.mdb: table 'MSys"), std::string::npos) << e.what();
      EXPECT_TRUE(kztest::ReadFile(Path("f.mdb")) == stopped);
      continue;
    }
    // Otherwise the file must accept a full delete, create and append.
    if (again->HasTable("Orders")) again->DeleteTable("Orders");
    if (again->HasTable("Old")) again->DeleteTable("Old");
    again->CreateTable("Orders", AllTypesColumns());
    again->OpenTable("Orders")->AppendRow(AllTypesRow(3));
  }
}

}  // namespace
