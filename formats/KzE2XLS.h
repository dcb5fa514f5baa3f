#pragma once
// KzE2XLS: the Excel workbook writer.
//
// TKzExportToXLS writes the cells of the cell-file exporter into a workbook
// of one worksheet: an Excel 97-2003 file (BIFF8 records in a compound
// document) or, when the target's extension is .xlsx, an Office Open XML
// workbook. Cells carry their row and column, so they may come in any order.
// Numbers, dates and times are taken from the cell's typed value when the
// text is the record loop's own; a text given by OnGetCellParams is read.
//
// Files: KzE2XLS.cpp (the class, its file sequence and number formats),
// KzE2XLS_Cells.cpp (cell values, fonts, formats, palette), KzE2XLS_Biff.cpp
// (the .xls book), KzE2XLSX.cpp (the .xlsx book), KzE2XLS_Records.cpp,
// KzE2XLS_Sst.cpp, KzE2XLS_Spool.cpp, KzE2XLS_Workbook.cpp (BIFF8 encoding
// and the container), KzE2XLS_Drawing.cpp (pictures).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cellfile/KzE2Cell.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/TypInfo.h"

namespace kz {

// Raised when a file would get more rows than its sheet holds.
class EKzExcelRowLimit : public rtl::Exception {
 public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EKzExcelRowLimit"; }
};

inline constexpr const char* ExcelRowLimitMessage =
    "MS Excel spreadsheet can not contain more than 65536 rows";
inline constexpr const char* XlsxRowLimitMessage =
    "MS Excel spreadsheet can not contain more than 1048576 rows";

// The text of number format Index as this run writes it (the built-in texts,
// the run's currency, date and time formats at 7, 14, 18 and 22), in the
// notation of spreadsheet format codes; empty for an index not written.
std::string NumberFormatCode(int index);
// The indexes of the number formats every workbook carries, in order.
const std::vector<int>& BuiltInFormatIndexes();

// The run's time format, its long form (with seconds) when `seconds`; the
// run's date and that time.
std::string TimeFormatCode(bool seconds);
std::string DateTimeFormatCode(bool seconds);

// Day number of a date in the spreadsheet's 1900 date system, or none for a
// date before 1900-01-01 that it cannot show. Days up to 1900-02-28 are one
// lower than TDateTime's, as the system counts a 29 February 1900.
bool ExcelSerial(double value, double& serial);

// True for a file name whose extension is .xlsx (any case).
bool IsXlsxFileName(const std::string& fileName);

// A copy of Text; when its upper-case form contains "AMPM", a "/" is put after
// the first two letters of that marker ("h:mm AMPM" -> "h:mm AM/PM").
std::string AmPmFormat(const std::string& text);

// The number format of money: the currency string at the place
// CurrencyFormat (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $") and NegCurrFormat (0 to
// 15, as the regional settings number them) name, thousands separators and
// Decimals decimals ("$"#,##0.00;-"$"#,##0.00). Other values count as 1.
std::string MoneyFormatCode(const std::string& currencyString, int currencyFormat, int negCurrFormat,
                            int decimals);

// Excel palette index of a colour (system colours resolved first): the 16
// standard colours give 8 to 23, every other colour 0.
int PaletteIndex(vcl::TColor color);

// Base class of the writer's auxiliary objects.
class TXLSObject : public vcl::TObject {
 public:
  VCL_CLASS_NAME(TXLSObject)
};

// A picture of a graphic cell, kept until the file ends.
class TXLSPicture : public TXLSObject {
 public:
  VCL_CLASS_NAME(TXLSPicture)
  // The cell the picture is anchored in.
  int Row() const { return row_; }
  int Col() const { return col_; }
  void SetCell(int row, int col) {
    row_ = row;
    col_ = col;
  }
  vcl::TPicture* Picture() { return &picture_; }
  const vcl::TPicture* Picture() const { return &picture_; }
  int DataSize() const { return dataSize_; }
  void SetDataSize(int value) { dataSize_ = value; }
  // The size the picture is shown at in its cell, in pixels.
  int ShownWidth() const { return shownWidth_; }
  int ShownHeight() const { return shownHeight_; }
  void SetShownSize(int width, int height) {
    shownWidth_ = width;
    shownHeight_ = height;
  }

 private:
  vcl::TPicture picture_;
  int dataSize_ = 0;
  int shownWidth_ = 0;
  int shownHeight_ = 0;
  int row_ = 0;
  int col_ = 0;
};

// A cell format: background colour and font (index into the font list, or -1).
class TXLSFormat : public vcl::TObject {
 public:
  TXLSFormat(vcl::TColor color, int fontIndex) : color_(color), fontIndex_(fontIndex) {}
  VCL_CLASS_NAME(TXLSFormat)
  vcl::TColor Color() const { return color_; }
  int FontIndex() const { return fontIndex_; }

 private:
  vcl::TColor color_;
  int fontIndex_;
};

// How a cell looks, in the writer's own terms that each book maps to its
// format: the number format (0 General, else an index of the writer's
// FormatCode), the horizontal alignment, the format from FindFormat (-1
// without soColorsFonts), whether it is a caption (bold, a line below) and
// whether its text is wrapped into lines.
struct TXLSCellLook {
  uint16_t NumberFormat = 0;
  vcl::TAlignment Alignment = vcl::taLeftJustify;
  int Format = -1;
  bool Caption = false;
  bool Wrap = false;
};

class TKzExportToXLS;

// One workbook being written: the .xls or .xlsx form behind the writer.
class TKzXLSBook {
 public:
  virtual ~TKzXLSBook() = default;
  virtual void ColumnWidth(int col, int width256) = 0;
  virtual void Blank(int row, int col, const TXLSCellLook& look) = 0;
  virtual void Number(int row, int col, const TXLSCellLook& look, double value) = 0;
  virtual void Text(int row, int col, const TXLSCellLook& look, const std::string& text) = 0;
  virtual void Boolean(int row, int col, const TXLSCellLook& look, bool value) = 0;
  // The height of a row in twips, given before any cell of a later row.
  virtual void RowHeight(int row, int twips) = 0;
  // Ends the workbook: fonts, formats and pictures from Writer, the bytes
  // through Writer.WriteString.
  virtual void Finish(TKzExportToXLS& writer) = 0;
};

// Writes into the writer's open output file as the cells come.
std::unique_ptr<TKzXLSBook> NewBiffBook(TKzExportToXLS& writer);
// Rows must come in order when InOrder is true (the memory stays flat).
std::unique_ptr<TKzXLSBook> NewXlsxBook(TKzExportToXLS& writer, bool inOrder);

class TKzExportToXLS : public TKzExportToCellFile {
 public:
  static constexpr int MaxFonts = 4;
  static constexpr int MaxRows = 65536;
  static constexpr int MaxXlsxRows = 1048576;
  static constexpr int MaxColumn = 255;

  explicit TKzExportToXLS(vcl::TComponent* owner = nullptr);
  ~TKzExportToXLS() override;
  VCL_CLASS_NAME(TKzExportToXLS)
  // Published here: ExportStyle (setting it copies the style).
  VCL_PUBLISHED_PROPERTIES

  std::string GetDefaultFileExt() override;
  void PrepareExport() override;
  void FinishExport() override;

  void CreateFileStream(const std::string& fileName) override;
  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int rowCount, int colCount) override;
  void WriteColWidth(int index, int width) override;
  void WriteRowBegin() override;
  // Notes where the caption row of the file is.
  void WriteTableBegin() override;
  void WriteData(bde::TField* field, TCellType cellType, int row, int col, const std::string& text,
                 vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;
  // Number, date, time and Boolean cells from their typed value (but for
  // soFieldMask): their text is never made.
  void WriteCell(TKzECell& cell, int row, int col) override;

  // ---- Added operations, in this order ----
  // One FONT record into the font records of an .xls workbook.
  virtual void WriteFont(const vcl::TFont& font);
  // One FORMAT record into the format records (IsFormat is always True).
  virtual void WriteFormat(int index, const std::string& formatText, bool isFormat);

  // Index of the font in the font list (the default Arial 8 is entry 0), added
  // while fewer than 4 are kept; -1 for no font or a full list.
  int FindFont(const vcl::TFont* font);
  // Index of the format with this font and background, added when new.
  int FindFormat(const vcl::TFont* font, vcl::TColor background);

  // ---- Sizes fitted to the content (KzE2XLS_Fit.cpp) ----
  // Rows of a file whose cells set the column widths.
  static constexpr int MeasuredRows = 100;
  // Longest text shown on one line before it wraps, in characters.
  static constexpr int MaxFittedChars = 60;
  // Lines a wrapped cell shows before its text scrolls.
  static constexpr int MaxCellLines = 15;
  // Largest size a picture is shown at in its cell, in pixels (the height
  // is the tallest row, 409 points); a larger one is scaled down.
  static constexpr int MaxPictureHeight = 545;
  static constexpr int MaxPictureWidth = 480;
  // Pixels of a row of `twips`.
  static constexpr int RowPixels(int twips) { return twips / 15; }

  // Per-file state, for inspection.
  const std::vector<std::unique_ptr<vcl::TFont>>& Fonts() const { return fonts_; }
  const std::vector<std::unique_ptr<TXLSFormat>>& Formats() const { return formats_; }
  const std::vector<std::unique_ptr<TXLSPicture>>& Pictures() const { return pictures_; }
  // True while the current file is an .xlsx workbook.
  bool WritesXlsx() const { return xlsx_; }
  // FORMAT and FONT records written so far for the current file.
  std::string& FormatRecords() { return formatRecords_; }
  std::string& FontRecords() { return fontRecords_; }
  // The rows a file may hold.
  int RowLimit() const { return xlsx_ ? MaxXlsxRows : MaxRows; }

  // Number formats of this file's own (the money, date and time formats of
  // the run, the decimals of fields), from index FirstOwnFormat on.
  static constexpr uint16_t FirstOwnFormat = 164;
  const std::vector<std::string>& OwnFormats() const { return ownFormats_; }
  // The index of a format code, added to the own formats when new.
  uint16_t OwnFormat(const std::string& code);
  // The code of a number format index: an own format or a built-in one.
  std::string FormatCode(uint16_t index) const;

  // The sheet as a person would set it up: the caption row (-1 for none),
  // the rows frozen above the records, the columns of the caption row and
  // the sheet's name (the table's file name without its extension).
  int CaptionRow() const { return captionRow_; }
  int FrozenRows() const { return frozenRows_; }
  int CaptionColumns() const { return captionColumns_; }
  // The last row written so far (the table's last record once it ends).
  int LastRow() const;
  std::string SheetName() const;

 private:
  // The number format index of a cell type (1, 2, 7, 14, 18, 22 or 0).
  static uint8_t NumberFormatIndex(TCellType cellType);
  // A graphic cell: its picture joins the list; an image that cannot be
  // loaded drops the cell.
  void CollectPicture(bde::TField* field, const std::string& text, int row, int col);
  // A cell into the book: its typed value, else its text read by its type.
  void PutCell(TKzECell& cell, int row, int col, vcl::TAlignment alignment, vcl::TFont* font,
               vcl::TColor background);
  // A date, date-time or time cell: its serial number, or its text when the
  // spreadsheet cannot show it.
  void WriteDateCell(TKzECell& cell, TCellType cellType, int row, int col, const TXLSCellLook& look);
  // A Boolean cell from its typed value; a text given by the event stays text.
  void WriteBooleanCell(TKzECell& cell, int row, int col, const TXLSCellLook& look);
  // A text cell: line breaks as LF, long or broken text wrapped, its row as
  // tall as its lines.
  void WriteTextCell(TKzECell& cell, int row, int col, TXLSCellLook look);
  // Takes the width of a cell of `chars` characters into its column's width
  // while the row is one of the measured ones.
  void MeasureCell(int row, int col, std::size_t chars, bool caption);
  // The lines of a text wrapped in its column.
  int TextLines(int col, std::string_view text) const;
  // Makes a row at least `twips` high.
  void GrowRow(int row, int twips);
  // Shows a picture in its cell: scaled down to the largest size, its row
  // and column grown to hold it. False for a picture without an image.
  bool FitPicture(TXLSPicture& picture);
  // The fitted widths of the measured columns into the book.
  void PutFittedWidths();
  // The number format of a number, money, date or time cell in column Col.
  uint16_t NumberFormatOf(TKzECell& cell, int col);

  std::vector<std::unique_ptr<vcl::TFont>> fonts_;
  std::vector<std::unique_ptr<TXLSFormat>> formats_;
  std::vector<std::unique_ptr<TXLSPicture>> pictures_;
  std::string formatRecords_;
  std::string fontRecords_;
  std::unique_ptr<TKzXLSBook> book_;
  std::vector<std::string> ownFormats_;
  std::vector<uint16_t> contentChars_;  // by column: widest measured value, capped
  std::vector<uint16_t> captionChars_;  // by column: the caption, never cut
  // The number formats of a column's values, without and with seconds, for
  // the field and cell type they were made for.
  struct TColumnFormats {
    const bde::TField* Field = nullptr;
    TCellType CellType = ctBlank;
    uint16_t Plain = 0;
    uint16_t Seconds = 0;  // made when first needed
    bool Timed = false;    // a time or date-time: seconds when it has them
  };
  // The formats of a column's cell, made when the field or type is new there.
  TColumnFormats& ColumnFormats(int col, const TKzECell& cell);
  std::vector<TColumnFormats> columnFormats_;
  std::vector<uint16_t> pictureWidths_;  // by column: widest picture in pixels
  int codePage_ = 0;                     // the run's ANSI code page
  int tallRow_ = -1;                     // the row whose height was last set
  int tallRowTwips_ = 0;
  bool xlsx_ = false;
  bool tableBegun_ = false;
  int captionRow_ = -1;
  int frozenRows_ = 0;
  int captionColumns_ = 0;
};

}  // namespace kz
