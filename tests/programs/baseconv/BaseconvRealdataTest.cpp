// BASECONV over every table of the sample corpus: each converts into a table
// whose values mdb-export reads as the table's expected CSV, or the table is
// one of those refused with a clear report (exit code 1); mdb-reader reads
// each database without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "tests/programs/baseconv/BaseconvFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/ScopedEnv.h"

namespace kztest::baseconv {
namespace {

namespace fs = std::filesystem;

// Tables BASECONV refuses, with a word of the report that says why.
const std::map<std::string, std::string> kRefused{
    {"infused-dbf/dbase_02.dbf", "not supported"},         // dBase II layout
    {"infused-dbf/dbase_83_missing_memo.dbf", "missing"},  // memo file absent
    {"infused-dbf/dbase_8c.dbf", "missing"},
    {"javadbf/dbase_7.dbf", "missing"},
    {"paradoxdriver/encrypt/encrypted.db", "encrypted"},  // password unknown
    {"paradoxdriver/encrypt/encrypted35.db", "encrypted"},
    {"paradoxdriver/encrypt/encryptedmemo.db", "encrypted"},
    {"infused-dbf/polygon.dbf", "No field defined"},  // a table of no fields
};

// Tables with values an Access field cannot hold (a date of the year 1 BC):
// they convert with those values left empty, so their CSV does not apply.
const std::set<std::string> kValuesLeftEmpty{"rparadox/TypSammlung.DB", "rparadox/TypSammlung_encrypted.DB"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The environment of a user whose locale is `lang` (nothing else set).
CorpusTable Table(const std::string& rel) {
  return {CorpusDir() / rel, rel, (CorpusDir() / "expected" / rel).replace_extension(".csv")};
}

RunResult ConvertCorpusTable(const CorpusTable& table, const fs::path& dir) {
  std::vector<std::string> args = {table.Source.string(), "out.mdb", "Data"};
  for (const std::string& s : CorpusSwitches(table)) args.push_back(s);
  return Baseconv(args, dir);
}

TEST(BaseconvRealdata, EveryCorpusTableBecomesAnAccessTableWithItsValues) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  const fs::path tables = TestDataDir() / "tables";
  std::vector<fs::path> sources;
  for (const auto& entry : fs::recursive_directory_iterator(tables)) {
    const std::string ext = Lower(entry.path().extension().string());
    if (entry.is_regular_file() && (ext == ".db" || ext == ".dbf") &&
        entry.path().string().find("/expected/") == std::string::npos) {
      sources.push_back(entry.path());
    }
  }
  std::sort(sources.begin(), sources.end());
  ASSERT_GT(sources.size(), 60u);

  // The C locale of cron jobs: text of every script is stored and compared
  // all the same.
  ScopedEnv env;
  env.UseLocale("C");
  const bool readable = HaveMdbReader();
  if (!readable) std::printf("mdb-reader missing (cd tests/node && npm install): its checks are skipped\n");
  int converted = 0, compared = 0;
  for (const fs::path& source : sources) {
    const std::string rel = fs::relative(source, tables).generic_string();
    SCOPED_TRACE(rel);
    TempDir dir;
    std::vector<std::string> args = {source.string(), "out.mdb", "Data"};
    for (const std::string& s : CorpusSwitches({source, rel, {}})) args.push_back(s);
    const RunResult r = Baseconv(args, dir.Path());
    if (const auto refused = kRefused.find(rel); refused != kRefused.end()) {
      EXPECT_EQ(r.ExitCode, 1);
      EXPECT_NE((r.Out + r.Err).find(refused->second), std::string::npos) << r.Out << r.Err;
      continue;
    }
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
    ++converted;
    if (kValuesLeftEmpty.count(rel) > 0) continue;
    fs::path csv = tables / "expected" / fs::relative(source, tables);
    csv.replace_extension(".csv");
    ASSERT_TRUE(fs::exists(csv)) << csv;
    const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(),
                                       (dir / "out.mdb").string(), "Data", csv.string(), "65001"});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    ++compared;
    if (readable) {
      // mdb-reader reads every table and value of the file without an error.
      const RunResult read =
          kztest::Run({"node", NodeScript("jet_read.mjs").string(), (dir / "out.mdb").string()});
      EXPECT_EQ(read.ExitCode, 0) << read.Err;
      EXPECT_NE(read.Out.find("\"Data\":{\"rowCount\":"), std::string::npos) << read.Out.substr(0, 300);
    }
  }
  EXPECT_EQ(converted + static_cast<int>(kRefused.size()), static_cast<int>(sources.size()));
  EXPECT_GE(compared, 60);
}

// The key field count of a Paradox table's header.
int ParadoxKeyFields(const fs::path& table) {
  const std::string head = ReadFile(table).substr(0, 0x25);
  return head.size() < 0x25 || head[4] != 0 ? 0 : static_cast<unsigned char>(head[0x23]) | (head[0x24] << 8);
}

// Keyed Paradox tables keep their key as the primary key, autoincrement
// fields (Paradox, dBase 7, Visual FoxPro) become AutoNumbers counting on
// from their highest number: as Jackcess and mdb-schema see them. TypSammlung
// converts with its two values of the year 1 BC left empty and listed.
TEST(BaseconvRealdata, KeysAndCountersAsJackcessAndMdbtoolsSeeThem) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)";
  if (!HaveJackcessCompiler()) GTEST_SKIP() << "javac, java or ../shared/tools/jackcess missing";
  ScopedEnv env;
  env.UseLocale("C.UTF-8");
  TempDir dir;
  const fs::path tables = TestDataDir() / "tables";
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"paradoxdriver/db/AREACODE.DB", "AREACODE"}, {"paradoxdriver/db/CONTACTS.DB", "CONTACTS"},
      {"paradoxdriver/db/CUSTOMER.DB", "CUSTOMER"}, {"paradoxdriver/db/ORDERS.DB", "ORDERS"},
      {"paradoxdriver/db/SERVER.DB", "SERVER"},     {"paradoxdriver/fields/long.db", "long"},
      {"rparadox/TypSammlung.DB", "TypSammlung"},   {"javadbf/inventory.dbf", "inventory"},
      {"infused-dbf/dbase_31.dbf", "dbase_31"}};
  for (const auto& [rel, name] : sources) {
    const RunResult r = Baseconv({(tables / rel).string(), "keys.mdb", name}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << rel << ": " << r.Out << r.Err;
    if (name == "TypSammlung")
      EXPECT_EQ(r.Err,
                "Warning: 2 values of the table did not fit its field and were left empty; the table "
                "TypSammlung_ImportErrors lists them.\n");
    else
      EXPECT_EQ(r.Err, "") << rel;
  }
  std::vector<std::string> facts;
  for (const std::string& line : JackcessTableFacts(dir / "keys.mdb", dir.Path()))
    if (line.find(" ole ") == std::string::npos) facts.push_back(line);
  const std::vector<std::string> want = {
      "AREACODE key Area Code unique required",
      "CONTACTS key none",
      "CUSTOMER key CustNo unique required",
      "CUSTOMER autonumber CustNo next 21 highest 20",
      "ORDERS key Order No unique required",
      "SERVER key REQTYPE,URI unique required",
      "TypSammlung key Alpha,Numerisch unique required",
      "TypSammlung autonumber Z\xC3\xA4hler next 6 highest 5",
      "TypSammlung_ImportErrors key none",
      "dbase_31 key none",
      "dbase_31 autonumber PRODUCTID next 78 highest 77",
      "inventory key none",
      "inventory autonumber Item ID next 13 highest 12",
      "long key Id unique required",
      "long autonumber Id next 4 highest 3",
  };
  EXPECT_EQ(facts, want);
  // As many key fields as each Paradox header says.
  for (const auto& [rel, name] : sources) {
    if (Lower(fs::path(rel).extension().string()) != ".db") continue;
    const std::string prefix = name + " key ";
    for (const std::string& line : facts) {
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string key = line.substr(prefix.size());
      const int fields = key == "none" ? 0 : 1 + static_cast<int>(std::count(key.begin(), key.end(), ','));
      EXPECT_EQ(fields, ParadoxKeyFields(tables / rel)) << rel;
    }
  }
  const std::string schema =
      kztest::Run({"mdb-schema", "--indexes", (dir / "keys.mdb").string(), "postgres"}).Out;
  for (const char* line :
       {"ALTER TABLE \"server\" ADD CONSTRAINT \"server_pkey\" PRIMARY KEY (\"reqtype\", \"uri\");",
        "ALTER TABLE \"orders\" ADD CONSTRAINT \"orders_pkey\" PRIMARY KEY (\"order no\");",
        "\"custno\"\t\t\tSERIAL"})
    EXPECT_NE(schema.find(line), std::string::npos) << line << "\n" << schema;
  EXPECT_EQ(kztest::Run({"mdb-export", (dir / "keys.mdb").string(), "TypSammlung_ImportErrors"}).Out,
            "Error,Field,Row\n\"Type Conversion Failure\",\"Datum\",3\n"
            "\"Type Conversion Failure\",\"Datum/Zeit\",3\n");
  ExpectJackcessAccepts(dir / "keys.mdb", "CUSTOMER");
}

// Pictures are OLE objects as Access stores inserted ones: Jackcess reads the
// bitmaps of biolife as PBrush objects holding exactly the images PAGECONV
// extracts, and the GIFs of inventory as packages holding the GIF file.
TEST(BaseconvRealdata, PicturesAreOleObjectsHoldingTheImages) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveJackcessCompiler()) GTEST_SKIP() << "javac, java or ../shared/tools/jackcess missing";
  TempDir dir;
  const fs::path tables = TestDataDir() / "tables";
  for (const auto& [rel, name] :
       {std::pair{"rparadox/biolife.db", "biolife"}, {"javadbf/inventory.dbf", "inventory"}}) {
    const RunResult r = Baseconv({(tables / rel).string(), "pictures.mdb", name}, dir.Path());
    ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  }
  const RunResult page = kztest::Run({BuiltProgram("programs/pageconv/pageconv").string(),
                                      (tables / "rparadox/biolife.db").string(), (dir / "bio.htm").string()});
  ASSERT_EQ(page.ExitCode, 0) << page.Out << page.Err;
  int bitmaps = 0, packages = 0;
  for (const std::string& line : JackcessTableFacts(dir / "pictures.mdb", dir.Path())) {
    if (line.find(" ole ") == std::string::npos) continue;
    SCOPED_TRACE(line);
    // "TABLE ole FIELD row R ...": the row's number names its content file.
    std::istringstream words(line);
    std::string table, ole, field, rowWord, row;
    words >> table >> ole >> field >> rowWord >> row;
    if (line.rfind("biolife ole Graphic", 0) == 0) {
      EXPECT_NE(line.find(" OTHER PBrush "), std::string::npos);
      EXPECT_TRUE(ReadFile(dir / ("biolife.Graphic." + row)) == ReadFile(dir / ("bio_img" + row + ".bmp")));
      ++bitmaps;
    } else {
      EXPECT_EQ(line.rfind("inventory ole Picture", 0), 0u);
      EXPECT_NE(line.find(" SIMPLE_PACKAGE Package "), std::string::npos);
      const std::string gif = ReadFile(dir / ("inventory.Picture." + row));
      EXPECT_EQ(gif.substr(0, 4), "GIF8");
      EXPECT_EQ(gif.back(), ';') << "the whole file, up to its trailer";
      ++packages;
    }
  }
  EXPECT_EQ(bitmaps, 28);
  EXPECT_EQ(packages, 10);
  if (HaveReaders()) ExpectJackcessAccepts(dir / "pictures.mdb", "");
}

// The folder of the paradoxdriver tables in one run: one database with a
// table of each file, each holding its expected values; Jackcess accepts it.
TEST(BaseconvRealdata, AFolderOfTablesBecomesOneDatabase) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveReaders()) GTEST_SKIP() << "mdbtools or Java (for the Jackcess check) missing";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  ScopedEnv env;
  env.UseLocale("C.UTF-8");
  TempDir dir;
  const fs::path folder = TestDataDir() / "tables" / "paradoxdriver" / "db";
  const RunResult r = Baseconv({folder.string(), "db.mdb"}, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  std::vector<std::string> want;
  for (const auto& entry : fs::directory_iterator(folder))
    if (Lower(entry.path().extension().string()) == ".db") want.push_back(entry.path().stem().string());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(kztest::access::UserTables(dir / "db.mdb"), want);
  for (const std::string& name : want) {
    SCOPED_TRACE(name);
    const fs::path csv = TestDataDir() / "tables" / "expected" / "paradoxdriver" / "db" / (name + ".csv");
    ASSERT_TRUE(fs::exists(csv)) << csv;
    const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(),
                                       (dir / "db.mdb").string(), name, csv.string(), "65001"});
    EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
  }
  ExpectJackcessAccepts(dir / "db.mdb", "ORDERS");
}

// Under a UTF-8 locale mdb-reader reads the Cyrillic and Chinese field
// names and texts as the tables hold them.

// Whatever the locale (a UTF-8 one, or the C locale of cron jobs), mdb-reader
// reads the Cyrillic and Chinese field names and texts as the tables hold
// them: an Access 2000 database holds Unicode.
TEST(BaseconvRealdata, ScriptTablesKeepTheirNamesAndTextForMdbReader) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbReader()) GTEST_SKIP() << "mdb-reader missing (cd tests/node && npm install)";
  if (!HaveProgram("/usr/bin/python3")) GTEST_SKIP() << "python3 missing";
  for (const char* locale : {"C.UTF-8", "C"})
    for (const char* rel :
         {"javadbf/gbk.dbf", "dbase-rs/cp936.dbf", "rparadox/of.db", "rparadox/of_cp866.db",
          "infused-dbf/dbase_03_cyrillic.dbf", "infused-dbf/cp1251.dbf", "dbffile/dbase_not_latin1.dbf"}) {
      ScopedEnv env;
      env.UseLocale(locale);
      SCOPED_TRACE(locale);
      SCOPED_TRACE(rel);
      const CorpusTable table = Table(rel);
      TempDir dir;
      const RunResult r = ConvertCorpusTable(table, dir.Path());
      ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
      EXPECT_EQ(WithoutGuessLine(table, r.Err), "");
      const RunResult read =
          kztest::Run({"node", NodeScript("jet_read.mjs").string(), (dir / "out.mdb").string()});
      ASSERT_EQ(read.ExitCode, 0) << read.Err;
      WriteFile(dir / "read.json", read.Out);
      const RunResult cmp =
          kztest::Run({"/usr/bin/python3",
                       (fs::path(KZ_SOURCE_DIR) / "tests/programs/baseconv/mdbreader_text.py").string(),
                       (dir / "read.json").string(), "Data", table.ExpectedCsv.string()});
      EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
    }
}

// An Access 97 database holds the one code page it was made with (1252 under
// the C locale): text it cannot hold becomes '?' and one warning line at the
// end says how much and what to do.
TEST(BaseconvRealdata, AnAccess97TargetKeepsWhatItsCodePageHolds) {
  KZ_REQUIRE_TESTDATA();
  if (!HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)";
  ScopedEnv env;
  env.UseLocale("C");
  const CorpusTable table = Table("infused-dbf/dbase_03_cyrillic.dbf");
  TempDir dir;
  fs::copy_file(TestDataDir() / "mdb" / "access97_made_by_access.mdb", dir / "out.mdb");
  const RunResult r = ConvertCorpusTable(table, dir.Path());
  ASSERT_EQ(r.ExitCode, 0) << r.Out << r.Err;
  const size_t start = r.Err.rfind("Warning: ");
  ASSERT_NE(start, std::string::npos) << r.Err;
  EXPECT_EQ(r.Err.find("Warning: "), start) << r.Err;
  const std::string line = r.Err.substr(start);
  EXPECT_EQ(line.find('\n'), line.size() - 1) << r.Err;
  for (const char* word : {"code page 1252", "LANG", "KZ_ANSI_CP"})
    EXPECT_NE(line.find(word), std::string::npos) << r.Err;
  const RunResult cmp = kztest::Run({"/usr/bin/python3", CompareScript().string(), (dir / "out.mdb").string(),
                                     "Data", table.ExpectedCsv.string(), "1252"});
  EXPECT_EQ(cmp.ExitCode, 0) << cmp.Out << cmp.Err;
}

}  // namespace
}  // namespace kztest::baseconv
