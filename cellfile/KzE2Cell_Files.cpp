// KzE2Cell: output files of the cell-file exporter (numbering, opening,
// dimensions, header and footer lines, ending) and the row bookkeeping that
// every writer inherits.

#include <algorithm>
#include <climits>
#include <filesystem>

#include "cellfile/KzE2Cell.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/FileSystem.h"
#include "platform/winapi/ReplacingFile.h"
#include "platform/winapi/SourceFiles.h"

namespace kz {

namespace {

// Rows ended between two flushes of the output file to the disk.
constexpr int FlushInterval = 1024;

// A row or cell count worked out in 64 bits, kept to what an int holds (a
// header may claim up to 2^31 - 1 records; the writers refuse such sizes).
int ClampedCount(long long count) { return static_cast<int>(std::clamp<long long>(count, 0, INT_MAX - 1)); }

}  // namespace

std::string NumberedFileName(const std::string& fileName, int fileNumber) {
  if (fileNumber <= 0) return fileName;
  std::string digits = std::to_string(fileNumber);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  // '/', '\' and ':' all end a folder or drive part.
  return rtl::ChangeFileExtDos(fileName, digits + rtl::ExtractFileExtDos(fileName));
}

int TKzExportToCellFile::FileRowCount(int fileNumber) const {
  const long long records = std::max(recordsToExport_, 0);
  if (RowsPerFile() <= 0) return ClampedCount(records + titleRowCount_);
  // Every file but the last holds RowsPerFile records; the last the rest.
  const long long before = static_cast<long long>(RowsPerFile()) * std::max(fileNumber, 0);
  const long long remaining = std::max<long long>(records - before, 0);
  return ClampedCount(std::min<long long>(remaining, RowsPerFile()) + titleRowCount_);
}

void TKzExportToCellFile::WriteDimensionAndWidths(int rowCount) {
  TKzEColumns* columns = Columns();
  int widest = 0;
  for (int i = 0; i < columns->Count(); ++i)
    if (columns->Items(i)->Visible()) widest = std::max(widest, columns->Items(i)->Width());

  switch (Layout()) {
    case elReversedColumnar:
      WriteDimension(VisibleColumnCount(), rowCount + 1);
      for (int p = 0; p <= rowCount; ++p) WriteColWidth(p, widest);
      break;
    case elTabularForm:
      WriteDimension(ClampedCount(static_cast<long long>(rowCount) * VisibleColumnCount()),
                     titleRowCount_ + 2);
      for (int p = 0; p <= titleRowCount_; ++p) WriteColWidth(p, widest);
      break;
    default: {
      WriteDimension(rowCount, VisibleColumnCount() + 1);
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

void TKzExportToCellFile::BeginFile(const std::string& fileName, int fileNumber) {
  if (fileNumber > 0) EndFile();
  std::string name = NumberedFileName(fileName, fileNumber);
  if (OnGetFileName) OnGetFileName(this, fileNumber, name);
  CreateFileStream(name);
  WriteFileBegin();
  WriteDimensionAndWidths(FileRowCount(fileNumber));
  WriteHeader();
  WriteTitles(Engine(), Columns());
}

void TKzExportToCellFile::CreateFileStream(const std::string& fileName) {
  outputStream_.reset();
  pendingFile_.reset();
  if (fileName.empty()) return;
  // The content goes to a temporary file beside the target, which takes the
  // target's name only once the file is complete (EndFile).
  std::error_code error;
  const bool merge =
      Options().Contains(soMergeData) && std::filesystem::is_regular_file(fileName, error) && CanMergeData();
  if (!merge) EnsureFileDirectory(fileName);
  auto pending = std::make_unique<winapi::TReplacingFile>(fileName);
  if (merge) pending->CopyTarget();
  outputStream_ = std::make_unique<vcl::TFileStream>(pending->Path(), vcl::fmOpenReadWrite, fileName);
  if (merge) outputStream_->Seek(0, vcl::soEnd);
  pendingFile_ = std::move(pending);
}

void TKzExportToCellFile::CheckTargetFiles(const std::string& fileName) const {
  if (fileName.empty()) return;
  const int records = std::max(recordsToExport_, 0);
  const int files = RowsPerFile() > 0 ? std::max((records + RowsPerFile() - 1) / RowsPerFile(), 1) : 1;
  for (int number = 0; number < files; ++number)
    winapi::CheckNotSourceFile(NumberedFileName(fileName, number));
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

void TKzExportToCellFile::WriteLine(const std::string& line, int row, bool styleColor, int colorRow) {
  WriteRowBegin();
  currentCell_.Background = vcl::clWhite;
  currentCell_.Alignment = vcl::taLeftJustify;
  currentCell_.StartText(line, ctString);
  if (styleColor) GetRowColor(colorRow, currentCell_.Background);
  DoGetCellParams(nullptr);
  ConvertCurrentText();
  // Header and footer lines go to the second column.
  WriteData(nullptr, currentCell_.CellType, row, 1, currentCell_.Text(), currentCell_.Alignment,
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

void TKzExportToCellFile::WriteString(const std::string& text) {
  if (outputStream_ && !text.empty())
    outputStream_->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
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

void TKzExportToCellFile::WriteMergedTitle(TCellType cellType, int row, int col, int, const std::string& text,
                                           vcl::TAlignment alignment, vcl::TFont* font,
                                           vcl::TColor background) {
  WriteData(nullptr, cellType, row, col, text, alignment, font, background);
}

}  // namespace kz
