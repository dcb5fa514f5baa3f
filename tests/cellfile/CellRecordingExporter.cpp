#include "tests/cellfile/CellRecordingExporter.h"

#include <filesystem>

#include "platform/rtl/Exception.h"

namespace kztest {

namespace {

std::string BaseName(const std::string& FileName) {
  return FileName.empty() ? std::string() : std::filesystem::path(FileName).filename().string();
}

std::string Numbers(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

}  // namespace

const char* CellTypeName(kz::TCellType CellType) {
  static const char* const names[] = {"ctBlank",    "ctInteger", "ctDouble", "ctString",
                                      "ctDateTime", "ctDate",    "ctCurrency", "ctTime",
                                      "ctMEMO",     "ctGraphic", "ctBoolean"};
  return CellType <= kz::ctBoolean ? names[CellType] : "?";
}

TCellRecordingExporter::TCellRecordingExporter() : kz::TKzExportToCellFile(nullptr) {
  SetAnimatedStatus(false);
  SetOptions(kz::TKzOptions{});
  SetColumnSource(kz::csDataEngine);
}

std::vector<std::string> TCellRecordingExporter::Calls(const std::vector<std::string>& Prefixes) const {
  std::vector<std::string> result;
  for (const std::string& entry : Log)
    for (const std::string& prefix : Prefixes)
      if (entry.rfind(prefix, 0) == 0) {
        result.push_back(entry);
        break;
      }
  return result;
}

std::vector<std::string> TCellRecordingExporter::Slice(const std::string& From, const std::string& To,
                                                   int Occurrence) const {
  std::vector<std::string> result;
  bool inside = false;
  for (const std::string& entry : Log) {
    if (!inside && entry == From && Occurrence-- == 0) inside = true;
    if (!inside) continue;
    result.push_back(entry);
    if (entry == To && result.size() > 1) break;
  }
  return result;
}

bool TCellRecordingExporter::CanMergeData() { return MergeAllowed; }

bool TCellRecordingExporter::CanExportTitles() { return TitlesAllowed && kz::TKzExportToCellFile::CanExportTitles(); }

void TCellRecordingExporter::CreateFileStream(const std::string& FileName) {
  Log.push_back("CreateFileStream(" + BaseName(FileName) + ")");
  kz::TKzExportToCellFile::CreateFileStream(FileName);
}

void TCellRecordingExporter::WriteHeader() {
  Log.push_back("Header");
  kz::TKzExportToCellFile::WriteHeader();
}

void TCellRecordingExporter::WriteFooter() {
  Log.push_back("Footer");
  kz::TKzExportToCellFile::WriteFooter();
}

void TCellRecordingExporter::WriteFileBegin() {
  Log.push_back("FileBegin");
  kz::TKzExportToCellFile::WriteFileBegin();
}

void TCellRecordingExporter::WriteFileEnd() {
  Log.push_back("FileEnd");
  kz::TKzExportToCellFile::WriteFileEnd();
}

void TCellRecordingExporter::WriteDimension(int rowCount, int colCount) {
  Log.push_back("Dimension(" + Numbers({rowCount, colCount}) + ")");
  kz::TKzExportToCellFile::WriteDimension(rowCount, colCount);
}

void TCellRecordingExporter::WriteColWidth(int index, int width) {
  Log.push_back("ColWidth(" + Numbers({index, width}) + ")");
  kz::TKzExportToCellFile::WriteColWidth(index, width);
}

void TCellRecordingExporter::WriteTableBegin() {
  Log.push_back("TableBegin");
  kz::TKzExportToCellFile::WriteTableBegin();
}

void TCellRecordingExporter::WriteTableEnd() {
  Log.push_back("TableEnd");
  kz::TKzExportToCellFile::WriteTableEnd();
}

void TCellRecordingExporter::WriteRowBegin() {
  Log.push_back("RowBegin");
  kz::TKzExportToCellFile::WriteRowBegin();
}

void TCellRecordingExporter::WriteRowEnd() {
  Log.push_back("RowEnd");
  kz::TKzExportToCellFile::WriteRowEnd();
}

void TCellRecordingExporter::WriteData(bde::TField* Field, kz::TCellType CellType, int row, int col,
                                   const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                                   vcl::TColor Background) {
  if (FailAtCell >= 0 && static_cast<int>(Cells.size()) == FailAtCell) {
    const int failed = FailAtCell;
    FailAtCell = -1;
    throw rtl::Exception("writer failed at cell " + std::to_string(failed));
  }
  Log.push_back("Data(" + Numbers({row, col}) + ",'" + Text + "'," + CellTypeName(CellType) + ")");
  Cells.push_back({row, col, 0, Text, CellType, Background, Font != nullptr, Field != nullptr});
  WriteString(Numbers({row, col}) + ":" + Text + "\n");
  kz::TKzExportToCellFile::WriteData(Field, CellType, row, col, Text, Alignment, Font, Background);
}

void TCellRecordingExporter::WriteMergedTitle(kz::TCellType CellType, int row, int col, int span,
                                          const std::string& Text, vcl::TAlignment, vcl::TFont* Font,
                                          vcl::TColor Background) {
  // Recorded as one cell; the base would pass it on to WriteData.
  Log.push_back("Merged(" + Numbers({row, col, span}) + ",'" + Text + "')");
  Cells.push_back({row, col, span, Text, CellType, Background, Font != nullptr, false});
  WriteString(Numbers({row, col}) + "+" + std::to_string(span) + ":" + Text + "\n");
}

void TCellRecordingExporter::BeginFile(const std::string& FileName, int FileNumber) {
  Log.push_back("BeginFile(" + BaseName(FileName) + "," + std::to_string(FileNumber) + ")");
  kz::TKzExportToCellFile::BeginFile(FileName, FileNumber);
}

void TCellRecordingExporter::EndFile() {
  Log.push_back("EndFile");
  kz::TKzExportToCellFile::EndFile();
}

}  // namespace kztest
