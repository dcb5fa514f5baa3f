// KzE2Cell: what goes into the rows. The title rows (band row, caption row,
// blank row after captions), one record in each of the three layouts, and the
// detail levels written under each record.

#include <algorithm>

#include "cellfile/KzE2Cell.h"

namespace kz {

namespace {

std::string CaptionOf(TKzEColumn* Column, bool UseFieldName) {
  return UseFieldName ? Column->FieldName() : Column->Title()->Caption();
}

std::string ValueText(const rtl::Variant& Value) {
  return Value.IsNullOrEmpty() ? std::string() : Value.AsString();
}

// Cells whose writers want the value: numbers, dates and times.
bool IsTypedCell(TCellType CellType) {
  switch (CellType) {
    case ctInteger:
    case ctDouble:
    case ctCurrency:
    case ctDate:
    case ctTime:
    case ctDateTime:
      return true;
    default:
      return false;
  }
}

}  // namespace

void TKzExportToCellFile::WriteTitles(TKzECustomDataEngine* AEngine, TKzEColumns* AColumns) {
  WriteTableBegin();
  if (!AddTitle() || !CanExportTitles() || Layout() == elTabularForm) return;

  const bool reversed = Layout() == elReversedColumnar;
  // Cells of a title row at position p of row r: reversed writes rows as columns.
  auto rowOf = [reversed](int r, int p) { return reversed ? p : r; };
  auto colOf = [reversed](int r, int p) { return reversed ? r : p; };
  int titleRow = Statistic()->CurrentRow();

  TKzEColumnBands* bands = Bands();
  if (AEngine->Level() == 0 && Options().Contains(soExportBands) && bands->Count() > 0) {
    WriteRowBegin();
    int p = 0;
    int i = 0;
    while (i < AColumns->Count()) {
      TKzEColumn* column = AColumns->Items(i);
      if (!column->Visible()) {
        ++i;
        continue;
      }
      const int b = column->BandIndex();
      if (b >= 0 && b < bands->Count() && bands->Items(b)->Visible()) {
        TKzEColumnBand* band = bands->Items(b);
        // A visible column of band b starts the run, so the span is at least 1.
        const int span = std::max(AColumns->GetBandSpan(b, i), 1);
        FCurrentCell.Field = nullptr;
        FCurrentCell.Value = rtl::Variant();
        FCurrentCell.Background = band->Color();
        FCurrentCell.Font->Assign(*band->Font());
        FCurrentCell.Alignment = band->Alignment();
        FCurrentCell.Text = band->Caption();
        GetRowColor(titleRow + 1, FCurrentCell.Background);
        FCurrentCell.CellType = ctString;
        DoGetCellParams(nullptr);
        ConvertCurrentText();
        if (reversed)
          WriteData(nullptr, FCurrentCell.CellType, p, titleRow, FCurrentCell.Text, FCurrentCell.Alignment,
                    FCurrentCell.Font.get(), FCurrentCell.Background);
        else
          WriteMergedTitle(FCurrentCell.CellType, titleRow, p, span, FCurrentCell.Text,
                           FCurrentCell.Alignment, FCurrentCell.Font.get(), FCurrentCell.Background);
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
  for (int i = 0; i < AColumns->Count(); ++i) {
    TKzEColumn* column = AColumns->Items(i);
    if (!column->Visible()) continue;
    TKzEColumnTitle* title = column->Title();
    FCurrentCell.Field = nullptr;
    FCurrentCell.Value = rtl::Variant();
    FCurrentCell.Background = title->Color();
    FCurrentCell.Font->Assign(*title->Font());
    FCurrentCell.Alignment = title->Alignment();
    FCurrentCell.Text = CaptionOf(column, useFieldName);
    GetRowColor(titleRow + 1, FCurrentCell.Background);
    FCurrentCell.CellType = ctString;
    DoGetCellParams(nullptr);
    ConvertCurrentText();
    WriteData(nullptr, FCurrentCell.CellType, rowOf(titleRow, p), colOf(titleRow, p), FCurrentCell.Text,
              FCurrentCell.Alignment, FCurrentCell.Font.get(), FCurrentCell.Background);
    ++p;
  }
  WriteRowEnd();
  ++titleRow;

  if (Options().Contains(soBlankRowAfterCaptions)) {
    WriteRowBegin();
    // One colour for the whole row, starting from the last caption's.
    GetRowColor(titleRow + 1, FCurrentCell.Background);
    const int row = Statistic()->CurrentRow();
    p = 0;
    for (int i = 0; i < AColumns->Count(); ++i) {
      if (!AColumns->Items(i)->Visible()) continue;
      WriteData(nullptr, ctBlank, rowOf(row, p), colOf(row, p), std::string(), vcl::taCenter, nullptr,
                FCurrentCell.Background);
      ++p;
    }
    WriteRowEnd();
  }
}

void TKzExportToCellFile::FillRecordCell(TKzECustomDataEngine* AEngine, TKzEColumn* Column,
                                         int RecordNumber) {
  FCurrentCell.Field = nullptr;
  FCurrentCell.Value = rtl::Variant();
  if (Column->ColumnKind() == ckField && AEngine->IsDataRecord(RecordNumber - 1))
    FCurrentCell.Field = AEngine->FindField(Column);

  if (FCurrentCell.Field != nullptr) {
    GetFieldStr(FCurrentCell.Field, FCurrentCell.Text);
    FCurrentCell.CellType = FieldCellType(FCurrentCell.Field, BlankIfZero());
    if (IsTypedCell(FCurrentCell.CellType) && !FCurrentCell.Field->IsNull())
      FCurrentCell.Value = FCurrentCell.Field->Value();
    return;
  }
  switch (Column->ColumnKind()) {
    case ckConstant:
      FCurrentCell.Text = Column->FieldName();
      FCurrentCell.CellType = Column->DataType();
      break;
    case ckSysVar: {
      rtl::Variant value;
      SystemVariableValue(Column->FieldName(), value);
      FCurrentCell.Text = ValueText(value);
      FCurrentCell.CellType = Column->DataType();
      if (IsTypedCell(FCurrentCell.CellType) && (value.IsNumeric() || value.Kind() == rtl::vtDateTime))
        FCurrentCell.Value = value;
      break;
    }
    default: {
      rtl::Variant value;
      AEngine->GetFieldValue(Column, value);
      FCurrentCell.Text = ValueText(value);
      FCurrentCell.CellType =
          ValueCellType(AEngine->GetColumnDataType(Column), rtl::Variant(FCurrentCell.Text), BlankIfZero());
      if (IsTypedCell(FCurrentCell.CellType) && (value.IsNumeric() || value.Kind() == rtl::vtDateTime))
        FCurrentCell.Value = value;
      break;
    }
  }
}

void TKzExportToCellFile::WriteTabularCaption(TKzEColumn* Column, int RecordRow) {
  if (!AddTitle()) return;
  // Caption cells beside the values take the title's look as it stands.
  TKzEColumnTitle* title = Column->Title();
  WriteData(nullptr, ctString, RecordRow, 0, CaptionOf(Column, Options().Contains(soUseFieldNameAsCaption)),
            title->Alignment(), title->Font(), title->Color());
  if (Options().Contains(soBlankRowAfterCaptions))
    WriteData(nullptr, ctBlank, RecordRow, 1, std::string(), title->Alignment(), title->Font(),
              title->Color());
}

void TKzExportToCellFile::WriteRecord(TKzECustomDataEngine* AEngine, TKzEColumns* AColumns,
                                      TKzEDataLevels* ALevels, int RecordNumber, int& RecordRow) {
  const TKzELayout layout = Layout();
  if (layout != elTabularForm) WriteRowBegin();

  const int colorRow = Header()->Count() + FTitleRowCount + RecordNumber;
  int p = 0;
  for (int i = 0; i < AColumns->Count(); ++i) {
    TKzEColumn* column = AColumns->Items(i);
    if (!column->Visible()) continue;
    FCurrentCell.Background = column->Color();
    FCurrentCell.Font->Assign(*column->Font());
    FCurrentCell.Alignment = column->Alignment();
    FillRecordCell(AEngine, column, RecordNumber);
    GetRowColor(colorRow, FCurrentCell.Background);
    if (OnGetCellParams) {
      Statistic()->SetCurrentColumn(i);
      // A text the event changes is the user's: its value goes with it.
      const std::string before = FCurrentCell.Value.IsNullOrEmpty() ? std::string() : FCurrentCell.Text;
      DoGetCellParams(FCurrentCell.Field);
      if (!FCurrentCell.Value.IsNullOrEmpty() && FCurrentCell.Text != before)
        FCurrentCell.Value = rtl::Variant();
    }
    ConvertCurrentText();

    switch (layout) {
      case elReversedColumnar:
        WriteData(FCurrentCell.Field, FCurrentCell.CellType, p, Statistic()->CurrentRow(), FCurrentCell.Text,
                  FCurrentCell.Alignment, FCurrentCell.Font.get(), FCurrentCell.Background);
        break;
      case elTabularForm:
        WriteRowBegin();
        WriteTabularCaption(column, RecordRow);
        WriteData(FCurrentCell.Field, FCurrentCell.CellType, RecordRow, FTitleRowCount, FCurrentCell.Text,
                  FCurrentCell.Alignment, FCurrentCell.Font.get(), FCurrentCell.Background);
        WriteRowEnd();
        ++RecordRow;
        break;
      default:
        // The engine may set per-cell attributes after the event.
        AEngine->GetCellParams(Statistic()->CurrentRow() - FirstDataRow() + 1, p, FCurrentCell.Alignment,
                               FCurrentCell.Font.get(), FCurrentCell.Background);
        WriteData(FCurrentCell.Field, FCurrentCell.CellType, Statistic()->CurrentRow(), p, FCurrentCell.Text,
                  FCurrentCell.Alignment, FCurrentCell.Font.get(), FCurrentCell.Background);
        break;
    }
    ++p;
  }

  if (ALevels != nullptr) WriteDetailLevels(ALevels, RecordRow);

  if (layout != elTabularForm) {
    WriteRowEnd();
  } else if (Options().Contains(soBlankRowAfterCaptions) &&
             (TableType() == etText || TableType() == etClipboard)) {
    WriteRowBegin();
    WriteRowEnd();
    ++RecordRow;
  }
}

void TKzExportToCellFile::WriteDetailLevels(TKzEDataLevels* ALevels, int& RecordRow) {
  if (ALevels->Count() == 0) return;
  TKzEStatistic* statistic = Statistic();
  for (int l = 0; l < ALevels->Count(); ++l) {
    TKzEDataLevel* level = ALevels->Items(l);
    TKzECustomDataEngine* engine = level->ActiveEngine();
    if (engine == nullptr) continue;  // a level that has no engine for this run
    statistic->SetCurrentLevel(engine->Level());
    statistic->SetCurrentDataLevel(level);
    int k = 0;
    engine->First();
    WriteTitles(engine, level->Columns());
    while (!engine->Eof()) {
      ++k;
      WriteRecord(engine, level->Columns(), nullptr, k, RecordRow);
      engine->Next();
      ++RecordRow;
    }
    WriteTableEnd();
  }
  statistic->SetCurrentLevel(Engine()->Level());
  statistic->SetCurrentDataLevel(nullptr);
}

}  // namespace kz
