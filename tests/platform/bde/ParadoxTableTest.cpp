// Paradox tables written by the fixture writer and read back through TTable:
// field encodings, null rules, blob forms, block chains, code pages, encryption.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/bde/ByteOrder.h"
#include "platform/bde/DBTables.h"
#include "platform/bde/TextConverter.h"
#include "platform/bde/paradox/ParadoxCrypt.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/platform/bde/TableFixture.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/TestEnv.h"

namespace {

using bde::TField;
using kztest::ParadoxField;
using kztest::ParadoxWriter;
using kztest::ParadoxWriterOptions;
using kztest::TableValue;

// Every test runs with US Windows format settings, and the date, time and currency display texts
// below depend on them. Session is shared by all tests, so TearDown drops the passwords an
// encryption test added.
class ParadoxTableTest : public ::testing::Test {
 protected:
  void SetUp() override { rtl::FormatSettings() = rtl::TFormatSettings::USWindows(); }
  void TearDown() override { bde::Session().RemoveAllPasswords(); }

  kztest::TempDir dir_;
  rtl::TFormatSettingsSaver savedSettings_;
};

// Each entry is one field per Paradox type letter, and the optional third member is its size.
// Entry i corresponds to Fields(i) and to expect[i] in the first test.
const std::vector<ParadoxField> kAllTypes = {
    {"Name", 'A', 20},  {"Number", 'N'},     {"Money", '$'},     {"Short", 'S'},   {"Long", 'I'},
    {"Counter", '+'},   {"Bcd", '#', 2},     {"Day", 'D'},       {"Clock", 'T'},   {"Stamp", '@'},
    {"Flag", 'L'},      {"Raw", 'Y', 4},     {"Notes", 'M', 10}, {"Data", 'B', 0}, {"Styled", 'F', 5},
    {"Object", 'O', 5}, {"Picture", 'G', 10}};

TEST_F(ParadoxTableTest, EveryFieldTypeReadsBackWithItsClassAndTexts) {
  // The 310-character memo and the 5000-byte binary are far longer than their declared sizes. They
  // check that blob values come back whole. The picture is wrapped by GraphicBlob so that the test
  // can check its header is kept.
  const std::string memo = "Memo text " + std::string(300, 'x');
  const std::string binary(5000, '\x7F');
  const std::string styled(100, 's');
  const std::string picture = kztest::GraphicBlob("BM" + std::string(98, '\1'));
  {
    // The writer's scope ends before OpenTable, so it is closed before the table is read.
    ParadoxWriter w(dir_ / "types.db", kAllTypes);
    w.Add({TableValue::Str("M\xFCller"), TableValue::Float(1234.5), TableValue::Float(-1234.5),
           TableValue::Int64(-7), TableValue::Int64(100000), TableValue::Int64(5), TableValue::Str("-12.34"),
           TableValue::DateOf(2024, 2, 29), TableValue::TimeOf(13, 5, 9),
           TableValue::Stamp(1995, 2, 2, 1, 5, 3), TableValue::Bool(true),
           TableValue::Blob("\x01\x02\x03\x04"), TableValue::Str(memo), TableValue::Blob(binary),
           TableValue::Blob(styled), TableValue::Blob("ole"), TableValue::Blob(picture)});
    // The second record is all null values, checked after the first Next below.
    w.Add(kztest::TableRow(kAllTypes.size()));
  }
  auto table = bdetest::OpenTable(dir_ / "types.db");
  ASSERT_EQ(table->FieldCount(), 17);
  struct Expect {
    const char* Class;
    bde::TFieldType Type;
    int Size;
    int Width;
    vcl::TAlignment Align;
    const char* AsString;  // nullptr: not compared
    const char* Display;
    const char* NullDisplay;
  };
  const vcl::TAlignment l = vcl::taLeftJustify, r = vcl::taRightJustify;
  // Row i describes Fields(i) under US settings. Currency -1234.5 displays as ($1,234.50).
  // Blob-like fields display their type name in capitals when they hold data and in mixed case
  // when they are null.
  const Expect expect[] = {
      {"TStringField", bde::ftString, 20, 20, l, "M\xFCller", "M\xFCller", ""},
      {"TFloatField", bde::ftFloat, 0, 10, r, "1234.5", "1234.5", ""},
      {"TCurrencyField", bde::ftCurrency, 0, 10, r, "-1234.5", "($1,234.50)", ""},
      {"TSmallintField", bde::ftSmallint, 0, 10, r, "-7", "-7", ""},
      {"TIntegerField", bde::ftInteger, 0, 10, r, "100000", "100000", ""},
      {"TAutoIncField", bde::ftAutoInc, 0, 10, r, "5", "5", ""},
      {"TBCDField", bde::ftBCD, 2, 33, r, "-12.34", "-12.34", ""},
      {"TDateField", bde::ftDate, 0, 10, l, "2/29/2024", "2/29/2024", ""},
      {"TTimeField", bde::ftTime, 0, 10, l, "1:05:09 PM", "1:05:09 PM", ""},
      {"TDateTimeField", bde::ftDateTime, 0, 18, l, "2/2/1995 1:05:03 AM", "2/2/1995 1:05:03 AM", ""},
      {"TBooleanField", bde::ftBoolean, 0, 5, l, "True", "True", ""},
      {"TBytesField", bde::ftBytes, 4, 10, l, "\x01\x02\x03\x04", "(BYTES)", "(Bytes)"},
      {"TMemoField", bde::ftMemo, 10, 10, l, nullptr, "(MEMO)", "(Memo)"},
      {"TBlobField", bde::ftBlob, 0, 10, l, nullptr, "(BLOB)", "(Blob)"},
      {"TBlobField", bde::ftFmtMemo, 5, 10, l, nullptr, "(FMTMEMO)", "(FmtMemo)"},
      {"TBlobField", bde::ftParadoxOle, 5, 10, l, "ole", "(PARADOXOLE)", "(ParadoxOle)"},
      {"TGraphicField", bde::ftGraphic, 10, 10, l, nullptr, "(GRAPHIC)", "(Graphic)"},
  };
  for (int i = 0; i < 17; ++i) {
    const TField& f = *table->Fields(i);
    SCOPED_TRACE(f.FieldName());
    EXPECT_EQ(f.FieldName(), kAllTypes[i].Name);
    EXPECT_STREQ(f.ClassName(), expect[i].Class);
    EXPECT_EQ(f.DataType(), expect[i].Type);
    EXPECT_EQ(f.Size(), expect[i].Size);
    EXPECT_EQ(f.DisplayWidth(), expect[i].Width);
    EXPECT_EQ(f.Alignment(), expect[i].Align);
    EXPECT_EQ(f.IsBlob(), bde::IsBlobType(expect[i].Type));
    EXPECT_FALSE(f.IsNull());
    if (expect[i].AsString != nullptr) {
      EXPECT_EQ(f.AsString(), expect[i].AsString);
    }
    EXPECT_EQ(f.DisplayText(), expect[i].Display);
  }
  EXPECT_EQ(table->Fields(12)->AsString(), memo);
  EXPECT_EQ(table->Fields(13)->AsString(), binary);
  EXPECT_EQ(table->Fields(14)->AsString(), styled);
  EXPECT_EQ(table->Fields(16)->AsString(), picture) << "the graphic header stays in the value";
  EXPECT_TRUE(table->Fields(5)->ReadOnly());
  // Text gives the edit form, with two decimals and no symbol or parentheses, unlike DisplayText.
  EXPECT_EQ(table->Fields(2)->Text(), "-1234.50");
  EXPECT_DOUBLE_EQ(table->Fields(7)->AsDateTime(), rtl::EncodeDate(2024, 2, 29));
  // BCD -12.34 is held as -123400, that is, scaled by the four implied decimals of Currency.
  EXPECT_EQ(table->Fields(6)->AsCurrency().Value, -123400);

  // The second record is the all-null one. Its display texts must match the NullDisplay column.
  table->Next();
  ASSERT_FALSE(table->Eof());
  for (int i = 0; i < 17; ++i) {
    const TField& f = *table->Fields(i);
    SCOPED_TRACE(f.FieldName());
    EXPECT_TRUE(f.IsNull());
    EXPECT_TRUE(f.Value().IsNull());
    EXPECT_EQ(f.DisplayText(), expect[i].NullDisplay);
  }
  table->Next();
  EXPECT_TRUE(table->Eof());
}

// Time, Number and Logical fields whose stored value is zero still read as values. Only the empty
// alpha field reads as null. Midnight reads as 0.0 and false reads as false.
TEST_F(ParadoxTableTest, OnlyAllZeroBytesAreNull) {
  {
    ParadoxWriter w(dir_ / "zero.db", {{"Clock", 'T'}, {"Number", 'N'}, {"Text", 'A', 5}, {"Flag", 'L'}});
    w.Add({TableValue::TimeOf(0, 0, 0), TableValue::Float(0), TableValue::Str(""), TableValue::Bool(false)});
  }
  auto table = bdetest::OpenTable(dir_ / "zero.db");
  EXPECT_FALSE(table->Fields(0)->IsNull()) << "midnight is a time";
  EXPECT_EQ(table->Fields(0)->AsDateTime(), 0.0);
  EXPECT_FALSE(table->Fields(1)->IsNull()) << "zero is a number";
  EXPECT_TRUE(table->Fields(2)->IsNull()) << "an empty alpha is blank";
  EXPECT_FALSE(table->Fields(3)->IsNull());
  EXPECT_FALSE(table->Fields(3)->AsBoolean());
}

TEST_F(ParadoxTableTest, DatesAndTimesNoCalendarShowsAreBlank) {
  {
    ParadoxWriter w(dir_ / "odd.db", {{"Day", 'D'}, {"Clock", 'T'}, {"Stamp", '@'}});
    w.Add({TableValue::DateOf(2000, 1, 1), TableValue::TimeOf(1, 0, 0),
           TableValue::Stamp(2000, 1, 1, 0, 0, 0)});
  }
  // Record 0 starts at 2048 + 6: a day number of 2,000,000,000, 25 hours,
  // and a timestamp of 1e300 ms.
  const std::string day = {'\xF7', '\x35', '\x94', '\x00'};
  const std::string hours25 = {'\x85', '\x5D', '\x4A', '\x80'};
  const std::string huge = {'\xFE', '\x37', '\xE4', '\x3C', '\x88', '\x00', '\x75', '\x9C'};
  // Offset 2054 is where the comment above places record 0. The 4 + 4 + 8 bytes overwrite the
  // three fields in field order as one contiguous run. Each field must then read as null instead
  // of throwing.
  bdetest::PatchFile(dir_ / "odd.db", 2054, day + hours25 + huge);
  auto table = bdetest::OpenTable(dir_ / "odd.db");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(table->Fields(i)->IsNull()) << i;
}

// With four records per block, 50 records fill 13 blocks, the last one holding 2. ReverseChain
// makes the file order differ from the chain order, yet the reader must still return ids 1 to 50
// in sequence.
TEST_F(ParadoxTableTest, RecordsFollowTheBlockChainNotTheFileOrder) {
  ParadoxWriterOptions options;
  options.RecordsPerBlock = 4;
  options.ReverseChain = true;
  options.Keyed = true;
  {
    ParadoxWriter w(dir_ / "chain.db", {{"Id", 'I'}, {"Name", 'A', 10}}, options);
    for (int i = 1; i <= 50; ++i) w.Add({TableValue::Int64(i), TableValue::Str("n" + std::to_string(i))});
  }
  auto table = bdetest::OpenTable(dir_ / "chain.db");
  EXPECT_EQ(table->RecordCount(), 50);
  int expected = 1;
  bde::TBookmark at30;
  for (; !table->Eof(); table->Next(), ++expected) {
    ASSERT_EQ(table->Fields(0)->AsInteger(), expected);
    // The bookmark is taken during the scan and used after Eof. It must bring back record 30, and
    // Next from it must continue the chain to 31.
    if (expected == 30) at30 = table->GetBookmark();
  }
  EXPECT_EQ(expected, 51);
  table->GotoBookmark(at30);
  // The field is looked up as "NAME" although it was declared as "Name", so lookup by name ignores
  // case.
  EXPECT_EQ(table->FieldByName("NAME")->AsString(), "n30");
  table->Next();
  EXPECT_EQ(table->Fields(0)->AsInteger(), 31);
}

TEST_F(ParadoxTableTest, TextIsConvertedFromTheTableCodePage) {
  // Each case stores the same bytes as both the field name and the value. This checks that header
  // text and record text are decoded the same way.
  struct Case {
    uint8_t Version;
    uint16_t CodePage;
    uint8_t SortOrder;
    const char* Driver;
    std::string Stored;
    const char* Utf8;
  };
  const Case cases[] = {
      {12, 1252, 0x62, "ANSIINTL", "\xE4", "ä"},
      {9, 866, 0xC0, "cyrr", "\x80\xAF", "Ап"},
      {4, 0, 0xC0, "", "\x80", "А"},               // 3.5: the sort byte names the Cyrillic driver
      {3, 0, 0x00, "", "\x84", "ä"},               // 3.0: code page 437
      {9, 437, 0x62, "ANSIINTL", "\xE4", "ä"},     // an ANSI driver beats the DOS code page
      {12, 0, 0x54, "intl850", "\x84\xD0", "äð"},  // no code page: the driver's
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Utf8);
    ParadoxWriterOptions options;
    options.FileVersion = c.Version;
    options.CodePage = c.CodePage;
    options.SortOrder = c.SortOrder;
    options.LanguageDriver = c.Driver;
    const auto path = dir_ / ("cp" + std::to_string(n++) + ".db");
    {
      ParadoxWriter w(path, {{"T" + c.Stored, 'A', 10}}, options);
      w.Add({TableValue::Str(c.Stored)});
    }
    // The second argument is the code page that text is handed out in. Here it is UTF-8, to match
    // the Utf8 column.
    auto table = bdetest::OpenTable(path, rtl::CpUtf8);
    EXPECT_EQ(table->Fields(0)->AsString(), c.Utf8);
    EXPECT_EQ(table->Fields(0)->FieldName(), std::string("T") + c.Utf8);
  }
  // Into a Windows ANSI page: characters it lacks become '?'.
  auto table = bdetest::OpenTable(dir_ / "cp1.db", 1252);
  EXPECT_EQ(table->Fields(0)->AsString(), "??");
}

// Encrypts a plain fixture table in place the way Paradox does.
void Encrypt(const std::filesystem::path& db, const std::string& password, bool v4Header) {
  // The header size is read from bytes 2 and 3 and the block size, in units of 1024, from byte 5.
  // The password checksum becomes the key. Every whole data block after the header is encrypted
  // with its 1-based block number. A sibling .mb file, when present, is encrypted in whole
  // 256-byte chunks with the same key.
  std::string bytes = kztest::ReadFile(db);
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  const uint32_t key = bde::paradox::PasswordChecksum(password);
  const uint16_t headerSize = bde::LoadLE16(p + 2);
  const uint32_t blockSize = p[5] * 1024u;
  // put32 writes little-endian.
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = (v >> (8 * i)) & 0xFF;
  };
  // With v4Header, offset 0x25 gets the fixed 0xFF00FF00 marker and the key goes to 0x5C.
  // Otherwise the key itself sits at 0x25.
  put32(0x25, v4Header ? 0xFF00FF00u : key);
  if (v4Header) put32(0x5C, key);
  // Only blocks that end inside the file are counted. For example, with a 2048-byte header,
  // 2048-byte blocks and a 6144-byte file, k takes the values 1 and 2.
  for (uint32_t k = 1; headerSize + k * blockSize <= bytes.size(); ++k)
    bde::paradox::EncryptDataBlock(p + headerSize + (k - 1) * blockSize, blockSize, key, k);
  kztest::WriteFile(db, bytes);
  std::filesystem::path mb = db;
  mb.replace_extension(".mb");
  if (!std::filesystem::exists(mb)) return;
  std::string blob = kztest::ReadFile(mb);
  for (size_t i = 0; i + 256 <= blob.size(); i += 256)
    bde::paradox::EncryptBlobChunk(reinterpret_cast<uint8_t*>(blob.data()) + i, key);
  kztest::WriteFile(mb, blob);
}

TEST_F(ParadoxTableTest, EncryptedTablesOpenOnlyWithTheirPassword) {
  EXPECT_EQ(bde::paradox::PasswordChecksum("rparadox"), 0x8848F16Eu);
  // An empty password checksums to 0.
  EXPECT_EQ(bde::paradox::PasswordChecksum(""), 0u);
  for (const uint8_t version : {uint8_t{4}, uint8_t{12}}) {
    SCOPED_TRACE(int{version});
    ParadoxWriterOptions options;
    options.FileVersion = version;
    const auto path = dir_ / ("secret" + std::to_string(version) + ".db");
    const std::string memo(3000, 'm');
    {
      ParadoxWriter w(path, {{"Id", 'I'}, {"Notes", 'M', 10}}, options);
      // Odd ids carry a 3000-character memo and even ids a short one, so both lengths must come
      // back through decryption.
      for (int i = 1; i <= 300; ++i) w.Add({TableValue::Int64(i), TableValue::Str(i % 2 ? memo : "short")});
    }
    // version >= 5 selects the v4Header layout, so versions 4 and 12 cover both key placements.
    Encrypt(path, "s3cret", version >= 5);

    // The order matters. With no password the open fails. "S3CRET" is then rejected, so the case
    // of a password counts. Once the right one is added, opening must succeed even though the
    // wrong one is still in the session.
    bde::Session().RemoveAllPasswords();
    EXPECT_NE(bdetest::OpenError(path).find("Table is encrypted and no password was given"),
              std::string::npos);
    bde::Session().AddPassword("S3CRET");
    EXPECT_NE(bdetest::OpenError(path).find("Invalid password"), std::string::npos);
    bde::Session().AddPassword("s3cret");
    auto table = bdetest::OpenTable(path);
    int id = 0;
    for (; !table->Eof(); table->Next()) {
      ASSERT_EQ(table->Fields(0)->AsInteger(), ++id);
      ASSERT_EQ(table->Fields(1)->AsString(), id % 2 ? memo : "short");
    }
    EXPECT_EQ(id, 300);
  }
}

}  // namespace
