// Every table of the shared sample corpus read through TTable and compared,
// field by field, with the expected-content CSV files; and the tables the
// table layer must refuse.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "platform/bde/DBTables.h"
#include "platform/bde/TextConverter.h"
#include "platform/rtl/StrUtils.h"
#include "tests/platform/bde/CsvFile.h"
#include "tests/platform/bde/ExpectedCells.h"
#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

fs::path TablesDir() { return kztest::TestDataDir() / "tables"; }

// Text is compared in UTF-8, the encoding of the expected files.
class Utf8Session {
 public:
  // The session's text code page is saved and switched to UTF-8. The destructor restores it and
  // clears passwords, because Session is shared by every test.
  Utf8Session() : saved_(bde::Session().TextCodePage()) { bde::Session().SetTextCodePage(rtl::CpUtf8); }
  ~Utf8Session() {
    bde::Session().SetTextCodePage(saved_);
    bde::Session().RemoveAllPasswords();
  }

 private:
  int saved_;
};

// Tables whose text is not in the code page their header names (the
// expected files were decoded with these).
const std::map<std::string, int>& CodePageOverrides() {
  // Keys are paths under tables/ without an extension, the same form that ExpectedKeys builds.
  static const std::map<std::string, int> overrides = {
      {"infused-dbf/dbase_03_cyrillic", rtl::CpUtf8},
      {"dbffile/dbase_not_latin1", 950},
      {"dbase-rs/cp850", 850},
  };
  return overrides;
}

// Tables that open only with a password.
const std::map<std::string, std::string>& Passwords() {
  static const std::map<std::string, std::string> passwords = {
      {"rparadox/TypSammlung_encrypted", "rparadox"},
      {"rparadox/country_encrypted", "rparadox"},
      {"rparadox/empty_encrypted", "rparadox"},
  };
  return passwords;
}

// Refused on purpose: the memo file is not shipped (the expected files show
// the memos as empty) or the password is unknown.
const std::set<std::string>& Refused() {
  // CompareWithExpected skips these. Later tests open five of the six to check salvage or the
  // refusal message. paradoxdriver/encrypt/encrypted is the only one left out.
  static const std::set<std::string> refused = {"infused-dbf/dbase_83_missing_memo",
                                                "infused-dbf/dbase_8c",
                                                "javadbf/dbase_7",
                                                "paradoxdriver/encrypt/encrypted",
                                                "paradoxdriver/encrypt/encrypted35",
                                                "paradoxdriver/encrypt/encryptedmemo"};
  return refused;
}

// This searches the key's folder for a .db or .dbf file whose stem equals the key's last part. The
// extension's case is ignored, so STATES.DB matches. The stem itself must match exactly. If both
// kinds share a stem, the first one listed wins. An empty path means no table was found.
fs::path FindTable(const std::string& key) {
  const fs::path base = TablesDir() / key;
  for (const auto& entry : fs::directory_iterator(base.parent_path())) {
    const fs::path name = entry.path().filename();
    const std::string ext = rtl::LowerCase(name.extension().string());
    if ((ext == ".db" || ext == ".dbf") && name.stem() == base.filename()) return entry.path();
  }
  return {};
}

// Each .csv becomes its key by dropping the expected/ prefix and the extension. For example
// expected/rparadox/country.csv becomes rparadox/country. The keys are sorted so the run order
// stays stable.
std::vector<std::string> ExpectedKeys() {
  std::vector<std::string> keys;
  const fs::path expected = TablesDir() / "expected";
  for (const auto& entry : fs::recursive_directory_iterator(expected))
    if (entry.path().extension() == ".csv") {
      std::string key = fs::relative(entry.path(), expected).replace_extension().string();
      keys.push_back(key);
    }
  std::sort(keys.begin(), keys.end());
  return keys;
}

void OpenTable(bde::TTable& table, const std::string& key, const fs::path& path) {
  // The override code page and the password are both set before Open, so they govern how the table
  // is read. Passwords are cleared first so that one table's password never reaches the next.
  table.SetDatabaseName(path.parent_path().string());
  table.SetTableName(path.filename().string());
  if (const auto it = CodePageOverrides().find(key); it != CodePageOverrides().end())
    table.SetTableCodePage(it->second);
  bde::Session().RemoveAllPasswords();
  if (const auto it = Passwords().find(key); it != Passwords().end()) bde::Session().AddPassword(it->second);
  table.Open();
}

// Compares the open `table` with the expected file of table `key`.
void CompareOpenTable(bde::TTable& table, const std::string& key) {
  // Row 0 holds the field names, and each later row holds one record. A table with no fields
  // expects a header of one empty cell. Only the first ten mismatches are reported, but all of
  // them are counted.
  const auto rows = bdetest::ParseCsv(kztest::ReadFile(TablesDir() / "expected" / (key + ".csv")));
  ASSERT_FALSE(rows.empty());
  const bdetest::CsvRow& header = rows[0];
  if (table.FieldCount() == 0) {
    EXPECT_TRUE(header.size() == 1 && header[0].empty());
  } else {
    ASSERT_EQ(header.size(), static_cast<size_t>(table.FieldCount()));
    for (int i = 0; i < table.FieldCount(); ++i) EXPECT_EQ(header[i], table.Fields(i)->FieldName());
  }
  // rows.size() - 1 leaves out the header row.
  EXPECT_EQ(table.RecordCount(), static_cast<int>(rows.size() - 1));

  size_t row = 1;
  int mismatches = 0;
  // row starts at 1 so that it indexes past the header. First() makes the walk start at record one
  // wherever the cursor stands.
  for (table.First(); !table.Eof(); table.Next(), ++row) {
    ASSERT_LT(row, rows.size()) << "more records than expected";
    const bdetest::CsvRow& cells = rows[row];
    // Records without fields still advance row, so the final total is still checked.
    if (table.FieldCount() == 0) continue;
    ASSERT_EQ(cells.size(), static_cast<size_t>(table.FieldCount())) << "row " << row;
    for (int i = 0; i < table.FieldCount(); ++i) {
      const bde::TField& field = *table.Fields(i);
      std::string expected = cells[i];
      // The expected files may keep more decimals than a BCD field stores, so the expected side is
      // rounded to four.
      if (field.DataType() == bde::ftBCD) expected = bdetest::RoundToFourDecimals(expected);
      const std::string actual = bdetest::ExpectedCellText(field);
      (void)field.DisplayText();  // every text form works on every value
      (void)field.Value();
      // ++mismatches runs only when the texts differ, and the && stops reporting after the tenth
      // mismatch.
      if (actual != expected && ++mismatches <= 10)
        ADD_FAILURE() << "row " << row << " field " << field.FieldName() << ": expected [" << expected
                      << "] got [" << actual << "]";
    }
  }
  // row ends one past the last record read. It equals rows.size() only if every expected row was
  // consumed.
  EXPECT_EQ(row, rows.size()) << "fewer records than expected";
  EXPECT_EQ(mismatches, 0);
}

void CompareWithExpected(const std::string& key) {
  SCOPED_TRACE(key);
  const fs::path path = FindTable(key);
  ASSERT_FALSE(path.empty()) << "no table for " << key;
  bde::TTable table;
  OpenTable(table, key, path);
  CompareOpenTable(table, key);
}

// Utf8Session is a member, so the code page is switched before SetUp and restored after the test.
class RealTables : public ::testing::Test {
 protected:
  void SetUp() override { KZ_REQUIRE_TESTDATA(); }
  Utf8Session session_;
};

TEST_F(RealTables, EveryTableReadsAsExpected) {
  const auto keys = ExpectedKeys();
  // The corpus holds exactly 76 expected files. Adding or removing a CSV means updating this
  // count.
  ASSERT_EQ(keys.size(), 76u);
  for (const std::string& key : keys)
    if (!Refused().contains(key)) CompareWithExpected(key);
}

// A table that does not name its code page: an explicit page first, then a
// .cpg file beside the table, then the header's mark, then the text itself
// (valid UTF-8, else the most plausible page). Copies of corpus tables, some
// with their mark removed.
TEST_F(RealTables, CodePagesAreFoundWithoutASwitch) {
  struct Case {
    const char* Key;
    const char* Cpg;  // text of a .cpg beside the copy; nullptr for none
    uint64_t Unmark;  // header offset of the mark to clear; 0 for none
    int CodePage;     // the page the table is read in
    bool Guessed;
    bool Compared;  // the expected file was decoded in that page
  } cases[] = {
      {"dbffile/dbase_not_latin1", nullptr, 0, 950, true, true},  // Big5, no language byte
      {"dbffile/dbase_not_latin1", "950", 0, 950, false, true},
      {"infused-dbf/dbase_03_cyrillic", nullptr, 0, rtl::CpUtf8, true, true},  // unknown byte 0xF0
      {"infused-dbf/dbase_03_cyrillic", "UTF-8", 0, rtl::CpUtf8, false, true},
      {"infused-dbf/cp1251", nullptr, 29, 1251, true, true},
      {"infused-dbf/cp1251", "ANSI 1251", 29, 1251, false, true},
      {"rparadox/of", nullptr, 0x29, 866, true, true},  // Paradox 3.5, sort order cleared
      {"dbase-rs/cp850", "850", 0, 850, false, true},   // the .cpg overrides the header's 1252
      {"dbase-rs/cp850", nullptr, 0, 1252, false, false},
      {"infused-dbf/dbase_03", nullptr, 0, 437, false, true},  // ASCII: not guessed at
      {"paradoxdriver/areas/AREACODE", nullptr, 0, 437, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Key) + (c.Cpg != nullptr ? " with .cpg " + std::string(c.Cpg) : ""));
    const fs::path original = FindTable(c.Key);
    ASSERT_FALSE(original.empty());
    kztest::TempDir dir;
    const fs::path copy = dir / original.filename();
    fs::copy_file(original, copy);
    // A single header byte is cleared in the copy only. The corpus file itself is left untouched.
    if (c.Unmark != 0) {
      std::string bytes = kztest::ReadFile(copy);
      bytes[c.Unmark] = '\0';
      kztest::WriteFile(copy, bytes);
    }
    // The .cpg file takes the table's stem and sits beside the copy.
    if (c.Cpg != nullptr) kztest::WriteFile(dir / (original.stem().string() + ".cpg"), c.Cpg);
    bde::TTable table;
    table.SetDatabaseName(dir.Path().string());
    table.SetTableName(copy.filename().string());
    table.Open();
    // GuessedCodePage is non-zero only when the page was found from the text itself. Cases settled
    // by a .cpg file, the header or the default page therefore expect 0.
    EXPECT_EQ(table.GuessedCodePage(), c.Guessed ? c.CodePage : 0);
    // The cp850 table read without its .cpg is in 1252, which is not the page its expected file
    // was decoded in, so its contents are not compared.
    if (c.Compared) CompareOpenTable(table, c.Key);
  }
}

// With salvage the tables whose memo file is missing give every other field
// whole and their memo fields empty.
TEST_F(RealTables, SalvageReadsTablesWithoutTheirMemoFile) {
  // With salvage, each table must log the missing memo file once and still match its CSV, whose
  // memo cells are empty.
  for (const std::string key :
       {"infused-dbf/dbase_83_missing_memo", "infused-dbf/dbase_8c", "javadbf/dbase_7"}) {
    SCOPED_TRACE(key);
    bde::TTable table;
    table.SetSalvage(true);
    OpenTable(table, key, FindTable(key));
    EXPECT_EQ(table.Salvaged().Count(bde::SalvageLog::MissingMemoFile), 1);
    CompareOpenTable(table, key);
  }
}

TEST_F(RealTables, RefusalsNameTheFileAndTheProblem) {
  struct Case {
    const char* Table;
    const char* Password;
    const char* Problem;
  };
  const Case cases[] = {
      {"infused-dbf/dbase_02.dbf", nullptr, "FoxBase"},
      {"infused-dbf/dbase_83_missing_memo.dbf", nullptr, "Memo file .dbt is missing"},
      {"infused-dbf/dbase_8c.dbf", nullptr, "Memo file .dbt is missing"},
      {"rparadox/TypSammlung_encrypted.DB", nullptr, "no password"},
      {"rparadox/TypSammlung_encrypted.DB", "RPARADOX", "Invalid password"},
      {"rparadox/country_encrypted.db", "wrong", "Invalid password"},
      {"paradoxdriver/encrypt/encrypted35.db", "rparadox", "Invalid password"},
      {"paradoxdriver/encrypt/encryptedmemo.db", nullptr, "no password"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Table);
    const fs::path path = TablesDir() / c.Table;
    bde::Session().RemoveAllPasswords();
    if (c.Password != nullptr) bde::Session().AddPassword(c.Password);
    bde::TTable table;
    table.SetDatabaseName(path.parent_path().string());
    table.SetTableName(path.filename().string());
    // Open must throw EDBEngineError. Its message must contain both the problem and the full path.
    // The table stays inactive whether Open throws or not.
    try {
      table.Open();
      ADD_FAILURE() << "opened";
    } catch (const bde::EDBEngineError& e) {
      EXPECT_NE(e.Message().find(c.Problem), std::string::npos) << e.Message();
      EXPECT_NE(e.Message().find(path.string()), std::string::npos) << e.Message();
      EXPECT_STREQ(e.ClassName(), "EDBEngineError");
    }
    EXPECT_FALSE(table.Active());
  }
}

TEST_F(RealTables, EncryptedCopiesEqualTheirPlainTwins) {
  for (const std::string name : {"TypSammlung", "country"}) {
    SCOPED_TRACE(name);
    bde::TTable plain, encrypted;
    OpenTable(plain, "rparadox/" + name, FindTable("rparadox/" + name));
    OpenTable(encrypted, "rparadox/" + name + "_encrypted", FindTable("rparadox/" + name + "_encrypted"));
    ASSERT_EQ(plain.FieldCount(), encrypted.FieldCount());
    int records = 0;
    // Both tables advance together. The encrypted table must reach Eof exactly when the plain one
    // does, and every field's text must match.
    for (; !plain.Eof(); plain.Next(), encrypted.Next(), ++records) {
      ASSERT_FALSE(encrypted.Eof());
      for (int i = 0; i < plain.FieldCount(); ++i)
        EXPECT_EQ(plain.Fields(i)->AsString(), encrypted.Fields(i)->AsString());
    }
    EXPECT_TRUE(encrypted.Eof());
    EXPECT_GT(records, 0);
  }
}

TEST_F(RealTables, FieldClassesFollowTheDriverTypes) {
  struct Case {
    const char* Table;
    const char* Field;
    bde::TFieldType Type;
    int Size;
    bool ReadOnly;
  };
  // Sizes depend on the driver. The Paradox BCD field reports 6 and the dBASE memos report 1.
  // Autoincrement fields in both formats must be read-only.
  const Case cases[] = {
      {"rparadox/TypSammlung", "Alpha", bde::ftString, 30, false},
      {"rparadox/TypSammlung", "Währung", bde::ftCurrency, 0, false},
      {"rparadox/TypSammlung", "BCD", bde::ftBCD, 6, false},
      {"rparadox/TypSammlung", "Memo", bde::ftMemo, 1, false},
      {"rparadox/TypSammlung", "Zähler", bde::ftAutoInc, 0, true},
      {"rparadox/TypSammlung", "Binär", bde::ftBlob, 0, false},
      {"rparadox/TypSammlung", "Bytes", bde::ftBytes, 255, false},
      {"rparadox/biolife", "Graphic", bde::ftGraphic, 0, false},
      {"rparadox/biolife", "Notes", bde::ftMemo, 50, false},
      {"paradoxdriver/fields/fmemo", "FMEMO", bde::ftFmtMemo, 0, false},
      {"paradoxdriver/fields/ole", "OLE", bde::ftParadoxOle, 0, false},
      {"infused-dbf/dbase_8b", "FLOAT", bde::ftFloat, 0, false},
      {"infused-dbf/dbase_8b", "MEMO", bde::ftMemo, 1, false},
      {"infused-dbf/dbase_31", "PRODUCTID", bde::ftAutoInc, 0, true},
      {"infused-dbf/dbase_31", "UNITPRICE", bde::ftCurrency, 0, false},
      {"javadbf/inventory", "Picture", bde::ftTypedBinary, 1, false},
      {"dbffile/vfp9_30", "FIELD3", bde::ftDateTime, 0, false},
      {"dbffile/vfp9_30", "FIELD5", bde::ftFloat, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Table) + " " + c.Field);
    bde::TTable table;
    OpenTable(table, c.Table, FindTable(c.Table));
    const bde::TField* field = table.FindField(c.Field);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->DataType(), c.Type);
    EXPECT_EQ(field->Size(), c.Size);
    EXPECT_EQ(field->ReadOnly(), c.ReadOnly);
  }
}

TEST_F(RealTables, KeyedTableOpensWithoutItsIndex) {
  bde::TTable table;
  // The keyed Paradox table has no .PX index beside it, yet it must still open and count all 53
  // records.
  OpenTable(table, "paradoxdriver/areas/STATES", TablesDir() / "paradoxdriver/areas/STATES.DB");
  EXPECT_FALSE(fs::exists(TablesDir() / "paradoxdriver/areas/STATES.PX"));
  EXPECT_EQ(table.RecordCount(), 53);
}

}  // namespace
