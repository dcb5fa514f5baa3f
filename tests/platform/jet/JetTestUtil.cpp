/*
 * Supplies the shared pieces of the jet tests. It builds a deterministic all-types table, whose
 * columns in AllTypesColumns line up one for one with the values AllTypesRow returns, and reads
 * tables back through the engine. It finds and runs the outside checkers: mdbtools, the node
 * script jet_rows.mjs using mdb-reader, and the Jackcess shell script. ExpectedReaderRows turns
 * engine values into the exact text lines jet_rows.mjs prints, so a test can compare the two line
 * by line with Lines. Paths come from kztest::TestDataDir and KZ_SOURCE_DIR, and an empty data dir
 * makes the dependent paths empty.
 */
#include "tests/platform/jet/JetTestUtil.h"

#include <cmath>
#include <cstring>
#include <sstream>

namespace jettest {

using jet::ColumnType;
using jet::Value;

std::vector<jet::ColumnDef> AllTypesColumns() {
  return {
      {"Flag", ColumnType::Boolean, 0, false},
      {"Small", ColumnType::Integer, 0, false},
      {"Big", ColumnType::Long, 0, true},
      {"Money", ColumnType::Currency, 0, false},
      {"Real", ColumnType::Double, 0, false},
      {"When", ColumnType::DateTime, 0, false},
      {"Raw", ColumnType::Binary, 50, false},
      {"Name", ColumnType::Text, 40, true},
      {"Picture", ColumnType::LongBinary, 0, false},
      {"Notes", ColumnType::Memo, 0, false},
  };
}

namespace {
// Appends whole copies of unit until there are at least n bytes, then cuts to exactly n bytes. For
// example, Repeat("ab", 5) grows to "ababab" and returns "ababa"; n of 0 returns an empty string.
std::string Repeat(const std::string& unit, size_t n) {
  std::string s;
  while (s.size() < n) s += unit;
  s.resize(n);
  return s;
}
// Byte k is (7k + 13*seed) mod 251, so seed 1 gives 13, 20, 27 and so on, and no byte is ever
// above 250. The same (n, seed) always yields the same bytes, which lets tests rebuild the
// expected OLE value.
std::string BinaryPattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t k = 0; k < n; ++k) s[k] = char((k * 7 + size_t(seed) * 13) % 251);
  return s;
}
}  // namespace

// Row 0 is returned early, so the modulo cases below only ever see i >= 1.
std::vector<Value> AllTypesRow(int i) {
  if (i == 0) {
    // Required fields hold values; everything else Null.
    return {Value::Bool(false), Value(), Value::Int(0), Value(), Value(), Value(), Value(),
            Value::Utf8(""),    Value(), Value()};
  }
  // Small and Big both index with i % 5, so they cycle through these five cases together: i=1
  // gives 32767 and INT32_MAX, and i=5 gives -32768 and INT32_MIN.
  static const int16_t smalls[] = {-32768, 32767, 0, -1, 1};
  static const int32_t bigs[] = {INT32_MIN, INT32_MAX, 0, -1, 123456789};
  // No negative dates here: mdbtools prints them wrongly (unit tests cover them).
  static const double dates[] = {0.0, 36525.999988425923 /*1999-12-31 23:59:59*/, 0.25, 45000.5, 2.0};
  // Picks the text by i % 3: for example, i=3 gets the umlaut/euro string, i=4 "plain 4" and i=5
  // the Greek one.
  std::string name = i % 3 == 0
                         ? "Grüße €uro " + std::to_string(i)
                         : (i % 3 == 1 ? "plain " + std::to_string(i) : "Ελληνικά " + std::to_string(i));
  std::string memo;
  std::string ole;
  // The 50 test comes first, so a row that is a multiple of both, such as 350, takes the long
  // form.
  if (i % 50 == 0) {
    memo = Repeat("Long memo text with Unicode Grüße ✓ " + std::to_string(i) + ". ", 10000);
    ole = BinaryPattern(9000, i);
  } else if (i % 7 == 0) {
    memo = Repeat("Medium memo " + std::to_string(i) + " ", 2000);
    ole = BinaryPattern(2560, i);
  } else {
    memo = "memo " + std::to_string(i);
    ole = BinaryPattern(24, i);
  }
  std::string raw = "raw-" + std::to_string(i);  // no NUL bytes: mdb-export prints Binary as a C string
  // Currency is i*12345-500000 in scaled units (i=1 gives -487655), and Real is i/3-100 (i=3 gives
  // -99.0). The date adds i to the chosen base except when i%5==2: i=3 gives 45003.5, while i=7
  // keeps 0.25.
  return {
      Value::Bool(i % 2 == 1),
      Value::Int(smalls[i % 5]),
      Value::Int(bigs[i % 5]),
      Value::CurrencyScaled(int64_t(i) * 12345 - 500000),
      Value::Double(i / 3.0 - 100.0),
      Value::Date(dates[i % 5] + (i % 5 == 2 ? 0 : i)),
      Value::Binary(raw),
      Value::Utf8(name),
      Value::Binary(ole),
      Value::Utf8(memo),
  };
}

// Pulls rows from the ReadTable cursor until Next reports false. The one row buffer is reused, and
// each push_back stores a copy of it, so earlier results are not overwritten.
std::vector<std::vector<Value>> Rows(jet::Database& db, const std::string& table) {
  std::vector<std::vector<Value>> out;
  auto r = db.ReadTable(table);
  std::vector<Value> row;
  while (r->Next(row)) out.push_back(row);
  return out;
}

// Stays empty when no test data dir is known, so callers can test for that; otherwise it points to
// its mdb subfolder.
fs::path SampleDir() {
  fs::path d = kztest::TestDataDir();
  return d.empty() ? d : d / "mdb";
}

// Overwrites any earlier copy. It then adds owner read and write bits, so a sample stored
// read-only can still be opened for writing.
void CopySample(const std::string& name, const fs::path& dest) {
  fs::copy_file(SampleDir() / name, dest, fs::copy_options::overwrite_existing);
  fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
}

// All five mdbtools programs must be on the path; one missing makes the whole suite count as
// absent.
bool HaveMdbTools() {
  return kztest::HaveProgram("mdb-export") && kztest::HaveProgram("mdb-schema") &&
         kztest::HaveProgram("mdb-tables") && kztest::HaveProgram("mdb-count") &&
         kztest::HaveProgram("mdb-prop");
}

static fs::path NodeDir() { return fs::path(KZ_SOURCE_DIR) / "tests" / "node"; }

bool HaveMdbReader() {
  return kztest::HaveProgram("node") &&
         fs::exists(NodeDir() / "node_modules" / "mdb-reader" / "package.json");
}

namespace {
// The tools folder sits beside the test data folder; with no data folder the result is an empty
// path.
fs::path MdbCheckScript() {
  const fs::path data = kztest::TestDataDir();
  return data.empty() ? fs::path() : data.parent_path() / "tools" / "jackcess" / "mdbcheck.sh";
}
}  // namespace

// The empty check runs before fs::exists, so an unset data dir is rejected without probing an
// empty path. The two jars are looked up at fixed system paths.
bool HaveMdbCheck() {
  return kztest::HaveProgram("java") && !MdbCheckScript().empty() && fs::exists(MdbCheckScript()) &&
         fs::exists("/usr/share/java/commons-lang3.jar") && fs::exists("/usr/share/java/commons-logging.jar");
}

// Argument order matters: env sets the JVM option, then sh runs the script. --write must come
// before the file and the table name after it.
std::string MdbCheckProblems(const fs::path& file, const std::string& writeTable) {
  // Jackcess reads Jet 3 text in the JVM's default charset: make it code page 1252.
  std::vector<std::string> args = {"env", "JAVA_TOOL_OPTIONS=-Dfile.encoding=windows-1252", "sh",
                                   MdbCheckScript().string()};
  if (!writeTable.empty()) args.push_back("--write");
  args.push_back(file.string());
  if (!writeTable.empty()) args.push_back(writeTable);
  kztest::RunResult r = kztest::Run(args);
  // Passing needs both exit code 0 and the marker text; anything else returns the exit code
  // followed by stdout and stderr, so the result is never empty on failure.
  if (r.ExitCode == 0 && r.Out.find("RESULT: OK") != std::string::npos) return "";
  return "exit " + std::to_string(r.ExitCode) + "\n" + r.Out + r.Err;
}

// The file is made absolute because the script runs with NodeDir as its working directory. The
// password argument is added only when non-empty.
kztest::RunResult MdbReaderRows(const fs::path& file, const std::string& table, const std::string& password) {
  std::vector<std::string> args = {"node", (NodeDir() / "jet_rows.mjs").string(), fs::absolute(file).string(),
                                   table};
  if (!password.empty()) args.push_back(password);
  return kztest::Run(args, NodeDir());
}

// Two lowercase hex digits per byte, high nibble first: bytes 0x01 0xAB give "01ab".
std::string Hex(const std::string& bytes) {
  static const char* h = "0123456789abcdef";
  std::string o;
  for (unsigned char c : bytes) {
    o.push_back(h[c >> 4]);
    o.push_back(h[c & 15]);
  }
  return o;
}

// Splits on '\n' with getline. A trailing newline adds no empty last line, but "a\n\nb" keeps the
// empty middle line; '\r' stays in the text.
std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

// Each line is "row " followed by one tab-separated field per column. A row shorter than columns
// is padded with Null fields.
std::vector<std::string> ExpectedReaderRows(const std::vector<jet::ColumnInfo>& columns,
                                            const std::vector<std::vector<Value>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) {
    std::string line = "row ";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i) line += "\t";
      const Value v = i < row.size() ? row[i] : Value();
      // Booleans are handled before the Null check, so a Null Boolean prints "false", not \N.
      if (columns[i].Type == ColumnType::Boolean) {
        line += (!v.IsNull() && v.AsBool()) ? "true" : "false";
        continue;
      }
      if (v.IsNull()) {
        line += "\\N";
        continue;
      }
      switch (columns[i].Type) {
        case ColumnType::Double:
        // Compares bit-exactly: the double's 8 bytes are hexed in memory order. Single columns are
        // widened to double first.
        case ColumnType::Single: {
          double d = v.AsDouble();
          unsigned char b[8];
          std::memcpy(b, &d, 8);
          line += Hex(std::string(reinterpret_cast<char*>(b), 8));
          break;
        }
        case ColumnType::DateTime: {
          // mdb-reader: new Date(Math.round((d - 25569) * 86400 * 1000))
          double ms = std::round((v.AsDouble() - 25569.0) * 86400.0 * 1000.0);
          char buf[40];
          std::snprintf(buf, sizeof buf, "%.0f", ms);
          line += buf;
          break;
        }
        case ColumnType::Currency:
          line += v.ToDisplay();
          break;
        case ColumnType::Text:
        case ColumnType::Memo:
          line += Hex(v.TextUtf8());
          break;
        case ColumnType::Binary:
        case ColumnType::LongBinary:
          line += Hex(v.AsBytes());
          break;
        // Remaining types are printed as decimal integers through AsInt.
        default:
          line += std::to_string(v.AsInt());
          break;
      }
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace jettest
