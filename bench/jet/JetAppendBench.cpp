// Creates a new Access database, a table shaped like the other benchmarks'
// table (Long, Text, Double, Date, an occasional Memo, Boolean) and appends
// rows one by one as the Access writer does (AddNew / Fields / Update), text
// arriving as ANSI bytes. Prints rows per second and memory; the resident size
// is sampled as the rows go in and must stay flat.
//
// Usage: bench_jet [rows=1000000] [folder=temporary]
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
using kzbench::CurrentRssKiB;
using kzbench::PeakRssKiB;
using kzbench::Seconds;

namespace {

std::vector<jet::Value> Row(long i) {
  using jet::Value;
  return {Value::Int(i),
          Value::Ansi("Name " + std::to_string(i % 9973) + " \xE9t\xE9"),
          Value::Double(double(i % 100000) / 100.0),
          Value::Date(jet::MakeDate(1990 + int(i % 30), 1 + int(i % 12), 1 + int(i % 28), int(i % 24))),
          i % 100 == 0 ? Value::Ansi(std::string(300, char('a' + i % 26))) : Value(),
          Value::Bool(i % 2 == 0)};
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  fs::path dir =
      argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / ("bench_jet." + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "bench.mdb";
  fs::remove(file);
  try {
    const auto start = std::chrono::steady_clock::now();
    auto db = jet::Database::Create(file.string(), 1252);
    db->CreateTable("Bench", {{"Id", jet::ColumnType::Long, 0, true},
                              {"Name", jet::ColumnType::Text, 40, false},
                              {"Amount", jet::ColumnType::Double, 0, false},
                              {"When", jet::ColumnType::DateTime, 0, false},
                              {"Notes", jet::ColumnType::Memo, 0, false},
                              {"Flag", jet::ColumnType::Boolean, 0, false}});
    auto w = db->OpenTable("Bench");
    long firstSample = 0, lastSample = 0;
    for (long i = 0; i < rows; ++i) {
      w->AppendRow(Row(i));
      if ((i + 1) % (rows / 10 > 0 ? rows / 10 : 1) == 0) {
        long rss = CurrentRssKiB();
        if (!firstSample) firstSample = rss;
        lastSample = rss;
        std::printf("  %9ld rows  %7.1f s  rss %6ld KiB\n", i + 1, Seconds(start), rss);
      }
    }
    db->Close();
    const double secs = Seconds(start);
    auto check = jet::Database::Open(file.string(), "", true);
    const uint32_t stored = check->RowCount("Bench");
    std::printf(
        "bench_jet: %ld rows appended in %.2f s: %.0f rows/s; file %.1f MB; peak RSS %ld KiB; "
        "RSS first/last sample %ld/%ld KiB; rows stored %u\n",
        rows, secs, double(rows) / secs, double(fs::file_size(file)) / 1e6, PeakRssKiB(), firstSample,
        lastSample, stored);
    if (argc <= 2) fs::remove_all(dir);
    return stored == uint32_t(rows) ? 0 : 1;
  } catch (const jet::Error& e) {
    std::fprintf(stderr, "bench_jet: %s: %s\n", e.ClassName(), e.what());
    return 1;
  }
}
