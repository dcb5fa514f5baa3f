#pragma once
// Helpers of the converter benchmarks: run a program and measure its wall
// time, cpu time and peak memory; print one result line; parse size lists;
// have the SHEETCONV benchmark make the tables the others convert.
// A benchmark includes it from the source tree and links kz_test_process.
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/process/Process.h"

namespace kzbench {

// What a run of a program took: exit code, wall and cpu seconds, peak memory.
using Measure = kztest::RunResult;

// Runs argv (stdout to /dev/null when quiet) and measures it.
inline Measure RunMeasured(const std::vector<std::string>& argv, bool quiet = false) {
  return kztest::Run(argv, {}, quiet ? kztest::Output::DiscardStdout : kztest::Output::Inherit);
}

// One line: what, records, times, records per second, peak memory, output size.
inline void Report(const std::string& what, int records, const Measure& m, const std::filesystem::path& out) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(out, ec);
  std::printf(
      "%-12s %8d records  %8.3f s wall %8.3f s cpu  %9.0f records/s  peak %6.1f MiB  %10.1f KiB out%s\n",
      what.c_str(), records, m.Seconds, m.CpuSeconds, records / m.Seconds, m.PeakKiB / 1024.0,
      ec ? 0.0 : static_cast<double>(size) / 1024.0, m.ExitCode == 0 ? "" : "  FAILED");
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
