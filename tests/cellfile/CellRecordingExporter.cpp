/*
 * Records the cell-file writer's virtual calls for tests: each override appends a text entry to
 * Log and then calls the base writer, so the real output still happens. WriteData and
 * WriteMergedTitle also store a TRecordedCell and write a "row,col:text" line into the file.
 * WriteMergedTitle does not call the base. WriteData can be made to throw once through FailAtCell.
 * Calls and Slice then filter the finished Log.
 */
#include "tests/cellfile/CellRecordingExporter.h"

#include <filesystem>

#include "platform/rtl/Exception.h"

namespace kztest {

namespace {

// Only the file name is logged, so entries do not depend on the scratch folder's path; an empty
// name stays empty.
std::string BaseName(const std::string& fileName) {
  return fileName.empty() ? std::string() : std::filesystem::path(fileName).filename().string();
}

// Joins the values with commas, e.g. {2, 0} gives "2,0".
std::string Numbers(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
  return text;
}

}  // namespace

const char* CellTypeName(kz::TCellType cellType) {
  static const char* const names[] = {"ctBlank",    "ctInteger", "ctDouble",   "ctString",
                                      "ctDateTime", "ctDate",    "ctCurrency", "ctTime",
                                      "ctMEMO",     "ctGraphic", "ctBoolean"};
  // The array is indexed by the enum's value, so its order follows TCellType from ctBlank to
  // ctBoolean; any larger value gives "?".
  return cellType <= kz::ctBoolean ? names[cellType] : "?";
}

// Starts with no animated status, an empty option set, and columns taken from the data engine.
TCellRecordingExporter::TCellRecordingExporter() : kz::TKzExportToCellFile(nullptr) {
  SetAnimatedStatus(false);
  SetOptions(kz::TKzOptions{});
  SetColumnSource(kz::csDataEngine);
}

// rfind at position 0 is a starts-with test; the break keeps an entry from being added twice when
// several prefixes match it.
std::vector<std::string> TCellRecordingExporter::Calls(const std::vector<std::string>& prefixes) const {
  std::vector<std::string> result;
  for (const std::string& entry : Log)
    for (const std::string& prefix : prefixes)
      if (entry.rfind(prefix, 0) == 0) {
        result.push_back(entry);
        break;
      }
  return result;
}

std::vector<std::string> TCellRecordingExporter::Slice(const std::string& from, const std::string& to,
                                                       int occurrence) const {
  std::vector<std::string> result;
  bool inside = false;
  for (const std::string& entry : Log) {
    // occurrence is only counted down on entries equal to From, so occurrence 1 starts the slice
    // at the second such entry.
    if (!inside && entry == from && occurrence-- == 0) inside = true;
    if (!inside) continue;
    result.push_back(entry);
    // The size check lets From and To be equal: Slice("RowBegin", "RowBegin") runs from one
    // RowBegin up to and including the next.
    if (entry == to && result.size() > 1) break;
  }
  return result;
}

bool TCellRecordingExporter::CanMergeData() { return MergeAllowed; }

bool TCellRecordingExporter::CanExportTitles() {
  // TitlesAllowed can only turn titles off; it never turns on what the base refuses.
  return TitlesAllowed && kz::TKzExportToCellFile::CanExportTitles();
}

void TCellRecordingExporter::CreateFileStream(const std::string& fileName) {
  Log.push_back("CreateFileStream(" + BaseName(fileName) + ")");
  kz::TKzExportToCellFile::CreateFileStream(fileName);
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

void TCellRecordingExporter::WriteData(bde::TField* field, kz::TCellType cellType, int row, int col,
                                       const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                                       vcl::TColor background) {
  // The check comes before logging, so the failing cell is not recorded. With FailAtCell = 2, the
  // third call throws and Cells holds two entries. Resetting to -1 lets later cells pass.
  if (FailAtCell >= 0 && static_cast<int>(Cells.size()) == FailAtCell) {
    const int failed = FailAtCell;
    FailAtCell = -1;
    throw rtl::Exception("writer failed at cell " + std::to_string(failed));
  }
  Log.push_back("Data(" + Numbers({row, col}) + ",'" + text + "'," + CellTypeName(cellType) + ")");
  Cells.push_back({row, col, 0, text, cellType, background, font != nullptr, field != nullptr});
  WriteString(Numbers({row, col}) + ":" + text + "\n");
  kz::TKzExportToCellFile::WriteData(field, cellType, row, col, text, alignment, font, background);
}

void TCellRecordingExporter::WriteMergedTitle(kz::TCellType cellType, int row, int col, int span,
                                              const std::string& text, vcl::TAlignment, vcl::TFont* font,
                                              vcl::TColor background) {
  // Recorded as one cell; the base would pass it on to WriteData.
  Log.push_back("Merged(" + Numbers({row, col, span}) + ",'" + text + "')");
  // The nonzero span is what tells a merged title apart from a WriteData cell; HasField is always
  // false here.
  Cells.push_back({row, col, span, text, cellType, background, font != nullptr, false});
  WriteString(Numbers({row, col}) + "+" + std::to_string(span) + ":" + text + "\n");
}

void TCellRecordingExporter::BeginFile(const std::string& fileName, int fileNumber) {
  Log.push_back("BeginFile(" + BaseName(fileName) + "," + std::to_string(fileNumber) + ")");
  kz::TKzExportToCellFile::BeginFile(fileName, fileNumber);
}

void TCellRecordingExporter::EndFile() {
  Log.push_back("EndFile");
  kz::TKzExportToCellFile::EndFile();
}

}  // namespace kztest
