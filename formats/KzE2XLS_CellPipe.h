#pragma once
// KzE2XLS_CellPipe: the cells of a workbook handed to a thread of its own,
// which makes their records, keeps the string table and writes the sectors
// into the file, while the caller reads and formats the next records of the
// table. The calls reach the workbook in the order they were made.

#include <cstdint>
#include <string_view>

#include "formats/KzE2XLS_Workbook.h"
#include "platform/rtl/ChunkPipe.h"

namespace kz::xls {

class TXlsCellPipe {
 public:
  // Feeds `workbook`, which must outlive the pipe and is not to be used
  // elsewhere until Drain returns.
  explicit TXlsCellPipe(TXlsWorkbook& workbook);

  void ColumnWidth(uint16_t column, uint16_t width);
  void Blank(uint16_t row, uint16_t col, uint16_t xf);
  void Number(uint16_t row, uint16_t col, uint16_t xf, double value);
  void Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi);
  // TXlsWorkbook::StartFlush once the calls before it are done.
  void StartFlush();
  // Returns when the workbook has had every call; throws the first error
  // the workbook threw.
  void Drain() { pipe_.Drain(); }

 private:
  enum class TOp : uint8_t { ColumnWidth, Blank, Number, Text, StartFlush };

  // Writes a call's head with room for `extra` bytes after it; returns
  // where they go.
  char* Put(TOp op, uint16_t row, uint16_t col, uint16_t xf, std::size_t extra);
  static void Perform(TXlsWorkbook& workbook, std::string_view chunk);

  rtl::TChunkPipe pipe_;
};

}  // namespace kz::xls
