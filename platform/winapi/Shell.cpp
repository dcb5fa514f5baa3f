#include "platform/winapi/Shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace winapi {

namespace {

constexpr int kShellSuccess = 42;  // what ShellExecute typically returns

// Starts argv without a shell; the child's pid, or -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool LooksLikeUrl(const std::string& s) {
  return s.find("://") != std::string::npos || s.rfind("mailto:", 0) == 0;
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv);
  if (pid < 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitCode(status);
}

bool ProgramExists(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty PATH entry means the current directory.
    const std::string candidate =
        (end == start ? std::string(".") : dirs.substr(start, end - start)) + "/" + program;
    struct stat st {};
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

int ShellOpen(const std::string& file) {
  if (file.empty()) return SE_ERR_FNF;
  if (!LooksLikeUrl(file)) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0) return errno == ENOENT ? SE_ERR_FNF : SE_ERR_PNF;
  }
  const pid_t pid = Spawn({"xdg-open", file});
  if (pid < 0) return SE_ERR_NOASSOC;
  // xdg-open may stay in the foreground with the application it started:
  // wait a moment for an early failure, then leave it running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      switch (ExitCode(status)) {
        case 0:
          return kShellSuccess;
        case 2:
          return SE_ERR_FNF;
        default:
          return SE_ERR_NOASSOC;  // no tool or the action failed
      }
    }
    if (r < 0 && errno != EINTR) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return kShellSuccess;
}

}  // namespace winapi
