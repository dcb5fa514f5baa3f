#pragma once
// Output files that appear only complete: the content is written to a file
// without a name in the target's own folder (O_TMPFILE), which is linked to a
// short hidden name and renamed over the target only when it is complete.
// Until then an earlier file of the target's name stays as it was, and a
// process ended by any signal, SIGKILL included, leaves nothing behind (but
// for a SIGKILL in the instant between the link and the rename, which leaves
// the short name). SIGINT, SIGTERM and SIGHUP remove a short name. On a file
// system without such files, or without /proc, the content goes to a short
// hidden name (".kzXXXXXX") from the start.
//
// A replaced file keeps its mode, and its owner and group where the process
// may set them. A target that is a symbolic link stays one: the file it leads
// to is replaced.
//
//   winapi::TReplacingFile file("out/list.htm");
//   write to file.Path() ...
//   file.Commit();                                 // out/list.htm is complete
//
// Several files that belong together (a page and its pictures) are committed
// with CommitTogether: none replaces anything unless all are complete.

#include <string>
#include <thread>
#include <vector>

namespace winapi {

class TReplacingFile {
 public:
  // Refuses a target that is one of the source files (CheckNotSourceFile) or
  // that is not a regular file (CheckReplaceable), then creates the empty
  // temporary file beside the file the target names (mode 0666 less the
  // umask). With earlyFlush, a thread flushes the empty file meanwhile (for
  // the large main output of a run). Throws rtl::EInOutError naming the
  // target and the reason.
  explicit TReplacingFile(const std::string& target, bool earlyFlush = true);
  // Removes the temporary file unless it was committed.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  const std::string& Target() const { return target_; }
  // Where the content goes until Commit: a name that opens the temporary
  // file while this object lives ("/proc/self/fd/N" or the hidden name).
  const std::string& Path() const { return path_; }

  // Starts the temporary file as a copy of the existing target, for writers
  // that append to it. Throws rtl::EInOutError.
  void CopyTarget();
  // Writes the content to the disk and renames it over the target. Every
  // stream on Path() must be flushed first. Throws rtl::EInOutError naming
  // the target and the reason; the temporary file is removed then.
  void Commit();
  // Removes the temporary file now; the target stays as it was.
  void Discard();
  // For a complete file that waits long for its commit among many others:
  // gives it its short hidden name now and lets go of its descriptor. From
  // then on a kill (SIGKILL) can leave that name behind. Throws
  // rtl::EInOutError.
  void Park();

 private:
  friend void CommitTogether(const std::vector<TReplacingFile*>& files);

  // Writes the content to the disk, gives it the target's mode and owner and
  // a short name in the target's folder, and lets go of the descriptor.
  // Throws rtl::EInOutError.
  void Prepare();
  // Renames the prepared file over the target. Throws rtl::EInOutError.
  void Replace();
  // The short hidden name for the content (errno on failure, else 0).
  int LinkToShortName();
  // Waits for the early flush, if one is running, and closes the descriptor.
  void CloseDescriptor();

  std::string target_;       // as the caller named it, for messages
  std::string destination_;  // the file replaced: the target, or where its links lead
  std::string folder_;       // destination's folder with its '/', empty for the current one
  std::string path_;
  std::string linkedName_;  // the short hidden name, once the content has one
  int fd_ = -1;
  int slot_ = -1;  // entry in the list the signal handler removes
  // Flushes the new empty file while the content is being made: that
  // commits the file system's pending journal (other programs' work among
  // it) early, so the flush in Commit waits for little more than the
  // content itself.
  std::thread earlyFlush_;
};

// Refuses, with rtl::EInOutError naming the target, a target that cannot be
// replaced by a file: an empty name, a name ending in '/', and an existing
// target (after its symbolic links) that is a folder, a device, a FIFO or a
// socket.
void CheckReplaceable(const std::string& target);

// Commits the files as one output: each is written to the disk and linked to
// its short name first; only when all are ready are they renamed over their
// targets, in the order given (the folders are not synced: after a crash a
// target holds the earlier or the new content, each complete). When one cannot be
// made ready, every one is discarded and none replaces anything. Throws
// rtl::EInOutError naming the target and the reason.
void CommitTogether(const std::vector<TReplacingFile*>& files);

}  // namespace winapi
