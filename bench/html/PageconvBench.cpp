// PAGECONV throughput and memory on the SHEETCONV benchmark's tables (a dBase
// and a Paradox table of 8 fields per size): prints records per second and
// the converter's peak memory for each size, so that a growing memory shows.
//
// usage: bench_html [PAGECONV] [--records N,N,...] [--tables DIR] [--keep DIR]
//                   [--repeat N] [--compare]
//   PAGECONV   path of the converter (default: programs/pageconv/pageconv of
//              this build tree)
//   --tables   a folder holding benchN.dbf and benchN.db for every size, as
//              "bench_xls --records ... --keep DIR" leaves them; without it
//              bench_xls is run to make them
//   --repeat   runs of pageconv per table, the fastest reported (default 3):
//              on a shared machine single runs vary a lot
//   --compare  also time Gnumeric's "ssconvert -T Gnumeric_html:html40
//              table.dbf out.html" on the largest dBase table
//
// It also prints the instructions PAGECONV executes per record (counted by
// valgrind's cachegrind over the two smallest sizes, so that the start-up
// cost drops out): a figure that, unlike times on a shared machine, moves
// only when the code does. Skipped when valgrind is missing.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "bench/common/BenchRun.h"

namespace fs = std::filesystem;
using kzbench::Measure;
using kzbench::Report;
using kzbench::RunMeasured;

namespace {

// The fastest of n runs (by cpu time), with the largest peak memory seen.
Measure Fastest(int n, const std::vector<std::string>& argv) {
  Measure best = RunMeasured(argv);
  for (int i = 1; i < n; ++i) {
    const Measure m = RunMeasured(argv);
    const long peak = std::max(best.PeakKiB, m.PeakKiB);
    if (m.CpuSeconds < best.CpuSeconds) best = m;
    best.PeakKiB = peak;
  }
  return best;
}

// The instructions a run of argv executes in user space, counted by
// cachegrind; none when valgrind is missing or the run fails.
std::optional<int64_t> Instructions(const std::vector<std::string>& argv) {
  std::vector<std::string> counted = {"valgrind", "--tool=cachegrind", "--cache-sim=no",
                                      "--cachegrind-out-file=/dev/null"};
  counted.insert(counted.end(), argv.begin(), argv.end());
  const kztest::RunResult r = kztest::Run(counted);
  std::smatch m;
  if (r.ExitCode != 0 || !std::regex_search(r.Err, m, std::regex(R"(I\s+refs:\s+([0-9,]+))"))) return {};
  std::string digits = m[1].str();
  std::erase(digits, ',');
  return std::stoll(digits);
}

// Instructions per record between the tables of Small and Large records of
// one kind (extension ".dbf" or ".db"), or a note why there is no figure.
void ReportInstructions(const fs::path& pageconv, const fs::path& tables, const fs::path& dir,
                        const std::string& kind, const std::string& extension, int small, int large) {
  auto count = [&](int n) {
    const fs::path table = tables / ("bench" + std::to_string(n) + extension);
    return Instructions({pageconv.string(), table.string(), (dir / "counted.htm").string()});
  };
  const std::optional<int64_t> a = count(small), b = count(large);
  if (!a || !b) {
    std::printf("%-12s instructions not counted (valgrind missing or the run failed)\n", kind.c_str());
    return;
  }
  std::printf("%-12s %8.0f instructions per record (%d to %d records)\n", kind.c_str(),
              static_cast<double>(*b - *a) / (large - small), small, large);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path pageconv = fs::path(KZ_BINARY_DIR) / "programs" / "pageconv" / "pageconv";
  const fs::path generator = fs::path(KZ_BINARY_DIR) / "bench" / "xls" / "bench_xls";
  std::vector<int> sizes{1000, 10000, 60000};
  fs::path tables, keep;
  bool compare = false;
  int repeat = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc)
      sizes = kzbench::ParseList(argv[++i]);
    else if (a == "--tables" && i + 1 < argc)
      tables = argv[++i];
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--repeat" && i + 1 < argc)
      repeat = std::max(1, std::stoi(argv[++i]));
    else if (a == "--compare")
      compare = true;
    else
      pageconv = a;
  }
  if (!fs::exists(pageconv)) {
    std::fprintf(stderr, "bench_html: %s not found (build the pageconv target)\n", pageconv.c_str());
    return 1;
  }
  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kz_bench_html_" + std::to_string(getpid())) : keep;
  fs::create_directories(dir);
  if (tables.empty()) {
    tables = dir / "tables";
    if (!kzbench::GenerateTables(generator, sizes, tables)) {
      std::fprintf(stderr, "bench_html: %s failed (build the bench_xls target)\n", generator.c_str());
      return 1;
    }
  }

  std::printf("pageconv: %s\n", pageconv.c_str());
  Measure dbfLargest;
  fs::path largestDbf;
  for (int n : sizes) {
    const fs::path dbf = tables / ("bench" + std::to_string(n) + ".dbf");
    const fs::path db = tables / ("bench" + std::to_string(n) + ".db");
    const fs::path outDbf = dir / ("dbf" + std::to_string(n) + ".htm");
    const fs::path outDb = dir / ("db" + std::to_string(n) + ".htm");
    const Measure a = Fastest(repeat, {pageconv.string(), dbf.string(), outDbf.string()});
    Report("dBase", n, a, outDbf);
    const Measure b = Fastest(repeat, {pageconv.string(), db.string(), outDb.string()});
    Report("Paradox", n, b, outDb);
    dbfLargest = a;
    largestDbf = dbf;
  }
  if (sizes.size() >= 2 && sizes[0] < sizes[1]) {
    ReportInstructions(pageconv, tables, dir, "dBase", ".dbf", sizes[0], sizes[1]);
    ReportInstructions(pageconv, tables, dir, "Paradox", ".db", sizes[0], sizes[1]);
  }
  if (compare && !largestDbf.empty()) {
    const fs::path out = dir / "ssconvert.html";
    const Measure g =
        RunMeasured({"ssconvert", "-T", "Gnumeric_html:html40", largestDbf.string(), out.string()});
    if (g.ExitCode == 127) {
      std::printf("ssconvert not found (apt-get install gnumeric)\n");
    } else {
      Report("ssconvert", sizes.back(), g, out);
      std::printf(
          "pageconv is %.1f times faster than ssconvert on the dBase table (%.1f times in cpu time)\n",
          g.Seconds / dbfLargest.Seconds, g.CpuSeconds / dbfLargest.CpuSeconds);
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
