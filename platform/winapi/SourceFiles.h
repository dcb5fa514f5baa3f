#pragma once
// The files a run reads from. Output files are compared with them by file
// identity (device and inode, through symbolic and hard links), so that no
// output ever replaces or truncates a file the run reads.

#include <string>

namespace winapi {

// Records the file at `path` as a source of the run; a path that does not
// exist is skipped.
void AddSourceFile(const std::string& path);
// Forgets every recorded source file.
void ClearSourceFiles();
// Throws rtl::EInOutError "Cannot write <target>: it is the source table's file
// <source>" when `target` exists and is one of the recorded source files.
void CheckNotSourceFile(const std::string& target);

}  // namespace winapi
