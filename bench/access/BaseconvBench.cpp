// BASECONV throughput and memory on the SHEETCONV benchmark's tables (a dBase
// and a Paradox table of 8 fields per size): prints records per second and
// the converter's peak memory for each size, so that a growing memory shows,
// and BASECONV's time against PAGECONV's on the same table. On the dBase
// table of 60,000 records it also prints the instructions BASECONV executes
// over those of the floor (bench_access_floor: read, decode, write a file of
// the database's size, fdatasync, rename), counted by valgrind's callgrind
// when it is installed.
//
// usage: bench_access [--records N,N,...] [--tables DIR] [--keep DIR]
//   --tables   a folder holding benchN.dbf and benchN.db for every size, as
//              "bench_xls --records ... --keep DIR" leaves them; without it
//              bench_xls is run to make them
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/BenchRun.h"

namespace fs = std::filesystem;

namespace {

// Instructions a run executes, as callgrind counts them; 0 when it cannot.
unsigned long long Instructions(const std::vector<std::string>& argv) {
  std::vector<std::string> counted = {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"};
  counted.insert(counted.end(), argv.begin(), argv.end());
  const kztest::RunResult m = kztest::Run(counted);
  const size_t at = m.Err.find("Collected : ");
  if (m.ExitCode != 0 || at == std::string::npos) return 0;
  return std::strtoull(m.Err.c_str() + at + 12, nullptr, 10);
}

}  // namespace

using kzbench::Measure;
using kzbench::ParseList;
using kzbench::Report;
using kzbench::RunMeasured;

int main(int argc, char** argv) {
  const fs::path bin(KZ_BINARY_DIR);
  const fs::path baseconv = bin / "programs" / "baseconv" / "baseconv";
  const fs::path pageconv = bin / "programs" / "pageconv" / "pageconv";
  const fs::path generator = bin / "bench" / "xls" / "bench_xls";
  const fs::path floor = bin / "bench" / "access" / "bench_access_floor";
  std::vector<int> sizes{1000, 10000, 60000};
  fs::path tables, keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc)
      sizes = ParseList(argv[++i]);
    else if (a == "--tables" && i + 1 < argc)
      tables = argv[++i];
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
  }
  for (const fs::path& program : {baseconv, pageconv, floor}) {
    if (!fs::exists(program)) {
      std::fprintf(stderr, "bench_access: %s not found (build it)\n", program.c_str());
      return 1;
    }
  }
  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kz_bench_access_" + std::to_string(getpid())) : keep;
  fs::create_directories(dir);
  if (tables.empty()) {
    tables = dir / "tables";
    if (!kzbench::GenerateTables(generator, sizes, tables)) {
      std::fprintf(stderr, "bench_access: %s failed (build the bench_xls target)\n", generator.c_str());
      return 1;
    }
  }

  std::printf("baseconv: %s\n", baseconv.c_str());
  for (int n : sizes) {
    for (const char* ext : {"dbf", "db"}) {
      const fs::path source = tables / ("bench" + std::to_string(n) + "." + ext);
      const fs::path mdb = dir / (std::string(ext) + std::to_string(n) + ".mdb");
      const fs::path htm = dir / (std::string(ext) + std::to_string(n) + ".htm");
      fs::remove(mdb);
      const Measure a = RunMeasured({baseconv.string(), source.string(), mdb.string(), "Bench"});
      Report(std::string("baseconv ") + ext, n, a, mdb);
      const Measure p = RunMeasured({pageconv.string(), source.string(), htm.string()});
      Report(std::string("pageconv ") + ext, n, p, htm);
      std::printf("%-16s %7d records  baseconv takes %.2f times pageconv's cpu time\n", "ratio", n,
                  p.CpuSeconds > 0 ? a.CpuSeconds / p.CpuSeconds : 0.0);
      if (n == 60000 && std::string(ext) == "dbf") {
        fs::remove(mdb);
        const unsigned long long converter =
            Instructions({baseconv.string(), source.string(), mdb.string(), "Bench"});
        std::error_code ec;
        const auto size = fs::file_size(mdb, ec);
        const unsigned long long least =
            ec ? 0
               : Instructions(
                     {floor.string(), source.string(), (dir / "floor.out").string(), std::to_string(size)});
        if (converter == 0 || least == 0)
          std::printf("%-16s %7d records  instructions not counted (valgrind missing?)\n", "floor", n);
        else
          std::printf("%-16s %7d records  baseconv %llu instructions, the floor %llu: %.2f times the floor\n",
                      "floor", n, converter, least,
                      static_cast<double>(converter) / static_cast<double>(least));
      }
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
