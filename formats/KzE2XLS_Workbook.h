#pragma once
// KzE2XLS_Workbook: one Excel 97-2003 workbook of one worksheet, written into
// its file while the cells arrive: a compound document (OLE2 structured
// storage) holding the BIFF8 "Workbook" stream.
//
// Cell records and the shared strings go into the file as they fill sectors;
// the workbook globals (fonts, number formats, XFs, the sheet's place, the
// start of the string table) are written when the workbook ends and are put
// in front of them in the stream, so the records every reader needs before
// the cells are there.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "formats/KzE2XLS_Container.h"
#include "formats/KzE2XLS_Records.h"
#include "formats/KzE2XLS_Spool.h"
#include "formats/KzE2XLS_Sst.h"

namespace kz::xls {

// The parts of the workbook that the writer gives at the end, each as
// finished records.
struct TWorkbookParts {
  std::string Styles;        // FONT, FORMAT, XF and STYLE records
  std::string DrawingGroup;  // MSODRAWINGGROUP, or empty
  std::string SheetDrawing;  // MSODRAWING and OBJ records of the sheet, or empty
  std::string SheetName = "Sheet1";
  // Rows that stay in place above the scrolling ones (0: none).
  uint16_t FrozenRows = 0;
  // The autofilter: its caption row, its last row and its columns (none
  // when FilterColumns is 0).
  uint16_t FilterRow = 0;
  uint16_t FilterLastRow = 0;
  uint16_t FilterColumns = 0;
};

class TXlsWorkbook {
 public:
  // Writes into the empty file open on `fd` (which stays open); errors name
  // `fileName`.
  TXlsWorkbook(int codePage, int fd, std::string fileName);

  void ColumnWidth(uint16_t column, uint16_t width);
  // A row of a height of its own, in twips (once per row).
  void RowHeight(uint16_t row, uint16_t height) { AppendRow(rowInfo_, row, height); }
  void Blank(uint16_t row, uint16_t col, uint16_t xf) {
    NoteCell(row, col);
    EndCell(PutBlank(CellAt(), row, col, xf));
  }
  void Number(uint16_t row, uint16_t col, uint16_t xf, double value) {
    NoteCell(row, col);
    EndCell(PutNumber(CellAt(), row, col, xf, value));
  }
  void Boolean(uint16_t row, uint16_t col, uint16_t xf, bool value) {
    NoteCell(row, col);
    EndCell(PutBoolean(CellAt(), row, col, xf, value));
  }
  // A text cell: the ANSI text (converted, cut at kMaxCellText characters)
  // joins the string table.
  void Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi);

  // Ends the file.
  void Write(const TWorkbookParts& parts);

 private:
  void NoteCell(uint16_t row, uint16_t col) {
    if (row + 1u > rowEnd_) rowEnd_ = row + 1u;
    if (col + 1u > colEnd_) colEnd_ = static_cast<uint16_t>(col + 1u);
  }
  // Where the next cell record goes (there is room for one), and its end:
  // the records go to the spool when they fill a chunk.
  char* CellAt() { return cells_.get() + cellsSize_; }
  void EndCell(std::size_t recordSize) {
    cellsSize_ += recordSize;
    if (cellsSize_ >= kCellChunk) FlushCells();
  }
  void FlushCells();

  static constexpr std::size_t kCellChunk = 1 << 16;

  int codePage_;
  TXlsContainer container_;
  std::string colInfo_;
  std::string rowInfo_;
  // Cell records not yet in the spool.
  std::unique_ptr<char[]> cells_{new char[kCellChunk + kMaxCellRecord]};
  std::size_t cellsSize_ = 0;
  TXlsSpool cellSpool_;
  TXlsSst sst_;
  TXlsText text_;  // the text cell being converted, its storage reused
  uint32_t rowEnd_ = 0;
  uint16_t colEnd_ = 0;
};

}  // namespace kz::xls
