// Appends rows one by one to a table with its own indexes in a copy of an
// Access-made database (by default the 512-row sample, whose table has a
// Long key and two text keys), as BASECONV /a does. Prints rows per second at
// each tenth: with the index tree descended per row (a few page reads), the
// rate stays flat as the table grows.
//
// Usage: bench_jet_indexed [rows=20000] [sample.mdb] [table=Table1]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/ProcessUsage.h"
#include "platform/jet/Database.h"

namespace fs = std::filesystem;
using kzbench::PeakRssKiB;
using kzbench::Seconds;

namespace {

// Value i in every field, fitted to its type (keys distinct from the sample's).
std::vector<jet::Value> Row(const std::vector<jet::ColumnInfo>& cols, long i) {
  using jet::ColumnType;
  using jet::Value;
  std::vector<Value> row;
  for (const auto& c : cols) {
    switch (c.Type) {
      case ColumnType::Long:
        row.push_back(Value::Int(1000000 + i));
        break;
      case ColumnType::Integer:
        row.push_back(Value::Int(i % 30000));
        break;
      case ColumnType::Double:
        row.push_back(Value::Double(double(i) * 0.25));
        break;
      case ColumnType::DateTime:
        row.push_back(Value::Date(30000 + double(i) * 0.01));
        break;
      case ColumnType::Boolean:
        row.push_back(Value::Bool(i % 2 == 0));
        break;
      case ColumnType::Text: {
        std::string t = "K" + std::to_string((i * 7919) % 1000003) + " \xE9t\xE9";
        row.push_back(Value::Ansi(t.substr(0, size_t(c.Size > 0 ? c.Size : 255))));
        break;
      }
      default:
        row.push_back(Value());
        break;
    }
  }
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 20000;
  const fs::path sample =
      argc > 2 ? fs::path(argv[2]) : fs::path("../shared/testdata/mdb/access2000_512rows_index.mdb");
  const std::string table = argc > 3 ? argv[3] : "Table1";
  if (!fs::exists(sample)) {
    std::fprintf(stderr, "bench_jet_indexed: %s: no such file\n", sample.c_str());
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_jet_indexed." + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "bench.mdb";
  fs::copy_file(sample, file);
  int rc = 0;
  try {
    const auto start = std::chrono::steady_clock::now();
    auto db = jet::Database::Open(file.string());
    const uint32_t before = db->RowCount(table);
    auto w = db->OpenTable(table);
    const long step = rows / 10 > 0 ? rows / 10 : 1;
    auto lap = start;
    for (long i = 0; i < rows; ++i) {
      w->AppendRow(Row(w->Columns(), i));
      if ((i + 1) % step == 0) {
        std::printf("  %9ld rows  %7.2f s  %8.0f rows/s in the last tenth\n", i + 1, Seconds(start),
                    double(step) / Seconds(lap));
        lap = std::chrono::steady_clock::now();
      }
    }
    w.reset();
    db->Close();
    const double secs = Seconds(start);
    const uint32_t stored = jet::Database::Open(file.string(), "", true)->RowCount(table);
    std::printf(
        "bench_jet_indexed: %ld rows appended to %s in %.2f s: %.0f rows/s; peak RSS %ld KiB; rows %u\n",
        rows, table.c_str(), secs, double(rows) / secs, PeakRssKiB(), stored);
    rc = stored == before + uint32_t(rows) ? 0 : 1;
  } catch (const jet::Error& e) {
    std::fprintf(stderr, "bench_jet_indexed: %s: %s\n", e.ClassName(), e.what());
    rc = 1;
  }
  fs::remove_all(dir);
  return rc;
}
