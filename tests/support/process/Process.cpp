/*
 * Runs a child program without a shell and reports its exit status, output, wall time, CPU time
 * and peak memory. Run builds posix_spawn file actions: stdin always comes from /dev/null, and
 * stdout and stderr go to unnamed scratch files, to /dev/null or to the caller's streams. It picks
 * the child's environment through RunsUnderUtf8Locale and starts the program with a PATH lookup.
 * It then waits for the child, polling when a stop signal is due. Captured output is read back
 * from the scratch files only after the child has been reaped.
 */
#include "tests/support/process/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace kztest {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUtf8Locale = "LC_ALL=C.UTF-8";

// An unnamed scratch file: gone from the folder at once, closed with the object.
class ScratchFile {
 public:
  // mkstemp fills in the X's in place. Unlinking the file at once keeps the open descriptor usable
  // while leaving nothing in the folder. On failure fd_ stays negative, and Contents then returns
  // an empty string.
  ScratchFile() {
    std::string name = (fs::temp_directory_path() / "kzrun-XXXXXX").string();
    fd_ = mkstemp(name.data());
    if (fd_ >= 0) unlink(name.c_str());
  }
  ~ScratchFile() {
    if (fd_ >= 0) close(fd_);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int Fd() const { return fd_; }

  std::string Contents() const {
    std::string text;
    // The child wrote through a duplicate of this descriptor, which shares its file offset, so the
    // offset sits at the end and must be rewound before reading.
    if (fd_ < 0 || lseek(fd_, 0, SEEK_SET) != 0) return text;
    char buffer[65536];
    for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    return text;
  }

 private:
  int fd_ = -1;
};

// The caller's environment, with LC_ALL replaced by the UTF-8 locale when asked.
std::vector<char*> ChildEnvironment(bool utf8Locale) {
  std::vector<char*> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Every inherited LC_ALL entry is dropped, so the one appended below is the only one. The
    // pointers are borrowed from environ, not copied.
    if (utf8Locale && std::strncmp(*entry, "LC_ALL=", 7) == 0) continue;
    env.push_back(*entry);
  }
  if (utf8Locale) env.push_back(const_cast<char*>(kUtf8Locale));
  env.push_back(nullptr);
  return env;
}

double CpuSeconds(const rusage& usage) {
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

bool RunsUnderUtf8Locale(const std::string& program) {
  // A bare name is resolved on PATH, so it counts as a program from outside the build tree.
  if (program.find('/') == std::string::npos) return true;  // found on PATH
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(program, ec);
  const fs::path buildTree = fs::weakly_canonical(KZ_BINARY_DIR, ec);
  // The path lies inside the build tree only when every component of buildTree matches. For
  // example, a build tree of /b and a program at /b/programs/x reach buildTree.end() and give
  // false. /usr/bin/python3 mismatches at the first component and gives true.
  const auto [end, rest] = std::mismatch(buildTree.begin(), buildTree.end(), path.begin(), path.end());
  return end != buildTree.end();
}

RunResult Run(const std::vector<std::string>& argv, const fs::path& cwd, Output output, StopAfter stop) {
  RunResult result;
  if (argv.empty()) {
    result.Err = "no program to run";
    return result;
  }
  ScratchFile out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output == Output::Capture) {
    posix_spawn_file_actions_adddup2(&actions, out.Fd(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.Fd(), 2);
  } else if (output == Output::DiscardStdout) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env = ChildEnvironment(RunsUnderUtf8Locale(argv[0]));

  std::fflush(nullptr);  // or a child writing to our streams would come before what is still buffered
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    result.Err = "cannot start " + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  rusage usage{};
  if (stop.Signal != 0) {
    const auto deadline = start + std::chrono::duration<double>(stop.Seconds);
    pid_t ended = 0;
    // Polls every 2 ms until the child ends or the deadline passes. A child still running is sent
    // the signal once and is then reaped by the blocking wait below.
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now() < deadline)
      usleep(2000);
    if (ended == 0) kill(pid, stop.Signal);
    // An already reaped child must not be waited for again, so pid 0 skips the blocking wait.
    if (ended == pid) pid = 0;
  }
  while (pid != 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.CpuSeconds = CpuSeconds(usage);
  result.PeakKiB = usage.ru_maxrss;
  // A child ended by SIGTERM (15) reports 143.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (output == Output::Capture) {
    result.Out = out.Contents();
    result.Err = err.Contents();
  }
  return result;
}

}  // namespace kztest
