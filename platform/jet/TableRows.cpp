// Rows: placing rows and long values on data pages, the row counts, and the
// public writer and reader of a table's rows.
#include <algorithm>

#include "platform/jet/DatabaseImpl.h"
#include "platform/jet/Rows.h"
#include "platform/jet/Text.h"

namespace jet {

// The row count lives in the first TDEF page's header and in the cached Def. The page is written
// through the pager first, then the cache is updated.
void Database::Impl::SetRowCount(TableState& st, uint32_t count) {
  PagePtr t = Pages->Read(st.Def.TdefPage);
  Put32(&(*t)[Fmt->TdefOffRowCount], count);
  Pages->Write(st.Def.TdefPage, *t);
  st.Def.RowCount = count;
}

// Table rows are owned by the TDEF page and use the table's own maps and page cursor.
RowId Database::Impl::PlaceRow(TableState& st, const Bytes& row) {
  return PlaceOnDataPage(st.Def.TdefPage, st.Owned.get(), st.Free.get(), st.CurPage, st.Checked, row);
}

// Long-value rows use kLvalOwner as owner and the maps and cursor of st.Lv[col], keyed by the
// field's position.
RowId Database::Impl::PlaceLvRow(TableState& st, size_t col, const Bytes& row) {
  LvState& lv = st.Lv[col];
  return PlaceOnDataPage(kLvalOwner, lv.Owned.get(), lv.Free.get(), lv.CurPage, lv.Checked, row);
}

RowId Database::Impl::PlaceOnDataPage(uint32_t owner, UsageMap* owned, UsageMap* free, uint32_t& curPage,
                                      bool& checked, const Bytes& row) {
  // On the first call for a cursor, the last page in the owned map is adopted if it is a data page
  // of this owner. Appends after reopening then keep filling it instead of starting a page.
  if (!checked) {
    // The last page the map lists goes on taking rows when it is a data page of this owner.
    checked = true;
    if (owned) {
      std::vector<uint32_t> pages = owned->Pages();
      if (!pages.empty()) {
        PagePtr pg = Pages->Read(pages.back());
        if ((*pg)[0] == kPageData && Get32(&(*pg)[Fmt->DataOffTdef]) == owner) curPage = pages.back();
      }
    }
  }
  if (curPage != 0) {
    PagePtr pg = Pages->Read(curPage);
    if (uint8_t r; AddRowIfFits(*Fmt, *pg, row.data(), row.size(), r)) {
      Pages->Write(curPage, *pg);
      return RowId{curPage, r};
    }
  }
  // A new data page: written first, then listed in the maps.
  uint32_t n;
  // A new page is needed when there is no current page or the row does not fit there. The page is
  // written before the maps list it.
  PagePtr pg = Pages->NewPage(n);
  InitDataPage(*Fmt, *pg, owner);
  uint8_t r = AddRowToDataPage(*Fmt, *pg, row.data(), row.size());
  Pages->WriteNew(n, *pg);
  // The page being left could not take this row, so it is cleared from the free map.
  if (free && curPage != 0) free->Set(curPage, false);
  if (owned) owned->Set(n, true);
  if (free) free->Set(n, true);
  curPage = n;
  return RowId{n, r};
}

Bytes Database::Impl::StoreLongValue(TableState& st, size_t col, const Bytes& data) {
  const uint32_t len = static_cast<uint32_t>(data.size());
  if (data.size() <= Fmt->LvSingleMax) {
    RowId rid = PlaceLvRow(st, col, data);
    return LongValueSingle(len, rid);
  }
  // Chained rows, written last chunk first so every link points at a written row.
  const size_t chunk = Fmt->LvChunkMax;
  const size_t count = (data.size() + chunk - 1) / chunk;
  RowId next{0, 0};
  // k-- > 0 counts from count−1 down to 0 without wrapping the unsigned index.
  for (size_t k = count; k-- > 0;) {
    size_t from = k * chunk;
    size_t n = std::min(chunk, data.size() - from);
    Bytes row(4);
    Put32(row.data(), k + 1 == count ? 0 : next.Packed());
    row.insert(row.end(), data.begin() + static_cast<long>(from), data.begin() + static_cast<long>(from + n));
    next = PlaceLvRow(st, col, row);
  }
  return LongValueChained(len, next);
}

namespace {

UsageError RecordTooLarge(size_t size, size_t most) {
  return UsageError("record is too large (" + std::to_string(size) + " bytes, at most " +
                    std::to_string(most) + ")");
}

}  // namespace

void Database::Impl::PlaceLongValues(TableState& st, const std::vector<size_t>& lvs) {
  const TableDef& d = st.Def;
  std::vector<StoredField>& fields = st.Buffers.Fields;
  std::vector<bool> inlineLv(fields.size(), false);
  // Packs a copy in which each long value is zero bytes of its reference size. An inline value
  // takes 12 plus its data; one stored elsewhere takes 12. Nothing is written to pages while
  // sizing.
  auto rowSize = [&]() {
    std::vector<StoredField> probe = fields;
    for (size_t i : lvs) probe[i].Data.assign(inlineLv[i] ? 12 + fields[i].Data.size() : 12, 0);
    return PackRow(*Fmt, d, probe).size();
  };
  for (size_t i : lvs) inlineLv[i] = fields[i].Data.size() <= Fmt->LvInlineMax;
  size_t size = rowSize();
  // While the row is too large, the largest value still inline is moved out and the row is
  // measured again.
  while (size > Fmt->MaxRowSize) {
    size_t best = fields.size();
    for (size_t i : lvs)
      if (inlineLv[i] && (best == fields.size() || fields[i].Data.size() > fields[best].Data.size()))
        best = i;
    if (best == fields.size()) break;
    inlineLv[best] = false;
    size = rowSize();
  }
  // This throws before any long value is stored, so a row too large leaves no LVAL rows behind.
  if (size > Fmt->MaxRowSize) throw RecordTooLarge(size, Fmt->MaxRowSize);
  for (size_t i : lvs) {
    if (inlineLv[i])
      fields[i].Data = LongValueInline(fields[i].Data);
    else
      fields[i].Data = StoreLongValue(st, i, fields[i].Data);
  }
  // The real pack, into st.Buffers, which Append then reads as buffers.Row.
  PackRow(*Fmt, d, fields, st.Buffers);
}

RowId Database::Impl::Append(TableState& st, const std::vector<Value>& values, std::vector<Value>* keys) {
  PrepareForWriting(st);
  const TableDef& d = st.Def;
  // Fewer values than fields is allowed; the missing trailing fields get Null.
  if (values.size() > d.Columns.size())
    throw UsageError("more values (" + std::to_string(values.size()) + ") than fields (" +
                     std::to_string(d.Columns.size()) + ")");
  RowBuffers& buffers = st.Buffers;
  std::vector<StoredField>& fields = buffers.Fields;
  fields.resize(d.Columns.size());
  static const Value kNull;
  // AutoNumber (Long) fields left Null get the table's next number.
  uint32_t autoNumber = Get32(&(*Pages->Read(d.TdefPage))[Fmt->TdefOffAutoNumber]);
  bool autoChanged = false;
  for (size_t i = 0; i < d.Columns.size(); ++i) {
    const ColumnDesc& c = d.Columns[i];
    const Value& v = i < values.size() ? values[i] : kNull;
    if ((c.Flags & kColumnReplicationId) != 0)
      throw UnsupportedError("replication-ID AutoNumber fields are not supported");
    // A Null AutoNumber gets counter+1. A larger explicit value, compared as signed, raises the
    // counter. Example: counter 5 and explicit 10 make the next automatic value 11; explicit 3
    // leaves the counter at 5.
    if ((c.Flags & kColumnAutoNumber) != 0 && c.Type == ColumnType::Long) {
      if (v.IsNull()) {
        StoreValue(c, Value::Int(static_cast<int32_t>(autoNumber + 1)), CodePage, *Fmt, FileCodePage(),
                   fields[i]);
        ++autoNumber;
        autoChanged = true;
        continue;
      }
      StoreValue(c, v, CodePage, *Fmt, FileCodePage(), fields[i]);
      uint32_t given = Get32(fields[i].Data.data());
      if (static_cast<int32_t>(given) > static_cast<int32_t>(autoNumber)) {
        autoNumber = given;
        autoChanged = true;
      }
      continue;
    }
    StoreValue(c, v, CodePage, *Fmt, FileCodePage(), fields[i]);
  }
  if (keys) {
    // The values as stored (AutoNumbers assigned, text in its stored form)
    // give the index entries; a duplicate stops the row here.
    keys->assign(d.Columns.size(), Value());
    for (size_t i = 0; i < d.Columns.size(); ++i) {
      const ColumnDesc& c = d.Columns[i];
      // Long-value and Null fields keep the default Value. Booleans are read from BoolValue rather
      // than decoded from data bytes.
      if (c.Type == ColumnType::Boolean)
        (*keys)[i] = Value::Bool(fields[i].BoolValue);
      else if (!fields[i].Null && !fields[i].LongValue)
        (*keys)[i] = DecodeField(*Pages, c, ByteView(fields[i].Data), FileCodePage());
    }
    CheckUniqueKeys(st, *keys);
  }
  // Long values: inline when small and the row allows, else on LVAL pages.
  std::vector<size_t> lvs;
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].LongValue && !fields[i].Null) lvs.push_back(i);
  // Without long values the row is packed once and checked against MaxRowSize directly.
  if (lvs.empty()) {
    PackRow(*Fmt, d, fields, buffers);
    if (buffers.Row.size() > Fmt->MaxRowSize) throw RecordTooLarge(buffers.Row.size(), Fmt->MaxRowSize);
  } else {
    PlaceLongValues(st, lvs);
  }
  const Bytes& row = buffers.Row;
  RowId rid = PlaceRow(st, row);
  // The counter must be set before SetRowCount, whose write of the TDEF page carries it.
  if (autoChanged) Put32(&(*Pages->Read(d.TdefPage))[Fmt->TdefOffAutoNumber], autoNumber);
  SetRowCount(st, d.RowCount + 1);  // writes the TDEF page, with the AutoNumber counter
  return rid;
}

// The row's offset entry is marked with the deleted and overflow flags and its bytes stay in
// place. The count drops by one, floored at 0; indexes and long values are left untouched.
void Database::Impl::DeleteRow(TableState& st, RowId rid) {
  PagePtr pg = Pages->Read(rid.Page);
  uint16_t n = DataPageRowCount(*Fmt, *pg);
  if (rid.Row >= n) throw CorruptError("row to delete does not exist");
  uint8_t* off = &(*pg)[Fmt->DataOffRowTable + 2u * rid.Row];
  Put16(off, Get16(off) | kRowDeletedFlag | kRowOverflowFlag);
  Pages->Write(rid.Page, *pg);
  SetRowCount(st, st.Def.RowCount > 0 ? st.Def.RowCount - 1 : 0);
}

// ---------------------------------------------------------------------------

TableWriter::TableWriter(Database& db, uint32_t tdefPage, std::vector<ColumnInfo> cols)
    : db_(db), tdefPage_(tdefPage), columns_(std::move(cols)) {}
TableWriter::~TableWriter() = default;

void TableWriter::AppendRow(const std::vector<Value>& values) {
  Database::Impl& impl = *db_.impl_;
  // Inside Mutate, the table is first checked to still be in the catalog, since this writer may
  // outlive it.
  impl.Mutate([&] {
    bool exists = false;
    for (const auto& e : impl.Catalog)
      if (e.Type == kObjTypeTable && e.TdefPage() == tdefPage_) exists = true;
    if (!exists) throw UsageError("the table of this recordset has been deleted");
    TableState& st = impl.State(tdefPage_);
    // A table without real indexes skips building keys; otherwise the reused key buffer feeds both
    // the uniqueness check and the index update for the new row.
    if (st.Def.RealIndexes.empty()) {
      impl.Append(st, values);
      return;
    }
    std::vector<Value>& keys = st.Buffers.Keys;
    RowId rid = impl.Append(st, values, &keys);
    impl.ChangeIndexes(st, &keys, rid, true);
  });
}

// Reports the cached count, which SetRowCount keeps equal to the page.
uint32_t TableWriter::RowCount() const {
  Database::Impl& impl = *db_.impl_;
  impl.CheckOpen();
  return impl.State(tdefPage_).Def.RowCount;
}

struct TableReader::State {
  uint32_t TdefPage = 0;
  std::unique_ptr<LiveRowCursor> Rows;
};

TableReader::TableReader(Database& db, std::unique_ptr<State> state, std::vector<ColumnInfo> cols,
                         uint32_t rowCount)
    : db_(db), state_(std::move(state)), columns_(std::move(cols)), rowCount_(rowCount) {}
TableReader::~TableReader() = default;

std::unique_ptr<TableReader> Database::ReadTable(std::string_view name) {
  impl_->CheckOpen();
  const CatalogEntry& e = impl_->RequireTable(name);
  std::vector<ColumnInfo> cols = impl_->ColumnInfos(e);
  auto st = std::make_unique<TableReader::State>();
  st->TdefPage = e.TdefPage();
  TableState& ts = impl_->State(st->TdefPage);
  // The cursor gets the owned-map pages as listed at this call. rowCount is likewise the count at
  // opening.
  st->Rows = std::make_unique<LiveRowCursor>(*impl_->Pages, st->TdefPage, ts.Owned->Pages());
  uint32_t rc = ts.Def.RowCount;
  return std::unique_ptr<TableReader>(new TableReader(*this, std::move(st), std::move(cols), rc));
}

bool TableReader::Next(std::vector<Value>& row) {
  Database::Impl& impl = *db_.impl_;
  impl.CheckOpen();
  TableState& ts = impl.State(state_->TdefPage);
  RowId rid;
  Bytes bytes;
  // A false return means the cursor is done. Each row is decoded with the table's current Def.
  if (!state_->Rows->Next(rid, bytes)) return false;
  row = DecodeRow(*impl.Pages, ts.Def, ByteView(bytes), impl.FileCodePage());
  return true;
}

}  // namespace jet
