// KzE2Cell: output files of the cell-file exporter (numbering, opening,
// dimensions, header and footer lines, ending) and the row bookkeeping that
// every writer inherits.

#include <algorithm>
#include <filesystem>

#include "cellfile/KzE2Cell.h"
#include "platform/rtl/StrUtils.h"
#include "platform/winapi/FileSystem.h"

namespace kz {

namespace {

// Rows ended between two flushes of the output file to the disk.
constexpr int FlushInterval = 1024;

}  // namespace

std::string NumberedFileName(const std::string& FileName, int FileNumber) {
  if (FileNumber <= 0) return FileName;
  std::string digits = std::to_string(FileNumber);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  // '/', '\' and ':' all end a folder or drive part.
  return rtl::ChangeFileExtDos(FileName, digits + rtl::ExtractFileExtDos(FileName));
}

int TKzExportToCellFile::FileRowCount(int FileNumber) const {
  const int records = std::max(FRecordsToExport, 0);
  if (RowsPerFile() <= 0) return records + FTitleRowCount;
  // Every file but the last holds RowsPerFile records; the last the rest.
  const long long before = static_cast<long long>(RowsPerFile()) * std::max(FileNumber, 0);
  const long long remaining = std::max<long long>(records - before, 0);
  return static_cast<int>(std::min<long long>(remaining, RowsPerFile())) + FTitleRowCount;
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
      WriteDimension(RowCount * VisibleColumnCount(), FTitleRowCount + 2);
      for (int p = 0; p <= FTitleRowCount; ++p) WriteColWidth(p, widest);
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
  FOutputStream.reset();
  if (FileName.empty()) return;
  std::error_code error;
  if (Options().Contains(soMergeData) && std::filesystem::is_regular_file(FileName, error) &&
      CanMergeData()) {
    FOutputStream = std::make_unique<vcl::TFileStream>(FileName, vcl::fmOpenReadWrite);
    FOutputStream->Seek(0, vcl::soEnd);
    return;
  }
  EnsureFileDirectory(FileName);
  FOutputStream = std::make_unique<vcl::TFileStream>(FileName, vcl::fmCreate);
}

void TKzExportToCellFile::EndFile() {
  if (!FOutputStream) return;
  try {
    WriteTableEnd();
    WriteFooter();
    FOutputStream->Flush();
  } catch (...) {
    // The file ends where the error came; it is closed either way.
    FOutputStream.reset();
    throw;
  }
  FOutputStream.reset();
}

void TKzExportToCellFile::WriteLine(const std::string& Line, int ARow, bool StyleColor, int ColorRow) {
  WriteRowBegin();
  FCurrentCell.Background = vcl::clWhite;
  FCurrentCell.Alignment = vcl::taLeftJustify;
  FCurrentCell.Text = Line;
  FCurrentCell.Field = nullptr;
  if (StyleColor) GetRowColor(ColorRow, FCurrentCell.Background);
  FCurrentCell.CellType = ctString;
  DoGetCellParams(nullptr);
  ConvertCurrentText();
  // Header and footer lines go to the second column.
  WriteData(nullptr, FCurrentCell.CellType, ARow, 1, FCurrentCell.Text, FCurrentCell.Alignment,
            FCurrentCell.Font.get(), FCurrentCell.Background);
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
  if (FOutputStream && !Text.empty())
    FOutputStream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void TKzExportToCellFile::WriteFileBegin() {
  FFlushCounter = 0;
  Statistic()->SetCurrentRow(0);
}

void TKzExportToCellFile::WriteFileEnd() {}

void TKzExportToCellFile::WriteDimension(int, int) {}

void TKzExportToCellFile::WriteColWidth(int, int) {}

void TKzExportToCellFile::WriteTableBegin() { FTableOpen = true; }

void TKzExportToCellFile::WriteTableEnd() {
  if (Statistic()->CurrentLevel() == 0) FTableOpen = false;
}

void TKzExportToCellFile::WriteRowBegin() { Statistic()->SetCurrentColumn(0); }

void TKzExportToCellFile::WriteRowEnd() {
  ++FFlushCounter;
  if (FOutputStream && FFlushCounter > FlushInterval) {
    // Handle() hands the buffered bytes over first; their write to the disk is
    // started without waiting, which keeps a long export from stalling on the disk.
    winapi::StartFlushFile(FOutputStream->Handle());
    ++FFlushCount;
    FFlushCounter = 0;
  }
  Statistic()->SetCurrentRow(Statistic()->CurrentRow() + 1);
}

void TKzExportToCellFile::WriteData(bde::TField*, TCellType, int, int ACol, const std::string&,
                                    vcl::TAlignment, vcl::TFont*, vcl::TColor) {
  Statistic()->SetCurrentColumn(ACol);
}

void TKzExportToCellFile::WriteMergedTitle(TCellType CellType, int ARow, int ACol, int,
                                           const std::string& Text, vcl::TAlignment Alignment,
                                           vcl::TFont* Font, vcl::TColor Background) {
  WriteData(nullptr, CellType, ARow, ACol, Text, Alignment, Font, Background);
}

}  // namespace kz
