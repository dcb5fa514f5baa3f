// The workbook writer's cells: the value by cell type (from the typed value
// or the text), the look of a cell, fonts and formats of coloured cells, and
// pictures of graphic cells.
#include <cmath>

#include "formats/KzE2XLS.h"
#include "platform/bde/DB.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"

namespace kz {

namespace {

// The number of a number cell: its typed value, else its text read as a
// number (0 when it is none).
double NumberOf(const rtl::Variant* Value, const std::string& Text) {
  if (Value != nullptr && (Value->IsNumeric() || Value->Kind() == rtl::vtDateTime)) return Value->AsDouble();
  double number = 0.0;
  return rtl::TryStrToFloat(Text, number) ? number : 0.0;
}

// The date, date-time or time of a cell: its typed value, else its text read
// by the cell type; false when the text is none.
bool DateOf(const rtl::Variant* Value, TCellType CellType, const std::string& Text, rtl::TDateTime& Result) {
  if (Value != nullptr && (Value->IsNumeric() || Value->Kind() == rtl::vtDateTime)) {
    Result = Value->AsDateTime();
    return true;
  }
  switch (CellType) {
    case ctDate:
      return rtl::TryStrToDate(Text, Result);
    case ctTime:
      return rtl::TryStrToTime(Text, Result);
    default:
      return rtl::TryStrToDateTime(Text, Result);
  }
}

uint8_t AlignmentByte(vcl::TAlignment Alignment) {
  switch (Alignment) {
    case vcl::taCenter:
      return 2;
    case vcl::taRightJustify:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

int PaletteIndex(vcl::TColor Color) {
  switch (vcl::ColorToRGB(Color)) {
    case vcl::clBlack:
      return 8;
    case vcl::clWhite:
      return 9;
    case vcl::clRed:
      return 10;
    case vcl::clLime:
      return 11;
    case vcl::clBlue:
      return 12;
    case vcl::clYellow:
      return 13;
    case vcl::clFuchsia:
      return 14;
    case vcl::clAqua:
      return 15;
    case vcl::clMaroon:
      return 16;
    case vcl::clGreen:
      return 17;
    case vcl::clNavy:
      return 18;
    case vcl::clOlive:
      return 19;
    case vcl::clPurple:
      return 20;
    case vcl::clTeal:
      return 21;
    case vcl::clSilver:
      return 22;
    case vcl::clGray:
      return 23;
    default:
      return 0;
  }
}

uint8_t TKzExportToXLS::NumberFormatIndex(TCellType CellType) {
  switch (CellType) {
    case ctInteger:
      return 1;
    case ctDouble:
      return 2;
    case ctCurrency:
      return 7;
    case ctDate:
      return 14;
    case ctTime:
      return 18;
    case ctDateTime:
      return 22;
    default:
      return 0;
  }
}

int TKzExportToXLS::FindFont(const vcl::TFont* Font) {
  if (Font == nullptr) return -1;
  if (fonts_.empty()) {
    auto arial = std::make_unique<vcl::TFont>();
    arial->SetName("Arial");
    arial->SetSize(8);
    fonts_.push_back(std::move(arial));
  }
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const vcl::TFont& f = *fonts_[i];
    if (f.Name() == Font->Name() && f.Style() == Font->Style() && f.Size() == Font->Size() &&
        f.Color() == Font->Color()) {
      return static_cast<int>(i);
    }
  }
  if (fonts_.size() >= MaxFonts) return -1;
  auto copy = std::make_unique<vcl::TFont>();
  copy->Assign(*Font);
  fonts_.push_back(std::move(copy));
  return static_cast<int>(fonts_.size() - 1);
}

int TKzExportToXLS::FindFormat(const vcl::TFont* Font, vcl::TColor Background) {
  const int fontIndex = FindFont(Font);
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    if (formats_[i]->FontIndex() == fontIndex && formats_[i]->Color() == Background) {
      return static_cast<int>(i);
    }
  }
  formats_.push_back(std::make_unique<TXLSFormat>(Background, fontIndex));
  return static_cast<int>(formats_.size() - 1);
}

void TKzExportToXLS::WriteData(bde::TField* Field, TCellType CellType, int row, int col,
                               const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                               vcl::TColor Background) {
  if (col > MaxColumn) return;
  TKzExportToCellFile::WriteData(Field, CellType, row, col, Text, Alignment, Font, Background);
  if (IsGraphicValue(Field) || CellType == ctGraphic) {
    CollectPicture(Field, Text, row, col);
    return;
  }
  WriteCell(CellType, row, col, Text, Alignment, Font, Background);
}

void TKzExportToXLS::CollectPicture(bde::TField* Field, const std::string& Text, int row, int col) {
  auto picture = std::make_unique<TXLSPicture>();
  try {
    if (Field != nullptr) {
      picture->Picture()->LoadFromGraphicBlob(Field->IsNull() ? std::string() : Field->AsString());
    } else {
      picture->Picture()->LoadFromBytes(Text);
    }
  } catch (const rtl::Exception&) {
    return;  // an image that cannot be loaded drops the cell
  }
  picture->SetDataSize(static_cast<int>(Text.size()));
  picture->SetCell(row, col);
  pictures_.push_back(std::move(picture));
}

void TKzExportToXLS::WriteCell(TCellType CellType, int row, int col, const std::string& Text,
                               vcl::TAlignment Alignment, vcl::TFont* Font, vcl::TColor Background) {
  TCellType kind = CellType;
  if (Options().Contains(soFieldMask)) {
    kind = ctString;
  } else if (Text.empty()) {
    kind = ctBlank;
  }
  if (kind == ctBlank && !Options().Contains(soExportBlankValues)) return;

  TXLSCellLook look;
  look.NumberFormat = NumberFormatIndex(CellType);
  if (Options().Contains(soColorsFonts)) look.Format = FindFormat(Font, Background);
  look.Alignment = AlignmentByte(Alignment);
  if (!book_) return;

  switch (kind) {
    case ctBlank:
      book_->Blank(row, col, look);
      break;
    case ctInteger:
    case ctDouble:
    case ctCurrency:
      book_->Number(row, col, look, NumberOf(CellValue(Text), Text));
      break;
    case ctDate:
    case ctDateTime:
    case ctTime:
      WriteDateCell(kind, row, col, Text, look);
      break;
    default:
      book_->Text(row, col, look, Text);
      break;
  }
}

void TKzExportToXLS::WriteDateCell(TCellType CellType, int row, int col, const std::string& Text,
                                   const TXLSCellLook& Look) {
  rtl::TDateTime value = 0.0;
  if (!DateOf(CellValue(Text), CellType, Text, value)) {
    // A text no calendar reads keeps its text.
    book_->Text(row, col, Look, Text);
    return;
  }
  if (CellType == ctTime) {
    book_->Number(row, col, Look, value - std::floor(value));
    return;
  }
  if (CellType == ctDate) value = std::trunc(value);
  double serial = 0.0;
  if (!ExcelSerial(value, serial)) {
    // Before 1900 the spreadsheet has no date: the run's text of it.
    book_->Text(row, col, Look, CellType == ctDate ? rtl::DateToStr(value) : rtl::DateTimeToStr(value));
    return;
  }
  book_->Number(row, col, Look, serial);
}

}  // namespace kz
