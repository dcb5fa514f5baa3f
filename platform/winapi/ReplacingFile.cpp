#include "platform/winapi/ReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "platform/rtl/Exception.h"
#include "platform/winapi/SourceFiles.h"

namespace winapi {

namespace {

// Temporary files that have a name but are not yet committed, for the signal
// handler. Entries are strdup'ed paths; a slot is taken and given back with
// atomic exchanges, so the handler never sees a path being freed.
constexpr int kSlots = 1024;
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
  std::free(copy);  // more files named at once than slots: no cleanup on a signal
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

// The file a write to `target` reaches: the target itself, or the file its
// symbolic links lead to (which need not exist yet).
std::string FollowLinks(const std::string& target) {
  std::string path = target;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    std::error_code error;
    const std::string link = std::filesystem::read_symlink(path, error).string();
    if (error) RaiseFileError("Cannot write", target, error.value());
    path = !link.empty() && link[0] == '/' ? link : FolderOf(path) + link;
  }
  RaiseFileError("Cannot write", target, ELOOP);
}

// Refuses a destination that exists and is not a regular file.
void CheckRegularFile(const std::string& destination, const std::string& target) {
  struct stat status {};
  if (::stat(destination.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return;
  if (S_ISDIR(status.st_mode)) RaiseFileError("Cannot write", target, EISDIR);
  throw rtl::EInOutError("Cannot write " + target + ": it is not a regular file (a device, FIFO or socket)",
                         EINVAL);
}

// A short hidden name in `folder`: legal beside a target name of any length.
std::string ShortName(const std::string& folder) {
  static const char* const letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::minstd_rand random(std::random_device{}());
  std::string name = folder + ".kz";
  for (int i = 0; i < 6; ++i) name += letters[random() % 62];
  return name;
}

// Gives the new file the mode of the file it replaces, and its owner and
// group where the process may set them (a group of its own, as root any).
int KeepModeAndOwner(int fd, const std::string& destination) {
  struct stat old {};
  if (::stat(destination.c_str(), &old) != 0) return 0;  // a new file keeps the mode it was made with
  struct stat made {};
  if (::fstat(fd, &made) != 0) return errno;
  if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      made.st_gid != old.st_gid)
    (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  if (::fchmod(fd, old.st_mode & 07777) != 0) return errno;
  return 0;
}

}  // namespace

void CheckReplaceable(const std::string& target) {
  if (target.empty())
    throw rtl::EInOutError("Cannot write a file without a name: the target name is empty", ENOENT);
  if (target.back() == '/') throw rtl::EInOutError("Cannot write " + target + ": it names no file", EISDIR);
  CheckRegularFile(FollowLinks(target), target);
}

TReplacingFile::TReplacingFile(const std::string& target, bool earlyFlush) : target_(target) {
  CheckReplaceable(target);
  CheckNotSourceFile(target);
  destination_ = FollowLinks(target);
  folder_ = FolderOf(destination_);

  // A file without a name first: nothing of it outlives the process. The
  // mode is that of any new file, so the renamed file has it too.
  fd_ = ::open(folder_.empty() ? "." : folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    path_ = "/proc/self/fd/" + std::to_string(fd_);
    if (::access(path_.c_str(), F_OK) != 0) {  // no /proc: the file could not be named later
      ::close(fd_);
      fd_ = -1;
      path_.clear();
    }
  } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
    RaiseFileError("Cannot create file", target, errno);
  }
  // Where the file system has no such files: a short hidden name.
  for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
    const std::string candidate = ShortName(folder_);
    slot_ = TakeSlot(candidate);
    fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      path_ = linkedName_ = candidate;
      break;
    }
    const int code = errno;
    GiveSlot(slot_);
    if (code != EEXIST) RaiseFileError("Cannot create file", target, code);
  }
  if (fd_ < 0) RaiseFileError("Cannot create file", target, EEXIST);

  if (!earlyFlush) return;
  try {
    const int fd = fd_;
    earlyFlush_ = std::thread([fd] { ::fdatasync(fd); });  // a failure shows again in Commit's flush
  } catch (const std::system_error&) {
    // no thread to spare: Commit's flush does it all
  }
}

TReplacingFile::~TReplacingFile() { Discard(); }

void TReplacingFile::CloseDescriptor() {
  if (earlyFlush_.joinable()) earlyFlush_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TReplacingFile::CopyTarget() {
  const int in = ::open(destination_.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) RaiseFileError("Cannot open file", target_, errno);
  int code = ::ftruncate(fd_, 0) == 0 ? 0 : errno;
  char buffer[65536];
  for (off_t offset = 0; code == 0;) {
    const ssize_t got = ::read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) code = errno;
      break;
    }
    for (ssize_t done = 0; done < got && code == 0;) {
      const ssize_t put = ::pwrite(fd_, buffer + done, static_cast<size_t>(got - done), offset + done);
      if (put < 0 && errno != EINTR) code = errno;
      if (put > 0) done += put;
    }
    offset += got;
  }
  ::close(in);
  if (code != 0) RaiseFileError("Cannot write file", target_, code);
}

int TReplacingFile::LinkToShortName() {
  for (int attempt = 0; linkedName_.empty(); ++attempt) {
    if (attempt == 100) return EEXIST;
    const std::string candidate = ShortName(folder_);
    slot_ = TakeSlot(candidate);
    if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      linkedName_ = candidate;
    } else {
      const int code = errno;
      GiveSlot(slot_);
      if (code != EEXIST) return code;
    }
  }
  return 0;
}

void TReplacingFile::Park() {
  if (fd_ < 0) return;
  if (const int code = LinkToShortName(); code != 0) RaiseFileError("Cannot write file", target_, code);
  CloseDescriptor();
  path_ = linkedName_;
}

void TReplacingFile::Prepare() {
  if (fd_ < 0) fd_ = ::open(linkedName_.c_str(), O_RDWR | O_CLOEXEC);  // parked
  int code = fd_ < 0 ? errno : 0;
  if (earlyFlush_.joinable()) earlyFlush_.join();
  if (code == 0 && ::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) code = errno;
  if (code == 0) {
    // The target may have become a source file or something other than a
    // file since the temporary was made.
    CheckNotSourceFile(target_);
    CheckRegularFile(destination_, target_);
    code = KeepModeAndOwner(fd_, destination_);
  }
  if (code == 0) code = LinkToShortName();
  if (code != 0) RaiseFileError("Cannot write file", target_, code);
  CloseDescriptor();
}

void TReplacingFile::Replace() {
  if (::rename(linkedName_.c_str(), destination_.c_str()) != 0) {
    const int code = errno;
    Discard();
    RaiseFileError("Cannot write file", target_, code);
  }
  linkedName_.clear();
  path_.clear();
  GiveSlot(slot_);
}

void TReplacingFile::Commit() { CommitTogether({this}); }

void TReplacingFile::Discard() {
  if (!linkedName_.empty()) ::unlink(linkedName_.c_str());
  linkedName_.clear();
  path_.clear();
  GiveSlot(slot_);
  CloseDescriptor();
}

void CommitTogether(const std::vector<TReplacingFile*>& files) {
  std::vector<TReplacingFile*> pending;
  for (TReplacingFile* file : files)
    if (file != nullptr && !file->path_.empty()) pending.push_back(file);
  try {
    for (TReplacingFile* file : pending) file->Prepare();
  } catch (...) {
    for (TReplacingFile* file : pending) file->Discard();
    throw;
  }
  for (size_t i = 0; i < pending.size(); ++i) {
    try {
      pending[i]->Replace();
    } catch (...) {
      for (size_t j = i + 1; j < pending.size(); ++j) pending[j]->Discard();
      throw;
    }
  }
}

}  // namespace winapi
