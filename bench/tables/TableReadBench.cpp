// Writes a large Paradox table and a large dBase table with the fixture
// writers, reads each end to end through TTable (every field as text), and
// prints records per second and memory. The resident size is sampled as the
// walk goes: it must stay flat (no growth per record).
//
// Usage: bench_tables [records=1000000] [folder=temporary]

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/bde/DBTables.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ParadoxWriter.h"

namespace fs = std::filesystem;
using kztest::TableValue;

namespace {

// Wall time elapsed since the given point, from the monotonic steady clock, so a change of the
// system clock during a run does not distort the rates.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The second field of /proc/self/statm is the resident page count, scaled by the page size in KiB:
// with 4096-byte pages, 2500 pages give 10000 KiB. If the file cannot be read, resident stays 0
// and so does the result.
long CurrentRssKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// ru_maxrss is the peak over the whole process in KiB on Linux, so it covers both writes and both
// reads, not the reads alone.
long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Six values in the column order of both writers. The memo is filled only for every hundredth
// record: i = 100 gives 300 copies of 'w' ('a' + 100 % 26). Names repeat every 9973 records; i = 1
// gives the day 1991-02-02.
kztest::TableRow Row(long i) {
  return {
      TableValue::Int64(i),
      TableValue::Str("M\x81ller " + std::to_string(i % 9973)),  // code page 850: converted on reading
      TableValue::Float(static_cast<double>(i % 100000) / 100.0),
      TableValue::DateOf(1990 + static_cast<int>(i % 30), 1 + static_cast<int>(i % 12),
                         1 + static_cast<int>(i % 28)),
      i % 100 == 0 ? TableValue::Str(std::string(300, static_cast<char>('a' + i % 26))) : TableValue::Nil(),
      TableValue::Bool(i % 2 == 0)};
}

// The timing includes Open. Memory is sampled every records / 10 records, and at least every
// record: 1000000 records give ten samples, each 100000 records apart, while 5 records give a
// sample after each one.
void ReadAll(const fs::path& path, long records, const char* kind) {
  bde::TTable table;
  table.SetDatabaseName(path.parent_path().string());
  table.SetTableName(path.filename().string());
  const auto start = std::chrono::steady_clock::now();
  table.Open();
  long seen = 0;
  size_t checksum = 0;
  std::vector<long> samples;
  for (; !table.Eof(); table.Next(), ++seen) {
    for (int i = 0; i < table.FieldCount(); ++i) checksum += table.Fields(i)->DisplayText().size();
    // seen is only incremented after the body, so seen + 1 is the number of records read so far.
    if ((seen + 1) % (records / 10 > 0 ? records / 10 : 1) == 0) samples.push_back(CurrentRssKiB());
  }
  const double seconds = Seconds(start);
  std::printf("%-8s read  %ld records in %.2f s: %.0f records/s (text bytes %zu)\n", kind, seen, seconds,
              static_cast<double>(seen) / seconds, checksum);
  std::printf("%-8s resident KiB at each tenth of the walk:", kind);
  for (const long kib : samples) std::printf(" %ld", kib);
  // Growth is the last sample minus the first. It is 0 when no sample was taken, and anything
  // under 1024 KiB counts as flat.
  const long growth = samples.empty() ? 0 : samples.back() - samples.front();
  std::printf("\n%-8s growth from first to last tenth: %ld KiB (%s)\n", kind, growth,
              growth < 1024 ? "flat" : "GROWING");
  // A wrong count is only printed; the exit code stays 0.
  if (seen != records) std::printf("%-8s ERROR: expected %ld records\n", kind, records);
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  // The default folder carries the process id, so parallel runs do not share files.
  const fs::path dir = argc > 2 ? fs::path(argv[2])
                                : fs::temp_directory_path() / ("kz-bench-tables-" + std::to_string(getpid()));
  fs::create_directories(dir);

  // Each writer lives in its own block and is destroyed before the write time is printed and
  // before ReadAll opens its file.
  auto start = std::chrono::steady_clock::now();
  {
    kztest::ParadoxWriterOptions options;
    options.CodePage = 850;
    options.LanguageDriver = "intl850";
    options.SortOrder = 0x54;
    kztest::ParadoxWriter w(
        dir / "bench.db",
        {{"Id", 'I'}, {"Name", 'A', 20}, {"Amount", '$'}, {"Day", 'D'}, {"Notes", 'M', 10}, {"Flag", 'L'}},
        options);
    // Numbering starts at 1, so the Id of a record is its position in the file.
    for (long i = 1; i <= records; ++i) w.Add(Row(i));
  }
  std::printf("paradox  write %ld records in %.2f s\n", records, Seconds(start));
  ReadAll(dir / "bench.db", records, "paradox");

  start = std::chrono::steady_clock::now();
  {
    kztest::DBaseWriterOptions options;
    options.Version = 0x8B;
    options.LanguageId = 0x02;  // code page 850
    kztest::DBaseWriter w(dir / "bench.dbf",
                          {{"ID", 'N', 10},
                           {"NAME", 'C', 20},
                           {"AMOUNT", 'N', 12, 2},
                           {"DAY", 'D'},
                           {"NOTES", 'M'},
                           {"FLAG", 'L'}},
                          options);
    for (long i = 1; i <= records; ++i) w.Add(Row(i));
  }
  std::printf("dbase    write %ld records in %.2f s\n", records, Seconds(start));
  ReadAll(dir / "bench.dbf", records, "dbase");

  std::printf("peak resident memory: %ld KiB\n", PeakRssKiB());
  // A folder named on the command line is kept for inspection; only the default folder is removed.
  if (argc <= 2) fs::remove_all(dir);
  return 0;
}
