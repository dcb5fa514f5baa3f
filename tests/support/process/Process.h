#pragma once
// Runs a program as a child process (no shell) and reports how it ended, what
// it printed, and the time and memory it took. Used by the tests and by the
// benchmarks.
//
// Programs from outside the build tree (the readers the tests check output
// with: LibreOffice, pandoc, mdbtools, node, python, ...) run under a UTF-8
// locale (LC_ALL=C.UTF-8), so they show non-ASCII names and text alike under
// any locale the suite runs in. The project's own programs keep the caller's
// environment: their tests choose the locale they test.
#include <filesystem>
#include <string>
#include <vector>

namespace kztest {

struct RunResult {
  int ExitCode = -1;      // 128 + signal number when a signal ended it
  std::string Out;        // what it wrote to stdout (when captured)
  std::string Err;        // what it wrote to stderr (when captured)
  double Seconds = 0;     // wall clock
  double CpuSeconds = 0;  // user + system: fair on a loaded machine
  long PeakKiB = 0;       // peak resident memory
};

// Where the child's stdout and stderr go. Stdin is always empty.
enum class Output {
  Capture,        // into RunResult::Out and RunResult::Err
  Inherit,        // to the caller's streams
  DiscardStdout,  // stdout to /dev/null, stderr to the caller's
};

// A signal sent to the child when it still runs after a while (a kill in
// the middle of its work); no signal by default.
struct StopAfter {
  int Signal = 0;
  double Seconds = 0;
};

// Runs argv[0] (looked up on PATH when it has no slash) with the arguments.
// cwd: working folder, or the current one when empty. A program that cannot
// be started gives exit code -1 and says so in Err. With `stop`, a child
// still running after stop.Seconds gets stop.Signal (its exit code then
// tells whether the signal ended it).
RunResult Run(const std::vector<std::string>& argv, const std::filesystem::path& cwd = {},
              Output output = Output::Capture, StopAfter stop = {});

// Whether argv[0] runs under the UTF-8 locale (a program from outside the
// build tree) or in the caller's environment (one built here).
bool RunsUnderUtf8Locale(const std::string& program);

}  // namespace kztest
