// The worksheet writer's cells: record type by cell type, the attribute
// bytes, fonts and formats of coloured cells, and pictures of graphic cells.
#include <cmath>
#include <limits>

#include "formats/KzE2XLS.h"
#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"

namespace kz {

namespace {

// Largest day number an INTEGER record holds.
constexpr double kMaxIntegerDay = 65535.0;

double ReadFloat(const std::string& Text) {
  double value = 0.0;
  return rtl::TryStrToFloat(Text, value) ? value : 0.0;
}

uint8_t AlignmentByte(vcl::TAlignment Alignment) {
  switch (Alignment) {
    case vcl::taCenter: return 2;
    case vcl::taRightJustify: return 3;
    default: return 1;
  }
}

}  // namespace

int PaletteIndex(vcl::TColor Color) {
  switch (vcl::ColorToRGB(Color)) {
    case vcl::clBlack: return 8;
    case vcl::clWhite: return 9;
    case vcl::clRed: return 10;
    case vcl::clLime: return 11;
    case vcl::clBlue: return 12;
    case vcl::clYellow: return 13;
    case vcl::clFuchsia: return 14;
    case vcl::clAqua: return 15;
    case vcl::clMaroon: return 16;
    case vcl::clGreen: return 17;
    case vcl::clNavy: return 18;
    case vcl::clOlive: return 19;
    case vcl::clPurple: return 20;
    case vcl::clTeal: return 21;
    case vcl::clSilver: return 22;
    case vcl::clGray: return 23;
    default: return 0;
  }
}

uint8_t TKzExportToXLS::NumberFormatIndex(TCellType CellType) {
  switch (CellType) {
    case ctInteger: return 1;
    case ctDouble: return 2;
    case ctCurrency: return 7;
    case ctDate: return 14;
    case ctTime: return 18;
    case ctDateTime: return 22;
    default: return 0;
  }
}

int TKzExportToXLS::FindFont(const vcl::TFont* Font) {
  if (Font == nullptr) return -1;
  if (FFonts.empty()) {
    auto arial = std::make_unique<vcl::TFont>();
    arial->SetName("Arial");
    arial->SetSize(8);
    FFonts.push_back(std::move(arial));
  }
  for (std::size_t i = 0; i < FFonts.size(); ++i) {
    const vcl::TFont& f = *FFonts[i];
    if (f.Name() == Font->Name() && f.Style() == Font->Style() && f.Size() == Font->Size() &&
        f.Color() == Font->Color()) {
      return static_cast<int>(i);
    }
  }
  if (FFonts.size() >= MaxFonts) return -1;
  auto copy = std::make_unique<vcl::TFont>();
  copy->Assign(*Font);
  FFonts.push_back(std::move(copy));
  return static_cast<int>(FFonts.size() - 1);
}

int TKzExportToXLS::FindFormat(const vcl::TFont* Font, vcl::TColor Background) {
  const int fontIndex = FindFont(Font);
  for (std::size_t i = 0; i < FFormats.size(); ++i) {
    if (FFormats[i]->FontIndex() == fontIndex && FFormats[i]->Color() == Background) {
      return static_cast<int>(i);
    }
  }
  FFormats.push_back(std::make_unique<TXLSFormat>(Background, fontIndex));
  return static_cast<int>(FFormats.size() - 1);
}

void TKzExportToXLS::WriteData(bde::TField* Field, TCellType CellType, int ARow, int ACol,
                               const std::string& Text, vcl::TAlignment Alignment,
                               vcl::TFont* Font, vcl::TColor Background) {
  if (ACol > MaxColumn) return;
  TKzExportToCellFile::WriteData(Field, CellType, ARow, ACol, Text, Alignment, Font, Background);
  if (IsGraphicValue(Field) || CellType == ctGraphic) {
    CollectPicture(Field, Text);
    return;
  }
  WriteCell(CellType, ARow, ACol, Text, Alignment, Font, Background);
}

void TKzExportToXLS::CollectPicture(bde::TField* Field, const std::string& Text) {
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
  FPictures.push_back(std::move(picture));
}

void TKzExportToXLS::WriteCell(TCellType CellType, int ARow, int ACol, const std::string& Text,
                               vcl::TAlignment Alignment, vcl::TFont* Font,
                               vcl::TColor Background) {
  TCellType recordType = CellType;
  int smallInteger = 0;  // the value of an INTEGER record, read once
  if (Options().Contains(soFieldMask)) {
    recordType = ctString;
  } else if (Text.empty()) {
    recordType = ctBlank;
  } else if (recordType == ctInteger) {
    if (!rtl::TryStrToInt(Text, smallInteger)) smallInteger = std::numeric_limits<int>::max();
    if (smallInteger < 0 || smallInteger > 255) recordType = ctDouble;
  }
  if (recordType == ctBlank && !Options().Contains(soExportBlankValues)) return;

  xls::TCellAttributes attr;
  attr.Byte1 = NumberFormatIndex(CellType);
  if (Options().Contains(soColorsFonts)) {
    const int e = FindFormat(Font, Background);
    if (e > 0) attr.Byte1 = static_cast<uint8_t>(attr.Byte1 + e * 64);
  }
  attr.Byte2 = AlignmentByte(Alignment);
  const auto row = static_cast<uint16_t>(ARow);
  const auto col = static_cast<uint16_t>(ACol);

  switch (recordType) {
    case ctBlank:
      xls::AppendBlank(FRecord, row, col, attr);
      break;
    case ctInteger:
      xls::AppendInteger(FRecord, row, col, attr, static_cast<uint16_t>(smallInteger));
      break;
    case ctDate: {
      rtl::TDateTime value = 0.0;
      if (!rtl::TryStrToDate(Text, value)) {
        // A date no calendar shows (e.g. before the year 1) keeps its text
        // instead of ending the whole run.
        xls::AppendLabel(FRecord, row, col, attr, Text);
        break;
      }
      const double day = std::trunc(value);
      if (day >= 0.0 && day <= kMaxIntegerDay) {
        xls::AppendInteger(FRecord, row, col, attr, static_cast<uint16_t>(day));
      } else {
        // Out of the INTEGER range: a NUMBER keeps the date instead of wrapping.
        xls::AppendNumber(FRecord, row, col, attr, day);
      }
      break;
    }
    case ctDouble:
    case ctCurrency:
      xls::AppendNumber(FRecord, row, col, attr, ReadFloat(Text));
      break;
    case ctDateTime: {
      rtl::TDateTime value = 0.0;
      if (!rtl::TryStrToDateTime(Text, value)) value = 0.0;
      xls::AppendNumber(FRecord, row, col, attr, value);
      break;
    }
    case ctTime: {
      rtl::TDateTime value = 0.0;
      if (!rtl::TryStrToTime(Text, value)) value = 0.0;
      xls::AppendNumber(FRecord, row, col, attr, value);
      break;
    }
    default:
      xls::AppendLabel(FRecord, row, col, attr, Text);
      break;
  }
  FlushRecord();
}

}  // namespace kz
