// SHEETCONV throughput and memory: generates a dBase and a Paradox table of
// 8 fields (integer id, two accented texts, money, small integer, date,
// logical, 60-character note), converts each with the built sheetconv and
// prints records per second and the converter's peak memory, for several
// table sizes so that a growing memory shows.
//
// usage: bench_xls [SHEETCONV] [--records N,N,...] [--keep DIR] [--compare] [--xlsx]
//   SHEETCONV  path of the converter (default: programs/sheetconv/sheetconv
//              next to this benchmark's build tree)
//   --compare  also time Gnumeric's "ssconvert table.dbf out.xls" on the
//              largest dBase table, when ssconvert is on PATH: three rounds
//              of both programs in turn, each writing over its output of the
//              round before, and the medians
//   --xlsx     also convert the largest dBase table to .xlsx, beside
//              "ssconvert -T Gnumeric_Excel:xlsx2" when ssconvert is on PATH
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/BenchRun.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ParadoxWriter.h"

namespace fs = std::filesystem;
using kzbench::Measure;
using kzbench::Report;
using kzbench::RunMeasured;
using kztest::TableValue;

namespace {

const char* const kFirst[] = {"M\xFCller",
                              "Andr\xE9",
                              "Bj\xF6rk",
                              "Cura\xE7"
                              "ao",
                              "Fran\xE7ois",
                              "\xC5sa",
                              "Jos\xE9",
                              "Ren\xE9"
                              "e"};
const char* const kCity[] = {"Z\xFCrich",
                             "Montr\xE9"
                             "al",
                             "G\xF6teborg",
                             "M\xE1laga",
                             "K\xF8"
                             "benhavn",
                             "S\xE3o Paulo",
                             "Reykjav\xEDk",
                             "Orl\xE9"
                             "ans"};

kztest::TableRow MakeRow(int i) {
  std::string note = "Note " + std::to_string(i) +
                     " \xE0 la carte, d\xE9j\xE0 vu, na\xEF"
                     "ve fa\xE7"
                     "ade";
  note.resize(60, '.');
  return {TableValue::Int64(i + 1),
          TableValue::Str(std::string(kFirst[i % 8]) + " " + std::to_string(i)),
          TableValue::Str(kCity[(i / 8) % 8]),
          TableValue::Float((i % 100000) * 1.25 - 5000.5),
          TableValue::Int64(i % 200),
          TableValue::DateOf(1990 + i % 30, 1 + i % 12, 1 + i % 28),
          TableValue::Bool(i % 3 == 0),
          TableValue::Str(note)};
}

fs::path WriteDBase(const fs::path& dir, int records) {
  const fs::path path = dir / ("bench" + std::to_string(records) + ".dbf");
  kztest::DBaseWriter w(path, {{"ID", 'N', 8, 0},
                               {"NAME", 'C', 24, 0},
                               {"CITY", 'C', 16, 0},
                               {"AMOUNT", 'N', 12, 2},
                               {"QTY", 'N', 4, 0},
                               {"DAY", 'D', 8, 0},
                               {"ACTIVE", 'L', 1, 0},
                               {"NOTE", 'C', 60, 0}});
  for (int i = 0; i < records; ++i) w.Add(MakeRow(i));
  w.Close();
  return path;
}

fs::path WriteParadox(const fs::path& dir, int records) {
  const fs::path path = dir / ("bench" + std::to_string(records) + ".db");
  kztest::ParadoxWriter w(path, {{"Id", 'I'},
                                 {"Name", 'A', 24},
                                 {"City", 'A', 16},
                                 {"Amount", '$'},
                                 {"Qty", 'S'},
                                 {"Day", 'D'},
                                 {"Active", 'L'},
                                 {"Note", 'A', 60}});
  for (int i = 0; i < records; ++i) w.Add(MakeRow(i));
  w.Close();
  return path;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Both converters on the dBase table, three times in turn (so that both see
// the same load), as a user runs them: whole processes, writing over the
// output of the round before. Prints each round and the medians.
void CompareWithGnumeric(const fs::path& sheetconv, const fs::path& dbf, const fs::path& dir, int records) {
  const fs::path ours = dir / "sheetconv-compare.xls";
  const fs::path theirs = dir / "ssconvert.xls";
  std::vector<double> ourWall, theirWall, wallRatio, cpuRatio;
  for (int round = 0; round < 3; ++round) {
    const Measure a = RunMeasured({sheetconv.string(), dbf.string(), ours.string()});
    Report("sheetconv", records, a, ours);
    const Measure g = RunMeasured({"ssconvert", dbf.string(), theirs.string()});
    if (g.ExitCode == 127) {
      std::printf("ssconvert not found (apt-get install gnumeric)\n");
      return;
    }
    Report("ssconvert", records, g, theirs);
    ourWall.push_back(a.Seconds);
    theirWall.push_back(g.Seconds);
    wallRatio.push_back(g.Seconds / a.Seconds);
    cpuRatio.push_back(g.CpuSeconds / a.CpuSeconds);
  }
  std::printf(
      "sheetconv is %.1f times faster than ssconvert on the dBase table (%.1f times in cpu time; medians of "
      "3 rounds in turn: sheetconv %.3f s wall, ssconvert %.3f s wall)\n",
      Median(wallRatio), Median(cpuRatio), Median(ourWall), Median(theirWall));
}

}  // namespace

int main(int argc, char** argv) {
  fs::path sheetconv = fs::path(KZ_BINARY_DIR) / "programs" / "sheetconv" / "sheetconv";
  std::vector<int> sizes{1000, 10000, 60000};
  fs::path keep;
  bool compare = false;
  bool xlsx = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc)
      sizes = kzbench::ParseList(argv[++i]);
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--compare")
      compare = true;
    else if (a == "--xlsx")
      xlsx = true;
    else
      sheetconv = a;
  }
  if (!fs::exists(sheetconv)) {
    std::fprintf(stderr, "bench_xls: %s not found (build the sheetconv target)\n", sheetconv.c_str());
    return 1;
  }
  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kz_bench_xls_" + std::to_string(getpid())) : keep;
  fs::create_directories(dir);

  std::printf("sheetconv: %s\n", sheetconv.c_str());
  fs::path largestDbf;
  for (int n : sizes) {
    const fs::path dbf = WriteDBase(dir, n);
    const fs::path db = WriteParadox(dir, n);
    const fs::path outDbf = dir / ("dbf" + std::to_string(n) + ".xls");
    const fs::path outDb = dir / ("db" + std::to_string(n) + ".xls");
    const Measure a = RunMeasured({sheetconv.string(), dbf.string(), outDbf.string()});
    Report("dBase", n, a, outDbf);
    const Measure b = RunMeasured({sheetconv.string(), db.string(), outDb.string()});
    Report("Paradox", n, b, outDb);
    largestDbf = dbf;
  }
  if (compare && !largestDbf.empty()) CompareWithGnumeric(sheetconv, largestDbf, dir, sizes.back());
  if (xlsx && !largestDbf.empty()) {
    const fs::path out = dir / "sheetconv.xlsx";
    const Measure a = RunMeasured({sheetconv.string(), largestDbf.string(), out.string()});
    Report("dBase .xlsx", sizes.back(), a, out);
    const fs::path gOut = dir / "ssconvert.xlsx";
    const Measure g =
        RunMeasured({"ssconvert", "-T", "Gnumeric_Excel:xlsx2", largestDbf.string(), gOut.string()});
    if (g.ExitCode == 127) {
      std::printf("ssconvert not found (apt-get install gnumeric)\n");
    } else {
      Report("ssconvert .xlsx", sizes.back(), g, gOut);
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
