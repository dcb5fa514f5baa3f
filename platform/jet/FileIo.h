#pragma once
// Whole-buffer reads and writes at an offset, and syncing the folder that
// holds a file (so that a file created, linked or removed there stays so after
// a crash). Every failure is an IoError naming the file.
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace jet {

// Reads up to n bytes at offset; returns how many were read (fewer only at the
// end of the file).
size_t ReadAt(int fd, uint8_t* data, size_t n, uint64_t offset, const std::string& path);
void WriteAt(int fd, const uint8_t* data, size_t n, uint64_t offset, const std::string& path);
void SyncFile(int fd, const std::string& path);
// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);
void SyncFolderOf(const std::string& path);
// "what path: reason of errno".
std::string SystemMessage(const std::string& what, const std::string& path);

}  // namespace jet
