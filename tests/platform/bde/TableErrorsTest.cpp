// Damaged and unsupported tables: every problem ends in one EDBEngineError
// naming the file and the problem, never in a crash or garbage.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <vector>

#include "platform/bde/DBTables.h"
#include "tests/platform/bde/TableFixture.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using kztest::TableValue;

// Little-endian bytes, low byte first, as the patched Paradox and dBase headers store their
// integers: Le16(0xF000) gives 0x00 0xF0, and Le32(3001) gives 0xB9 0x0B 0x00 0x00 (low half, then
// high half).
std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// Cuts the file to `size` bytes, so anything meant to lie past that point is lost.
void Truncate(const fs::path& p, uintmax_t size) { fs::resize_file(p, size); }

// people.db: v7, Id (I) + Notes (M, leader 10); record size 24, header and
// blocks of 2048 bytes. Record 0 (at 2054) has a 3000-byte memo in a single
// .mb block at 4096, record 1 (at 2078) a 100-byte memo in a sub-allocated
// block, record 2 a memo inside its leader.
void WriteParadox(const fs::path& db) {
  // The record size of 24 is 4 bytes of Id, the 10-byte leader and the memo's 10-byte blob
  // pointer. The pointer's 4-byte offset word starts 14 bytes into a record and its 4-byte length
  // 18 bytes in. Hence the cases patch 2068 and 2072 for record 0 (2054 + 14, + 18) and 2092 for
  // record 1 (2078 + 14).
  kztest::ParadoxWriter w(db, {{"Id", 'I'}, {"Notes", 'M', 10}});
  // 3000 and 100 bytes outgrow the 10-byte leader and go to people.mb. "hi" fits in the leader, so
  // record 2 keeps its memo even without the .mb file.
  w.Add({TableValue::Int64(1), TableValue::Str(std::string(3000, 'a'))});
  w.Add({TableValue::Int64(2), TableValue::Str(std::string(100, 'b'))});
  w.Add({TableValue::Int64(3), TableValue::Str("hi")});
}

// notes.dbf: dBase IV, NAME (C 8) + NOTES (M); header 97 bytes, records of 19.
void WriteDbase(const fs::path& dbf, uint8_t version) {
  // The 0xF5 table keeps its memos in fox.fpt with 64-byte blocks. The 0x8B table uses 512-byte
  // .dbt blocks, so its first memo block starts at 512 and MemoBadLength patches 516, 4 bytes into
  // it.
  kztest::DBaseWriterOptions options;
  options.Version = version;
  options.MemoBlockSize = version == 0xF5 ? 64 : 512;
  // A 19-byte record is the deletion flag, 8 bytes of NAME and a 10-byte memo block number. The
  // 97-byte header is 32 bytes plus two 32-byte field descriptors and the terminator at 96. So the
  // first field's type byte sits at 43 (32 + 11) and record 0's NOTES at 106 (97 + 1 + 8).
  kztest::DBaseWriter w(dbf, {{"NAME", 'C', 8}, {"NOTES", 'M'}}, options);
  for (int i = 0; i < 3; ++i) w.Add({TableValue::Str("n"), TableValue::Str(std::string(600, 'm'))});
}

// One damage scenario. Damage edits the fixture files in place. File is the file whose full path
// the message must contain, which is the memo file for blob damage. Problem is text the message
// must contain.
struct Case {
  const char* Name;
  std::function<void(const fs::path& dir)> Damage;  // on a fresh fixture in dir
  const char* File;                                 // the file the message names
  const char* Problem;
};

// Lets gtest print a case by its name rather than dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.Name; }

class TableErrorsTest : public ::testing::TestWithParam<Case> {};

TEST_P(TableErrorsTest, RaisesOneErrorNamingTheFileAndTheProblem) {
  const Case& c = GetParam();
  kztest::TempDir dir;
  // All three tables are rewritten for each case, so every Damage starts from undamaged files.
  WriteParadox(dir / "people.db");
  WriteDbase(dir / "notes.dbf", 0x8B);
  WriteDbase(dir / "fox.dbf", 0xF5);
  c.Damage(dir.Path());
  // The table to open follows from File: the stem people opens people.db, any other stem its .dbf.
  // So "fox.fpt" opens fox.dbf and "notes.dbt" opens notes.dbf.
  const std::string stem = fs::path(c.File).stem().string();
  const std::string table = stem == "people" ? "people.db" : stem + ".dbf";
  // OpenError also reads every field of every record, so damage met only while reading a memo
  // still raises.
  const std::string message = bdetest::OpenError(dir / table);
  EXPECT_NE(message.find(c.Problem), std::string::npos) << message;
  EXPECT_NE(message.find((dir / c.File).string()), std::string::npos) << message;
  // Only bytes 0 to 31 fail this check. Bytes from 0x80 up pass whether char is signed or not, so
  // text in other code pages may appear.
  EXPECT_TRUE(std::none_of(message.begin(), message.end(), [](char ch) { return ch >= 0 && ch < ' '; }))
      << "control bytes go into messages as 0xNN: " << message;
}

// Worked values: room for 85 records is the 2048-byte data block after the header over the 24-byte
// record size, rounded down (85.3). 0x900 is 2304, not a multiple of the 2048-byte block. 97 + 2 *
// 19 + 5 leaves two whole records and 5 bytes of a third. The .fpt length is written as raw bytes
// because FoxPro memo headers are big-endian, at 4 bytes into the block at 512. Le32(0x100000FF)
// keeps the low index byte 0xFF but moves the offset far past people.mb.
const Case kCases[] = {
    {"MissingTable", [](const fs::path& d) { fs::remove(d / "people.db"); }, "people.db",
     "Table does not exist"},
    {"MissingBlobFile", [](const fs::path& d) { fs::remove(d / "people.mb"); }, "people.db",
     "Blob file .MB is missing"},
    {"ShortHeader", [](const fs::path& d) { Truncate(d / "people.db", 0x40); }, "people.db", "too short"},
    {"HeaderSizeBeyondFile", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2, Le16(0xF000)); },
     "people.db", "header size"},
    {"HugeRecordCount", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 6, Le32(0x7FFFFFFF)); },
     "people.db", "the header counts 2147483647 records, the file has room for 85"},
    {"NotATable", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 4, "\x01"); }, "people.db",
     "Not a Paradox table"},
    {"UnknownVersion", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x39, "\x02"); },
     "people.db", "Unsupported Paradox file version"},
    {"BlockSizeZero", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 5, std::string(1, '\0')); },
     "people.db", "block size"},
    {"TooManyFields", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x21, Le16(0xFFFF)); },
     "people.db", "do not fit the header"},
    {"RecordSizeMismatch", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0, Le16(30)); },
     "people.db", "does not match its fields"},
    {"UnknownFieldType", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x78, "\x30"); },
     "people.db", "field 'Id' has type 0x30"},
    {"ChainLoops", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2048, Le16(1)); }, "people.db",
     "loops"},
    {"FirstBlockOutsideFile", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x0E, Le16(9)); },
     "people.db", "lies outside the file"},
    {"FirstBlockZeroed", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x0E, Le16(0)); },
     "people.db", "the header counts 3 records, its data blocks hold 0"},
    {"RecordCountLowered", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 6, Le32(2)); },
     "people.db", "the header counts 2 records, its data blocks hold 3"},
    {"HeaderSizeOffTheBlocks", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2, Le16(0x900)); },
     "people.db", "Corrupt"},
    {"RecordsRunPastBlock",
     [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2052, Le16(0x7FFF)); }, "people.db",
     "run past the block"},
    {"BlobOutsideFile",
     [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2068, Le32(0x100000FF)); }, "people.mb",
     "of field 'Notes': outside the file"},
    {"BlobLengthDiffers", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2072, Le32(3001)); },
     "people.mb", "length differs"},
    {"BlobBlockType", [](const fs::path& d) { bdetest::PatchFile(d / "people.mb", 4096, "\x04"); },
     "people.mb", "is not a blob block"},
    {"BlobTruncated", [](const fs::path& d) { Truncate(d / "people.mb", 4096 + 100); }, "people.mb",
     "runs past the end"},
    {"SubBlobIndex", [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2092, "\x50"); },
     "people.mb", "out of range"},
    {"FoxBase", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 0, "\x02"); }, "notes.dbf",
     "FoxBase"},
    {"UnknownDbfVersion", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 0, "\x99"); },
     "notes.dbf", "Not a supported dBase table"},
    {"DbfTooShort", [](const fs::path& d) { Truncate(d / "notes.dbf", 20); }, "notes.dbf", "shorter than 32"},
    {"DbfHeaderLength", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 8, Le16(0xFFFF)); },
     "notes.dbf", "header length"},
    {"DbfRecordLengthZero", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 10, Le16(0)); },
     "notes.dbf", "record length 0"},
    {"DbfFieldOutsideRecord", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 10, Le16(5)); },
     "notes.dbf", "lies outside the record length"},
    {"DbfFieldsNotTerminated", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 96, "X"); },
     "notes.dbf", "not terminated"},
    {"DbfUnknownType", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 43, "S"); }, "notes.dbf",
     "Unsupported field type 'S' in field 'NAME'"},
    {"DbfNulFieldType",
     [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 43, std::string(1, '\0')); }, "notes.dbf",
     "Unsupported field type 0x00 in field 'NAME'"},
    {"DbfCutInsideRecords", [](const fs::path& d) { Truncate(d / "notes.dbf", 97 + 2 * 19 + 5); },
     "notes.dbf", "its header counts 3 records, the file holds 2 whole records"},
    {"DbfHugeRecordCount",
     [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 4, Le32(0x7FFFFFFF)); }, "notes.dbf",
     "its header counts 2147483647 records, the file holds 3 whole records"},
    {"MissingMemoFile", [](const fs::path& d) { fs::remove(d / "notes.dbt"); }, "notes.dbf",
     "Memo file .dbt is missing"},
    {"MemoOutsideFile", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 106, "     99999"); },
     "notes.dbt", "Memo block 99999 of field 'NOTES' lies outside the memo file"},
    {"MemoBadLength", [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbt", 516, Le32(0x7FFFFFFF)); },
     "notes.dbt", "bad length"},
    {"FptBlockSizeZero", [](const fs::path& d) { bdetest::PatchFile(d / "fox.fpt", 6, Le16(0)); }, "fox.fpt",
     "block size 0"},
    {"FptLengthPastEnd",
     [](const fs::path& d) { bdetest::PatchFile(d / "fox.fpt", 516, "\x7F\xFF\xFF\xFF"); }, "fox.fpt",
     "runs past the end"},
};

// Names each instance after Case::Name, for example
// Damaged/TableErrorsTest.RaisesOneErrorNamingTheFileAndTheProblem/ChainLoops. The names must
// therefore stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Damaged, TableErrorsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.Name);
                         });

// Opened for salvage, the same damage gives the records that can be read:
// the fields whose data is lost are empty, and the log counts what was
// given up.
TEST(TableSalvage, DamagedTablesGiveUpOnlyWhatIsLost) {
  // Rows holds each record read as its two fields' text joined by '|'. Kind and Count are the
  // salvage log entry the damage must produce and how often.
  struct Salvaged {
    const char* Name;
    std::function<void(const fs::path& dir)> Damage;
    const char* Table;
    std::vector<std::string> Rows;  // "first field|second field" per record
    bde::SalvageLog::Kind Kind;
    int64_t Count;
  };
  const std::string a3000(3000, 'a'), b100(100, 'b'), m600(600, 'm');
  // Lost data reads as empty text, not as an error. MissingBlobFile empties both memos kept in
  // people.mb, keeps "hi" from its leader, and logs the missing file once rather than once per
  // record. RecordsRunPastBlock gives up its one data block, so no row is left.
  const Salvaged cases[] = {
      {"MissingBlobFile",
       [](const fs::path& d) { fs::remove(d / "people.mb"); },
       "people.db",
       {"1|", "2|", "3|hi"},
       bde::SalvageLog::MissingMemoFile,
       1},
      {"BlobOutsideFile",
       [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2068, Le32(0x100000FF)); },
       "people.db",
       {"1|", "2|" + b100, "3|hi"},
       bde::SalvageLog::DamagedMemo,
       1},
      {"RecordCountLowered",
       [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 6, Le32(2)); },
       "people.db",
       {"1|" + a3000, "2|" + b100, "3|hi"},
       bde::SalvageLog::UncountedRecords,
       1},
      {"FirstBlockZeroed",
       [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 0x0E, Le16(0)); },
       "people.db",
       {"1|" + a3000, "2|" + b100, "3|hi"},
       bde::SalvageLog::DamagedHeader,
       1},
      {"RecordsRunPastBlock",
       [](const fs::path& d) { bdetest::PatchFile(d / "people.db", 2052, Le16(0x7FFF)); },
       "people.db",
       {},
       bde::SalvageLog::DamagedBlock,
       1},
      {"MissingMemoFile",
       [](const fs::path& d) { fs::remove(d / "notes.dbt"); },
       "notes.dbf",
       {"n|", "n|", "n|"},
       bde::SalvageLog::MissingMemoFile,
       1},
      {"MemoOutsideFile",
       [](const fs::path& d) { bdetest::PatchFile(d / "notes.dbf", 106, "     99999"); },
       "notes.dbf",
       {"n|", "n|" + m600, "n|" + m600},
       bde::SalvageLog::DamagedMemo,
       1},
      {"DbfCutInsideRecords",
       [](const fs::path& d) { Truncate(d / "notes.dbf", 97 + 2 * 19 + 5); },
       "notes.dbf",
       {"n|" + m600, "n|" + m600},
       bde::SalvageLog::MissingRecords,
       1},
  };
  for (const Salvaged& c : cases) {
    SCOPED_TRACE(c.Name);
    kztest::TempDir dir;
    WriteParadox(dir / "people.db");
    WriteDbase(dir / "notes.dbf", 0x8B);
    c.Damage(dir.Path());
    bde::TTable table;
    table.SetDatabaseName(dir.Path().string());
    table.SetTableName(c.Table);
    // Salvage is switched on before Open. Without it, the same damage raises in the cases above.
    table.SetSalvage(true);
    table.Open();
    std::vector<std::string> rows;
    // Both fields of every record are read, so memo damage is met inside this loop.
    for (; !table.Eof(); table.Next())
      rows.push_back(table.Fields(0)->AsString() + "|" + table.Fields(1)->AsString());
    EXPECT_EQ(rows, c.Rows);
    // RecordCount must agree with the records actually read, not with the header's count:
    // RecordCountLowered says 2, and three are read.
    EXPECT_EQ(table.RecordCount(), static_cast<int>(c.Rows.size()));
    EXPECT_EQ(table.Salvaged().Count(c.Kind), c.Count) << table.Salvaged().Summary();
  }
}

TEST(TableSalvage, AnUndamagedTableGivesUpNothing) {
  kztest::TempDir dir;
  WriteParadox(dir / "people.db");
  bde::TTable table;
  table.SetDatabaseName(dir.Path().string());
  table.SetTableName("people.db");
  table.SetSalvage(true);
  table.Open();
  // Every memo is read, the 3000-byte one in its own block and the sub-allocated one alike, so a
  // wrong log entry from either would show.
  for (; !table.Eof(); table.Next()) (void)table.Fields(1)->AsString();
  EXPECT_TRUE(table.Salvaged().Empty()) << table.Salvaged().Summary();
}

TEST(TableErrors, DbfWithoutTheEndOfFileByteReadsEveryRecord) {
  kztest::TempDir dir;
  WriteDbase(dir / "notes.dbf", 0x8B);
  // 97 + 3 * 19 ends the file right after the third record, dropping any byte that follows it.
  Truncate(dir / "notes.dbf", 97 + 3 * 19);
  auto table = bdetest::OpenTable(dir / "notes.dbf");
  int n = 0;
  for (; !table->Eof(); table->Next()) ++n;
  EXPECT_EQ(n, 3);
  EXPECT_EQ(table->RecordCount(), 3);
}

// ids.db: one long integer per record (record size 4), two records to a
// block of 2048 bytes; `count` records.
fs::path WriteIds(const fs::path& dir, int count) {
  // Two records to a block gives several data blocks for only a few records.
  kztest::ParadoxWriterOptions options;
  options.RecordsPerBlock = 2;
  const fs::path db = dir / "ids.db";
  kztest::ParadoxWriter w(db, {{"Id", 'I'}}, options);
  for (int i = 1; i <= count; ++i) w.Add({TableValue::Int64(i)});
  return db;
}

// The last data block may end with the file right after its last record;
// a block cut inside a record is damaged.
TEST(TableErrors, ParadoxLastBlockStoredShort) {
  // Counts 1, 4 and 5 give 1, 2 and 3 blocks, whose last blocks hold 1, 2 and 1 records.
  for (const int count : {1, 4, 5}) {
    SCOPED_TRACE(count);
    kztest::TempDir dir;
    const fs::path db = WriteIds(dir.Path(), count);
    const int blocks = (count + 1) / 2;
    // The last data block is taken to begin 2048 bytes before the end of the file as written.
    const uintmax_t lastBlock = fs::file_size(db) - 2048;
    // The cut falls right after the last record: 6 bytes of block header plus 4 per record in that
    // block. For count 5 that is the last block's start + 10.
    Truncate(db, lastBlock + 6 + 4 * (count - 2 * (blocks - 1)));
    auto table = bdetest::OpenTable(db);
    std::vector<int> ids;
    for (; !table->Eof(); table->Next()) ids.push_back(table->Fields(0)->AsInteger());
    std::vector<int> expected(count);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(table->RecordCount(), count);

    // One byte less cuts into the last record itself, which must now raise.
    Truncate(db, fs::file_size(db) - 1);
    const std::string message = bdetest::OpenError(db);
    // With one record, the cut block is the only one, and the error comes from the header's count.
    // Otherwise it names the last block, e.g. "data block 3" for count 5.
    const std::string problem =
        count == 1 ? "the file ends inside data block 1; the header counts 1 records, the file has room for 0"
                   : "data block " + std::to_string(blocks) + ": the file ends inside its records";
    EXPECT_NE(message.find(problem), std::string::npos) << message;
    EXPECT_NE(message.find(db.string()), std::string::npos) << message;
  }
}

// Only .db and .dbf tables appear elsewhere here; a .txt name must be refused as an unknown type.
TEST(TableErrors, UnknownExtensionIsRefused) {
  kztest::TempDir dir;
  kztest::WriteFile(dir / "data.txt", "x");
  EXPECT_NE(bdetest::OpenError(dir / "data.txt").find("Unknown table type"), std::string::npos);
}

}  // namespace
