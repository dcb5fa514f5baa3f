#pragma once
// A cell-file writer that records every virtual call with its arguments, in
// order, and writes each cell as a line "row,col:text" so that the files of a
// run can be read back.

#include <string>
#include <vector>

#include "cellfile/KzE2Cell.h"

namespace kztest {

// One cell that reached WriteData or WriteMergedTitle.
struct TRecordedCell {
  int Row = 0;
  int Col = 0;
  int Span = 0;  // 0 for WriteData
  std::string Text;
  kz::TCellType CellType = kz::ctBlank;
  vcl::TColor Background = 0;
  bool HasFont = false;
  bool HasField = false;
};

class TCellRecordingExporter : public kz::TKzExportToCellFile {
 public:
  TCellRecordingExporter();

  // Every call, e.g. "RowBegin", "Data(2,0,'x',ctString)", "Merged(0,0,2,'B')".
  std::vector<std::string> Log;
  // The cells in the order written.
  std::vector<TRecordedCell> Cells;
  bool MergeAllowed = false;
  bool TitlesAllowed = true;
  // When >= 0, WriteData raises an error once, at that cell (counted from 0).
  int FailAtCell = -1;

  // The log entries starting with one of the given prefixes.
  std::vector<std::string> Calls(const std::vector<std::string>& prefixes) const;
  // The log from the first entry equal to From up to and including the first
  // following entry equal to To.
  std::vector<std::string> Slice(const std::string& from, const std::string& to, int occurrence = 0) const;

  bool CanMergeData() override;
  bool CanExportTitles() override;
  void CreateFileStream(const std::string& fileName) override;
  void WriteHeader() override;
  void WriteFooter() override;
  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int rowCount, int colCount) override;
  void WriteColWidth(int index, int width) override;
  void WriteTableBegin() override;
  void WriteTableEnd() override;
  void WriteRowBegin() override;
  void WriteRowEnd() override;
  void WriteData(bde::TField* field, kz::TCellType cellType, int row, int col, const std::string& text,
                 vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;
  void WriteMergedTitle(kz::TCellType cellType, int row, int col, int span, const std::string& text,
                        vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;
  void BeginFile(const std::string& fileName, int fileNumber) override;
  void EndFile() override;
};

const char* CellTypeName(kz::TCellType cellType);

}  // namespace kztest
