#include "formats/KzE2XLS_Records.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace kz::xls {

namespace {

void PutByte(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }

void PutWord(std::string& out, uint16_t v) {
  PutByte(out, static_cast<uint8_t>(v & 0xFF));
  PutByte(out, static_cast<uint8_t>(v >> 8));
}

void PutDword(std::string& out, uint32_t v) {
  PutWord(out, static_cast<uint16_t>(v & 0xFFFF));
  PutWord(out, static_cast<uint16_t>(v >> 16));
}

void PutHeader(std::string& out, uint16_t id, std::size_t length) {
  PutWord(out, id);
  PutWord(out, static_cast<uint16_t>(length));
}

// A record's header and fixed fields gathered on the stack and appended at
// once: cell records are written once per cell, so this is the hot path.
class TFixedBytes {
public:
  void Byte(uint8_t v) { FBytes[FCount++] = static_cast<char>(v); }
  void Word(uint16_t v) {
    Byte(static_cast<uint8_t>(v & 0xFF));
    Byte(static_cast<uint8_t>(v >> 8));
  }
  void Dword(uint32_t v) {
    Word(static_cast<uint16_t>(v & 0xFFFF));
    Word(static_cast<uint16_t>(v >> 16));
  }
  void AppendTo(std::string& out) const { out.append(FBytes, FCount); }

private:
  char FBytes[24];
  std::size_t FCount = 0;
};

// Header and the row, column and attribute fields of a cell record.
TFixedBytes CellStart(uint16_t id, std::size_t length, uint16_t row, uint16_t col,
                      TCellAttributes attr) {
  TFixedBytes f;
  f.Word(id);
  f.Word(static_cast<uint16_t>(length));
  f.Word(row);
  f.Word(col);
  f.Byte(attr.Byte0);
  f.Byte(attr.Byte1);
  f.Byte(attr.Byte2);
  return f;
}

std::string_view ShortText(std::string_view text) { return text.substr(0, kMaxShortText); }

// Header of an OfficeArt drawing record: version (4 bits) and instance
// (12 bits) in one word, the record type, the body length.
void PutDrawingHeader(std::string& out, uint16_t version, uint16_t instance, uint16_t type,
                      std::size_t length) {
  PutWord(out, static_cast<uint16_t>((version & 0x000F) | (instance << 4)));
  PutWord(out, type);
  PutDword(out, static_cast<uint32_t>(length));
}

constexpr std::size_t kDrawingHeaderSize = 8;
constexpr std::size_t kBlipEntryDataSize = 36;

}  // namespace

void AppendRecord(std::string& out, uint16_t id, std::string_view body) {
  if (body.size() > kMaxRecordBody) {
    throw std::length_error("BIFF record body of " + std::to_string(body.size()) +
                            " bytes exceeds " + std::to_string(kMaxRecordBody));
  }
  PutHeader(out, id, body.size());
  out.append(body);
}

void AppendContinuedRecord(std::string& out, uint16_t id, std::string_view body) {
  AppendRecord(out, id, body.substr(0, kMaxRecordBody));
  for (std::size_t pos = kMaxRecordBody; pos < body.size(); pos += kMaxRecordBody) {
    AppendRecord(out, kRecContinue, body.substr(pos, kMaxRecordBody));
  }
}

void AppendBof(std::string& out) {
  PutHeader(out, kRecBof, 6);
  PutWord(out, 0x0000);
  PutWord(out, 0x0010);
  PutWord(out, 0x0DBB);
}

void AppendCodePage(std::string& out, uint16_t codePage) {
  PutHeader(out, kRecCodePage, 2);
  PutWord(out, codePage);
}

void AppendFormat(std::string& out, uint16_t index, std::string_view text) {
  const std::string_view t = ShortText(text);
  PutHeader(out, kRecFormat, 3 + t.size());
  PutWord(out, index);
  PutByte(out, static_cast<uint8_t>(t.size()));
  out.append(t);
}

void AppendDimensions(std::string& out, uint16_t rowCount, uint16_t colCount) {
  PutHeader(out, kRecDimensions, 10);
  PutWord(out, 0);
  PutWord(out, rowCount);
  PutWord(out, 0);
  PutWord(out, colCount);
  PutWord(out, 0);
}

void AppendColWidth(std::string& out, uint8_t column, uint16_t width) {
  PutHeader(out, kRecColWidth, 4);
  PutByte(out, column);
  PutByte(out, column);
  PutWord(out, width);
}

void AppendBlank(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr) {
  CellStart(kRecBlank, 7, row, col, attr).AppendTo(out);
}

void AppendInteger(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                   uint16_t value) {
  TFixedBytes f = CellStart(kRecInteger, 9, row, col, attr);
  f.Word(value);
  f.AppendTo(out);
}

void AppendNumber(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                  double value) {
  TFixedBytes f = CellStart(kRecNumber, 15, row, col, attr);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  f.Dword(static_cast<uint32_t>(bits & 0xFFFFFFFFu));
  f.Dword(static_cast<uint32_t>(bits >> 32));
  f.AppendTo(out);
}

void AppendLabel(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                 std::string_view text) {
  const std::string_view t = ShortText(text);
  TFixedBytes f = CellStart(kRecLabel, 8 + t.size(), row, col, attr);
  f.Byte(static_cast<uint8_t>(t.size()));
  f.AppendTo(out);
  out.append(t);
}

void AppendXF(std::string& out, uint16_t fontIndex, uint16_t formatIndex, uint16_t fill1,
              uint16_t fill2) {
  PutHeader(out, kRecXF, 16);
  PutWord(out, fontIndex);
  PutWord(out, formatIndex);
  PutWord(out, 0x0001);
  PutWord(out, 0x8020);
  PutWord(out, fill1);
  PutWord(out, fill2);
  PutWord(out, 0x0000);
  PutWord(out, 0x0000);
}

void AppendFont(std::string& out, uint16_t height, uint16_t style, uint16_t color,
                std::string_view name) {
  const std::string_view n = ShortText(name);
  PutHeader(out, kRecFont, 7 + n.size());
  PutWord(out, height);
  PutWord(out, style);
  PutWord(out, color);
  PutByte(out, static_cast<uint8_t>(n.size()));
  out.append(n);
}

void AppendEof(std::string& out) { PutHeader(out, kRecEof, 0); }

std::string DrawingGroupData(const std::vector<TDrawingBlip>& blips) {
  const auto count = static_cast<uint32_t>(blips.size());
  std::size_t storeLength = 0;
  for (const TDrawingBlip& b : blips) {
    storeLength += kDrawingHeaderSize + kBlipEntryDataSize + kDrawingHeaderSize + b.Data.size();
  }

  std::string out;
  out.reserve(4 * kDrawingHeaderSize + 24 + storeLength + 18 + 16);

  // Drawing-group header: largest shape id, id clusters, shapes and drawings
  // saved, then one cluster (drawing 1, next shape id).
  PutDrawingHeader(out, 0, 0, 0xF006, 24);
  PutDword(out, 1025 + count);
  PutDword(out, 2);
  PutDword(out, count + 1);
  PutDword(out, 1);
  PutDword(out, 1);
  PutDword(out, count + 1);

  // Blip store: one entry per picture, each followed by its blip record.
  PutDrawingHeader(out, 0xF, static_cast<uint16_t>(count), 0xF001, storeLength);
  for (const TDrawingBlip& b : blips) {
    const std::size_t blipRecordSize = kDrawingHeaderSize + b.Data.size();
    PutDrawingHeader(out, 2, b.BlipType, 0xF007, kBlipEntryDataSize + blipRecordSize);
    PutByte(out, b.BlipType);
    PutByte(out, b.BlipType);
    out.append(16, '\0');
    PutWord(out, 0x00FF);
    PutDword(out, static_cast<uint32_t>(blipRecordSize));
    PutDword(out, 1);
    PutDword(out, 0);
    PutByte(out, 0);
    PutByte(out, 0);
    PutByte(out, 0x3E);
    PutByte(out, 0x02);
    PutDrawingHeader(out, 0, 0, static_cast<uint16_t>(0xF018 + b.BlipType), b.Data.size());
    out.append(b.Data);
  }

  // Default shape properties.
  PutDrawingHeader(out, 3, 3, 0xF00B, 18);
  PutWord(out, 0x00BF);
  PutDword(out, 0x00080008);
  PutWord(out, 0x0181);
  PutDword(out, 0x08000009);
  PutWord(out, 0x01C0);
  PutDword(out, 0x08000040);

  // Split-menu colours.
  PutDrawingHeader(out, 0, 4, 0xF11E, 16);
  PutDword(out, 0x0800000D);
  PutDword(out, 0x0800000C);
  PutDword(out, 0x08000017);
  PutDword(out, 0x100000F7);
  return out;
}

void AppendDrawingGroup(std::string& out, const std::vector<TDrawingBlip>& blips) {
  AppendContinuedRecord(out, kRecDrawingGroup, DrawingGroupData(blips));
}

}  // namespace kz::xls
