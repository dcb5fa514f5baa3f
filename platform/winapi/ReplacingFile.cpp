#include "platform/winapi/ReplacingFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/winapi/SourceFiles.h"

namespace winapi {

namespace {

// Temporary files not yet committed, for the signal handler. Entries are
// strdup'ed paths; a slot is taken and given back with atomic exchanges, so
// the handler never sees a path being freed.
constexpr int kSlots = 64;
std::array<std::atomic<char*>, kSlots> gPending{};

extern "C" void RemovePendingAndDie(int signal) {
  for (auto& slot : gPending) {
    const char* path = slot.load();
    if (path != nullptr) ::unlink(path);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Installs the handler once for the signals that end a run, except where
// the program chose a disposition of its own (an ignored SIGHUP under nohup).
void InstallHandler() {
  static const bool installed = [] {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction current {};
      if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
      struct sigaction action {};
      action.sa_handler = RemovePendingAndDie;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

int TakeSlot(const std::string& path) {
  InstallHandler();
  char* copy = ::strdup(path.c_str());
  if (copy == nullptr) return -1;
  for (int i = 0; i < kSlots; ++i) {
    char* expected = nullptr;
    if (gPending[i].compare_exchange_strong(expected, copy)) return i;
  }
  std::free(copy);  // more files open at once than slots: no cleanup on a signal
  return -1;
}

void GiveSlot(int& slot) {
  if (slot < 0) return;
  std::free(gPending[slot].exchange(nullptr));
  slot = -1;
}

std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

[[noreturn]] void RaiseFileError(const std::string& what, const std::string& file, int code) {
  throw rtl::EInOutError(what + " " + file + ": " + std::strerror(code), code);
}

}  // namespace

TReplacingFile::TReplacingFile(const std::string& target) : target_(target) {
  CheckNotSourceFile(target);
  const std::string folder = FolderOf(target);
  const std::string base = "." + target.substr(folder.size()) + ".";
  static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + base;
    for (int i = 0; i < 6; ++i) candidate += letters[random() % 62];
    // Open with the mode a new file gets, so the renamed file has it too.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      path_ = candidate;
      slot_ = TakeSlot(path_);
      try {
        earlyFlush_ = std::thread([fd] {
          ::fdatasync(fd);  // a failure shows again in Commit's flush
          ::close(fd);
        });
      } catch (const std::system_error&) {
        ::close(fd);  // no thread to spare: Commit's flush does it all
      }
      return;
    }
    if (errno != EEXIST) RaiseFileError("Cannot create file", target, errno);
  }
  RaiseFileError("Cannot create file", target, EEXIST);
}

TReplacingFile::~TReplacingFile() {
  Discard();
  JoinEarlyFlush();
}

void TReplacingFile::JoinEarlyFlush() {
  if (earlyFlush_.joinable()) earlyFlush_.join();
}

void TReplacingFile::CopyTarget() {
  const int in = ::open(target_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseFileError("Cannot open file", target_, errno);
  const int out = ::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    RaiseFileError("Cannot write file", target_, code);
  }
  char buffer[65536];
  int code = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) code = errno;
      break;
    }
    for (ssize_t done = 0; done < got && code == 0;) {
      const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno != EINTR) code = errno;
      if (put > 0) done += put;
    }
    if (code != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && code == 0) code = errno;
  if (code != 0) RaiseFileError("Cannot write file", target_, code);
}

void TReplacingFile::Commit() {
  if (path_.empty()) return;
  JoinEarlyFlush();
  int code = 0;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
  } else {
    if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) code = errno;
    ::close(fd);
  }
  // The target may have become a source file since the temporary was made.
  if (code == 0) {
    try {
      CheckNotSourceFile(target_);
    } catch (...) {
      Discard();
      throw;
    }
  }
  if (code == 0 && ::rename(path_.c_str(), target_.c_str()) != 0) code = errno;
  if (code != 0) {
    Discard();
    RaiseFileError("Cannot write file", target_, code);
  }
  path_.clear();
  GiveSlot(slot_);
}

void TReplacingFile::Discard() {
  if (!path_.empty()) ::unlink(path_.c_str());
  path_.clear();
  GiveSlot(slot_);
}

}  // namespace winapi
