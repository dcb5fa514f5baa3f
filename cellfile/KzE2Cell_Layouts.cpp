// KzE2Cell: what goes into the rows. The title rows (band row, caption row,
// blank row after captions), one record in each of the three layouts, and the
// detail levels written under each record.

#include <algorithm>

#include "cellfile/KzE2Cell.h"

namespace kz {

namespace {

// With soUseFieldNameAsCaption the caller gets the column's field name; otherwise it gets the
// caption of the column's title.
std::string CaptionOf(TKzEColumn* column, bool useFieldName) {
  return useFieldName ? column->FieldName() : column->Title()->Caption();
}

// A null or empty variant gives empty text, so the cell carries no text for a missing value.
std::string ValueText(const rtl::Variant& value) {
  return value.IsNullOrEmpty() ? std::string() : value.AsString();
}

// The value of a computed cell that goes beside its text: a number or date
// of a typed cell.
rtl::Variant TypedComputedValue(TCellType cellType, rtl::Variant value) {
  // Any other value, such as a string in a typed cell or a number in a string cell, gives an empty
  // variant, so the cell carries only its text.
  if (IsTypedCell(cellType) && (value.IsNumeric() || value.Kind() == rtl::vtDateTime)) return value;
  return {};
}

}  // namespace

// Opens the table on every call, even when no title row follows, so that each WriteTableEnd has a
// matching begin. Up to three rows follow: the band row (level 0 only), the caption row and an
// optional blank row. Tabular form writes no title rows here, because WriteTabularCaption puts a
// caption beside each value instead.
void TKzExportToCellFile::WriteTitles(TKzECustomDataEngine* engine, TKzEColumns* columns) {
  WriteTableBegin();
  if (!AddTitle() || !CanExportTitles() || Layout() == elTabularForm) return;

  const bool reversed = Layout() == elReversedColumnar;
  // Cells of a title row at position p of row r: reversed writes rows as columns.
  auto rowOf = [reversed](int r, int p) { return reversed ? p : r; };
  auto colOf = [reversed](int r, int p) { return reversed ? r : p; };
  // titleRow starts at the statistic's current row and rises with each title row written; titleRow
  // + 1 is the number passed to GetRowColor.
  int titleRow = Statistic()->CurrentRow();

  TKzEColumnBands* bands = Bands();
  // Detail levels never get a band row, because their engines are checked against level 0.
  if (engine->Level() == 0 && Options().Contains(soExportBands) && bands->Count() > 0) {
    WriteRowBegin();
    int p = 0;
    int i = 0;
    while (i < columns->Count()) {
      TKzEColumn* column = columns->Items(i);
      if (!column->Visible()) {
        ++i;
        continue;
      }
      // A column whose band index is out of range, or whose band is hidden, gets a blank cell of
      // its own instead.
      const int b = column->BandIndex();
      if (b >= 0 && b < bands->Count() && bands->Items(b)->Visible()) {
        TKzEColumnBand* band = bands->Items(b);
        // A visible column of band b starts the run, so the span is at least 1.
        const int span = std::max(columns->GetBandSpan(b, i), 1);
        currentCell_.StartText(band->Caption(), ctString);
        currentCell_.Background = band->Color();
        currentCell_.Font->Assign(*band->Font());
        currentCell_.Alignment = band->Alignment();
        GetRowColor(titleRow + 1, currentCell_.Background);
        DoGetCellParams(nullptr);
        ConvertCurrentText();
        // In the reversed layout the caption fills a single cell, at row p and column titleRow,
        // with no merge. Both layouts then skip the whole span: a band starting at p = 2 with span
        // 3 moves p to 5, so the band's other columns get no cell in this row.
        if (reversed)
          WriteData(nullptr, currentCell_.CellType, p, titleRow, currentCell_.Text(), currentCell_.Alignment,
                    currentCell_.Font.get(), currentCell_.Background);
        else
          WriteMergedTitle(currentCell_.CellType, titleRow, p, span, currentCell_.Text(),
                           currentCell_.Alignment, currentCell_.Font.get(), currentCell_.Background);
        i += span;
        p += span;
      } else {
        WriteData(nullptr, ctBlank, rowOf(titleRow, p), colOf(titleRow, p), std::string(),
                  column->Alignment(), column->Font(), column->Color());
        ++i;
        ++p;
      }
    }
    WriteRowEnd();
    ++titleRow;
  }

  const bool useFieldName = Options().Contains(soUseFieldNameAsCaption);
  WriteRowBegin();
  int p = 0;
  for (int i = 0; i < columns->Count(); ++i) {
    TKzEColumn* column = columns->Items(i);
    if (!column->Visible()) continue;
    TKzEColumnTitle* title = column->Title();
    currentCell_.StartText(CaptionOf(column, useFieldName), ctString);
    currentCell_.Background = title->Color();
    currentCell_.Font->Assign(*title->Font());
    currentCell_.Alignment = title->Alignment();
    // Outside esNormal the style colour replaces the title's colour, though the OnGetCellParams
    // event can still change it.
    GetRowColor(titleRow + 1, currentCell_.Background);
    DoGetCellParams(nullptr);
    ConvertCurrentText();
    WriteData(nullptr, currentCell_.CellType, rowOf(titleRow, p), colOf(titleRow, p), currentCell_.Text(),
              currentCell_.Alignment, currentCell_.Font.get(), currentCell_.Background);
    ++p;
  }
  WriteRowEnd();
  ++titleRow;

  if (Options().Contains(soBlankRowAfterCaptions)) {
    WriteRowBegin();
    // One colour for the whole row, starting from the last caption's.
    GetRowColor(titleRow + 1, currentCell_.Background);
    const int row = Statistic()->CurrentRow();
    p = 0;
    for (int i = 0; i < columns->Count(); ++i) {
      if (!columns->Items(i)->Visible()) continue;
      // Blank cells pass no font, centre alignment and the shared row colour.
      WriteData(nullptr, ctBlank, rowOf(row, p), colOf(row, p), std::string(), vcl::taCenter, nullptr,
                currentCell_.Background);
      ++p;
    }
    WriteRowEnd();
  }
}

// recordNumber is 1-based, while IsDataRecord takes a 0-based index. A field column that has no
// data record, or whose field FindField does not find, falls through to the default branch and
// reads its value from the engine.
void TKzExportToCellFile::FillRecordCell(TKzECustomDataEngine* engine, TKzEColumn* column, int recordNumber) {
  bde::TField* field = nullptr;
  if (column->ColumnKind() == ckField && engine->IsDataRecord(recordNumber - 1))
    field = engine->FindField(column);
  if (field != nullptr) {
    // The text is made only when a writer or the event asks for it.
    currentCell_.StartField(field, FieldCellType(field, BlankIfZero()), this);
    return;
  }
  switch (column->ColumnKind()) {
    case ckConstant:
      currentCell_.StartText(column->FieldName(), column->DataType());
      break;
    case ckSysVar: {
      rtl::Variant value;
      SystemVariableValue(column->FieldName(), value);
      const TCellType cellType = column->DataType();
      currentCell_.StartText(ValueText(value), cellType, TypedComputedValue(cellType, std::move(value)));
      break;
    }
    default: {
      rtl::Variant value;
      engine->GetFieldValue(column, value);
      std::string text = ValueText(value);
      // BlankIfZero judges the value's text: with it set, a zero gives ctBlank, and
      // TypedComputedValue then drops the value.
      const TCellType cellType =
          ValueCellType(engine->GetColumnDataType(column), rtl::Variant(text), BlankIfZero());
      currentCell_.StartText(std::move(text), cellType, TypedComputedValue(cellType, std::move(value)));
      break;
    }
  }
}

// Does nothing without AddTitle. Otherwise it writes the caption at column 0 of the record row
// and, with soBlankRowAfterCaptions, a blank cell at column 1. WriteRecord puts the value at
// column titleRowCount_.
void TKzExportToCellFile::WriteTabularCaption(TKzEColumn* column, int recordRow) {
  if (!AddTitle()) return;
  // Caption cells beside the values take the title's look as it stands.
  TKzEColumnTitle* title = column->Title();
  WriteData(nullptr, ctString, recordRow, 0, CaptionOf(column, Options().Contains(soUseFieldNameAsCaption)),
            title->Alignment(), title->Font(), title->Color());
  if (Options().Contains(soBlankRowAfterCaptions))
    WriteData(nullptr, ctBlank, recordRow, 1, std::string(), title->Alignment(), title->Font(),
              title->Color());
}

// recordRow is passed by reference so that the caller and the detail levels keep one running row
// count. Tabular form moves it on once for each visible column. The other layouts open one row per
// record and close it only after the record's detail levels.
void TKzExportToCellFile::WriteRecord(TKzECustomDataEngine* engine, TKzEColumns* columns,
                                      TKzEDataLevels* levels, int recordNumber, int& recordRow) {
  const TKzELayout layout = Layout();
  if (layout != elTabularForm) WriteRowBegin();

  // Worked example: 2 header lines, titleRowCount_ 1 and record 3 give colorRow 6, which takes the
  // even colour.
  const int colorRow = Header()->Count() + titleRowCount_ + recordNumber;
  const int firstDataRow = FirstDataRow();
  int p = 0;
  for (int i = 0; i < columns->Count(); ++i) {
    TKzEColumn* column = columns->Items(i);
    if (!column->Visible()) continue;
    currentCell_.Background = column->Color();
    // The font is assigned only when it differs, which skips a copy on most cells of a column.
    if (!currentCell_.Font->Equals(*column->Font())) currentCell_.Font->Assign(*column->Font());
    currentCell_.Alignment = column->Alignment();
    FillRecordCell(engine, column, recordNumber);
    GetRowColor(colorRow, currentCell_.Background);
    if (OnGetCellParams) {
      // The column given to the event is the index among all columns, hidden ones included, not
      // the visible position p.
      Statistic()->SetCurrentColumn(i);
      // A text the event changes is the user's: the writer takes it in place of the value.
      DoGetCellParams(currentCell_.Field);
    }
    ConvertCurrentText();

    switch (layout) {
      // The reversed layout turns each record into a column: the cell goes to row p, at the
      // current row's number as its column.
      case elReversedColumnar:
        WriteCell(currentCell_, p, Statistic()->CurrentRow());
        break;
      case elTabularForm:
        WriteRowBegin();
        WriteTabularCaption(column, recordRow);
        WriteCell(currentCell_, recordRow, titleRowCount_);
        WriteRowEnd();
        ++recordRow;
        break;
      default:
        // The engine may set per-cell attributes after the event.
        engine->GetCellParams(Statistic()->CurrentRow() - firstDataRow + 1, p, currentCell_.Alignment,
                              currentCell_.Font.get(), currentCell_.Background);
        WriteCell(currentCell_, Statistic()->CurrentRow(), p);
        break;
    }
    ++p;
  }

  // Detail records get nullptr here, so levels nest only one deep.
  if (levels != nullptr) WriteDetailLevels(levels, recordRow);

  if (layout != elTabularForm) {
    WriteRowEnd();
  } else if (Options().Contains(soBlankRowAfterCaptions) &&
             (TableType() == etText || TableType() == etClipboard)) {
    WriteRowBegin();
    WriteRowEnd();
    ++recordRow;
  }
}

// For each level that has an engine, this points the statistic at that level, rewinds the engine,
// writes the level's titles and then every record, numbered from 1. Afterwards it restores the
// main engine's level and clears the data level.
void TKzExportToCellFile::WriteDetailLevels(TKzEDataLevels* levels, int& recordRow) {
  if (levels->Count() == 0) return;
  TKzEStatistic* statistic = Statistic();
  for (int l = 0; l < levels->Count(); ++l) {
    TKzEDataLevel* level = levels->Items(l);
    TKzECustomDataEngine* engine = level->ActiveEngine();
    if (engine == nullptr) continue;  // a level that has no engine for this run
    statistic->SetCurrentLevel(engine->Level());
    statistic->SetCurrentDataLevel(level);
    int k = 0;
    engine->First();
    WriteTitles(engine, level->Columns());
    while (!engine->Eof()) {
      ++k;
      WriteRecord(engine, level->Columns(), nullptr, k, recordRow);
      engine->Next();
      // Each detail record adds one more to recordRow, on top of the increments WriteRecord makes
      // in tabular form.
      ++recordRow;
    }
    // This clears tableOpen_ only when the current level is 0, so ending a detail table leaves the
    // main table open.
    WriteTableEnd();
  }
  statistic->SetCurrentLevel(Engine()->Level());
  statistic->SetCurrentDataLevel(nullptr);
}

}  // namespace kz
