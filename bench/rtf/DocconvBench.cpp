// DOCCONV throughput and memory on the SHEETCONV benchmark's tables (a dBase
// and a Paradox table of 8 fields per size): prints records per second and
// the converter's peak memory for each size, then whether the peak stayed
// under 16 MiB, and flat (within 1 MiB) across the sizes of 10,000 records
// and more. DOCCONV writes the document straight to its file, so the peak
// does not grow with the table.
//
// usage: bench_rtf [--records N,N,...] [--tables DIR] [--keep DIR] [--compare]
//   --records  table sizes (default 1000,10000,60000; add 1000000 to see the
//              memory stay flat on a large document, about 400 MB of RTF)
//   --tables   a folder holding benchN.dbf and benchN.db for every size, as
//              "bench_xls --records ... --keep DIR" leaves them; without it
//              bench_xls is run to make them
//   --keep     keep the tables and documents in DIR
//   --compare  also time Gnumeric's "ssconvert -T Gnumeric_html:html40" on
//              the largest dBase table, and tell whether docconv is at least
//              100 times faster (in cpu time, which a loaded machine does not
//              distort as much as wall time)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "bench/common/BenchRun.h"

namespace fs = std::filesystem;
using kzbench::Measure;

int main(int argc, char** argv) {
  const fs::path bin(KZ_BINARY_DIR);
  const fs::path docconv = bin / "programs" / "docconv" / "docconv";
  const fs::path generator = bin / "bench" / "xls" / "bench_xls";
  std::vector<int> sizes{1000, 10000, 60000};
  fs::path tables, keep;
  bool compare = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc)
      sizes = kzbench::ParseList(argv[++i]);
    else if (a == "--tables" && i + 1 < argc)
      tables = argv[++i];
    else if (a == "--keep" && i + 1 < argc)
      keep = argv[++i];
    else if (a == "--compare")
      compare = true;
  }
  if (!fs::exists(docconv)) {
    std::fprintf(stderr, "bench_rtf: %s not found (build the docconv target)\n", docconv.c_str());
    return 1;
  }
  const fs::path dir =
      keep.empty() ? fs::temp_directory_path() / ("kz_bench_rtf_" + std::to_string(getpid())) : keep;
  fs::create_directories(dir);
  if (tables.empty()) {
    tables = dir / "tables";
    if (!kzbench::GenerateTables(generator, sizes, tables)) {
      std::fprintf(stderr, "bench_rtf: %s failed (build the bench_xls target)\n", generator.c_str());
      return 1;
    }
  }

  std::printf("docconv: %s\n", docconv.c_str());
  long highest = 0, lowestLarge = 0, highestLarge = 0;
  bool failed = false;
  Measure largestDbf;
  for (int n : sizes) {
    for (const char* ext : {"dbf", "db"}) {
      const fs::path source = tables / ("bench" + std::to_string(n) + "." + ext);
      const fs::path out = dir / (std::string(ext) + std::to_string(n) + ".rtf");
      const Measure m = kzbench::RunMeasured({docconv.string(), source.string(), out.string()});
      kzbench::Report(std::string("docconv ") + ext, n, m, out);
      failed = failed || m.ExitCode != 0;
      if (std::string(ext) == "dbf") largestDbf = m;
      highest = std::max(highest, m.PeakKiB);
      if (n >= 10000) {
        lowestLarge = lowestLarge == 0 ? m.PeakKiB : std::min(lowestLarge, m.PeakKiB);
        highestLarge = std::max(highestLarge, m.PeakKiB);
      }
      if (keep.empty()) fs::remove(out);  // large documents: one at a time on the disk
    }
  }
  const bool under = highest < 16 * 1024;
  const bool flat = highestLarge - lowestLarge <= 1024;
  std::printf("peak memory at most %.1f MiB: %s 16 MiB; %.1f to %.1f MiB from 10,000 records on: %s\n",
              highest / 1024.0, under ? "under" : "NOT under", lowestLarge / 1024.0, highestLarge / 1024.0,
              flat ? "flat" : "NOT flat");
  bool faster = true;
  if (compare) {
    const fs::path source = tables / ("bench" + std::to_string(sizes.back()) + ".dbf");
    const fs::path out = dir / "ssconvert.html";
    const Measure g =
        kzbench::RunMeasured({"ssconvert", "-T", "Gnumeric_html:html40", source.string(), out.string()});
    if (g.ExitCode == 127) {
      std::printf("ssconvert not found (apt-get install gnumeric)\n");
    } else {
      kzbench::Report("ssconvert html", sizes.back(), g, out);
      const double cpu = g.CpuSeconds / std::max(largestDbf.CpuSeconds, 1e-3);
      faster = cpu >= 100;
      std::printf("docconv is %.1f times faster than ssconvert (%.1f times in wall time): %s 100 times\n",
                  cpu, g.Seconds / std::max(largestDbf.Seconds, 1e-3), faster ? "at least" : "NOT");
    }
  }
  if (keep.empty()) fs::remove_all(dir);
  return failed || !under || !flat || !faster ? 1 : 0;
}
