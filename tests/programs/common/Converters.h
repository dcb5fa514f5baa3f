#pragma once
// The four converter programs, for tests of what they share: how each is
// named and called, and running one as a user does.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ConverterFixtures.h"

namespace kztest {

struct Converter {
  const char* Name;         // as in reports: "sheetconv"
  const char* Program;      // below the build tree
  const char* Extension;    // of its targets: ".xls"
  const char* Description;  // the usage text's third line
  bool TableArgument;       // BASECONV names the table to write after the target
};

inline constexpr Converter kConverters[] = {
    {"sheetconv", "programs/sheetconv/sheetconv", ".xls",
     "convert Paradox/dBase tables into MS Excel spreadsheet", false},
    {"pageconv", "programs/pageconv/pageconv", ".htm", "convert Paradox/dBase tables into HTML files", false},
    {"docconv", "programs/docconv/docconv", ".rtf",
     "convert Paradox/dBase tables into RichText/MS Word document", false},
    {"baseconv", "programs/baseconv/baseconv", ".mdb", "convert Paradox/dBase tables into MS Access database",
     true},
};

// A converter shows by its name in test names and messages.
inline void PrintTo(const Converter& converter, std::ostream* os) { *os << converter.Name; }

// Runs a converter from source to target in the folder cwd; BASECONV writes
// the table "t".
inline RunResult Convert(const Converter& converter, const std::string& source, const std::string& target,
                         const std::filesystem::path& cwd) {
  std::vector<std::string> args{source, target};
  if (converter.TableArgument) args.push_back("t");
  return RunConverter(converter.Program, args, cwd);
}

}  // namespace kztest
