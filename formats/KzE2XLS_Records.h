#pragma once
// KzE2XLS_Records: encoding of the BIFF8 records of an Excel 97-2003
// workbook stream.
//
// Every record is a 4-byte header (record id word, body length word) and its
// body; all numbers are little-endian. Each Append function adds one complete
// record to `out`. Text is carried as a TXlsText, already in the byte form
// the records hold.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::xls {

// Record ids.
inline constexpr uint16_t kRecDimensions = 0x0200;
inline constexpr uint16_t kRecBlank = 0x0201;
inline constexpr uint16_t kRecNumber = 0x0203;
inline constexpr uint16_t kRecRk = 0x027E;
inline constexpr uint16_t kRecLabelSst = 0x00FD;
inline constexpr uint16_t kRecEof = 0x000A;
inline constexpr uint16_t kRecCodePage = 0x0042;
inline constexpr uint16_t kRecWindow1 = 0x003D;
inline constexpr uint16_t kRecDateMode = 0x0022;
inline constexpr uint16_t kRecContinue = 0x003C;
inline constexpr uint16_t kRecFont = 0x0031;
inline constexpr uint16_t kRecFormat = 0x041E;
inline constexpr uint16_t kRecXF = 0x00E0;
inline constexpr uint16_t kRecStyle = 0x0293;
inline constexpr uint16_t kRecPalette = 0x0092;
inline constexpr uint16_t kRecBoundSheet = 0x0085;
inline constexpr uint16_t kRecSst = 0x00FC;
inline constexpr uint16_t kRecExtSst = 0x00FF;
inline constexpr uint16_t kRecColInfo = 0x007D;
inline constexpr uint16_t kRecWindow2 = 0x023E;
inline constexpr uint16_t kRecDrawingGroup = 0x00EB;
inline constexpr uint16_t kRecDrawing = 0x00EC;
inline constexpr uint16_t kRecObj = 0x005D;
inline constexpr uint16_t kRecBof = 0x0809;
inline constexpr uint16_t kRecBoolErr = 0x0205;
inline constexpr uint16_t kRecRow = 0x0208;
inline constexpr uint16_t kRecPane = 0x0041;
inline constexpr uint16_t kRecSupBook = 0x01AE;
inline constexpr uint16_t kRecExternSheet = 0x0017;
inline constexpr uint16_t kRecName = 0x0018;
inline constexpr uint16_t kRecAutoFilterInfo = 0x009D;
// A record that readers skip (its body is unused): fills the stream up to
// the start of a sector.
inline constexpr uint16_t kRecFiller = 0x0098;

// Largest record body readers accept; longer data goes on in CONTINUE records.
inline constexpr std::size_t kMaxRecordBody = 8224;
// Longest cell text in characters (UTF-16 code units).
inline constexpr std::size_t kMaxCellText = 32767;
// Index of the first cell XF: XF 0 to 14 are style XFs, 15 the default cell XF.
inline constexpr uint16_t kFirstCellXF = 15;
// Index of the first FONT record after the four default ones: readers skip
// index 4, so the fifth FONT record is font 5.
inline constexpr uint16_t kFirstUserFont = 5;

// Text in the form BIFF8 stores it: one byte per character (the compressed
// form) when every character is below U+0100, else UTF-16 code units of two
// bytes each, little-endian. The form follows from the characters, so equal
// texts have equal bytes.
class TXlsText {
 public:
  TXlsText() = default;
  // The text of these UTF-16 code units (as many as given).
  static TXlsText FromUnits(std::u16string_view units);

  // True when written one byte per character.
  bool Compressed() const { return !wide_; }
  // Characters (UTF-16 code units).
  std::size_t Length() const { return wide_ ? size_ / 2 : size_; }
  // The characters as written. Unless empty, kPadding more bytes may be
  // read after them (their values are no part of the text), so that they
  // can be read a word at a time.
  std::string_view Bytes() const { return {bytes_.data(), size_}; }
  static constexpr std::size_t kPadding = 8;
  std::u16string Units() const;

 private:
  friend void ToXlsText(std::string_view ansi, int codePage, TXlsText& text);
  // ToXlsText for a code page other than UTF-8.
  static void FromCodePage(std::string_view ansi, int codePage, TXlsText& text);
  // Room for `size` bytes and the padding at the start of the storage,
  // which only grows.
  char* Reserve(std::size_t size);
  [[gnu::noinline]] void Grow(std::size_t size);

  std::string bytes_;  // only the first size_ bytes are the text
  std::size_t size_ = 0;
  bool wide_ = false;
};

// Text in the given ANSI code page as a TXlsText. ASCII is taken as it is;
// other text goes through the code-page conversion (65001 is UTF-8; a byte
// that starts no valid UTF-8 sequence becomes U+FFFD). At most kMaxCellText
// units are kept, never half a surrogate pair.
TXlsText ToXlsText(std::string_view ansi, int codePage);
// The same into `text`, whose storage is reused.
void ToXlsText(std::string_view ansi, int codePage, TXlsText& text);

// The text as UTF-8.
std::string ToUtf8(const TXlsText& text);

// The string form of BIFF8 (character count, option byte, characters) with a
// 16-bit count (`shortCount` false) or an 8-bit count (`shortCount` true).
void AppendXlsString(std::string& out, const TXlsText& text, bool shortCount);

// Little-endian words and dwords.
void PutWord(std::string& out, uint16_t v);
void PutDword(std::string& out, uint32_t v);

// One record with the given body (std::length_error when it exceeds
// kMaxRecordBody: a writer never produces a record that readers reject).
void AppendRecord(std::string& out, uint16_t id, std::string_view body);
// A record whose body may be long: the first kMaxRecordBody bytes under `id`,
// the rest in CONTINUE records.
void AppendContinuedRecord(std::string& out, uint16_t id, std::string_view body);

// BOF of BIFF8: version 0x0600, `type` 0x0005 (workbook globals) or 0x0010
// (worksheet).
inline constexpr uint16_t kBofGlobals = 0x0005;
inline constexpr uint16_t kBofWorksheet = 0x0010;
void AppendBof(std::string& out, uint16_t type);
void AppendCodePage(std::string& out, uint16_t codePage);
void AppendWindow1(std::string& out);
// DATEMODE 0: the 1900 date system.
void AppendDateMode(std::string& out);

// FONT: height in twentieths of a point, style bits (0 bold, 1 italic,
// 2 underline, 3 strikeout), colour index (0x7FFF automatic), name in
// code page `codePage`.
void AppendFont(std::string& out, uint16_t height, uint16_t style, uint16_t color, std::string_view name,
                int codePage);
// FORMAT: number format index and its format code in code page `codePage`.
void AppendFormat(std::string& out, uint16_t index, std::string_view code, int codePage);

// One XF. A style XF (cell false) leaves every attribute to the cell; a cell
// XF has parent style 0 and names the attributes it sets. `horizontal` is 0
// general, 1 left, 2 centre, 3 right; `fillColor` 0 means no fill, otherwise
// a solid fill of that palette index. `wrap` breaks the text into lines
// inside the cell; `bottomBorder` draws a thin black line under it.
struct TXfRecord {
  uint16_t Font = 0;
  uint16_t NumberFormat = 0;
  uint8_t Horizontal = 0;
  uint16_t FillColor = 0;
  bool Cell = true;
  bool Wrap = false;
  bool BottomBorder = false;
};
void AppendXF(std::string& out, const TXfRecord& xf);
// STYLE of the built-in Normal style over style XF 0.
void AppendNormalStyle(std::string& out);
// BOUNDSHEET: stream position of the sheet's BOF, a visible worksheet, name.
void AppendBoundSheet(std::string& out, uint32_t bofPosition, const TXlsText& name);

// DIMENSIONS: the used range, last row and column exclusive.
void AppendDimensions(std::string& out, uint32_t rowEnd, uint16_t colEnd);
// COLINFO of one column: width in 1/256 of a character, default cell XF.
void AppendColInfo(std::string& out, uint16_t column, uint16_t width);
// ROW of a row `height` twips high, a height of its own.
void AppendRow(std::string& out, uint16_t row, uint16_t height);
// WINDOW2 of a worksheet, the selected one when `selected`; with
// `frozenRows` above 0 the rows above that one stay in place (PANE follows).
void AppendWindow2(std::string& out, bool selected = true, uint16_t frozenRows = 0);
// PANE of rows frozen above row `frozenRows` (no columns frozen).
void AppendPane(std::string& out, uint16_t frozenRows);
// The references of a workbook to its own sheets: SUPBOOK of the workbook
// itself and EXTERNSHEET with one entry per sheet (entry i is sheet i).
void AppendSheetReferences(std::string& out, uint16_t sheetCount);
// The hidden built-in name _FilterDatabase of sheet `sheet` (0-based) over
// rows firstRow..lastRow and columns firstCol..lastCol.
void AppendFilterDatabaseName(std::string& out, uint16_t sheet, uint16_t firstRow, uint16_t lastRow,
                              uint16_t firstCol, uint16_t lastCol);
// AUTOFILTERINFO: drop-down arrows over `columns` columns.
void AppendAutoFilterInfo(std::string& out, uint16_t columns);
void AppendEof(std::string& out);
// A filler record of `size` bytes in all (none for 0, else at least
// kFillerMinimum, the header alone).
inline constexpr std::size_t kFillerMinimum = 4;
void AppendFiller(std::string& out, std::size_t size);

// Cells.
void AppendBlank(std::string& out, uint16_t row, uint16_t col, uint16_t xf);
// NUMBER, or the shorter RK when the value has an exact RK form.
void AppendNumber(std::string& out, uint16_t row, uint16_t col, uint16_t xf, double value);
void AppendLabelSst(std::string& out, uint16_t row, uint16_t col, uint16_t xf, uint32_t sstIndex);
// BOOLERR of a Boolean value.
void AppendBoolean(std::string& out, uint16_t row, uint16_t col, uint16_t xf, bool value);
// The same cell records written at `out`, which has room for kMaxCellRecord
// bytes; each returns the size of its record.
inline constexpr std::size_t kMaxCellRecord = 18;
std::size_t PutBlank(char* out, uint16_t row, uint16_t col, uint16_t xf);
std::size_t PutNumber(char* out, uint16_t row, uint16_t col, uint16_t xf, double value);
std::size_t PutLabelSst(char* out, uint16_t row, uint16_t col, uint16_t xf, uint32_t sstIndex);
std::size_t PutBoolean(char* out, uint16_t row, uint16_t col, uint16_t xf, bool value);

// The RK form of a value, when one holds it exactly.
std::optional<uint32_t> RkValue(double value);

}  // namespace kz::xls
