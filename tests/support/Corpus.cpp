/*
 * Finds the corpus tables under the test data folder and holds the fixed per-table lists that tell
 * the converter tests how to treat them. CorpusTables walks the folder; the maps are
 * function-local statics built on first call and returned by reference, keyed by the '/'-separated
 * path below tables/ that CorpusTable::Rel holds. CorpusSwitches turns the password and code page
 * maps into command-line switches, and WithoutGuessLine drops the one note line a converter prints
 * for a guessed code page.
 */
#include "tests/support/Corpus.h"

#include <algorithm>
#include <cctype>

#include "tests/support/TestEnv.h"

namespace kztest {

namespace fs = std::filesystem;

namespace {

// The extension is compared lowercased, so "TypSammlung.DB" counts as a table; memo files and CSVs
// fall through.
bool IsTableFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".db" || ext == ".dbf";
}

}  // namespace

fs::path CorpusDir() {
  const fs::path data = TestDataDir();
  // An empty data folder gives an empty path, not "tables" below the working folder, so callers
  // can test for absence.
  return data.empty() ? fs::path() : data / "tables";
}

std::vector<CorpusTable> CorpusTables() {
  const fs::path tables = CorpusDir();
  if (tables.empty()) return {};
  const fs::path expected = tables / "expected";
  std::vector<CorpusTable> out;
  // The expected CSVs live inside tables/, so entries under "/expected/" are skipped; the test
  // relies on '/' separators.
  for (const auto& entry : fs::recursive_directory_iterator(tables)) {
    if (!entry.is_regular_file() || !IsTableFile(entry.path()) ||
        entry.path().string().find("/expected/") != std::string::npos)
      continue;
    const fs::path rel = fs::relative(entry.path(), tables);
    // generic_string keeps '/' on every platform so Rel matches the map keys; e.g. rparadox/of.db
    // gives tables/expected/rparadox/of.csv, which may not exist.
    out.push_back({entry.path(), rel.generic_string(), (expected / rel).replace_extension(".csv")});
  }
  // Directory iteration order is unspecified, so sorting by Source keeps the test order the same
  // from run to run.
  std::sort(out.begin(), out.end(),
            [](const CorpusTable& a, const CorpusTable& b) { return a.Source < b.Source; });
  return out;
}

const std::map<std::string, std::string>& CorpusRefusals() {
  // Each value is a word the converter's report must contain, not the whole message.
  static const std::map<std::string, std::string> refusals{
      {"infused-dbf/dbase_02.dbf", "not supported"},         // dBase II layout
      {"infused-dbf/dbase_83_missing_memo.dbf", "missing"},  // memo file absent
      {"infused-dbf/dbase_8c.dbf", "missing"},
      {"javadbf/dbase_7.dbf", "missing"},
      {"paradoxdriver/encrypt/encrypted.db", "encrypted"},  // password unknown
      {"paradoxdriver/encrypt/encrypted35.db", "encrypted"},
      {"paradoxdriver/encrypt/encryptedmemo.db", "encrypted"},
  };
  return refusals;
}

const std::map<std::string, std::string>& CorpusPasswords() {
  static const std::map<std::string, std::string> passwords{
      {"rparadox/TypSammlung_encrypted.DB", "rparadox"},
      {"rparadox/country_encrypted.db", "rparadox"},
      {"rparadox/empty_encrypted.db", "rparadox"},
  };
  return passwords;
}

const std::map<std::string, std::string>& CorpusCodePages() {
  static const std::map<std::string, std::string> codePages{
      {"dbase-rs/cp850.dbf", "850"},  // the header claims 1252
  };
  return codePages;
}

const std::map<std::string, int>& CorpusGuessedCodePages() {
  static const std::map<std::string, int> guessed{
      {"infused-dbf/dbase_03_cyrillic.dbf", 65001},  // unknown language byte 0xF0
      {"dbffile/dbase_not_latin1.dbf", 950},         // no language byte: Big5
      {"infused-dbf/dbase_f5.dbf", 437},             // no language byte: DOS text
  };
  return guessed;
}

std::string WithoutGuessLine(const CorpusTable& table, const std::string& err) {
  const auto guessed = CorpusGuessedCodePages().find(table.Rel);
  if (guessed == CorpusGuessedCodePages().end()) return err;
  // For dbffile/dbase_not_latin1.dbf the prefix ends "reads as code page 950 (", so a line naming
  // another page is left in and fails the caller's check.
  const std::string line = "Note: " + table.Source.string() +
                           " does not name its code page; its text reads as code page " +
                           std::to_string(guessed->second) + " (";
  // Only a leading line with a newline after it is stripped; any other text comes back whole, and
  // only the first line goes.
  if (err.rfind(line, 0) != 0 || err.find('\n') == std::string::npos) return err;
  return err.substr(err.find('\n') + 1);
}

std::vector<std::string> CorpusSwitches(const CorpusTable& table) {
  std::vector<std::string> switches;
  // The password switch comes before the code page one; dbase-rs/cp850.dbf yields just
  // {"/cp:850"}.
  if (const auto p = CorpusPasswords().find(table.Rel); p != CorpusPasswords().end())
    switches.push_back("/p:" + p->second);
  if (const auto c = CorpusCodePages().find(table.Rel); c != CorpusCodePages().end())
    switches.push_back("/cp:" + c->second);
  return switches;
}

const std::map<std::string, std::string>& CorpusNotCompared() {
  // Holds no entry, so every table with an expected CSV is compared.
  static const std::map<std::string, std::string> notCompared{};
  return notCompared;
}

const std::vector<OtherScriptTable>& OtherScriptTables() {
  // Lossy is set for every table here except the code page 850 one.
  static const std::vector<OtherScriptTable> tables = {{"javadbf/gbk.dbf", true},
                                                       {"rparadox/of.db", true},
                                                       {"infused-dbf/dbase_03_cyrillic.dbf", true},
                                                       {"dbffile/dbase_not_latin1.dbf", true},
                                                       {"dbase-rs/cp850.dbf", false}};
  return tables;
}

}  // namespace kztest
