// dBase and FoxPro tables written by the fixture writer and read back through
// TTable: field types per version, memo files, null rules, deleted records,
// code pages.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>

#include "platform/bde/DBTables.h"
#include "platform/bde/TextConverter.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/platform/bde/TableFixture.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/TestEnv.h"

namespace {

using kztest::DBaseField;
using kztest::DBaseWriter;
using kztest::DBaseWriterOptions;
using kztest::TableValue;

class DbfTableTest : public ::testing::Test {
 protected:
  // US settings fix date and number texts such as "5/20/1567".
  void SetUp() override { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }
  kztest::TempDir dir_;
  rtl::TFormatSettingsSaver savedSettings_;
};

TEST_F(DbfTableTest, DBaseIVFieldsMapToTheirClasses) {
  // A memo with a CRLF and 700 more characters, and a picture built as a graphic blob, are
  // compared whole after reading.
  const std::string memo = "Line one\r\nLine two " + std::string(700, 'z');
  const std::string picture = kztest::GraphicBlob("BM" + std::string(40, '\2'));
  DBaseWriterOptions options;
  // The version byte selects which field types and which memo form are read back.
  options.Version = 0x8B;
  {
    DBaseWriter w(dir_ / "types.dbf",
                  {{"NAME", 'C', 12},
                   {"SMALL", 'N', 4},
                   {"AMOUNT", 'N', 10, 2},
                   {"RATE", 'F', 8, 3},
                   {"BORN", 'D'},
                   {"OK", 'L'},
                   {"NOTES", 'M'},
                   {"IMAGE", 'B'},
                   {"LINK", 'G'}},
                  options);
    w.Add({TableValue::Str("  Anna"), TableValue::Int64(-12), TableValue::Float(1234.5),
           TableValue::Float(0.125), TableValue::DateOf(1567, 5, 20), TableValue::Bool(true),
           TableValue::Str(memo), TableValue::Blob(picture), TableValue::Blob("ole")});
    // The second row is nine default values, each expected to read as null.
    w.Add(kztest::TableRow(9));
  }
  auto table = bdetest::OpenTable(dir_ / "types.dbf");
  struct Expect {
    const char* Class;
    bde::TFieldType Type;
    int Size;
    const char* Display;
  };
  // One expectation per field, in declaration order. A width-4 'N' becomes a smallint and a
  // width-10 'N' with two decimals a float, while memo and blob fields show their type in
  // parentheses with size 1.
  const Expect expect[] = {
      {"TStringField", bde::ftString, 12, "  Anna"},
      {"TSmallintField", bde::ftSmallint, 0, "-12"},
      {"TFloatField", bde::ftFloat, 0, "1234.5"},
      {"TFloatField", bde::ftFloat, 0, "0.125"},
      {"TDateField", bde::ftDate, 0, "5/20/1567"},
      {"TBooleanField", bde::ftBoolean, 0, "True"},
      {"TMemoField", bde::ftMemo, 1, "(MEMO)"},
      {"TBlobField", bde::ftTypedBinary, 1, "(TYPEDBINARY)"},
      {"TBlobField", bde::ftDBaseOle, 1, "(DBASEOLE)"},
  };
  ASSERT_EQ(table->FieldCount(), 9);
  // Checks class name, data type, size and display text of each field against the table above.
  for (int i = 0; i < 9; ++i) {
    const bde::TField& f = *table->Fields(i);
    SCOPED_TRACE(f.FieldName());
    EXPECT_STREQ(f.ClassName(), expect[i].Class);
    EXPECT_EQ(f.DataType(), expect[i].Type);
    EXPECT_EQ(f.Size(), expect[i].Size);
    EXPECT_EQ(f.DisplayText(), expect[i].Display);
  }
  // AsString of memo and blob fields gives the whole stored bytes.
  EXPECT_EQ(table->Fields(6)->AsString(), memo);
  EXPECT_EQ(table->Fields(7)->AsString(), picture);
  EXPECT_EQ(table->Fields(8)->AsString(), "ole");
  table->Next();
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(table->Fields(i)->IsNull()) << table->Fields(i)->FieldName();
}

// Every memo file form, and the types each version adds.
TEST_F(DbfTableTest, EachVersionReadsItsMemosAndTypes) {
  // 1500 characters is longer than any block size in the cases, so this memo spans more than one
  // block in every memo file form.
  const std::string longMemo(1500, 'q');
  struct Case {
    uint8_t Version;
    uint16_t BlockSize;
    std::vector<DBaseField> Extra;
    kztest::TableRow Values;
    std::vector<const char*> Texts;  // AsString of the extra fields
  };
  // Three versions test only the memo forms. The 0x30 and 0x8C cases add fields of types their
  // versions bring, with the AsString text each must give.
  const Case cases[] = {
      {0x83, 512, {}, {}, {}},
      {0x8B, 1024, {}, {}, {}},
      {0xF5, 64, {}, {}, {}},
      {0x30,
       64,
       {{"ID", 'I'}, {"PRICE", 'Y'}, {"WHEN", 'T'}, {"RATIO", 'B'}},
       {TableValue::Int64(-5), TableValue::Float(19.45), TableValue::Stamp(2013, 12, 12, 8, 30, 0),
        TableValue::Float(2500.55)},
       {"-5", "19.45", "12/12/2013 8:30:00 AM", "2500.55"}},
      {0x8C,
       512,
       {{"ID", '+'}, {"QTY", 'I'}, {"SIZE", 'O'}, {"SEEN", '@'}},
       {TableValue::Int64(1), TableValue::Int64(-53), TableValue::Float(-0.5),
        TableValue::Stamp(1995, 2, 2, 1, 5, 3)},
       {"1", "-53", "-0.5", "2/2/1995 1:05:03 AM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.Version});
    DBaseWriterOptions options;
    options.Version = c.Version;
    options.MemoBlockSize = c.BlockSize;
    std::vector<DBaseField> fields = {{"NAME", 'C', 8}, {"NOTES", 'M'}};
    fields.insert(fields.end(), c.Extra.begin(), c.Extra.end());
    const auto path = dir_ / ("v" + std::to_string(c.Version) + ".dbf");
    {
      DBaseWriter w(path, fields, options);
      // Each table gets three rows: a short memo, the long one, and a null memo, with the same
      // extra values repeated in every row.
      for (const std::string& memo : {std::string("short"), longMemo, std::string()}) {
        kztest::TableRow row = {TableValue::Str("x"),
                                memo.empty() ? TableValue::Nil() : TableValue::Str(memo)};
        row.insert(row.end(), c.Values.begin(), c.Values.end());
        w.Add(row);
      }
    }
    auto table = bdetest::OpenTable(path);
    // The field count shows that every extra field was recognised.
    ASSERT_EQ(table->FieldCount(), static_cast<int>(fields.size()));
    EXPECT_EQ(table->Fields(1)->AsString(), "short");
    for (size_t i = 0; i < c.Texts.size(); ++i)
      EXPECT_EQ(table->Fields(2 + static_cast<int>(i))->AsString(), c.Texts[i]);
    table->Next();
    EXPECT_EQ(table->Fields(1)->AsString(), longMemo);
    table->Next();
    EXPECT_TRUE(table->Fields(1)->IsNull());
    table->Next();
    EXPECT_TRUE(table->Eof());
  }
}

TEST_F(DbfTableTest, BlankAndMarkedValuesAreNull) {
  DBaseWriterOptions options;
  options.Version = 0x30;
  {
    // The last two fields pass true as the fifth argument, making them the nullable ones.
    DBaseWriter w(dir_ / "nulls.dbf",
                  {{"NAME", 'C', 5},
                   {"NUM", 'N', 3, 0},
                   {"DAY", 'D'},
                   {"FLAG", 'L'},
                   {"OPT", 'I', 0, 0, true},
                   {"TXT", 'C', 4, 0, true}},
                  options);
    // Row 1 has all-space text, 12345 in a three-digit field and nulls; row 2 has a value in each
    // field.
    w.Add({TableValue::Str("     "), TableValue::Int64(12345), TableValue::Nil(), TableValue::Nil(),
           TableValue::Nil(), TableValue::Nil()});
    w.Add({TableValue::Str("a"), TableValue::Int64(7), TableValue::DateOf(2020, 1, 4),
           TableValue::Bool(false), TableValue::Int64(0), TableValue::Str("b")});
  }
  // Record 1 starts at 520 (32 + 7 descriptors of 32 + 0x0D + 263 backlink bytes).
  bdetest::PatchFile(dir_ / "nulls.dbf", 520 + 1 + 5 + 3, "00000000?");
  auto table = bdetest::OpenTable(dir_ / "nulls.dbf");
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(table->Fields(i)->IsNull()) << i << " (overflow '***' counts as blank)";
  // Text that is no dBase number ("nan", "inf") is blank too.
  for (const std::string text : {"nan", "inf", "1e9"}) {
    bdetest::PatchFile(dir_ / "nulls.dbf", 520 + 1 + 5, text);
    EXPECT_TRUE(bdetest::OpenTable(dir_ / "nulls.dbf")->Fields(1)->IsNull()) << text;
  }
  table->Next();
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(table->Fields(i)->IsNull()) << i;
  // In the nullable OPT field a stored 0 is a value, not null.
  EXPECT_EQ(table->Fields(4)->AsInteger(), 0) << "a nullable zero is a value";
}

// Numeric text reads as the double nearest to it, whatever its form.
TEST_F(DbfTableTest, NumericTextReadsAsTheNearestDouble) {
  // The forms include a trailing point, a leading point, negative zero, exponents, leading zeros
  // and more digits than a double holds.
  const char* texts[] = {"0.1", "-0.10", "1.",       ".5",  "-0",     "123456789012345",  "1234567890123456",
                         "0.3", "2.675", "-.000001", "1e5", "1.5E-3", "9007199254740993", "00000000000012.5"};
  {
    DBaseWriter w(dir_ / "numbers.dbf", {{"NUM", 'N', 20, 6}});
    for (size_t i = 0; i < std::size(texts); ++i) w.Add({TableValue::Float(0)});
  }
  // Record i starts at 32 + 32 + 1 + 21 * i (deletion flag, then the 20-byte field).
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::string text = texts[i];
    // Each text is right-aligned in the 20 bytes after the deletion flag.
    bdetest::PatchFile(dir_ / "numbers.dbf", 65 + 21 * i + 1, std::string(20 - text.size(), ' ') + text);
  }
  auto table = bdetest::OpenTable(dir_ / "numbers.dbf");
  for (const char* text : texts) {
    ASSERT_FALSE(table->Eof());
    const double value = table->Fields(0)->AsFloat();
    const double expected = std::strtod(text, nullptr);
    // Compared exactly with strtod, then the sign bit separately, since -0 equals 0 under ==.
    EXPECT_EQ(value, expected) << text;
    EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
    table->Next();
  }
}

TEST_F(DbfTableTest, DeletedRecordsAreSkippedAndNotCounted) {
  {
    DBaseWriter w(dir_ / "del.dbf", {{"ID", 'N', 5}});
    // Records 3, 6 and 9 are written deleted, leaving seven.
    for (int i = 1; i <= 10; ++i) w.Add({TableValue::Int64(i)}, i % 3 == 0);
  }
  auto table = bdetest::OpenTable(dir_ / "del.dbf");
  // RecordCount leaves out deleted records, and the walk skips them.
  EXPECT_EQ(table->RecordCount(), 7);
  std::string ids;
  for (; !table->Eof(); table->Next()) ids += table->Fields(0)->AsString() + " ";
  EXPECT_EQ(ids, "1 2 4 5 7 8 10 ");
}

TEST_F(DbfTableTest, LanguageDriverGivesTheCodePage) {
  struct Case {
    uint8_t Version;
    uint8_t LanguageId;
    const char* Driver;
    std::string Stored;
    const char* Utf8;
  };
  // The 0x03 cases use the language byte, with 0 read as 437. The 0x04 cases leave that byte 0 and
  // name a driver, in lower or upper case. Each page's stored bytes must read as the same UTF-8
  // text.
  const Case cases[] = {
      {0x03, 0x26, "", "\x80\xAF", "Ап"},  // 866
      {0x03, 0x03, "", "\xE4", "ä"},       // 1252
      {0x03, 0x00, "", "\x84", "ä"},       // none recorded: 437
      {0x03, 0xC9, "", "\xC0", "А"},       // 1251
      {0x03, 0x69, "", "\x98", "Ś"},       // Mazovia
      {0x04, 0x00, "db866ru0", "\x80", "А"}, {0x04, 0x00, "DBWINWE0", "\xE4", "ä"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Utf8);
    DBaseWriterOptions options;
    options.Version = c.Version;
    options.LanguageId = c.LanguageId;
    options.LanguageDriver = c.Driver;
    const auto path = dir_ / ("cp" + std::to_string(n++) + ".dbf");
    {
      DBaseWriter w(path, {{"T", 'C', 4}}, options);
      w.Add({TableValue::Str(c.Stored)});
    }
    // Opened with CpUtf8, so AsString converts from the table's page to UTF-8.
    EXPECT_EQ(bdetest::OpenTable(path, rtl::CpUtf8)->Fields(0)->AsString(), c.Utf8);
  }
}

// Visual FoxPro fields flagged "binary" (no code page translation) that
// hold text are read as that text, bytes unchanged; a binary memo of other
// bytes stays binary.
TEST_F(DbfTableTest, BinaryFlaggedFoxProFieldsHoldingTextAreText) {
  DBaseWriterOptions options;
  options.Version = 0x30;
  options.MemoBlockSize = 64;
  const std::string gruesse =
      "Gr\xC3\xBC\xC3\x9F"
      "e";  // UTF-8 bytes, whatever the header says
  const std::string note = "Zeile\r\nzwei \xE2\x80\x94 ok";
  {
    DBaseWriter w(dir_ / "bin.dbf", {{"CODE", 'C', 10}, {"NOTE", 'M'}, {"RAW", 'M'}}, options);
    w.Add({TableValue::Str(gruesse), TableValue::Str(note), TableValue::Str(std::string("\x01\x02\xFF", 3))});
  }
  // Byte 18 of each of the three 32-byte field descriptors after the 32-byte header is set to 4,
  // the binary flag.
  for (int field = 0; field < 3; ++field) bdetest::PatchFile(dir_ / "bin.dbf", 32 + 32 * field + 18, "\x04");
  // Read in a UTF-8 run: CODE keeps its UTF-8 bytes and the memo keeps its CRLF and dash.
  auto table = bdetest::OpenTable(dir_ / "bin.dbf", rtl::CpUtf8);
  EXPECT_EQ(table->FieldByName("CODE")->AsString(), gruesse);
  EXPECT_EQ(table->FieldByName("NOTE")->DataType(), bde::ftMemo);
  EXPECT_EQ(table->FieldByName("NOTE")->AsString(), note);
  // RAW holds bytes that are not text, so it stays a blob.
  EXPECT_EQ(table->FieldByName("RAW")->DataType(), bde::ftBlob);
  // In a run whose text is 1252 the UTF-8 bytes are still text: as stored.
  EXPECT_EQ(bdetest::OpenTable(dir_ / "bin.dbf", 1252)->FieldByName("CODE")->AsString(), gruesse);
}

}  // namespace
