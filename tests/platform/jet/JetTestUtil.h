#pragma once
// Shared helpers of the jet tests: the all-types test table, reading tables
// back, the outside readers (mdbtools, mdb-reader through node).
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/jet/Database.h"
#include "tests/support/TestEnv.h"

namespace jet {
// gtest prints values readably.
inline void PrintTo(const Value& v, std::ostream* os) {
  static const char* kinds[] = {"Null", "Bool", "Int", "Double", "Currency", "Date", "Text", "Ansi", "Bytes"};
  std::string d = v.ToDisplay();
  if (d.size() > 80) d = d.substr(0, 80) + "...(" + std::to_string(d.size()) + ")";
  *os << kinds[int(v.GetKind())] << "(" << d << ")";
}
}  // namespace jet

namespace jettest {

namespace fs = std::filesystem;

// The ten DAO types, one field each; "Big" and "Name" are Required.
std::vector<jet::ColumnDef> AllTypesColumns();
// Deterministic row i of the all-types table. Row 0 is all Null (Booleans
// false); every 50th row has long memo/OLE values in the chained form, every
// 7th a 2 000-character memo and 2 560-byte OLE (single LVAL row), others short
// values stored inline. Values as the readers must return them.
std::vector<jet::Value> AllTypesRow(int i);

// Copies a sample database of shared/testdata/mdb to `dest` (writable).
void CopySample(const std::string& name, const fs::path& dest);
fs::path SampleDir();

// Outside readers.
bool HaveMdbTools();
bool HaveMdbReader();  // node and tests/node/node_modules/mdb-reader
#define JET_REQUIRE_MDBTOOLS()                                                                           \
  do {                                                                                                   \
    if (!::jettest::HaveMdbTools()) GTEST_SKIP() << "mdbtools not installed (apt-get install mdbtools)"; \
  } while (0)
#define JET_REQUIRE_MDBREADER()                                                                    \
  do {                                                                                             \
    if (!::jettest::HaveMdbReader())                                                               \
      GTEST_SKIP() << "node or the npm package mdb-reader missing (cd tests/node && npm install)"; \
  } while (0)

// The Jackcess check (../shared/tools/jackcess/mdbcheck.sh): every table,
// value and index page, every row found by its key. With `writeTable`,
// Jackcess first writes into the file (rows into that table, a new indexed
// table). Empty when the file passes, else the tool's output.
bool HaveMdbCheck();  // java and the tool
#define JET_REQUIRE_MDBCHECK()                                                                  \
  do {                                                                                          \
    if (!::jettest::HaveMdbCheck()) GTEST_SKIP() << "java or ../shared/tools/jackcess missing"; \
  } while (0)
std::string MdbCheckProblems(const fs::path& file, const std::string& writeTable = "");

// Runs tests/node/jet_rows.mjs; returns its output (ExitCode in rc).
kztest::RunResult MdbReaderRows(const fs::path& file, const std::string& table,
                                const std::string& password = "");
// The lines jet_rows.mjs prints for the given values (rows of `columns`).
std::vector<std::string> ExpectedReaderRows(const std::vector<jet::ColumnInfo>& columns,
                                            const std::vector<std::vector<jet::Value>>& rows);
// Lines of text.
std::vector<std::string> Lines(const std::string& s);
std::string Hex(const std::string& bytes);

// All rows of a table through the jet reader.
std::vector<std::vector<jet::Value>> Rows(jet::Database& db, const std::string& table);

}  // namespace jettest
