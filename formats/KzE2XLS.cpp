// The worksheet writer: file sequence (BOF, number formats, dimensions,
// column widths, ... XF, FONT, drawing group, EOF) and the per-file lists.
#include "formats/KzE2XLS.h"

#include <algorithm>
#include <cctype>

#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/winapi/CodePages.h"

namespace kz {

std::string AmPmFormat(const std::string& Text) {
  std::string upper = Text;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string result = Text;
  const auto pos = upper.find("AMPM");
  if (pos != std::string::npos) result.insert(pos + 2, "/");
  return result;
}

std::string CurrencyFormatText(const std::string& CurrencyString, int CurrencyFormat) {
  switch (CurrencyFormat) {
    case 0: return CurrencyString + "00.00";
    case 2: return CurrencyString + " 00.00";
    case 3: return "00.00 " + CurrencyString;
    default: return "00.00" + CurrencyString;
  }
}

TKzExportToXLS::TKzExportToXLS(vcl::TComponent* AOwner) : TKzExportToCellFile(AOwner) {
  SetTableType(etXLS);
}

TKzExportToXLS::~TKzExportToXLS() = default;

const vcl::TPropertyTable& TKzExportToXLS::ClassProperties() {
  using C = TKzExportToXLS;
  // Chained to the nearest base class that publishes.
  static const vcl::TPropertyTable table(
      &TKzExportToCellFile::ClassProperties(),
      {vcl::ObjectProp<C>("ExportStyle", &C::ExportStyle, &C::SetExportStyle)});
  return table;
}

std::string TKzExportToXLS::GetDefaultFileExt() { return ".XLS"; }

void TKzExportToXLS::PrepareExport() {
  TKzExportToCellFile::PrepareExport();
  FFonts.clear();
  FFormats.clear();
  FPictures.clear();
}

void TKzExportToXLS::FinishExport() {
  FFonts.clear();
  FFormats.clear();
  FPictures.clear();
  FDrawingBuffer.clear();
  FDrawingBuffer.shrink_to_fit();
  TKzExportToCellFile::FinishExport();
}

void TKzExportToXLS::FlushRecord() {
  WriteString(FRecord);
  FRecord.clear();
}

void TKzExportToXLS::WriteFileBegin() {
  TKzExportToCellFile::WriteFileBegin();
  xls::AppendBof(FRecord);
  // The code page of the labels: without it readers that honour the record
  // (xlrd) take the text as ASCII and refuse any accented label.
  xls::AppendCodePage(FRecord, static_cast<uint16_t>(winapi::AnsiCodePage()));
  FlushRecord();

  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  const std::string shortTime = AmPmFormat(fs.ShortTimeFormat);
  const struct {
    int Index;
    std::string Text;
  } formats[] = {
      {0, "General"},
      {1, "0"},
      {2, "0.00"},
      {3, "#,##0"},
      {4, "#,##0.00"},
      {5, "($#,##0_);($#,##0)"},
      {6, "($#,##0_);[Red]($#,##0)"},
      {7, CurrencyFormatText(fs.CurrencyString, fs.CurrencyFormat)},
      {8, "$#,##0.00_);[Red]($#,##0.00)"},
      {9, "0%"},
      {10, "0.00%"},
      {11, "0.00E+00"},
      {12, "# ?/?"},
      {13, "# ?\?/?\?"},  // escaped: "??/" would read as a trigraph
      {14, fs.ShortDateFormat},
      {15, "d-mmm-yy"},
      {16, "d-mmm"},
      {17, "mmm-yy"},
      {18, shortTime},
      {19, "h:mm:ss AM/PM"},
      {20, "h:mm"},
      {21, "h:mm:ss"},
      // Date and time, so that date-time cells keep their time where the
      // format is applied.
      {22, fs.ShortDateFormat + " " + shortTime},
      {37, "(#,##0_);(#,##0)"},
      {38, "(#,##0_);[Red](#,##0)"},
      {39, "(#,##0.00_);(#,##0.00)"},
      {40, "(#,##0.00_);[Red](#,##0.00)"},
      {41, "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
      {42, "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
      {43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
      {44, "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
      {45, "mm:ss"},
      {46, "[h]:mm:ss"},
      {47, "mm:ss.0"},
      {48, "##0.0E+0"},
      {49, "@"},
  };
  for (const auto& f : formats) WriteFormat(f.Index, f.Text, true);
}

void TKzExportToXLS::WriteFormat(int Index, const std::string& FormatText, bool /*IsFormat*/) {
  xls::AppendFormat(FRecord, static_cast<uint16_t>(Index), FormatText);
  FlushRecord();
}

void TKzExportToXLS::WriteDimension(int ARowCount, int AColCount) {
  TKzExportToCellFile::WriteDimension(ARowCount, AColCount);
  AColCount = std::min(AColCount, MaxColumn);
  xls::AppendDimensions(FRecord, static_cast<uint16_t>(ARowCount),
                        static_cast<uint16_t>(AColCount - 1));
  FlushRecord();
}

void TKzExportToXLS::WriteColWidth(int AIndex, int AWidth) {
  if (AWidth < 1 || AIndex > MaxColumn || AIndex < 0) return;
  if (AWidth == 10) AWidth = 12;
  xls::AppendColWidth(FRecord, static_cast<uint8_t>(AIndex), static_cast<uint16_t>(AWidth * 256));
  FlushRecord();
}

void TKzExportToXLS::WriteRowBegin() {
  TKzExportToCellFile::WriteRowBegin();
  if (Statistic()->CurrentRow() >= MaxRows) throw EKzExcelRowLimit(ExcelRowLimitMessage);
}

void TKzExportToXLS::WriteFileEnd() {
  TKzExportToCellFile::WriteFileEnd();
  WriteXFRecords();
  WriteFontRecords();
  WriteDrawingGroup();
  if (!FDrawingBuffer.empty()) {
    WriteString(FDrawingBuffer);
    FDrawingBuffer.clear();
  }
  xls::AppendEof(FRecord);
  FlushRecord();
}

void TKzExportToXLS::WriteXFRecords() {
  for (std::size_t i = 0; i < FFormats.size(); ++i) {
    const TXLSFormat& f = *FFormats[i];
    const int palette = PaletteIndex(f.Color());
    const bool plain = palette == 0 || palette == 8;
    xls::AppendXF(FRecord, static_cast<uint16_t>(f.FontIndex()),
                  static_cast<uint16_t>(i + 59), plain ? 0x0000 : 0x200C,
                  plain ? 0x0000 : 0x0001);
    FlushRecord();
  }
  FFormats.clear();
}

void TKzExportToXLS::WriteFontRecords() {
  for (const auto& font : FFonts) WriteFont(*font);
  FFonts.clear();
}

void TKzExportToXLS::WriteFont(const vcl::TFont& Font) {
  uint16_t style = 0;
  if (Font.Style().Contains(vcl::fsBold)) style |= 0x0001;
  if (Font.Style().Contains(vcl::fsItalic)) style |= 0x0002;
  if (Font.Style().Contains(vcl::fsUnderline)) style |= 0x0004;
  if (Font.Style().Contains(vcl::fsStrikeOut)) style |= 0x0008;
  const int palette = PaletteIndex(Font.Color());
  const uint16_t color = (palette == 0 || palette == 8) ? 0x7FFF : static_cast<uint16_t>(palette);
  xls::AppendFont(FDrawingBuffer, static_cast<uint16_t>(Font.Size() * 20), style, color,
                  Font.Name());
}

void TKzExportToXLS::WriteDrawingGroup() {
  if (FPictures.empty()) return;
  std::vector<xls::TDrawingBlip> blips;
  blips.reserve(FPictures.size());
  for (const auto& p : FPictures) {
    const vcl::TBitmap* bitmap = p->Picture()->Graphic();
    if (bitmap == nullptr || bitmap->Empty()) {
      blips.push_back({xls::kBlipEmpty, {}});
    } else {
      blips.push_back({xls::kBlipDib, bitmap->Dib()});
    }
  }
  xls::AppendDrawingGroup(FDrawingBuffer, blips);
  FPictures.clear();
}

}  // namespace kz
