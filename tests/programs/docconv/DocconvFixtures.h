#pragma once
// Helpers shared by the DOCCONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ConverterFixtures.h"
#include "tests/support/TestEnv.h"

namespace kztest::docconv {

// Documents up to this size go through LibreOffice in the reader checks: a
// longer one takes LibreOffice minutes to lay out, and the rows of a table
// look the same in a short document (our reader and pandoc read every one).
inline constexpr std::uintmax_t kLibreOfficeLargestDocument = 512 * 1024;

// Runs DOCCONV with the arguments in the folder cwd.
inline RunResult Docconv(std::vector<std::string> args, const std::filesystem::path& cwd) {
  return RunConverter("programs/docconv/docconv", std::move(args), cwd);
}
using kztest::SampleTable;
using kztest::WriteTypesTable;
// The table reader and comparison script (see its usage text).
inline std::filesystem::path CompareScript() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "tests" / "programs" / "docconv" / "rtf_compare.py";
}
// The cells that a reader of rtf_compare.py sees in a document: one string
// per cell ("\n" inside for a line break), one vector per row, the blank row
// after the captions left out. Pictures read "<picture N bytes>".
inline std::vector<std::vector<std::string>> ReadCells(const std::string& reader,
                                                       const std::filesystem::path& document) {
  const RunResult r = kztest::Run({"/usr/bin/python3", CompareScript().string(), reader, document.string()});
  std::vector<std::vector<std::string>> rows(1);
  if (r.ExitCode != 0) return {{"reader failed: " + r.Out + r.Err}};
  std::string line;
  for (std::size_t p = 0; p < r.Out.size();) {
    auto e = r.Out.find('\n', p);
    if (e == std::string::npos) e = r.Out.size();
    line = r.Out.substr(p, e - p);
    p = e + 1;
    if (line == "--") {
      rows.emplace_back();
      continue;
    }
    for (std::size_t k; (k = line.find("\\n")) != std::string::npos;) line.replace(k, 2, "\n");
    rows.back().push_back(line);
  }
  rows.pop_back();
  return rows;
}

// LibreOffice converts the documents with a fresh profile (under the UTF-8
// locale the process runner gives every reader).
inline RunResult LibreOffice(const std::string& format, const std::filesystem::path& outDir,
                             const std::vector<std::filesystem::path>& documents, int seconds = 300) {
  TempDir profile;
  std::vector<std::string> args = {"timeout",      std::to_string(seconds),
                                   "soffice",      "-env:UserInstallation=file://" + profile.Path().string(),
                                   "--headless",   "--convert-to",
                                   format,         "--outdir",
                                   outDir.string()};
  for (const std::filesystem::path& document : documents) args.push_back(document.string());
  return kztest::Run(args);
}

// Text without any white space: a value wrapped inside its cell reads whole.
inline std::string Squeezed(const std::string& text) {
  std::string out;
  for (const char ch : text)
    if (ch != ' ' && ch != '\n' && ch != '\r' && ch != '\t' && ch != '\f') out += ch;
  return out;
}

}  // namespace kztest::docconv
