#pragma once
// KzE2XLS_Records: encoding of the BIFF records the worksheet writer emits.
//
// Every record is a 4-byte header (record id word, body length word) and its
// body; all numbers are little-endian. Each function appends one complete
// record to `out`. The cell records are the BIFF2 kind with three attribute
// bytes; FORMAT, XF and FONT come from later generations, as readers of plain
// worksheet streams accept them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz::xls {

// Record ids.
inline constexpr uint16_t kRecBlank = 0x0001;
inline constexpr uint16_t kRecInteger = 0x0002;
inline constexpr uint16_t kRecNumber = 0x0003;
inline constexpr uint16_t kRecLabel = 0x0004;
inline constexpr uint16_t kRecEof = 0x000A;
inline constexpr uint16_t kRecColWidth = 0x0024;
inline constexpr uint16_t kRecContinue = 0x003C;
inline constexpr uint16_t kRecCodePage = 0x0042;
inline constexpr uint16_t kRecXF = 0x00E0;
inline constexpr uint16_t kRecDrawingGroup = 0x00EC;
inline constexpr uint16_t kRecDimensions = 0x0200;
inline constexpr uint16_t kRecFont = 0x0231;
inline constexpr uint16_t kRecFormat = 0x041E;
inline constexpr uint16_t kRecBof = 0x0809;

// Largest record body readers accept; longer data goes on in CONTINUE records.
inline constexpr std::size_t kMaxRecordBody = 8224;
// Longest text a one-byte length prefix can carry.
inline constexpr std::size_t kMaxShortText = 255;

// The three attribute bytes of a cell record: byte 0 is always 0; byte 1
// holds the number format (bits 0-5) and the cell's format number (bits 6-7);
// byte 2 the horizontal alignment (1 left, 2 centre, 3 right).
struct TCellAttributes {
  uint8_t Byte0 = 0;
  uint8_t Byte1 = 0;
  uint8_t Byte2 = 0;
};

// One record with the given body. The body must not exceed kMaxRecordBody
// (std::length_error otherwise): a writer never produces a record that
// readers reject.
void AppendRecord(std::string& out, uint16_t id, std::string_view body);
// A record whose body may be long: the first kMaxRecordBody bytes under `id`,
// the rest in CONTINUE records of at most kMaxRecordBody bytes each.
void AppendContinuedRecord(std::string& out, uint16_t id, std::string_view body);

// BOF of a worksheet: version 0, type 0x0010, build 0x0DBB.
void AppendBof(std::string& out);
// CODEPAGE: the code page of the text in the stream (1252 for Western Windows).
void AppendCodePage(std::string& out, uint16_t codePage);
// FORMAT: index word, length byte, text (at most 255 bytes are kept).
void AppendFormat(std::string& out, uint16_t index, std::string_view text);
// DIMENSIONS: first row 0, row count, first column 0, column count, reserved 0.
void AppendDimensions(std::string& out, uint16_t rowCount, uint16_t colCount);
// COLWIDTH: first and last column `column`, width in 1/256 of a character.
void AppendColWidth(std::string& out, uint8_t column, uint16_t width);

void AppendBlank(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr);
void AppendInteger(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                   uint16_t value);
void AppendNumber(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                  double value);
// LABEL with at most the first 255 bytes of text.
void AppendLabel(std::string& out, uint16_t row, uint16_t col, TCellAttributes attr,
                 std::string_view text);

// XF: font index, format index, 0x0001, 0x8020, the two fill words, 0, 0.
void AppendXF(std::string& out, uint16_t fontIndex, uint16_t formatIndex, uint16_t fill1,
              uint16_t fill2);
// FONT: height in twentieths of a point, style bits (bold, italic, underline,
// strikeout), colour index, name (at most 255 bytes).
void AppendFont(std::string& out, uint16_t height, uint16_t style, uint16_t color,
                std::string_view name);

void AppendEof(std::string& out);

// ---- Drawing group ----

// Blip types of a picture in the blip store.
inline constexpr uint8_t kBlipEmpty = 0;
inline constexpr uint8_t kBlipDib = 7;

// One picture of the blip store: its blip type and its image data (for a DIB,
// the bitmap without its 14-byte file header; empty for an empty picture).
struct TDrawingBlip {
  uint8_t BlipType = kBlipEmpty;
  std::string_view Data;
};

// The drawing records of the group, in order: the drawing-group header
// (0xF006), the blip store (0xF001) with one entry (0xF007 + blip) per
// picture, the default properties (0xF00B) and the split-menu colours
// (0xF11E). Every length covers exactly the body that follows it.
std::string DrawingGroupData(const std::vector<TDrawingBlip>& blips);
// The drawing group as record 0x00EC, continued in CONTINUE records when it
// is longer than kMaxRecordBody.
void AppendDrawingGroup(std::string& out, const std::vector<TDrawingBlip>& blips);

}  // namespace kz::xls
