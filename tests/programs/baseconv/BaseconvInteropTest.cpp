// BASECONV's databases read by readers nobody here wrote: mdbtools (schema,
// values) and mdb-reader; databases that Access made, extended and appended to.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;

// Skips rather than fails when mdb-export or mdb-schema is missing; as a macro, its GTEST_SKIP
// returns from the test body that uses it.
#define REQUIRE_MDBTOOLS() \
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)"
#define REQUIRE_MDBREADER() \
  if (!HaveMdbReader()) GTEST_SKIP() << "node or mdb-reader missing (cd tests/node && npm install)"

// Runs a tool, records a failure with its error output on a nonzero exit, and returns standard
// output either way, so callers compare whatever was printed.
std::string MdbTool(const std::vector<std::string>& args) {
  const RunResult r = kztest::Run(args);
  EXPECT_EQ(r.ExitCode, 0) << args[0] << ": " << r.Err;
  return r.Out;
}

// Pieces of text ended by `end` (the last one may lack it).
std::vector<std::string> Split(const std::string& text, const std::string& end = "\n") {
  // An empty text gives no pieces, and a final separator gives no empty last piece: "a|\nb|\n"
  // split on "|\n" gives "a" and "b". Empty pieces in the middle are kept.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find(end, start);
    if (stop == std::string::npos) stop = text.size();
    out.push_back(text.substr(start, stop - start));
    start = stop + end.size();
  }
  return out;
}
std::vector<std::string> Lines(const std::string& text) { return Split(text); }

// The records of a table as mdb-export prints them, binary values in hex.
std::vector<std::string> ExportedRecords(const fs::path& file, const std::string& table) {
  // With -R, "|" plus a newline ends each row, so a newline inside a memo doesn't split a record;
  // dates and times print in one fixed format and binary values as hex.
  return Split(MdbTool({"mdb-export", "-D", "%Y-%m-%d %H:%M:%S", "-T", "%Y-%m-%d %H:%M:%S", "-b", "hex", "-R",
                        "|\n", file.string(), table}),
               "|\n");
}

class BaseconvInterop : public ::testing::Test {
 protected:
  // Writes the all-types source table, converts it into types.mdb as table Types with any extra
  // arguments appended, and stops the test on a nonzero exit.
  void Convert(const std::vector<std::string>& extra = {}) {
    const fs::path table = kztest::access::WriteAllTypesTable(dir_.Path());
    std::vector<std::string> args = {table.string(), "types.mdb", "Types"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = Baseconv(args, dir_.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }
  fs::path File() const { return dir_ / "types.mdb"; }
  // Each test gets its own temporary folder, which is also BASECONV's working folder.
  TempDir dir_;
};

TEST_F(BaseconvInterop, MdbSchemaShowsTheTypesAndSizes) {
  REQUIRE_MDBTOOLS();
  Convert();
  EXPECT_EQ(MdbTool({"mdb-tables", "-1", File().string()}), "Types\n");
  const std::string schema = MdbTool({"mdb-schema", "-T", "Types", File().string(), "access"});
  // Each line is a field's name and type as mdb-schema prints them in Access form; each needs only
  // to occur somewhere in the schema.
  for (const char* line :
       {"[Name]\t\t\tText (20)", "[Amount]\t\t\tDouble", "[Price]\t\t\tCurrency", "[Qty]\t\t\tInteger",
        "[Id]\t\t\tLong Integer", "[Auto]\t\t\tLong Integer", "[Exact]\t\t\tDouble", "[Day]\t\t\tDateTime",
        "[Clock]\t\t\tDateTime", "[Stamp]\t\t\tDateTime", "[Paid]\t\t\tBoolean NOT NULL", "[Raw]\t\t\tOLE",
        "[Note]\t\t\tMemo/Hyperlink", "[Data]\t\t\tOLE", "[Styled]\t\t\tOLE", "[Object]\t\t\tOLE",
        "[Photo]\t\t\tOLE"})
    EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
}

TEST_F(BaseconvInterop, MdbExportReadsTheValues) {
  REQUIRE_MDBTOOLS();
  Convert();
  const auto records = ExportedRecords(File(), "Types");
  // The header line plus four records.
  ASSERT_EQ(records.size(), 5u);
  EXPECT_EQ(records[0],
            "Name,Amount,Price,Qty,Id,Auto,Exact,Day,Clock,Stamp,Paid,Raw,Note,Data,Styled,Object,Photo");
  EXPECT_EQ(records[1],
            "\"M\xC3\xBCller & S\xC3\xB6hne\",1234.5,19.9900,200,70000,1,12.34,\"2002-03-05 00:00:00\","
            "\"1899-12-30 14:07:30\",\"2002-03-05 14:07:30\",1,\"01020304\",\"First line\r\nsecond line\","
            "\"424C4F42\",\"7B5C727466207374796C65647D\",\"4F4C45\",\"0100000106000000424D78787878\"");
  // Only the start of the second data row is compared, because its date before 1900 and its long
  // values are what mdbtools cannot show; MdbReaderReadsEveryValue checks them.
  EXPECT_EQ(records[2].rfind("\"Caf\xC3\xA9 \xE2\x82\xAC 5\",-0.25,-5.0000,-32767,-2147483647,2,-0.5,", 0),
            0u)
      << records[2].substr(0, 200);
  EXPECT_EQ(records[3], ",,,,,3,,,,,0,,,,,,") << "nulls (a Boolean is never Null, an AutoNumber counts on)";
  EXPECT_EQ(records[4], "\"zeros\",0,0.0000,0,0,4,0,,,,0,,,,,,");
}

TEST_F(BaseconvInterop, ATableNameTypedInUtf8AndTwoFieldsOfOneName) {
  REQUIRE_MDBTOOLS();
  {
    // The third field repeats POINT_ID, so the conversion must keep it as a separate column.
    DBaseWriter writer(dir_ / "points.dbf", {{"POINT_ID", 'N', 5}, {"NAME", 'C', 5}, {"POINT_ID", 'C', 5}});
    writer.Add({TableValue::Int64(7), TableValue::Str("a"), TableValue::Str("x")});
  }
  ScopedEnv env;
  // Under a UTF-8 locale, the table name typed on the command line must come back from mdb-tables
  // byte for byte.
  env.Set("LC_ALL", "C.UTF-8");
  // The literal is split so that the "e" doesn't continue the hex escape before it.
  const std::string name =
      "Gr\xC3\xB6\xC3\x9F"
      "e";
  const RunResult r = Baseconv({"points.dbf", "points.mdb", name}, dir_.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  EXPECT_EQ(MdbTool({"mdb-tables", "-1", (dir_ / "points.mdb").string()}), name + "\n");
  const auto records = ExportedRecords(dir_ / "points.mdb", name);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "POINT_ID,NAME,POINT_ID_2") << "the later field gets a name of its own";
  EXPECT_EQ(records[1], "7,\"a\",\"x\"") << "each column holds its own field's value";
}

TEST_F(BaseconvInterop, ATwoDigitYearFormatKeepsTheCentury) {
  REQUIRE_MDBTOOLS();
  {
    DBaseWriter writer(dir_ / "born.dbf", {{"BORN", 'D', 8}, {"SIZE", 'N', 12, 4}});
    writer.Add({TableValue::DateOf(1959, 1, 3), TableValue::Float(1234.5678)});
    writer.Add({TableValue::DateOf(2041, 12, 31), TableValue::Float(-0.25)});
  }
  ScopedEnv env;
  // A two-digit-year short date and comma decimals must change neither stored dates nor numbers:
  // 1959 and 2041 keep their centuries, and 1234.5678 stays a number.
  env.Set("KZ_FORMAT_SETTINGS",
          "ShortDateFormat=dd.MM.yy;DateSeparator=.;DecimalSeparator=,;ThousandSeparator=.");
  const RunResult r = Baseconv({"born.dbf", "born.mdb", "Born"}, dir_.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const auto records = ExportedRecords(dir_ / "born.mdb", "Born");
  EXPECT_EQ(records, (std::vector<std::string>{"BORN,SIZE", "\"1959-01-03 00:00:00\",1234.5678",
                                               "\"2041-12-31 00:00:00\",-0.25"}));
}

TEST_F(BaseconvInterop, MdbReaderReadsEveryValue) {
  REQUIRE_MDBREADER();
  Convert();
  const RunResult r = kztest::Run({"node", NodeScript("jet_rows.mjs").string(), File().string(), "Types"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const auto lines = Lines(r.Out);
  // 1 + 1 + 17 + 4 = 23 lines; with the four rows last, index 20 is the second data row and index
  // 21 the third.
  ASSERT_EQ(lines.size(), 1u + 1u + 17u + 4u) << r.Out;
  EXPECT_EQ(lines[0], "password null");
  EXPECT_EQ(lines[1], "rowCount 4");
  // Fields of row 2: dates before 1900 and long blobs, which mdbtools cannot show.
  std::vector<std::string> fields;
  // The first four characters of the line come before the fields and are skipped; start may equal
  // the size, so an empty last field is still taken, and the loop ends once start passes the end.
  for (size_t start = 4, end; start <= lines[20].size(); start = end + 1) {
    end = lines[20].find('\t', start);
    if (end == std::string::npos) end = lines[20].size();
    fields.push_back(lines[20].substr(start, end - start));
  }
  ASSERT_EQ(fields.size(), 17u) << lines[20];
  EXPECT_EQ(fields[7], "-3786825600000") << "1850-01-01 in milliseconds since 1970";
  EXPECT_EQ(fields[12].size(), 10000u) << "5000-character memo, hex";
  std::string blobHex;
  // LongBlob's bytes as lowercase hex, high nibble first, to match the reader's hex output.
  for (unsigned char c : kztest::access::LongBlob()) {
    static const char* digits = "0123456789abcdef";
    blobHex += digits[c >> 4];
    blobHex += digits[c & 15];
  }
  // Fields 13 to 15 are Data, Styled and Object in the header order, and in this row each holds
  // the long blob.
  for (int i : {13, 14, 15}) EXPECT_EQ(fields[i], blobHex) << "field " << i;
  // Only the third data row's line past its first four characters is searched for the reader's
  // null mark.
  for (const std::string& f : {lines[21].substr(4)})
    EXPECT_NE(f.find("\\N"), std::string::npos) << "nulls of row 3";
}

TEST_F(BaseconvInterop, AccessMadeDatabasesGetATableAndKeepTheirOwn) {
  KZ_REQUIRE_TESTDATA();
  REQUIRE_MDBTOOLS();
  const fs::path table = kztest::access::WriteAllTypesTable(dir_.Path());
  for (const char* sample : {"access2000_empty.mdb", "access2000_alltypes.mdb"}) {
    SCOPED_TRACE(sample);
    const fs::path file = dir_ / sample;
    fs::copy_file(TestDataDir() / "mdb" / sample, file, fs::copy_options::overwrite_existing);
    // Owner write is added so that BASECONV can update the copy whatever the sample's mode.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const std::string before = MdbTool({"mdb-tables", "-1", file.string()});
    std::vector<std::string> exports;
    // Every table's export before the runs, to compare with the same tables afterwards.
    for (const std::string& t : Lines(before)) exports.push_back(MdbTool({"mdb-export", file.string(), t}));

    // The second run replaces the table the first one added, so there must be exactly one table
    // more, holding only the second run's four records.
    for (int run = 0; run < 2; ++run) {
      const RunResult r = Baseconv({table.string(), file.string(), "Added"}, dir_.Path());
      ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    }
    const auto after = Lines(MdbTool({"mdb-tables", "-1", file.string()}));
    EXPECT_NE(std::find(after.begin(), after.end(), "Added"), after.end());
    EXPECT_EQ(after.size(), Lines(before).size() + 1);
    EXPECT_EQ(ExportedRecords(file, "Added").size(), 1u + 4u) << "the second run's records";
    size_t i = 0;
    for (const std::string& t : Lines(before))
      EXPECT_EQ(MdbTool({"mdb-export", file.string(), t}), exports[i++]) << "table " << t << " unchanged";
  }
}

// A database that gets the same table every night: the pages of the table a
// run replaces (its long values too, which no map lists in Jet 3) take the
// next run's rows, so the file settles; the old table stays whole until the
// run's commit, so near twice the table.
TEST_F(BaseconvInterop, AnAccess97DatabaseSettlesOverTwentyReplacingRuns) {
  KZ_REQUIRE_TESTDATA();
  REQUIRE_MDBTOOLS();
  {
    DBaseWriterOptions options;
    options.Version = 0x83;
    DBaseWriter w(dir_ / "nightly.dbf", {{"NAME", 'C', 30}, {"AMOUNT", 'N', 12, 2}, {"NOTE", 'M'}}, options);
    // 600 rows; every fourth has a memo of 300 + i characters (300 up to 896), and the rest an
    // empty one.
    for (int i = 0; i < 600; ++i)
      w.Add({TableValue::Str("Name " + std::to_string(i)), TableValue::Float(i * 1.25),
             TableValue::Str(i % 4 == 0 ? std::string(300 + i, char('a' + i % 26)) : "")});
    w.Close();
  }
  const fs::path file = dir_ / "old97.mdb";
  fs::copy_file(TestDataDir() / "mdb" / "access97_made_by_access.mdb", file);
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  // Without java and the Jackcess check, the runs still happen and only mdbtools reads the
  // results.
  const bool jackcess = HaveReaders();
  if (!jackcess) std::printf("java or the Jackcess check missing: only mdbtools reads the results\n");
  std::vector<uintmax_t> sizes;
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const RunResult r = Baseconv({"nightly.dbf", file.string(), "Nightly"}, dir_.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    sizes.push_back(fs::file_size(file));
    // Every run must leave the file at Jet version 3.
    EXPECT_EQ(jet::Database::FileVersion(file.string()), 3);
    EXPECT_EQ(ExportedRecords(file, "Nightly").size(), 1u + 600u);
    if (jackcess) ExpectJackcessAccepts(file, "");
  }
  // The second run is the first to hold the old table and the new side by
  // side; after it only the catalogue's rows add a page now and then.
  for (size_t run = 2; run < sizes.size(); ++run) EXPECT_LE(sizes[run], sizes[1] * 6 / 5) << "run " << run;
  // Exactly two tables must remain, so the replaced Nightly tables never pile up.
  EXPECT_EQ(Lines(MdbTool({"mdb-tables", "-1", file.string()})).size(), 2u) << "Nightly and Access's Table1";
}

}  // namespace
}  // namespace kztest::baseconv
