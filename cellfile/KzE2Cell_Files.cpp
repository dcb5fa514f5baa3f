// KzE2Cell: output files of the cell-file exporter (numbering, opening,
// dimensions, header and footer lines, ending) and the row bookkeeping that
// every writer inherits.

#include <algorithm>
#include <climits>
#include <filesystem>

#include "cellfile/KzE2Cell.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/FileSystem.h"
#include "platform/winapi/ReplacingFile.h"
#include "platform/winapi/SourceFiles.h"
#include "platform/rtl/ScopeGuard.h"

namespace kz {

namespace {

// Rows ended between two flushes of the output file to the disk.
constexpr int FlushInterval = 1024;

// A row or cell count worked out in 64 bits, kept to what an int holds (a
// header may claim up to 2^31 - 1 records; the writers refuse such sizes).
int ClampedCount(long long count) { return static_cast<int>(std::clamp<long long>(count, 0, INT_MAX - 1)); }

}  // namespace

std::string NumberedFileName(const std::string& FileName, int FileNumber) {
  if (FileNumber <= 0) return FileName;
  std::string digits = std::to_string(FileNumber);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  // '/', '\' and ':' all end a folder or drive part.
  return rtl::ChangeFileExtDos(FileName, digits + rtl::ExtractFileExtDos(FileName));
}

int TKzExportToCellFile::FileRowCount(int FileNumber) const {
  const long long records = std::max(recordsToExport_, 0);
  if (RowsPerFile() <= 0) return ClampedCount(records + titleRowCount_);
  // Every file but the last holds RowsPerFile records; the last the rest.
  const long long before = static_cast<long long>(RowsPerFile()) * std::max(FileNumber, 0);
  const long long remaining = std::max<long long>(records - before, 0);
  return ClampedCount(std::min<long long>(remaining, RowsPerFile()) + titleRowCount_);
}

void TKzExportToCellFile::WriteDimensionAndWidths(int RowCount) {
  TKzEColumns* columns = Columns();
  int widest = 0;
  for (int i = 0; i < columns->Count(); ++i)
    if (columns->Items(i)->Visible()) widest = std::max(widest, columns->Items(i)->Width());

  switch (Layout()) {
    case elReversedColumnar:
      WriteDimension(VisibleColumnCount(), RowCount + 1);
      for (int p = 0; p <= RowCount; ++p) WriteColWidth(p, widest);
      break;
    case elTabularForm:
      WriteDimension(ClampedCount(static_cast<long long>(RowCount) * VisibleColumnCount()),
                     titleRowCount_ + 2);
      for (int p = 0; p <= titleRowCount_; ++p) WriteColWidth(p, widest);
      break;
    default: {
      WriteDimension(RowCount, VisibleColumnCount() + 1);
      int p = 0;
      for (int i = 0; i < columns->Count(); ++i) {
        TKzEColumn* column = columns->Items(i);
        if (!column->Visible()) continue;
        WriteColWidth(p++, column->Width());
      }
      break;
    }
  }
}

void TKzExportToCellFile::BeginFile(const std::string& FileName, int FileNumber) {
  if (FileNumber > 0) EndFile();
  std::string name = NumberedFileName(FileName, FileNumber);
  if (OnGetFileName) OnGetFileName(this, FileNumber, name);
  CreateFileStream(name);
  WriteFileBegin();
  WriteDimensionAndWidths(FileRowCount(FileNumber));
  WriteHeader();
  WriteTitles(Engine(), Columns());
}

void TKzExportToCellFile::CreateFileStream(const std::string& FileName) {
  outputStream_.reset();
  pendingFile_.reset();
  if (FileName.empty()) return;
  // The content goes to a temporary file beside the target, which takes the
  // target's name only once the file is complete (EndFile).
  std::error_code error;
  const bool merge =
      Options().Contains(soMergeData) && std::filesystem::is_regular_file(FileName, error) && CanMergeData();
  if (!merge) EnsureFileDirectory(FileName);
  auto pending = std::make_unique<winapi::TReplacingFile>(FileName);
  if (merge) pending->CopyTarget();
  outputStream_ = std::make_unique<vcl::TFileStream>(pending->Path(), vcl::fmOpenReadWrite, FileName);
  if (merge) outputStream_->Seek(0, vcl::soEnd);
  pendingFile_ = std::move(pending);
}

void TKzExportToCellFile::CheckTargetFiles(const std::string& FileName) const {
  if (FileName.empty()) return;
  const int records = std::max(recordsToExport_, 0);
  const int files = RowsPerFile() > 0 ? std::max((records + RowsPerFile() - 1) / RowsPerFile(), 1) : 1;
  for (int number = 0; number < files; ++number)
    winapi::CheckNotSourceFile(NumberedFileName(FileName, number));
}

void TKzExportToCellFile::EndFile() {
  if (!outputStream_) return;
  if (IsCanceled() && !KeepCanceledOutput()) {
    AbandonFile();
    return;
  }
  {
    const rtl::ScopeFail abandonOnFailure([this] { AbandonFile(); });
    WriteTableEnd();
    WriteFooter();
    outputStream_->Flush();
  }
  outputStream_.reset();
  if (pendingFile_) pendingFile_->Commit();
  pendingFile_.reset();
}

void TKzExportToCellFile::AbandonFile() {
  outputStream_.reset();
  pendingFile_.reset();
}

void TKzExportToCellFile::WriteLine(const std::string& Line, int row, bool StyleColor, int ColorRow) {
  WriteRowBegin();
  currentCell_.Background = vcl::clWhite;
  currentCell_.Alignment = vcl::taLeftJustify;
  currentCell_.Text = Line;
  currentCell_.Field = nullptr;
  currentCell_.Value = rtl::Variant();
  if (StyleColor) GetRowColor(ColorRow, currentCell_.Background);
  currentCell_.CellType = ctString;
  DoGetCellParams(nullptr);
  ConvertCurrentText();
  // Header and footer lines go to the second column.
  WriteData(nullptr, currentCell_.CellType, row, 1, currentCell_.Text, currentCell_.Alignment,
            currentCell_.Font.get(), currentCell_.Background);
  WriteRowEnd();
}

void TKzExportToCellFile::WriteHeader() {
  vcl::TStrings* lines = Header();
  for (int i = 0; i < lines->Count(); ++i) WriteLine(lines->Strings(i), i, true, i);
}

void TKzExportToCellFile::WriteFooter() {
  vcl::TStrings* lines = Footer();
  for (int i = 0; i < lines->Count(); ++i) WriteLine(lines->Strings(i), Statistic()->CurrentRow(), false, 0);
  WriteFileEnd();
}

void TKzExportToCellFile::WriteString(const std::string& Text) {
  if (outputStream_ && !Text.empty())
    outputStream_->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void TKzExportToCellFile::WriteFileBegin() {
  flushCounter_ = 0;
  Statistic()->SetCurrentRow(0);
}

void TKzExportToCellFile::WriteFileEnd() {}

void TKzExportToCellFile::WriteDimension(int, int) {}

void TKzExportToCellFile::WriteColWidth(int, int) {}

void TKzExportToCellFile::WriteTableBegin() { tableOpen_ = true; }

void TKzExportToCellFile::WriteTableEnd() {
  if (Statistic()->CurrentLevel() == 0) tableOpen_ = false;
}

void TKzExportToCellFile::WriteRowBegin() { Statistic()->SetCurrentColumn(0); }

void TKzExportToCellFile::WriteRowEnd() {
  ++flushCounter_;
  if (outputStream_ && flushCounter_ > FlushInterval) {
    // Handle() hands the buffered bytes over first; their write to the disk is
    // started without waiting, which keeps a long export from stalling on the disk.
    winapi::StartFlushFile(outputStream_->Handle());
    ++flushCount_;
    flushCounter_ = 0;
  }
  Statistic()->SetCurrentRow(Statistic()->CurrentRow() + 1);
}

void TKzExportToCellFile::WriteData(bde::TField*, TCellType, int, int col, const std::string&,
                                    vcl::TAlignment, vcl::TFont*, vcl::TColor) {
  Statistic()->SetCurrentColumn(col);
}

void TKzExportToCellFile::WriteMergedTitle(TCellType CellType, int row, int col, int,
                                           const std::string& Text, vcl::TAlignment Alignment,
                                           vcl::TFont* Font, vcl::TColor Background) {
  WriteData(nullptr, CellType, row, col, Text, Alignment, Font, Background);
}

}  // namespace kz
