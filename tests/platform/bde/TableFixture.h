#pragma once
// Opens fixture tables written by the test-support writers.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/bde/DBTables.h"

namespace bdetest {

// An open table over `path`; texts in code page `textCodePage` (1252 unless said).
std::unique_ptr<bde::TTable> OpenTable(const std::filesystem::path& path, int textCodePage = 1252);

// The message of the EDBEngineError that opening (and reading every record
// and field of) `path` raises; "" when it reads without error.
std::string OpenError(const std::filesystem::path& path);

// Overwrites bytes of a file at `offset`.
void PatchFile(const std::filesystem::path& path, uint64_t offset, const std::string& bytes);

}  // namespace bdetest
