#pragma once
// KzE2XLS: the Excel worksheet writer.
//
// TKzExportToXLS writes the cells of the cell-file exporter into one
// worksheet, a plain stream of BIFF records with no container: BOF, CODEPAGE,
// the built-in number formats, DIMENSIONS, COLWIDTH, the cells (BLANK,
// INTEGER, NUMBER, LABEL, each with three attribute bytes), then the XF
// records, the FONT records and the drawing group of the collected pictures,
// and EOF. Cells carry their row and column, so they may come in any order.
//
// Files: KzE2XLS.cpp (the class and its file sequence), KzE2XLS_Cells.cpp
// (cell records, fonts, formats, palette), KzE2XLS_Records.cpp (encoding).

#include <memory>
#include <string>
#include <vector>

#include "cellfile/KzE2Cell.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/TypInfo.h"

namespace kz {

// Raised when a file would get more than 65536 rows.
class EKzExcelRowLimit : public rtl::Exception {
public:
  using rtl::Exception::Exception;
  const char* ClassName() const noexcept override { return "EKzExcelRowLimit"; }
};

inline constexpr const char* ExcelRowLimitMessage =
    "MS Excel spreadsheet can not contain more than 65536 rows";

// A copy of Text; when its upper-case form contains "AMPM", a "/" is put after
// the first two letters of that marker ("h:mm AMPM" -> "h:mm AM/PM").
std::string AmPmFormat(const std::string& Text);

// Number format 7 from the currency string and position (0 "$00.00",
// 1 "00.00$", 2 "$ 00.00", 3 "00.00 $"; any other value as 1).
std::string CurrencyFormatText(const std::string& CurrencyString, int CurrencyFormat);

// Excel palette index of a colour (system colours resolved first): the 16
// standard colours give 8 to 23, every other colour 0.
int PaletteIndex(vcl::TColor Color);

// Base class of the writer's auxiliary objects.
class TXLSObject : public vcl::TObject {
public:
  VCL_CLASS_NAME(TXLSObject)
};

// A picture of a graphic cell, kept until the file ends.
class TXLSPicture : public TXLSObject {
public:
  VCL_CLASS_NAME(TXLSPicture)
  vcl::TPicture* Picture() { return &FPicture; }
  const vcl::TPicture* Picture() const { return &FPicture; }
  int DataSize() const { return FDataSize; }
  void SetDataSize(int Value) { FDataSize = Value; }

private:
  vcl::TPicture FPicture;
  int FDataSize = 0;
};

// A cell format: background colour and font (index into the font list, or -1).
class TXLSFormat : public vcl::TObject {
public:
  TXLSFormat(vcl::TColor AColor, int AFontIndex) : FColor(AColor), FFontIndex(AFontIndex) {}
  VCL_CLASS_NAME(TXLSFormat)
  vcl::TColor Color() const { return FColor; }
  int FontIndex() const { return FFontIndex; }

private:
  vcl::TColor FColor;
  int FFontIndex;
};

class TKzExportToXLS : public TKzExportToCellFile {
public:
  static constexpr int MaxFonts = 4;
  static constexpr int MaxRows = 65536;
  static constexpr int MaxColumn = 255;

  explicit TKzExportToXLS(vcl::TComponent* AOwner = nullptr);
  ~TKzExportToXLS() override;
  VCL_CLASS_NAME(TKzExportToXLS)
  // Published here: ExportStyle (setting it copies the style).
  VCL_PUBLISHED_PROPERTIES

  std::string GetDefaultFileExt() override;
  void PrepareExport() override;
  void FinishExport() override;

  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int ARowCount, int AColCount) override;
  void WriteColWidth(int AIndex, int AWidth) override;
  void WriteRowBegin() override;
  void WriteData(bde::TField* Field, TCellType CellType, int ARow, int ACol,
                 const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                 vcl::TColor Background) override;

  // ---- Added operations, in this order ----
  // One FONT record into the drawing buffer.
  virtual void WriteFont(const vcl::TFont& Font);
  // One FORMAT record (IsFormat is always True).
  virtual void WriteFormat(int Index, const std::string& FormatText, bool IsFormat);

  // Index of the font in the font list (the default Arial 8 is entry 0), added
  // while fewer than 4 are kept; -1 for no font or a full list.
  int FindFont(const vcl::TFont* Font);
  // Index of the format with this font and background, added when new.
  int FindFormat(const vcl::TFont* Font, vcl::TColor Background);

  // Per-file state, for inspection.
  const std::vector<std::unique_ptr<vcl::TFont>>& Fonts() const { return FFonts; }
  const std::vector<std::unique_ptr<TXLSFormat>>& Formats() const { return FFormats; }
  const std::vector<std::unique_ptr<TXLSPicture>>& Pictures() const { return FPictures; }

private:
  // The number format index of a cell type (1, 2, 7, 14, 18, 22 or 0).
  static uint8_t NumberFormatIndex(TCellType CellType);
  // A graphic cell: its picture joins the list; an image that cannot be
  // loaded drops the cell.
  void CollectPicture(bde::TField* Field, const std::string& Text);
  void WriteCell(TCellType CellType, int ARow, int ACol, const std::string& Text,
                 vcl::TAlignment Alignment, vcl::TFont* Font, vcl::TColor Background);
  void WriteXFRecords();
  void WriteFontRecords();
  void WriteDrawingGroup();
  // Writes FRecord to the output and empties it.
  void FlushRecord();

  std::vector<std::unique_ptr<vcl::TFont>> FFonts;
  std::vector<std::unique_ptr<TXLSFormat>> FFormats;
  std::vector<std::unique_ptr<TXLSPicture>> FPictures;
  std::string FDrawingBuffer;
  std::string FRecord;  // the record being built
};

}  // namespace kz
