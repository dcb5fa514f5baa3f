#pragma once
// Time and memory of the benchmark's own process, for benchmarks that run
// the code under test in process and sample its memory as the work goes.
// Header only: a benchmark includes it from the source tree.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace kzbench {

// Wall seconds since a point of the steady clock.
inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Resident memory now.
inline long CurrentRssKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident memory so far.
inline long PeakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace kzbench
