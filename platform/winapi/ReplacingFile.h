#pragma once
// Output files that appear only complete: the content is written under a
// temporary name in the target's own folder and renamed over the target when
// it is complete. Until then an earlier file of the target's name stays as it
// was; a file that is never committed is removed, also when the process is
// ended by SIGINT, SIGTERM or SIGHUP.
//
//   winapi::TReplacingFile file("out/list.htm");   // creates out/.list.htm.XXXXXX
//   write to file.Path() ...
//   file.Commit();                                 // out/list.htm is complete

#include <string>
#include <thread>

namespace winapi {

class TReplacingFile {
 public:
  // Refuses a target that is one of the source files (CheckNotSourceFile),
  // then creates the empty temporary file beside it (mode 0666 less the
  // umask). Throws rtl::EInOutError naming the target and the reason.
  explicit TReplacingFile(const std::string& target);
  // Removes the temporary file unless it was committed.
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  const std::string& Target() const { return target_; }
  // Where the content goes until Commit.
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

 private:
  // Waits for the early flush, if one is running.
  void JoinEarlyFlush();

  std::string target_;
  std::string path_;
  int slot_ = -1;  // entry in the list the signal handler removes
  // Flushes the new empty file while the content is being made: that
  // commits the file system's pending journal (other programs' work among
  // it) early, so the flush in Commit waits for little more than the
  // content itself.
  std::thread earlyFlush_;
};

}  // namespace winapi
