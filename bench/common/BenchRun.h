#pragma once
// Helpers of the converter benchmarks: run a program and measure its wall
// time, cpu time and peak memory; print one result line; parse size lists;
// have the SHEETCONV benchmark make the tables the others convert.
// Header only: a benchmark includes it from the source tree.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace kzbench {

struct Measure {
  int ExitCode = -1;
  double Seconds = 0;     // wall clock
  double CpuSeconds = 0;  // user + system: fair on a loaded machine
  long PeakKiB = 0;       // peak resident memory
};

// Runs argv (stdout to /dev/null when quiet) and measures it.
inline Measure RunMeasured(const std::vector<std::string>& argv, bool quiet = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(stdout);  // or the child would print what is still buffered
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

// One line: what, records, times, records per second, peak memory, output size.
inline void Report(const std::string& what, int records, const Measure& m,
                   const std::filesystem::path& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(out, ec);
  std::printf("%-12s %8d records  %8.3f s wall %8.3f s cpu  %9.0f records/s  peak %6.1f MiB  %10.1f KiB out%s\n",
              what.c_str(), records, m.Seconds, m.CpuSeconds, records / m.Seconds,
              m.PeakKiB / 1024.0, ec ? 0.0 : static_cast<double>(size) / 1024.0,
              m.ExitCode == 0 ? "" : "  FAILED");
}

// "1000,60000" -> {1000, 60000}; and back.
inline std::vector<int> ParseList(const std::string& text) {
  std::vector<int> out;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::stoi(item));
  return out;
}
inline std::string JoinList(const std::vector<int>& sizes) {
  std::string out;
  for (int n : sizes) out += (out.empty() ? "" : ",") + std::to_string(n);
  return out;
}

// Runs the SHEETCONV benchmark (generator: its bench_xls) to leave
// benchN.dbf and benchN.db for every size in folder. False when it fails.
inline bool GenerateTables(const std::filesystem::path& generator, const std::vector<int>& sizes,
                           const std::filesystem::path& folder) {
  std::printf("generating the tables with %s\n", generator.c_str());
  return RunMeasured({generator.string(), "--records", JoinList(sizes), "--keep", folder.string()}, true)
             .ExitCode == 0;
}

}  // namespace kzbench
