// BASECONV throughput and memory on the SHEETCONV benchmark's tables (a dBase
// and a Paradox table of 8 fields per size): prints records per second and
// the converter's peak memory for each size, so that a growing memory shows,
// and BASECONV's time against PAGECONV's on the same table.
//
// usage: bench_access [--records N,N,...] [--tables DIR] [--keep DIR]
//   --tables   a folder holding benchN.dbf and benchN.db for every size, as
//              "bench_xls --records ... --keep DIR" leaves them; without it
//              bench_xls is run to make them
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Measure {
  int ExitCode = -1;
  double Seconds = 0;     // wall clock
  double CpuSeconds = 0;  // user + system: fair on a loaded machine
  long PeakKiB = 0;
};

// Runs argv (stdout to /dev/null when quiet) and reports its times and peak
// resident memory.
Measure RunMeasured(const std::vector<std::string>& argv, bool quiet = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    if (quiet && std::freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Measure m;
  m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.PeakKiB = usage.ru_maxrss;
  m.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return m;
}

void Report(const char* what, int records, const Measure& m, const fs::path& out) {
  std::error_code ec;
  const auto size = fs::file_size(out, ec);
  std::printf("%-16s %7d records  %7.3f s wall %7.3f s cpu  %9.0f records/s  peak %6.1f MiB  %9.1f KiB out%s\n",
              what, records, m.Seconds, m.CpuSeconds, records / m.Seconds, m.PeakKiB / 1024.0,
              ec ? 0.0 : static_cast<double>(size) / 1024.0, m.ExitCode == 0 ? "" : "  FAILED");
}

std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}

std::string JoinList(const std::vector<int>& sizes) {
  std::string out;
  for (int n : sizes) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin(KZ_BINARY_DIR);
  const fs::path baseconv = bin / "programs" / "baseconv" / "baseconv";
  const fs::path pageconv = bin / "programs" / "pageconv" / "pageconv";
  const fs::path generator = bin / "bench" / "xls" / "bench_xls";
  std::vector<int> sizes{1000, 10000, 60000};
  fs::path tables, keep;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc) sizes = ParseList(argv[++i]);
    else if (a == "--tables" && i + 1 < argc) tables = argv[++i];
    else if (a == "--keep" && i + 1 < argc) keep = argv[++i];
  }
  for (const fs::path& program : {baseconv, pageconv}) {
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
    std::printf("generating the tables with %s\n", generator.c_str());
    if (RunMeasured({generator.string(), "--records", JoinList(sizes), "--keep", tables.string()}, true)
            .ExitCode != 0) {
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
      Report((std::string("baseconv ") + ext).c_str(), n, a, mdb);
      const Measure p = RunMeasured({pageconv.string(), source.string(), htm.string()});
      Report((std::string("pageconv ") + ext).c_str(), n, p, htm);
      std::printf("%-16s %7d records  baseconv takes %.2f times pageconv's cpu time\n", "ratio", n,
                  p.CpuSeconds > 0 ? a.CpuSeconds / p.CpuSeconds : 0.0);
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  return 0;
}
