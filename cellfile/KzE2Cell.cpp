// KzE2Cell: the cell-file exporter class, its record loop and the data
// engines of its detail levels.

#include "cellfile/KzE2Cell.h"

#include "platform/bde/DB.h"
#include "platform/rtl/Exception.h"

namespace kz {

TKzExportToCellFile::TKzExportToCellFile(vcl::TComponent* AOwner) : TKzExportBaseComponent(AOwner) {}

TKzExportToCellFile::~TKzExportToCellFile() = default;

bool TKzExportToCellFile::CanMergeData() { return false; }

bool TKzExportToCellFile::CanExportTitles() { return true; }

void TKzExportToCellFile::ExportData() { ExportRecords(); }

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
  FCurrentCell.Font = std::make_unique<vcl::TFont>();
  FFlushCount = 0;
  try {
    engine->SavePosition();
    engine->First();
    FRecordsToExport = engine->RecordCount();
    if (FRecordsToExport == 0 && !ExportIfEmpty()) {
      // Nothing to write and no file wanted: only give the position back.
      engine->RestorePosition();
    } else {
      FTitleRowCount = ComputeTitleRowCount();
      Statistic()->SetTotalCount(Header()->Count() + FTitleRowCount + FRecordsToExport + Footer()->Count());

      int recordNumber = 0;
      int fileNumber = 0;
      BeginFile(FileName(), 0);
      int recordRow = Statistic()->CurrentRow();
      while (!IsCanceled() && !engine->Eof()) {
        if (AnimatedStatus()) UpdateProgress(GetLanguageString(8), recordNumber);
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
          if (RowsPerFile() > 0 && recordNumber > 0 && recordNumber % RowsPerFile() == 0) {
            ++fileNumber;
            BeginFile(FileName(), fileNumber);
            recordRow = Statistic()->CurrentRow();
          }
          ++recordNumber;
          WriteRecord(engine, Columns(), DetailSources(), recordNumber, recordRow);
        }
        engine->Next();
        ++recordRow;
        bool abort = false;
        if (OnAfterRecord) OnAfterRecord(this, abort);
        if (abort) SetCanceled(true);
      }
      engine->RestorePosition();
    }
  } catch (...) {
    // The open file still gets its footer and end, as part of the main table
    // even when the error came while a detail level was written. An error
    // while ending it must not hide the one that stopped the loop.
    Statistic()->SetCurrentLevel(engine->Level());
    Statistic()->SetCurrentDataLevel(nullptr);
    try {
      EndFile();
    } catch (...) {
    }
    FCurrentCell.Font.reset();
    throw;
  }
  try {
    EndFile();
  } catch (...) {
    FCurrentCell.Font.reset();
    throw;
  }
  FCurrentCell.Font.reset();
}

void TKzExportToCellFile::CreateDataEngine() {
  TKzExportBaseComponent::CreateDataEngine();
  TKzEDataLevels* levels = DetailSources();
  for (int i = 0; i < levels->Count(); ++i) {
    TKzEDataLevel* level = levels->Items(i);
    level->CreateDataEngine();
    level->SetPredefinedColumns(level->Columns()->Count() > 0);
    if (!level->PredefinedColumns())
      level->ActiveEngine()->FillColumns(level->Columns(), level->Bands(), RightToLeft());
  }
}

void TKzExportToCellFile::FreeDataEngine() {
  TKzEDataLevels* levels = DetailSources();
  try {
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
  } catch (...) {
    TKzExportBaseComponent::FreeDataEngine();
    throw;
  }
  TKzExportBaseComponent::FreeDataEngine();
}

void TKzExportToCellFile::ConvertCurrentText() {
  const TCharacterSet set = CharacterSet();
  if (set != csASCII_MSDOS && set != csEBCDIC) return;  // ANSI text stays as it is, uncopied
  FCurrentCell.Text = ConvertCharacterSet(FCurrentCell.Text, set);
}

void TKzExportToCellFile::DoGetCellParams(bde::TField* Field) {
  if (!OnGetCellParams) return;
  OnGetCellParams(this, Field, FCurrentCell.Text, FCurrentCell.Font.get(), FCurrentCell.Alignment,
                  FCurrentCell.Background, FCurrentCell.CellType);
}

bool IsGraphicValue(bde::TField* Field) {
  if (Field == nullptr || !Field->IsBlob() || Field->IsNull()) return false;
  const auto* blob = dynamic_cast<const bde::TBlobField*>(Field);
  return blob != nullptr && blob->BlobType() == bde::ftGraphic;
}

}  // namespace kz
