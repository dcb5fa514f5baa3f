/*
 * Builds a one-sheet workbook stream while cells arrive. Cell records collect in a buffer and pass
 * to a spool one chunk at a time, and text cells add their strings to the string table. Write must
 * be called last: it flushes the cells, closes the table and works out where each part falls in
 * the stream. The globals are built last of all so they can carry the sheet's offset, and the
 * container gets five pieces in stream order, with in-memory bytes alternating with sector chains
 * already in the file.
 */
#include "formats/KzE2XLS_Workbook.h"

#include <algorithm>
#include <cstring>

namespace kz::xls {

// container_ is declared before cellSpool_ and sst_, so it exists before they take its address.
TXlsWorkbook::TXlsWorkbook(int codePage, int fd, std::string fileName)
    : codePage_(codePage), container_(fd, std::move(fileName)), cellSpool_(&container_), sst_(&container_) {}

void TXlsWorkbook::FlushCells() {
  cellSpool_.Append({cells_.get(), cellsSize_});
  cellsSize_ = 0;
}

void TXlsWorkbook::ColumnWidth(uint16_t column, uint16_t width) { AppendColInfo(colInfo_, column, width); }

void TXlsWorkbook::Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi) {
  NoteCell(row, col);
  ToXlsText(ansi, codePage_, text_);
  const uint32_t index = sst_.Add(text_);
  EndCell(PutLabelSst(CellAt(), row, col, xf, index));
}

void TXlsWorkbook::Write(const TWorkbookParts& parts) {
  FlushCells();
  sst_.Close();
  const std::string& sstFirst = sst_.FirstRecord();
  const TXlsSpool& continued = sst_.Continued();
  // Bytes already in sectors: the spool's total minus what it still keeps in memory.
  const uint64_t continuedInFile = continued.Size() - continued.Tail().size();
  const uint64_t cellsInFile = cellSpool_.Size() - cellSpool_.Tail().size();

  // The globals up to the string table; BOUNDSHEET gets the sheet's place
  // once the sizes are known (its own size does not change).
  auto globalsHead = [&](uint32_t sheetStart) {
    std::string out;
    AppendBof(out, kBofGlobals);
    AppendCodePage(out, 1200);  // BIFF8 text is UTF-16
    AppendWindow1(out);
    AppendDateMode(out);
    out += parts.Styles;
    AppendBoundSheet(out, sheetStart, ToXlsText(parts.SheetName, codePage_));
    if (parts.FilterColumns > 0) {
      AppendSheetReferences(out, 1);
      // The filter's last row is the last row holding a cell: rowEnd_ 10 gives row 9, and with no
      // cells the row is 0.
      AppendFilterDatabaseName(out, 0, parts.FilterRow, static_cast<uint16_t>(std::max(rowEnd_, 1u) - 1), 0,
                               static_cast<uint16_t>(parts.FilterColumns - 1));
    }
    out += parts.DrawingGroup;
    return out;
  };
  std::string sheetHead;
  AppendBof(sheetHead, kBofWorksheet);
  sheetHead += colInfo_;
  if (parts.FilterColumns > 0) AppendAutoFilterInfo(sheetHead, parts.FilterColumns);
  AppendDimensions(sheetHead, rowEnd_, colEnd_);
  sheetHead += rowInfo_;
  std::string eof;
  AppendEof(eof);

  // Parts already in the file start on a sector: a filler record before
  // each makes the stream reach the sector's start.
  const uint64_t headSize = globalsHead(0).size();
  // Padding is needed only when CONTINUE records are in sectors, which must follow the SST record
  // on a sector boundary.
  const std::size_t filler1 =
      continuedInFile > 0 ? TXlsContainer::FillerSize(headSize + sstFirst.size(), kFillerMinimum) : 0;
  const uint64_t sstStart = headSize + filler1;
  // EXTSST offsets count from sstStart, so it can only be built once the filler is known.
  std::string middle = continued.Tail() + sst_.ExtSst(sstStart);
  const uint64_t beforeFiller2 = sstStart + sstFirst.size() + continuedInFile + middle.size();
  const std::size_t filler2 =
      cellsInFile > 0
          ? TXlsContainer::FillerSize(beforeFiller2 + eof.size() + sheetHead.size(), kFillerMinimum)
          : 0;
  // A stream past 4 GiB is refused by the container.
  const uint64_t sheetStart = beforeFiller2 + filler2 + eof.size();

  // Built again with the real offset; its size is still headSize, so the offsets worked out above
  // hold.
  std::string first = globalsHead(static_cast<uint32_t>(sheetStart));
  AppendFiller(first, filler1);
  first += sstFirst;
  AppendFiller(middle, filler2);
  middle += eof;
  middle += sheetHead;
  std::string last = cellSpool_.Tail();
  last += parts.SheetDrawing;
  AppendWindow2(last, true, parts.FrozenRows);
  if (parts.FrozenRows > 0) AppendPane(last, parts.FrozenRows);
  AppendEof(last);

  // Pieces in stream order; each chain lists the sectors its spool has already written.
  container_.Finish({{first, nullptr},
                     {{}, &continued.Chain()},
                     {middle, nullptr},
                     {{}, &cellSpool_.Chain()},
                     {last, nullptr}});
}

}  // namespace kz::xls
