/*
 * Opens, creates and closes Jet database files and answers catalogue questions through the
 * Database facade over Database::Impl. Open, OpenBytes and Create all go through OpenImpl. It
 * parses the header, refuses write access the format or file cannot support, checks the password
 * and builds the Pager, then loads the catalogue or prepares for writing. Changes run through
 * Impl::Mutate, and transactions batch page writes in the PageFile. Commit and rollback rebuild
 * the cached table states with PrepareWriting. Close drops an open batch, then publishes a new
 * file under its name or syncs an existing one.
 */
#include "platform/jet/Database.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

#include "platform/jet/Bytes.h"
#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Index.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Rows.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Text.h"

namespace jet {

// The engine-made empty Jet 4 database (platform/jet/data, see NOTICE).
extern const unsigned char kEmptyJet4Image[];
extern const size_t kEmptyJet4ImageSize;
// An Access 97 database made by Access 97 itself, holding one user table
// ("Table1") that is dropped from every copy (platform/jet/data, see NOTICE).
extern const unsigned char kAccess97Image[];
extern const size_t kAccess97ImageSize;

// ---------------------------------------------------------------------------
// Database

Database::Database(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Close may throw, and a destructor must not, so errors are dropped here.
Database::~Database() {
  try {
    Close();
  } catch (...) {
  }
}

// Looks for "CP=" anywhere, in any case, and reads the digits after it, so
// ";LANGID=0x0409;CP=1251;COUNTRY=0" gives 1251. Without "CP=" the code page is 1252. The digit
// loop stops once the value passes 100000, so the int cannot overflow.
int Database::CodePageFromLocale(std::string_view locale) {
  int cp = 1252;
  std::string s(locale);
  std::string upper;
  for (char c : s) upper.push_back(static_cast<char>(std::toupper(static_cast<uint8_t>(c))));
  size_t at = upper.find("CP=");
  if (at != std::string::npos) {
    size_t i = at + 3;
    int v = 0;
    bool any = false;
    while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9') {
      v = v * 10 + (upper[i] - '0');
      any = true;
      if (v > 100000) break;
      ++i;
    }
    if (!any) throw UsageError("invalid locale string '" + s + "'");
    cp = v;
  }
  if (!CodePageSupported(cp)) throw UsageError("code page " + std::to_string(cp) + " is not supported");
  return cp;
}

// Splits on ';', matches keys without case and ignoring spaces, and keeps the value as written.
// The last PWD or PASSWORD part wins, so "PWD=a;Password=b" gives "b"; a part without '=' is
// skipped.
std::string Database::PasswordFromConnect(std::string_view connect) {
  std::string out;
  size_t pos = 0;
  // The condition lets an empty last part be visited; pos = end + 1 then passes the size and ends
  // the loop.
  while (pos <= connect.size()) {
    size_t end = connect.find(';', pos);
    if (end == std::string_view::npos) end = connect.size();
    std::string_view part = connect.substr(pos, end - pos);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos) {
      std::string key;
      for (char c : part.substr(0, eq))
        if (c != ' ') key.push_back(static_cast<char>(std::toupper(static_cast<uint8_t>(c))));
      if (key == "PWD" || key == "PASSWORD") out = std::string(part.substr(eq + 1));
    }
    pos = end + 1;
  }
  return out;
}

namespace {

std::unique_ptr<Database::Impl> OpenImpl(std::unique_ptr<PageFile> file, const std::string& password,
                                         bool readOnly, const std::string& path) {
  auto impl = std::make_unique<Database::Impl>();
  impl->Path = path;
  // The header is parsed from the first 4096 bytes; a parse failure is reported as a file that is
  // not an Access database.
  Bytes head = file->ReadHead(4096);
  try {
    impl->Head = ParseHeader(head);
  } catch (const CorruptError&) {
    throw CorruptError(path + " is not an Access database");
  }
  const JetFormat* f = impl->Head.Format;
  impl->Fmt = f;
  // Write access needs a writable format, no page encoding and a size of whole pages; read-only
  // access accepts a partial last page.
  if (!readOnly) {
    if (!f->Writable)
      throw UnsupportedError(std::string(f->Name) + " databases can only be opened read-only");
    if (impl->Head.EncodingKey != 0)
      throw UnsupportedError("page-encoded (encrypted) databases can only be opened read-only");
    if (file->FileSize() % f->PageSize != 0)
      throw CorruptError("database file is truncated (its size is not a whole number of pages)");
  }
  // Either mode needs at least three pages.
  if (file->FileSize() < 3ull * f->PageSize) throw CorruptError("database file is truncated");
  file->SetFormat(f, impl->Head.EncodingKey);
  // A header code page that is unset or unsupported falls back to 1252.
  impl->CodePage =
      impl->Head.CodePage != 0 && CodePageSupported(impl->Head.CodePage) ? impl->Head.CodePage : 1252;
  if (f->UnicodeText && impl->Head.CodePage != 0 && !CodePageSupported(impl->Head.CodePage))
    impl->CodePage = 1252;
  // Password (DAO checks it; a database without one ignores what is given).
  if (!impl->Head.Password.empty()) {
    // Jet 4 compares the UTF-16 form of the UTF-8 password given; for Jet 3, each byte given
    // becomes one character.
    std::u16string given =
        f->UnicodeText ? Utf8ToUtf16(password) : std::u16string(password.begin(), password.end());
    if (given != impl->Head.Password) throw PasswordError("cannot open " + path + ": wrong password");
  }
  // The file moves into the Impl only after every check has passed.
  impl->File = std::move(file);
  impl->Pages = std::make_unique<Pager>(*impl->File);
  impl->ReadOnly = readOnly;
  // A read-only database loads only the catalogue. A writable one also loads the global page map
  // and checks the catalogue tables, and corruption found there is reported as a failure to write.
  if (readOnly) {
    impl->LoadCatalog();
  } else {
    try {
      impl->PrepareWriting();
      impl->CheckCatalogTables();
    } catch (const CorruptError& e) {
      throw CorruptError("cannot write to " + path + ": " + e.what());
    }
  }
  return impl;
}

}  // namespace

// Clears every cached TableState, so references returned by State before this call are no longer
// valid; pages not in use then become reusable.
void Database::Impl::PrepareWriting() {
  States.clear();
  LoadCatalog();
  Pages->LoadGlobalMap();
  Pages->SetReusable(PagesInUse());
}

std::unique_ptr<Database> Database::Open(const std::string& path, const std::string& password,
                                         bool readOnly) {
  auto file = PageFile::OpenFile(path, !readOnly);
  return std::unique_ptr<Database>(new Database(OpenImpl(std::move(file), password, readOnly, path)));
}

// Returns 0 for any engine Error, whether the file cannot be opened or its header cannot be
// parsed.
int Database::FileVersion(const std::string& path) {
  try {
    auto file = PageFile::OpenFile(path, false);
    return ParseHeader(file->ReadHead(4096)).Format->Version;
  } catch (const Error&) {
    return 0;
  }
}

// Always read-only and with an empty path, so messages that quote the path show nothing there.
std::unique_ptr<Database> Database::OpenBytes(std::string bytes, const std::string& password) {
  auto file = PageFile::FromMemory(Bytes(bytes.begin(), bytes.end()));
  return std::unique_ptr<Database>(new Database(OpenImpl(std::move(file), password, true, "")));
}

std::unique_ptr<Database> Database::Create(const std::string& path, int codePage, int version) {
  if (version != 3 && version != 4)
    throw UsageError("Jet version " + std::to_string(version) + " cannot be created");
  const unsigned char* image = version == 3 ? kAccess97Image : kEmptyJet4Image;
  const size_t imageSize = version == 3 ? kAccess97ImageSize : kEmptyJet4ImageSize;
  if (!CodePageSupported(codePage))
    throw UsageError("code page " + std::to_string(codePage) + " is not supported");
  struct stat st {};
  // Refuses any existing path before the hidden file is created.
  if (::stat(path.c_str(), &st) == 0) throw UsageError("Database already exists: " + path);
  // The file has no name until its first commit, or Close: the name appears
  // complete or not at all, and an existing file is never replaced.
  auto file = PageFile::CreateHidden(path, image, imageSize);
  std::unique_ptr<Database> db(new Database(OpenImpl(std::move(file), "", false, path)));
  // Every copy of the Access 97 image drops its table first, and the code page is set after that.
  if (version == 3) db->DeleteTable("Table1");
  db->SetCodePage(codePage);
  return db;
}

void Database::Close() {
  // Closed is set before anything can throw, so a second Close, or the destructor, returns at
  // once.
  if (!impl_ || impl_->Closed) return;
  impl_->Closed = true;
  std::unique_ptr<PageFile> file = std::move(impl_->File);
  // An open transaction is rolled back; a new database whose changes are
  // dropped so never gets its name.
  const bool discarded = file && file->InBatch();
  // A new database whose batch is dropped here skips Publish below and is only synced, so it never
  // gets its name.
  if (discarded) file->DiscardBatch();
  impl_->States.clear();
  impl_->Pages.reset();
  // Read-only and broken databases write nothing more.
  if (!file || impl_->ReadOnly || impl_->Broken) return;
  if (!discarded && !file->Published())
    file->Publish();
  else
    file->Sync();
}

int Database::Version() const { return impl_->Fmt->Version; }
bool Database::ReadOnly() const { return impl_->ReadOnly; }
int Database::CodePage() const { return impl_->CodePage; }
void Database::SetCodePage(int codePage) {
  if (!CodePageSupported(codePage))
    throw UsageError("code page " + std::to_string(codePage) + " is not supported");
  // Only the Impl's code page changes here; AnsiToUtf8 uses it.
  impl_->CodePage = codePage;
}
double Database::CreationDate() const { return impl_->Head.CreationDate; }
bool Database::HasPassword() const { return !impl_->Head.Password.empty(); }
std::string Database::AnsiToUtf8(std::string_view ansi) const {
  return Utf16ToUtf8(AnsiToUtf16(ansi, impl_->CodePage));
}

std::vector<std::string> Database::TableNames(bool includeSystem) const {
  impl_->CheckOpen();
  std::vector<std::u16string> names;
  for (const auto& e : impl_->Catalog)
    if (e.ParentId == impl_->TablesId && e.IsTable() && (includeSystem || !e.IsSystem()))
      names.push_back(e.Name);
  // Sorted by folded name, so the order ignores case.
  std::sort(names.begin(), names.end(),
            [](const std::u16string& a, const std::u16string& b) { return FoldName(a) < FoldName(b); });
  std::vector<std::string> out;
  for (const auto& n : names) out.push_back(Utf16ToUtf8(n));
  return out;
}

bool Database::HasTable(std::string_view name) const {
  impl_->CheckOpen();
  return impl_->FindTable(Utf8ToUtf16(name)) != nullptr;
}

std::vector<ColumnInfo> Database::Columns(std::string_view table) const {
  impl_->CheckOpen();
  return impl_->ColumnInfos(impl_->RequireTable(table));
}

uint32_t Database::RowCount(std::string_view table) const {
  impl_->CheckOpen();
  const CatalogEntry& e = impl_->RequireTable(table);
  if (e.Type != kObjTypeTable) throw UnsupportedError("table '" + std::string(table) + "' is a linked table");
  // Returns the count stored in the table definition; no rows are counted.
  return impl_->State(e.TdefPage()).Def.RowCount;
}

void Database::DeleteTable(std::string_view name) {
  // The name lookup runs inside Mutate together with the change.
  impl_->Mutate([&] { impl_->DeleteTable(impl_->RequireTable(name)); });
}

void Database::CreateTable(std::string_view name, const std::vector<ColumnDef>& columns,
                           const std::vector<IndexDef>& indexes) {
  impl_->Mutate([&] { impl_->CreateTable(Utf8ToUtf16(name), columns, indexes); });
}

std::unique_ptr<TableWriter> Database::OpenTable(std::string_view name) {
  impl_->CheckWritable();
  const CatalogEntry& e = impl_->RequireTable(name);
  if (e.IsSystem()) throw UsageError("cannot append to system table '" + std::string(name) + "'");
  // The column list is computed before the checks below and handed to the writer.
  std::vector<ColumnInfo> cols = impl_->ColumnInfos(e);
  // Rows of a table on the referencing side of an enforced relationship need
  // their keys checked against the other table, which this engine does not do.
  for (const LogicalIndexDesc& l : impl_->State(e.TdefPage()).Def.LogicalIndexes)
    if (l.Type == 2 && l.RelatedTableType != 1)
      throw UnsupportedError("table '" + std::string(name) +
                             "' refers to another table through the relationship '" + Utf16ToUtf8(l.Name) +
                             "'; appending to it is not supported");
  impl_->CheckTableForAppending(impl_->State(e.TdefPage()), name);
  return std::unique_ptr<TableWriter>(new TableWriter(*this, e.TdefPage(), std::move(cols)));
}

void Database::BeginTransaction() {
  impl_->CheckWritable();
  // Page writes collect in the file's batch until CommitTransaction or Rollback.
  impl_->File->BeginBatch();
}

void Database::CommitTransaction() {
  impl_->CheckWritable();
  if (!impl_->File->InBatch()) throw UsageError("no transaction is open");
  // A failed commit or publish marks the database Broken, so Close will not publish or sync it
  // afterwards.
  try {
    impl_->File->CommitBatch(impl_->Pages->GlobalMapPages());
    impl_->File->Publish();
  } catch (const Error&) {
    impl_->Broken = true;
    throw;
  }
  // Cached states are rebuilt after the commit, and the free tail is trimmed only once they are.
  impl_->PrepareWriting();
  impl_->Pages->TrimFreeTail();
}

void Database::Rollback() {
  impl_->CheckOpen();
  if (!impl_->File->InBatch()) throw UsageError("no transaction is open");
  impl_->File->DiscardBatch();
  // Discarding the batch clears Broken, and the cached states are rebuilt from the file as it now
  // is.
  impl_->Broken = false;
  impl_->PrepareWriting();
}

void Database::InjectWriteFailure(int64_t writes) {
  impl_->CheckOpen();
  impl_->File->FailAfterWrites(writes);
}

// Both counters read 0 after Close, which moves the file out of the Impl.
uint64_t Database::PageWrites() const { return impl_->File ? impl_->File->WriteCount() : 0; }
uint64_t Database::DiskWrites() const { return impl_->File ? impl_->File->DiskWrites() : 0; }

}  // namespace jet
