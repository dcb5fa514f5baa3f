/*
 * Opens a Paradox or dBase table file for the dataset. TTable turns DatabaseName and TableName
 * into a path, picks the driver by extension, and builds the DriverOptions from its own properties
 * and the process-wide TSession. CreateDriver is the one place that reads the session, a ".cpg"
 * file beside the table and the salvage setting. It resets the salvage log, the guessed code page
 * and the used-file list on each call, so they describe the last Open. FindSibling finds companion
 * files, ignoring the case of the extension and, in its folder scan, of the stem too.
 */
#include "platform/bde/DBTables.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/bde/CpgFile.h"
#include "platform/bde/TableDriver.h"
#include "platform/bde/dbase/DbfTable.h"
#include "platform/bde/paradox/ParadoxTable.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/CodePages.h"

namespace bde {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// TSession

TSession::~TSession() { RemoveAllPasswords(); }

void TSession::AddPassword(const std::string& password) {
  // Duplicates are ignored, so a password added twice is tried once, at its first position.
  if (std::find(passwords_.begin(), passwords_.end(), password) == passwords_.end())
    passwords_.push_back(password);
}

void TSession::RemoveAllPasswords() {
  // Overwrites each password's characters with zeros before the strings are dropped, so the text
  // no longer sits in those buffers when clear() releases them.
  for (std::string& p : passwords_) std::fill(p.begin(), p.end(), '\0');
  passwords_.clear();
}

TSession& Session() {
  // Created on the first call and shared by every caller; a table reads it only when it builds a
  // driver.
  static TSession session;
  return session;
}

// ---------------------------------------------------------------------------
// TTable

namespace {

bool IsExtension(const fs::path& path, const char* ext) {
  return rtl::SameText(path.extension().string(), ext);
}

// The file next to `table` with the same stem and extension `ext`, letter case ignored.
fs::path FindSibling(const fs::path& table, const std::string& ext) {
  // A bare name such as "cust" has no parent path, so the search runs in the current folder.
  const fs::path dir = table.has_parent_path() ? table.parent_path() : fs::path(".");
  const std::string stem = table.stem().string();
  // Tries the stem with the extension in lower case and then upper case, which needs no folder
  // listing; e.g. "CUST.DB" with ".mb" tries "CUST.mb", then "CUST.MB".
  for (const std::string& candidate : {stem + rtl::LowerCase(ext), stem + rtl::UpperCase(ext)}) {
    std::error_code ec;
    if (fs::is_regular_file(dir / candidate, ec)) return dir / candidate;
  }
  std::error_code ec;
  // Otherwise scans the folder, comparing stem and extension without case; an error opening or
  // stepping through the listing ends the scan with the empty path.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path name = it->path().filename();
    if (rtl::SameText(name.stem().string(), stem) && rtl::SameText(name.extension().string(), ext) &&
        it->is_regular_file(ec))
      return it->path();
  }
  return {};
}

// The code page a ".cpg" file beside the table names; 0 when there is none
// or it names none.
int CodePageOfCpgFile(const fs::path& table) {
  const fs::path cpg = FindSibling(table, ".cpg");
  if (cpg.empty()) return 0;
  const auto file = OpenRandomAccessFile(cpg.string());
  // Reads at most the first 256 bytes of the ".cpg" file.
  return CodePageOfCpgText(file->ReadString(0, static_cast<size_t>(std::min<uint64_t>(file->Size(), 256))));
}

}  // namespace

TTable::TTable(vcl::TComponent* owner) : TDataSet(owner) {}

TTable::~TTable() { Close(); }

void TTable::CheckInactive() const {
  // The name setters call this, so the file behind an open dataset cannot change.
  if (Active()) throw EDatabaseError("Cannot perform this operation on an open dataset");
}

void TTable::SetDatabaseName(const std::string& value) {
  CheckInactive();
  databaseName_ = value;
}

void TTable::SetTableName(const std::string& value) {
  CheckInactive();
  tableName_ = value;
}

std::string TTable::TablePath() const {
  const fs::path table(tableName_);
  // Example: database "data" with table "cust.db" gives "data/cust.db"; an absolute table name, or
  // an empty database name, is used as given.
  if (table.is_absolute() || databaseName_.empty()) return table.string();
  return (fs::path(databaseName_) / table).string();
}

std::unique_ptr<TableDriver> TTable::CreateDriver() {
  if (tableName_.empty()) throw EDatabaseError("Missing TableName property");
  fs::path path(TablePath());
  if (!path.has_extension()) {
    // Like a default-type table: a Paradox table first, then a dBase table.
    fs::path found = FindSibling(path, ".db");
    if (found.empty()) found = FindSibling(path, ".dbf");
    // When neither file exists, the ".db" name is kept, so the existence check below reports a
    // missing Paradox table.
    path = !found.empty() ? found : fs::path(path.string() + ".db");
  }
  // The extension is compared without case, so ".DB" and ".Dbf" also count.
  const bool paradox = IsExtension(path, ".db");
  if (!paradox && !IsExtension(path, ".dbf"))
    RaiseTableError(path.string(), "Unknown table type (expected a .db or .dbf file)");
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) RaiseTableError(path.string(), "Table does not exist");

  DriverOptions options;
  // The TableCodePage property wins; otherwise a ".cpg" file beside the resolved path names the
  // code page, and 0 leaves the choice to the driver.
  options.TableCodePage = tableCodePage_ != 0 ? tableCodePage_ : CodePageOfCpgFile(path);
  // Cleared on every Open so Salvaged() covers only the last one; the driver gets the log only
  // when Salvage is on.
  salvaged_.Clear();
  options.Salvage = salvage_ ? &salvaged_ : nullptr;
  // Reset before the driver is built, so a failed Open leaves 0 instead of the previous table's
  // guess.
  guessedCodePage_ = 0;
  options.TextCodePage = Session().TextCodePage() != 0 ? Session().TextCodePage() : winapi::AnsiCodePage();
  options.Passwords = Session().Passwords();
  usedFiles_.clear();
  // The driver opens memo and index files through this opener, which appends each file it finds to
  // usedFiles_; it captures this, so it must not be called after the TTable is destroyed.
  const SiblingOpener siblings = [this, path](const std::string& ext) -> std::unique_ptr<IRandomAccessFile> {
    const fs::path sibling = FindSibling(path, ext);
    if (sibling.empty()) return nullptr;
    usedFiles_.push_back(sibling.string());
    return OpenRandomAccessFile(sibling.string());
  };
  auto file = OpenRandomAccessFile(path.string());
  usedFiles_.push_back(path.string());
  // Memo and index files belong to the table also where this run reads none.
  static const std::vector<std::string> paradoxCompanions{".mb", ".px", ".cpg"};
  static const std::vector<std::string> dbaseCompanions{".dbt", ".fpt", ".mdx", ".cdx", ".cpg"};
  // Companions are listed before the driver is built, and each one already in the list is skipped;
  // a file found here is listed even when the driver never opens it.
  for (const std::string& companion : paradox ? paradoxCompanions : dbaseCompanions) {
    const fs::path sibling = FindSibling(path, companion);
    if (!sibling.empty() &&
        std::find(usedFiles_.begin(), usedFiles_.end(), sibling.string()) == usedFiles_.end())
      usedFiles_.push_back(sibling.string());
  }
  std::unique_ptr<TableDriver> driver;
  if (paradox)
    driver = std::make_unique<paradox::ParadoxTable>(std::move(file), siblings, options);
  else
    driver = std::make_unique<dbase::DbfTable>(std::move(file), siblings, options);
  // Read only after construction, when the driver has settled its code page.
  guessedCodePage_ = driver->GuessedCodePage();
  return driver;
}

}  // namespace bde
