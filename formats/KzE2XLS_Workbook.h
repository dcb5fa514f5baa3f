#pragma once
// KzE2XLS_Workbook: one Excel 97-2003 workbook of one worksheet, built while
// the cells arrive and written at the end as a compound document (OLE2
// structured storage, through libgsf) holding the BIFF8 "Workbook" stream.
//
// Cell records and the shared strings go to spools as they come; the
// workbook globals (fonts, number formats, XFs, the sheet's place, the string
// table) are put in front of them when the workbook is written, so the
// records every reader needs before the cells are there.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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
};

class TXlsWorkbook {
 public:
  explicit TXlsWorkbook(int codePage);

  void ColumnWidth(uint16_t column, uint16_t width);
  void Blank(uint16_t row, uint16_t col, uint16_t xf);
  void Number(uint16_t row, uint16_t col, uint16_t xf, double value);
  // A text cell: the ANSI text (converted, cut at kMaxCellText characters)
  // joins the string table.
  void Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi);

  // The whole compound document into the empty file open on `fd` (which
  // stays open).
  void Write(const TWorkbookParts& parts, int fd);

  // The BIFF8 stream alone (for tests and the container).
  void WriteStream(const TWorkbookParts& parts, const std::function<void(std::string_view)>& sink);

 private:
  void NoteCell(uint16_t row, uint16_t col);
  void FlushCells(bool force);

  int codePage_;
  std::string colInfo_;
  std::string cells_;  // cell records not yet in the spool
  TXlsSpool cellSpool_;
  TXlsSst sst_;
  uint32_t rowEnd_ = 0;
  uint16_t colEnd_ = 0;
};

}  // namespace kz::xls
