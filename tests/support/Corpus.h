#pragma once
// The shared corpus of sample tables (testdata/tables) and what every
// converter test needs of it: the tables with their expected-content CSV,
// the tables no converter can read, the known passwords and the tables whose
// CSV does not describe their bytes.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kztest {

// One Paradox (.db) or dBase (.dbf) table of the corpus.
struct CorpusTable {
  std::filesystem::path Source;       // the table file
  std::string Rel;                    // its path below tables/, '/' separated
  std::filesystem::path ExpectedCsv;  // expected/<Rel without extension>.csv; may be absent
};

// The corpus's tables in other scripts (Chinese, Cyrillic, Big5, UTF-8) and one
// in code page 850; Lossy when code page 1252 cannot hold all of their text.
struct OtherScriptTable {
  std::string Rel;
  bool Lossy;
};
const std::vector<OtherScriptTable>& OtherScriptTables();

// The corpus folder (testdata/tables); empty when the shared data is absent.
std::filesystem::path CorpusDir();
// Every table of the corpus, sorted by path; none when the data is absent.
std::vector<CorpusTable> CorpusTables();

// Path below tables/ -> a word of the report that says why, for the tables
// that no converter reads: a dBase II layout, a memo file that is not
// shipped, a password nobody knows.
const std::map<std::string, std::string>& CorpusRefusals();
// Path below tables/ -> password, for the encrypted tables whose password is known.
const std::map<std::string, std::string>& CorpusPasswords();
// Path below tables/ -> code page switch value, for the tables whose header
// says wrongly which code page their text is in.
const std::map<std::string, std::string>& CorpusCodePages();
// Path below tables/ -> the code page a converter guesses, for the tables
// that name none and hold text beyond ASCII.
const std::map<std::string, int>& CorpusGuessedCodePages();
// `err` (a converter's standard error for `table`) without the line that
// names the guessed code page, when the table has one and the line names
// the right page.
std::string WithoutGuessLine(const CorpusTable& table, const std::string& err);
// The switches a converter needs for the table: "/p:..." for a known
// password, "/cp:..." for a code page the header does not tell.
std::vector<std::string> CorpusSwitches(const CorpusTable& table);
// Path below tables/ -> reason, for the tables whose values differ from
// their CSV for a reason outside the converters.
const std::map<std::string, std::string>& CorpusNotCompared();

}  // namespace kztest
