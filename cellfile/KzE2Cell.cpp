// KzE2Cell: the cell-file exporter class, its record loop and the data
// engines of its detail levels.

#include "cellfile/KzE2Cell.h"

#include <algorithm>
#include <climits>

#include "platform/bde/DB.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ScopeGuard.h"

namespace kz {

TKzExportToCellFile::TKzExportToCellFile(vcl::TComponent* owner) : TKzExportBaseComponent(owner) {}

TKzExportToCellFile::~TKzExportToCellFile() = default;

bool TKzExportToCellFile::CanMergeData() { return false; }

bool TKzExportToCellFile::CanExportTitles() { return true; }

void TKzExportToCellFile::ExportData() { ExportRecords(); }

// Zero when there is no title or the writer takes none. Otherwise one caption row, plus a blank
// row under soBlankRowAfterCaptions, plus a band row when soExportBands is set and bands exist:
// all three give 3.
int TKzExportToCellFile::ComputeTitleRowCount() {
  if (!AddTitle() || !CanExportTitles()) return 0;
  int count = 1;
  if (Options().Contains(soBlankRowAfterCaptions)) ++count;
  if (Options().Contains(soExportBands) && Bands()->Count() > 0) ++count;
  return count;
}

void TKzExportToCellFile::ExportRecords() {
  TKzECustomDataEngine* engine = Engine();
  if (engine == nullptr) throw rtl::EInvalidOp("Cell-file export started without a data engine");
  // The run's font is made here and released by the guard on every exit; OnGetCellParams receives
  // it through CurrentCell.
  currentCell_.Font = std::make_unique<vcl::TFont>();
  const rtl::ScopeExit dropFont([this] { currentCell_.Font.reset(); });
  flushCount_ = 0;
  {
    // On an error the open file is dropped unfinished: an earlier file of its
    // name stays as it was, and no partial file is left (files of a split run
    // that were completed before stay).
    const rtl::ScopeFail abandonOnFailure([this, engine] {
      Statistic()->SetCurrentLevel(engine->Level());
      Statistic()->SetCurrentDataLevel(nullptr);
      AbandonFile();
    });
    // The position is saved before First and given back on both normal paths: an empty run without
    // a file, and the end of the loop.
    engine->SavePosition();
    engine->First();
    recordsToExport_ = engine->RecordCount();
    if (recordsToExport_ == 0 && !ExportIfEmpty()) {
      // Nothing to write and no file wanted: only give the position back.
      engine->RestorePosition();
    } else {
      titleRowCount_ = ComputeTitleRowCount();
      // The four counts are added in long long so that their sum cannot overflow int, then clamped
      // to INT_MAX.
      const long long total = 0LL + Header()->Count() + titleRowCount_ + recordsToExport_ + Footer()->Count();
      Statistic()->SetTotalCount(static_cast<int>(std::min<long long>(total, INT_MAX)));

      int recordNumber = 0;
      int fileNumber = 0;
      // Checked before BeginFile, so a run that would overwrite a source makes no file at all.
      CheckTargetFiles(FileName());
      BeginFile(FileName(), 0);
      // BeginFile has already written the header and titles, so the current row is where the first
      // record goes.
      int recordRow = Statistic()->CurrentRow();
      while (!IsCanceled() && !engine->Eof()) {
        if (AnimatedStatus()) UpdateProgress(GetLanguageString(msgExporting), recordNumber);
        bool accept = true;
        if (OnBeforeRecord) OnBeforeRecord(this, accept);
        if (accept) {
          if (OnProgress) {
            bool abort = false;
            OnProgress(this, recordNumber, engine->RecordCount(), abort);
            if (abort) {
              SetCanceled(true);
              break;
            }
          }
          // With RowsPerFile 100, records 1 to 100 go to file 0 and record 101 opens file 1;
          // BeginFile ends the previous file itself.
          if (RowsPerFile() > 0 && recordNumber > 0 && recordNumber % RowsPerFile() == 0) {
            ++fileNumber;
            BeginFile(FileName(), fileNumber);
            recordRow = Statistic()->CurrentRow();
          }
          // recordNumber counts accepted records only, from 1; OnProgress above sees the count
          // before this record.
          ++recordNumber;
          WriteRecord(engine, Columns(), DetailSources(), recordNumber, recordRow);
        }
        engine->Next();
        ++recordRow;
        bool abort = false;
        // OnAfterRecord runs for every record, accepted or not; a cancel it sets stops the loop at
        // its next test.
        if (OnAfterRecord) OnAfterRecord(this, abort);
        if (abort) SetCanceled(true);
      }
      engine->RestorePosition();
    }
  }
  // This is reached only when the block exits normally; an exception propagates past it after the
  // guard has abandoned the output.
  EndFile();
}

void TKzExportToCellFile::CreateDataEngine() {
  TKzExportBaseComponent::CreateDataEngine();
  TKzEDataLevels* levels = DetailSources();
  for (int i = 0; i < levels->Count(); ++i) {
    TKzEDataLevel* level = levels->Items(i);
    level->CreateDataEngine();
    // A level whose columns were already set counts as predefined; only the others get columns and
    // bands filled from their engine.
    level->SetPredefinedColumns(level->Columns()->Count() > 0);
    if (!level->PredefinedColumns())
      level->ActiveEngine()->FillColumns(level->Columns(), level->Bands(), RightToLeft());
  }
}

void TKzExportToCellFile::FreeDataEngine() {
  TKzEDataLevels* levels = DetailSources();
  // The component's own engine is freed after the loop, even when freeing a level throws.
  const rtl::ScopeExit freeOwnEngine([this] { TKzExportBaseComponent::FreeDataEngine(); });
  for (int i = 0; i < levels->Count(); ++i) {
    TKzEDataLevel* level = levels->Items(i);
    // Only a level that got its engine in this run filled its columns;
    // the columns of a level never reached are the user's and stay.
    if (level->ActiveEngine() != nullptr && !level->PredefinedColumns()) {
      level->Columns()->Clear();
      level->Bands()->Clear();
    }
    level->FreeDataEngine();
  }
}

void TKzExportToCellFile::ConvertCurrentText() {
  const TCharacterSet set = CharacterSet();
  // The return comes before MutableText, so the text of an ANSI run is never made.
  if (set != csASCII_MSDOS && set != csEBCDIC) return;  // ANSI text stays as it is, unmade and uncopied
  std::string& text = currentCell_.MutableText();
  text = ConvertCharacterSet(text, set);
}

void TKzExportToCellFile::DoGetCellParams(bde::TField* field) {
  if (!OnGetCellParams) return;
  std::string& text = currentCell_.MutableText();
  // The text is copied before the event, so a change made through the reference is detected by
  // comparing values.
  const std::string before = text;
  OnGetCellParams(this, field, text, currentCell_.Font.get(), currentCell_.Alignment, currentCell_.Background,
                  currentCell_.CellType);
  if (text != before) currentCell_.SetTextFromEvent();
}

void TKzExportToCellFile::WriteCell(TKzECell& cell, int row, int col) {
  WriteData(cell.Field, cell.CellType, row, col, cell.Text(), cell.Alignment, cell.Font.get(),
            cell.Background);
}

// Null fields and null values keep the base text. Graphic values are not listed, so they keep
// their bytes.
void TKzExportToCellFile::GetFieldStr(bde::TField* field, std::string& text) {
  TKzExportBaseComponent::GetFieldStr(field, text);
  if (field == nullptr || field->IsNull()) return;
  switch (field->DataType()) {
    case bde::ftBytes:
    case bde::ftVarBytes:
    case bde::ftBlob:
    case bde::ftParadoxOle:
    case bde::ftDBaseOle:
    case bde::ftTypedBinary:
      text = BlobPlaceholder;
      break;
    case bde::ftFmtMemo:
      if (text.find('\0') != std::string::npos) text = BlobPlaceholder;
      break;
    default:
      break;
  }
}

// A field that is not a TBlobField fails the cast and gives false.
bool IsGraphicValue(bde::TField* field) {
  if (field == nullptr || !field->IsBlob() || field->IsNull()) return false;
  const auto* blob = dynamic_cast<const bde::TBlobField*>(field);
  return blob != nullptr && blob->BlobType() == bde::ftGraphic;
}

}  // namespace kz
