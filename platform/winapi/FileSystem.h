#pragma once
// File helpers standing in for FlushFileBuffers and GetTempFileName.

#include <string>
#include <vector>

namespace winapi {

// Flushes the file's data to the disk (fdatasync). Throws rtl::EInOutError.
void FlushFile(int fd);

// Starts writing the file's data to the disk without waiting for it
// (sync_file_range), so a long run keeps few unwritten pages. Throws
// rtl::EInOutError for a bad handle; files that cannot be synced are skipped.
void StartFlushFile(int fd);

// Creates a new empty file "<dir>/<prefix>XXXXXX.tmp"-like with mkstemp and
// returns its path (the file exists afterwards, mode 0600). `dir` empty means
// the temporary directory ($TMPDIR or /tmp). Throws rtl::EInOutError.
std::string TempFileName(const std::string& dir, const std::string& prefix);

// The temporary directory with a trailing '/'.
std::string TempDirectory();

// Creates `folder` with every missing parent ('/' separates folders; "\" and
// ':' are characters of a name) and returns the folders it made, outermost
// first. Stops at the first folder that cannot be made: the file to be
// created there then reports why.
std::vector<std::string> CreateFolders(const std::string& folder);

// Removes the folders that CreateFolders made, innermost first, each only
// while it is empty.
void RemoveFolders(const std::vector<std::string>& folders);

}  // namespace winapi
