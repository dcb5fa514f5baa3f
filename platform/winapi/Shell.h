#pragma once
// Starting other programs without a shell (arguments passed as a vector).

#include <string>
#include <vector>

namespace winapi {

// ShellExecute-like result codes.
inline constexpr int SE_ERR_FNF = 2;  // file not found
inline constexpr int SE_ERR_PNF = 3;  // path not found
inline constexpr int SE_ERR_ACCESSDENIED = 5;
inline constexpr int SE_ERR_OOM = 8;
inline constexpr int SE_ERR_NOASSOC = 31;  // no application associated

// Opens `file` with its associated application (`xdg-open FILE`). Returns a
// value > 32 on success; SE_ERR_FNF when the file does not exist,
// SE_ERR_NOASSOC when xdg-open is missing or fails.
int ShellOpen(const std::string& file);

// Runs argv[0] (searched in PATH) with the arguments, waits for it and
// returns its exit code; -1 when the program cannot be found or started,
// 128+signal when it was killed by a signal.
int RunProgram(const std::vector<std::string>& argv);

// Whether `program` is found in PATH (or is an executable path).
bool ProgramExists(const std::string& program);

}  // namespace winapi
