#include "formats/KzE2XLS_CellPipe.h"

#include <cstring>
#include <stdexcept>

namespace kz::xls {

namespace {

// A call: its operation, row, column and XF, then a double for a number or
// a 32-bit length and the bytes for a text.
constexpr std::size_t kCallHead = 7;
// Calls go over in chunks of this size: few enough hand-overs to cost
// nothing next to the cells, small enough to keep the memory flat.
constexpr std::size_t kChunk = std::size_t{1} << 18;

template <typename T>
T Take(std::string_view& in) {
  if (in.size() < sizeof(T)) throw std::logic_error("workbook cell pipe: call cut short");
  T value;
  std::memcpy(&value, in.data(), sizeof(T));
  in.remove_prefix(sizeof(T));
  return value;
}

}  // namespace

TXlsCellPipe::TXlsCellPipe(TXlsWorkbook& workbook)
    : pipe_([&workbook](std::string_view chunk) { Perform(workbook, chunk); }, kChunk, 3) {}

char* TXlsCellPipe::Put(TOp op, uint16_t row, uint16_t col, uint16_t xf, std::size_t extra) {
  char* at = pipe_.Room(kCallHead + extra);
  at[0] = static_cast<char>(op);
  std::memcpy(at + 1, &row, 2);
  std::memcpy(at + 3, &col, 2);
  std::memcpy(at + 5, &xf, 2);
  return at + kCallHead;
}

void TXlsCellPipe::ColumnWidth(uint16_t column, uint16_t width) {
  Put(TOp::ColumnWidth, 0, column, width, 0);  // the width in the XF's place
  pipe_.Advance(kCallHead);
}

void TXlsCellPipe::Blank(uint16_t row, uint16_t col, uint16_t xf) {
  Put(TOp::Blank, row, col, xf, 0);
  pipe_.Advance(kCallHead);
}

void TXlsCellPipe::Number(uint16_t row, uint16_t col, uint16_t xf, double value) {
  std::memcpy(Put(TOp::Number, row, col, xf, sizeof value), &value, sizeof value);
  pipe_.Advance(kCallHead + sizeof value);
}

void TXlsCellPipe::Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi) {
  if (ansi.size() > UINT32_MAX) throw std::length_error("workbook cell pipe: text too long");
  const auto size = static_cast<uint32_t>(ansi.size());
  char* at = Put(TOp::Text, row, col, xf, sizeof size + ansi.size());
  std::memcpy(at, &size, sizeof size);
  if (size > 0) std::memcpy(at + sizeof size, ansi.data(), ansi.size());
  pipe_.Advance(kCallHead + sizeof size + ansi.size());
}

void TXlsCellPipe::StartFlush() {
  Put(TOp::StartFlush, 0, 0, 0, 0);
  pipe_.Advance(kCallHead);
}

void TXlsCellPipe::Perform(TXlsWorkbook& workbook, std::string_view chunk) {
  while (!chunk.empty()) {
    const auto op = static_cast<TOp>(Take<uint8_t>(chunk));
    const auto row = Take<uint16_t>(chunk);
    const auto col = Take<uint16_t>(chunk);
    const auto xf = Take<uint16_t>(chunk);
    switch (op) {
      case TOp::ColumnWidth:
        workbook.ColumnWidth(col, xf);
        break;
      case TOp::Blank:
        workbook.Blank(row, col, xf);
        break;
      case TOp::Number:
        workbook.Number(row, col, xf, Take<double>(chunk));
        break;
      case TOp::Text: {
        const auto size = Take<uint32_t>(chunk);
        if (chunk.size() < size) throw std::logic_error("workbook cell pipe: text cut short");
        workbook.Text(row, col, xf, chunk.substr(0, size));
        chunk.remove_prefix(size);
        break;
      }
      case TOp::StartFlush:
        workbook.StartFlush();
        break;
    }
  }
}

}  // namespace kz::xls
