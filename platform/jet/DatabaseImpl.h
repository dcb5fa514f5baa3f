#pragma once
// Internals of the Jet engine shared by its parts: the open database, its
// catalogue and the per-table state. Not part of the public interface.
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/jet/Bytes.h"
#include "platform/jet/Database.h"
#include "platform/jet/JetFormat.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Rows.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Text.h"

namespace jet {

const uint32_t kLvalOwner = 0x4C41564Cu;  // "LVAL"
const uint32_t kCatalogPage = 2;          // MSysObjects' TDEF, fixed in every file
const uint32_t kAccessRootId = 0x0F000000u;
const int32_t kObjTypeTable = 1, kObjTypeLinked = 6, kObjTypeLinkedOdbc = 4, kObjTypeContainer = 3,
              kObjTypeDatabase = 2;
const uint32_t kFullAccessAcm = 1048575;

// Page 0, decoded.
struct Header {
  const JetFormat* Format = nullptr;
  int VersionByte = 0;
  uint16_t CodePage = 0;
  uint32_t EncodingKey = 0;
  uint16_t SortOrder = 0;
  double CreationDate = NAN;
  std::u16string Password;
};

// Decodes the database definition page (CorruptError, UnsupportedError).
Header ParseHeader(const Bytes& head);

double NowAsJetDate();

struct CatalogEntry {
  uint32_t Id = 0;
  uint32_t ParentId = 0;
  std::u16string Name;
  int32_t Type = 0;
  uint32_t Flags = 0;
  RowId Where;
  Bytes LvProp;
  Bytes Owner;
  bool IsTable() const {
    return Type == kObjTypeTable || Type == kObjTypeLinked || Type == kObjTypeLinkedOdbc;
  }
  bool IsSystem() const;
  uint32_t TdefPage() const { return Id & 0x00FFFFFFu; }
};

// Column names (folded) marked Required in an LvProp blob.
// Jet 3 blobs hold names in the code page.
std::set<std::u16string> RequiredColumns(const Bytes& blob, int codePage);
// LvProp blob marking the given columns Required.
Bytes BuildRequiredBlob(const std::vector<std::u16string>& cols, const JetFormat& f, int codePage);
// Object names as Access accepts them (UsageError otherwise).
void ValidateName(const std::u16string& name, const char* what);
// Names collide when Access would call them equal.
bool SameObjectName(std::u16string_view a, std::u16string_view b, int version);

struct LvState {
  std::unique_ptr<UsageMap> Owned, Free;
  uint32_t CurPage = 0;
  bool Checked = false;
};

struct TableState {
  TableDef Def;
  std::unique_ptr<UsageMap> Owned, Free;
  std::vector<LvState> Lv;  // parallel to Def.Columns
  bool MapsForWriting = false;
  uint32_t CurPage = 0;
  bool Checked = false;
  std::map<size_t, uint32_t> KeyCounts;  // distinct keys of a real index, once counted
  // The pages the table uses, as last found (AddTablePages), and the file's
  // change stamp then: still true while none of them has changed.
  std::set<uint32_t> UsedPages;
  uint64_t UsedPagesStamp = 0;
  bool UsedPagesKnown = false;
  RowBuffers Buffers;  // reused by each appended row
};

struct Database::Impl {
  std::string Path;
  std::unique_ptr<PageFile> File;
  std::unique_ptr<Pager> Pages;
  const JetFormat* Fmt = nullptr;
  Header Head;
  int CodePage = 1252;
  // Code page of text stored in a Jet 3 file (the header's).
  int FileCodePage() const {
    return Head.CodePage != 0 && CodePageSupported(Head.CodePage) ? Head.CodePage : 1252;
  }
  bool ReadOnly = true;
  bool Closed = false;
  bool Broken = false;
  std::vector<CatalogEntry> Catalog;
  uint32_t TablesId = 0x0F000001u;
  std::map<uint32_t, std::unique_ptr<TableState>> States;

  void CheckOpen() const {
    if (Closed) throw UsageError("database is closed");
    if (Broken) throw IoError("database is unusable after a failed write; close and reopen it");
  }
  void CheckWritable() const {
    CheckOpen();
    if (ReadOnly) throw UsageError("database is open read-only");
  }
  template <class F>
  auto Mutate(F&& f) -> decltype(f()) {
    CheckWritable();
    const uint64_t before = File->WriteCount();
    try {
      return f();
    } catch (const IoError&) {
      Broken = true;
      throw;
    } catch (...) {
      if (File->WriteCount() != before) Broken = true;
      throw;
    }
  }

  TableState& State(uint32_t tdefPage);
  void PrepareForWriting(TableState& st);
  void LoadCatalog();
  // Calls f for every live row of a table with its place and decoded values.
  void ForEachRow(TableState& st, const std::function<void(RowId, std::vector<Value>&)>& f);
  const CatalogEntry* FindTable(std::u16string_view name) const;
  // MSysACEs' TDEF page (3 in every known file).
  uint32_t AcesPage() const {
    const CatalogEntry* e = FindTable(u"MSysACEs");
    return e ? e->TdefPage() : 3;
  }
  // The local or linked table of that name (UsageError when there is none).
  const CatalogEntry& RequireTable(std::string_view name) const;
  const CatalogEntry* FindInTables(std::u16string_view name) const;
  std::vector<ColumnInfo> ColumnInfos(const CatalogEntry& e);

  // Packs and places one row. With `keys`, the row's values as stored are
  // returned there for its index entries, after the unique indexes have been
  // checked (before anything is written).
  RowId Append(TableState& st, const std::vector<Value>& values, std::vector<Value>* keys = nullptr);
  RowId PlaceRow(TableState& st, const Bytes& row);
  RowId PlaceLvRow(TableState& st, size_t col, const Bytes& row);
  // Puts a row on the owner's current data page, or on a new one listed in its maps.
  RowId PlaceOnDataPage(uint32_t owner, UsageMap* owned, UsageMap* free, uint32_t& curPage, bool& checked,
                        const Bytes& row);
  Bytes StoreLongValue(TableState& st, size_t col, const Bytes& data);
  // Stores the long values of st.Buffers.Fields (columns `lvs`) inline while
  // the row allows, else on LVAL pages, and packs the row into st.Buffers.Row.
  void PlaceLongValues(TableState& st, const std::vector<size_t>& lvs);
  void SetRowCount(TableState& st, uint32_t count);
  // With `uniqueChecked`, CheckUniqueKeys has found the added row's keys absent
  // from the unique indexes.
  void ChangeIndexes(TableState& st, const std::vector<Value>* added, RowId rid, bool uniqueChecked = false);
  bool RemoveFromLeafInPlace(const RealIndexDesc& idx, const uint8_t* ptr);
  // UsageError naming the table, the index and the key when the row's key is
  // already in one of the table's unique indexes.
  void CheckUniqueKeys(TableState& st, const std::vector<Value>& row);
  void CheckIndexRoom(TableState& st, const std::vector<std::vector<Value>>& rows);
  void DeleteRow(TableState& st, RowId rid);

  // Every page a table uses, and every page the database's tables use
  // (CorruptError naming the table that cannot be read).
  void AddTablePages(TableState& st, std::set<uint32_t>& pages);
  std::set<uint32_t> TablePages(TableState& st);
  // Long-value pages that no usage map lists (Jet 3 keeps none for them),
  // found through the table's rows: those holding nothing but its values.
  std::set<uint32_t> UnmappedLongValuePages(TableState& st);
  std::set<uint32_t> PagesInUse();
  // Decodes every live row of a table and checks that each of its indexes
  // holds an entry a row; returns the rows.
  uint32_t CheckRowsAndIndexes(TableState& st);
  // MSysObjects and MSysACEs, which every change writes to: their pages are
  // their own data pages inside the file, every row decodes, and their
  // indexes hold an entry a row (CorruptError naming the table otherwise).
  void CheckCatalogTables();
  // A table rows are to be appended to: as above, and its definition's row
  // count is its rows' (CorruptError naming the file and the table).
  void CheckTableForAppending(TableState& st, std::string_view name);
  // After opening for writing or a transaction's end: the catalogue and maps
  // read afresh, the census taken and the free pages offered for reuse.
  void PrepareWriting();

  void CreateTable(const std::u16string& name, const std::vector<ColumnDef>& columns,
                   const std::vector<IndexDef>& indexes);
  void DeleteTable(const CatalogEntry& e);
};

}  // namespace jet
