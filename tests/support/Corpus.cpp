#include "tests/support/Corpus.h"

#include <algorithm>
#include <cctype>

#include "tests/support/TestEnv.h"

namespace kztest {

namespace fs = std::filesystem;

namespace {

bool IsTableFile(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".db" || ext == ".dbf";
}

}  // namespace

fs::path CorpusDir() {
  const fs::path data = TestDataDir();
  return data.empty() ? fs::path() : data / "tables";
}

std::vector<CorpusTable> CorpusTables() {
  const fs::path tables = CorpusDir();
  if (tables.empty()) return {};
  const fs::path expected = tables / "expected";
  std::vector<CorpusTable> out;
  for (const auto& entry : fs::recursive_directory_iterator(tables)) {
    if (!entry.is_regular_file() || !IsTableFile(entry.path()) ||
        entry.path().string().find("/expected/") != std::string::npos)
      continue;
    const fs::path rel = fs::relative(entry.path(), tables);
    out.push_back({entry.path(), rel.generic_string(), (expected / rel).replace_extension(".csv")});
  }
  std::sort(out.begin(), out.end(),
            [](const CorpusTable& a, const CorpusTable& b) { return a.Source < b.Source; });
  return out;
}

const std::map<std::string, std::string>& CorpusRefusals() {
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

const std::map<std::string, std::string>& CorpusNotCompared() {
  static const std::map<std::string, std::string> notCompared{
      {"dbase-rs/cp850.dbf", "its header claims code page 1252, the bytes are code page 850"},
  };
  return notCompared;
}

}  // namespace kztest
