// The workbook writer's cells: the value by cell type (from the typed value
// or the text), the look of a cell, fonts and formats of coloured cells, and
// pictures of graphic cells.
#include <algorithm>
#include <cmath>

#include "engine/ExportDS_ValueLook.h"
#include "formats/KzE2XLS.h"
#include "platform/bde/DB.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"

namespace kz {

namespace {

bool IsNumberOrDate(const rtl::Variant* value) {
  return value != nullptr && (value->IsNumeric() || value->Kind() == rtl::vtDateTime);
}

// The number of a number cell: its typed value, else its text read as a
// number (0 when it is none).
double NumberOf(TKzECell& cell) {
  const rtl::Variant* value = cell.TypedValue();
  // The typed value wins; the text is parsed only when no numeric or date-time value is attached.
  if (IsNumberOrDate(value)) return value->AsDouble();
  double number = 0.0;
  // Text that does not parse gives 0 instead of failing, so a number cell always gets some number.
  return rtl::TryStrToFloat(cell.Text(), number) ? number : 0.0;
}

// The date, date-time or time of a cell: its typed value, else its text read
// by the cell type; false when the text is none.
bool DateOf(TKzECell& cell, TCellType cellType, rtl::TDateTime& result) {
  const rtl::Variant* value = cell.TypedValue();
  // A numeric typed value is accepted as a date-time too, so a number attached to a date cell
  // still converts.
  if (IsNumberOrDate(value)) {
    result = value->AsDateTime();
    return true;
  }
  // Without a usable typed value, the parser follows the cell type: ctDateTime and every other
  // type not listed use the combined date-time parser.
  switch (cellType) {
    case ctDate:
      return rtl::TryStrToDate(cell.Text(), result);
    case ctTime:
      return rtl::TryStrToTime(cell.Text(), result);
    default:
      return rtl::TryStrToDateTime(cell.Text(), result);
  }
}

}  // namespace

// Maps a colour, resolved to RGB first, to a fixed palette index from 8 to 23 for the sixteen
// listed colours; any other colour gives 0.
int PaletteIndex(vcl::TColor color) {
  switch (vcl::ColorToRGB(color)) {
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

// Caches, per column, the number formats registered for the field and cell type last seen there.
// The vector grows on demand, so col must not be negative. A cell with a different field or type
// rebuilds the entry.
TKzExportToXLS::TColumnFormats& TKzExportToXLS::ColumnFormats(int col, const TKzECell& cell) {
  if (columnFormats_.size() <= static_cast<std::size_t>(col))
    columnFormats_.resize(static_cast<std::size_t>(col) + 1);
  TColumnFormats& formats = columnFormats_[static_cast<std::size_t>(col)];
  // Same field and type as the cached entry: reuse it, so OwnFormat is not called again for every
  // row.
  if (formats.CellType == cell.CellType && formats.Field == cell.Field) return formats;
  formats.Field = cell.Field;
  formats.CellType = cell.CellType;
  // Seconds is registered lazily by NumberFormatOf, and 0 means not yet. Plain stays 0 for types
  // that get no own format.
  formats.Plain = formats.Seconds = 0;
  formats.Timed = false;
  switch (cell.CellType) {
    case ctInteger:
      formats.Plain = OwnFormat("0");
      break;
    case ctCurrency:
      formats.Plain = OwnFormat(NumberFormatCode(7));
      break;
    case ctDouble: {
      // The field's value look: whole numbers show no decimals, numbers the
      // decimals their field declares (up to the 15 digits a double holds),
      // money as money; other numbers as many as they have.
      const TValueLook valueLook = ValueLookOf(cell.Field);
      if (valueLook.Kind == vlInteger) {
        formats.Plain = OwnFormat("0");
      } else if (valueLook.Kind == vlDecimal && valueLook.Decimals > 0) {
        // For example, 3 decimals build the code "0.000". A decimal look without decimals, or any
        // look not handled here, leaves Plain at 0.
        formats.Plain = OwnFormat("0." + std::string(static_cast<std::size_t>(valueLook.Decimals), '0'));
      } else if (valueLook.Kind == vlMoney) {
        formats.Plain = OwnFormat(NumberFormatCode(7));
      }
      break;
    }
    case ctDate:
      formats.Plain = OwnFormat(NumberFormatCode(14));
      break;
    case ctTime:
      formats.Plain = OwnFormat(TimeFormatCode(false));
      // Timed marks formats that have a seconds variant, chosen per value in NumberFormatOf.
      formats.Timed = true;
      break;
    case ctDateTime:
      formats.Plain = OwnFormat(DateTimeFormatCode(false));
      formats.Timed = true;
      break;
    default:
      break;
  }
  return formats;
}

// Returns the column's plain format. Time and date-time columns instead return the seconds variant
// when this cell's typed value has seconds. Cells with only text always get the plain format.
uint16_t TKzExportToXLS::NumberFormatOf(TKzECell& cell, int col) {
  TColumnFormats& formats = ColumnFormats(col, cell);
  if (!formats.Timed) return formats.Plain;
  // Times show their seconds when they have them.
  const rtl::Variant* value = cell.TypedValue();
  if (value == nullptr || !IsNumberOrDate(value)) return formats.Plain;
  if (!TimeHasSeconds(value->AsDateTime())) return formats.Plain;
  // The seconds format is registered once per column, when the first value with seconds appears,
  // and is kept until ColumnFormats resets the entry.
  if (formats.Seconds == 0)
    formats.Seconds = OwnFormat(formats.CellType == ctTime ? TimeFormatCode(true) : DateTimeFormatCode(true));
  return formats.Seconds;
}

// Writes a real boolean only for a boolean typed value; anything else goes out as the cell's text,
// unparsed.
void TKzExportToXLS::WriteBooleanCell(TKzECell& cell, int row, int col, const TXLSCellLook& look) {
  const rtl::Variant* value = cell.TypedValue();
  if (value != nullptr && value->Kind() == rtl::vtBoolean) {
    book_->Boolean(row, col, look, value->AsBoolean());
    return;
  }
  book_->Text(row, col, look, cell.Text());
}

// Maps a cell type to a fixed number format index; every type without a case, strings included,
// gives 0.
uint8_t TKzExportToXLS::NumberFormatIndex(TCellType cellType) {
  switch (cellType) {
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

// Looks up a font by name, style, size and colour, adding a copy when it is missing. Returns -1
// for no font, or when the list already holds MaxFonts. The first call seeds index 0 with 8-point
// Arial, so an equal request reuses 0.
int TKzExportToXLS::FindFont(const vcl::TFont* font) {
  if (font == nullptr) return -1;
  if (fonts_.empty()) {
    auto arial = std::make_unique<vcl::TFont>();
    arial->SetName("Arial");
    arial->SetSize(8);
    fonts_.push_back(std::move(arial));
  }
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const vcl::TFont& f = *fonts_[i];
    if (f.Name() == font->Name() && f.Style() == font->Style() && f.Size() == font->Size() &&
        f.Color() == font->Color()) {
      return static_cast<int>(i);
    }
  }
  if (fonts_.size() >= MaxFonts) return -1;
  auto copy = std::make_unique<vcl::TFont>();
  copy->Assign(*font);
  fonts_.push_back(std::move(copy));
  return static_cast<int>(fonts_.size() - 1);
}

// Returns the index of the format with this font index and background, appending one when none
// matches. Every font that FindFont returns -1 for shares font index -1 here.
int TKzExportToXLS::FindFormat(const vcl::TFont* font, vcl::TColor background) {
  const int fontIndex = FindFont(font);
  for (std::size_t i = 0; i < formats_.size(); ++i) {
    if (formats_[i]->FontIndex() == fontIndex && formats_[i]->Color() == background) {
      return static_cast<int>(i);
    }
  }
  formats_.push_back(std::make_unique<TXLSFormat>(background, fontIndex));
  return static_cast<int>(formats_.size() - 1);
}

// Entry for a value given as field, text and look. Columns beyond MaxColumn are dropped before the
// base writer sees them. Graphics become pictures; any other value goes through PutCell as a cell
// built from the text.
void TKzExportToXLS::WriteData(bde::TField* field, TCellType cellType, int row, int col,
                               const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                               vcl::TColor background) {
  if (col > MaxColumn) return;
  TKzExportToCellFile::WriteData(field, cellType, row, col, text, alignment, font, background);
  if (IsGraphicValue(field) || cellType == ctGraphic) {
    CollectPicture(field, text, row, col);
    return;
  }
  TKzECell cell;
  cell.StartText(text, cellType);
  cell.Field = field;
  PutCell(cell, row, col, alignment, font, background);
}

// Entry for a prepared cell, with the same column limit and picture split as WriteData. The cell
// keeps its own alignment, font and background, and the base writer is not called; only the
// statistic's current column is set.
void TKzExportToXLS::WriteCell(TKzECell& cell, int row, int col) {
  if (col > MaxColumn) return;
  Statistic()->SetCurrentColumn(col);
  if (IsGraphicValue(cell.Field) || cell.CellType == ctGraphic) {
    CollectPicture(cell.Field, cell.Text(), row, col);
    return;
  }
  PutCell(cell, row, col, cell.Alignment, cell.Font.get(), cell.Background);
}

// Loads the picture from the field's blob (empty when the field is null), or from the text's bytes
// when there is no field. The picture records its cell and the text's byte count as its data size.
void TKzExportToXLS::CollectPicture(bde::TField* field, const std::string& text, int row, int col) {
  auto picture = std::make_unique<TXLSPicture>();
  try {
    if (field != nullptr) {
      picture->Picture()->LoadFromGraphicBlob(field->IsNull() ? std::string() : field->AsString());
    } else {
      picture->Picture()->LoadFromBytes(text);
    }
  } catch (const rtl::Exception&) {
    return;  // an image that cannot be loaded drops the cell
  }
  picture->SetDataSize(static_cast<int>(text.size()));
  picture->SetCell(row, col);
  // A blank cell under the picture makes its column part of the sheet's
  // used range, which readers print and show.
  if (FitPicture(*picture) && book_) book_->Blank(row, col, TXLSCellLook{});
  pictures_.push_back(std::move(picture));
}

// The field-mask option turns every cell into a string. Otherwise a blank cell becomes ctBlank,
// which is skipped unless blank values are exported.
void TKzExportToXLS::PutCell(TKzECell& cell, int row, int col, vcl::TAlignment alignment, vcl::TFont* font,
                             vcl::TColor background) {
  TCellType kind = cell.CellType;
  if (Options().Contains(soFieldMask)) {
    kind = ctString;
  } else if (cell.IsBlank()) {
    kind = ctBlank;
  }
  if (kind == ctBlank && !Options().Contains(soExportBlankValues)) return;

  TXLSCellLook look;
  // A caption is a cell on the caption row with no field. captionColumns_ records how far the
  // captions reach; for example, captions in columns 0 to 4 leave it at 5.
  look.Caption = row == captionRow_ && cell.Field == nullptr;
  if (look.Caption) captionColumns_ = std::max(captionColumns_, col + 1);
  // Only strings, blanks and booleans go without a number format.
  if (kind != ctString && kind != ctBlank && kind != ctBoolean) look.NumberFormat = NumberFormatOf(cell, col);
  if (Options().Contains(soColorsFonts)) {
    // With colours and fonts on, a caption whose font is not bold is written with a bold copy; the
    // caller's font is left unchanged.
    if (look.Caption && font != nullptr && !font->Style().Contains(vcl::fsBold)) {
      vcl::TFont bold;
      bold.Assign(*font);
      bold.SetStyle(bold.Style() + vcl::fsBold);
      look.Format = FindFormat(&bold, background);
    } else {
      look.Format = FindFormat(font, background);
    }
  }
  look.Alignment = alignment;
  // Without a workbook, the formats and caption span are still registered, but nothing is written.
  if (!book_) return;

  switch (kind) {
    case ctBlank:
      book_->Blank(row, col, look);
      break;
    case ctInteger:
    case ctDouble:
    case ctCurrency:
      // Thousands separators may add a third.
      if (row < MeasuredRows) MeasureCell(row, col, cell.Text().size() * 4 / 3, false);
      book_->Number(row, col, look, NumberOf(cell));
      break;
    case ctDate:
    case ctDateTime:
    case ctTime:
      if (row < MeasuredRows) MeasureCell(row, col, cell.Text().size(), false);
      WriteDateCell(cell, kind, row, col, look);
      break;
    case ctBoolean:
      // Booleans are measured in every row, always at 5 characters.
      MeasureCell(row, col, 5, false);
      WriteBooleanCell(cell, row, col, look);
      break;
    default:
      // Strings and any other unlisted type go out as text.
      WriteTextCell(cell, row, col, look);
      break;
  }
}

// A time keeps only the fraction of its day, a date drops its time, and a date-time keeps both.
// Values ExcelSerial cannot convert are written as text.
void TKzExportToXLS::WriteDateCell(TKzECell& cell, TCellType cellType, int row, int col,
                                   const TXLSCellLook& look) {
  rtl::TDateTime value = 0.0;
  if (!DateOf(cell, cellType, value)) {
    // A text no calendar reads keeps its text.
    book_->Text(row, col, look, cell.Text());
    return;
  }
  if (cellType == ctTime) {
    // For example, 45000.75 gives 0.75, and ctDate below truncates the same value to 45000.
    book_->Number(row, col, look, value - std::floor(value));
    return;
  }
  if (cellType == ctDate) value = std::trunc(value);
  double serial = 0.0;
  if (!ExcelSerial(value, serial)) {
    // Before 1900 the spreadsheet has no date: the run's text of it.
    book_->Text(row, col, look, cellType == ctDate ? rtl::DateToStr(value) : rtl::DateTimeToStr(value));
    return;
  }
  book_->Number(row, col, look, serial);
}

}  // namespace kz
