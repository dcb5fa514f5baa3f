// The workbook writer: file sequence, number formats and the per-file lists.
#include "formats/KzE2XLS.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "formats/KzE2XLS_Records.h"
#include "platform/bde/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

std::string UpperCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// A date or time format of the run in the notation of spreadsheet format
// codes: "n" (minutes) becomes "m", "/" the run's date separator, AMPM AM/PM.
std::string ExcelDateCode(const std::string& format) {
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  std::string out;
  char quote = 0;
  for (char c : format) {
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      out += '"';
      continue;
    }
    if (c == 'n' || c == 'N') {
      out += 'm';
    } else if (c == '/' && fs.DateSeparator != '\0' && fs.DateSeparator != '/') {
      out += fs.DateSeparator;
    } else {
      out += c;
    }
  }
  // A quoted part opened with ' is closed with ".
  for (char& c : out)
    if (c == '\'') c = '"';
  return AmPmFormat(out);
}

}  // namespace

std::string AmPmFormat(const std::string& text) {
  std::string result = text;
  const auto pos = UpperCase(text).find("AMPM");
  if (pos != std::string::npos) result.insert(pos + 2, "/");
  return result;
}

std::string MoneyFormatCode(const std::string& currencyString, int currencyFormat, int negCurrFormat,
                            int decimals) {
  // "$" stands for the symbol and "1" for the amount, as the run's settings
  // name the places.
  static const char* const kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static const char* const kNegative[] = {"($1)", "-$1",  "$-1",  "$1-",  "(1$)", "-1$",  "1-$",   "1$-",
                                          "-1 $", "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)"};
  const std::string symbol = currencyString.empty() ? std::string() : "\"" + currencyString + "\"";
  std::string amount = "#,##0";
  if (decimals > 0) amount += "." + std::string(static_cast<std::size_t>(std::min(decimals, 15)), '0');
  auto fill = [&](const char* pattern) {
    std::string out;
    for (const char* c = pattern; *c != '\0'; ++c) {
      if (*c == '$')
        out += symbol;
      else if (*c == '1')
        out += amount;
      else
        out += *c;
    }
    return out;
  };
  const int positive = currencyFormat >= 0 && currencyFormat < 4 ? currencyFormat : 1;
  const int negative = negCurrFormat >= 0 && negCurrFormat < 16 ? negCurrFormat : 1;
  return fill(kPositive[positive]) + ";" + fill(kNegative[negative]);
}

const std::vector<int>& BuiltInFormatIndexes() {
  static const std::vector<int> indexes = [] {
    std::vector<int> v;
    for (int i = 0; i <= 22; ++i) v.push_back(i);
    for (int i = 37; i <= 49; ++i) v.push_back(i);
    return v;
  }();
  return indexes;
}

std::string NumberFormatCode(int index) {
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  switch (index) {
    case 0:
      return "General";
    case 1:
      return "0";
    case 2:
      return "0.00";
    case 3:
      return "#,##0";
    case 4:
      return "#,##0.00";
    case 5:
      return "($#,##0_);($#,##0)";
    case 6:
      return "($#,##0_);[Red]($#,##0)";
    case 7:
      return MoneyFormatCode(fs.CurrencyString, fs.CurrencyFormat, fs.NegCurrFormat, fs.CurrencyDecimals);
    case 8:
      return "$#,##0.00_);[Red]($#,##0.00)";
    case 9:
      return "0%";
    case 10:
      return "0.00%";
    case 11:
      return "0.00E+00";
    case 12:
      return "# ?/?";
    case 13:
      return "# ?\?/?\?";  // escaped: "??/" would read as a trigraph
    case 14:
      return ExcelDateCode(fs.ShortDateFormat);
    case 15:
      return "d-mmm-yy";
    case 16:
      return "d-mmm";
    case 17:
      return "mmm-yy";
    case 18:
      return ExcelDateCode(fs.ShortTimeFormat);
    case 19:
      return "h:mm:ss AM/PM";
    case 20:
      return "h:mm";
    case 21:
      return "h:mm:ss";
    // Date and time, so that date-time cells keep their time.
    case 22:
      return ExcelDateCode(fs.ShortDateFormat) + " " + ExcelDateCode(fs.ShortTimeFormat);
    case 37:
      return "(#,##0_);(#,##0)";
    case 38:
      return "(#,##0_);[Red](#,##0)";
    case 39:
      return "(#,##0.00_);(#,##0.00)";
    case 40:
      return "(#,##0.00_);[Red](#,##0.00)";
    case 41:
      return "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)";
    case 42:
      return "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)";
    case 43:
      return "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)";
    case 44:
      return "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)";
    case 45:
      return "mm:ss";
    case 46:
      return "[h]:mm:ss";
    case 47:
      return "mm:ss.0";
    case 48:
      return "##0.0E+0";
    case 49:
      return "@";
    default:
      return std::string();
  }
}

std::string TimeFormatCode(bool seconds) {
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  return ExcelDateCode(seconds ? fs.LongTimeFormat : fs.ShortTimeFormat);
}

std::string DateTimeFormatCode(bool seconds) {
  return ExcelDateCode(rtl::FormatSettings().ShortDateFormat) + " " + TimeFormatCode(seconds);
}

bool ExcelSerial(double value, double& serial) {
  // TDateTime 2 is 1900-01-01, day 1 of the 1900 system; from 1900-03-01
  // (61 in both) the numbers agree.
  if (value < 2.0) return false;
  serial = value < 61.0 ? value - 1.0 : value;
  return true;
}

bool IsXlsxFileName(const std::string& fileName) {
  const auto delimiter = fileName.find_last_of("/\\:");
  const std::string base = delimiter == std::string::npos ? fileName : fileName.substr(delimiter + 1);
  return base.size() > 5 && UpperCase(base.substr(base.size() - 5)) == ".XLSX";
}

TKzExportToXLS::TKzExportToXLS(vcl::TComponent* owner) : TKzExportToCellFile(owner) { SetTableType(etXLS); }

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
  fonts_.clear();
  formats_.clear();
  pictures_.clear();
}

void TKzExportToXLS::FinishExport() {
  fonts_.clear();
  formats_.clear();
  pictures_.clear();
  book_.reset();
  std::string().swap(formatRecords_);
  std::string().swap(fontRecords_);
  TKzExportToCellFile::FinishExport();
}

void TKzExportToXLS::CreateFileStream(const std::string& fileName) {
  book_.reset();
  TKzExportToCellFile::CreateFileStream(fileName);
  xlsx_ = IsXlsxFileName(fileName);
}

void TKzExportToXLS::WriteFileBegin() {
  TKzExportToCellFile::WriteFileBegin();
  formatRecords_.clear();
  fontRecords_.clear();
  ownFormats_.clear();
  columnFormats_.clear();
  codePage_ = winapi::AnsiCodePage();
  contentChars_.clear();
  captionChars_.clear();
  pictureWidths_.clear();
  tallRow_ = -1;
  tallRowTwips_ = 0;
  tableBegun_ = false;
  captionRow_ = -1;
  frozenRows_ = 0;
  captionColumns_ = 0;
  if (OutputStream() != nullptr) {
    // Reversed columns write the rows out of order: that sheet is kept whole.
    book_ = xlsx_ ? NewXlsxBook(*this, Layout() != elReversedColumnar) : NewBiffBook(*this);
  }
  for (int index : BuiltInFormatIndexes()) WriteFormat(index, NumberFormatCode(index), true);
}

void TKzExportToXLS::WriteTableBegin() {
  TKzExportToCellFile::WriteTableBegin();
  // The first table of a file is the records' own; detail levels follow.
  if (tableBegun_) return;
  tableBegun_ = true;
  if (!AddTitle() || !CanExportTitles() || Layout() != elColumnar) return;
  const bool bandRow = Options().Contains(soExportBands) && Bands()->Count() > 0;
  captionRow_ = Statistic()->CurrentRow() + (bandRow ? 1 : 0);
  frozenRows_ = captionRow_ + (Options().Contains(soBlankRowAfterCaptions) ? 2 : 1);
}

int TKzExportToXLS::LastRow() const { return std::max(Statistic()->CurrentRow() - 1, 0); }

uint16_t TKzExportToXLS::OwnFormat(const std::string& code) {
  for (std::size_t i = 0; i < ownFormats_.size(); ++i)
    if (ownFormats_[i] == code) return static_cast<uint16_t>(FirstOwnFormat + i);
  ownFormats_.push_back(code);
  return static_cast<uint16_t>(FirstOwnFormat + ownFormats_.size() - 1);
}

std::string TKzExportToXLS::FormatCode(uint16_t index) const {
  if (index >= FirstOwnFormat && static_cast<std::size_t>(index - FirstOwnFormat) < ownFormats_.size())
    return ownFormats_[index - FirstOwnFormat];
  return NumberFormatCode(index);
}

std::string TKzExportToXLS::SheetName() const {
  std::string name;
  if (auto* table = dynamic_cast<const bde::TTable*>(DataSet())) name = table->TableName();
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  // Characters a sheet name cannot hold become "_"; at most 31 characters.
  for (char& c : name)
    if (std::string_view("[]:*?/\\").find(c) != std::string_view::npos) c = '_';
  if (name.size() > 31) name.resize(31);
  return name.empty() ? "Sheet1" : name;
}

void TKzExportToXLS::WriteFormat(int index, const std::string& formatText, bool /*IsFormat*/) {
  xls::AppendFormat(formatRecords_, static_cast<uint16_t>(index), formatText, winapi::AnsiCodePage());
}

void TKzExportToXLS::WriteDimension(int rowCount, int colCount) {
  // The workbook's DIMENSIONS record covers the cells actually written.
  TKzExportToCellFile::WriteDimension(rowCount, colCount);
}

void TKzExportToXLS::WriteColWidth(int index, int width) {
  if (width < 1 || index > MaxColumn || index < 0) return;
  if (width == 10) width = 12;
  if (book_) book_->ColumnWidth(index, std::min(width * 256, 0xFFFF));
}

void TKzExportToXLS::WriteRowBegin() {
  TKzExportToCellFile::WriteRowBegin();
  if (Statistic()->CurrentRow() >= RowLimit())
    throw EKzExcelRowLimit(xlsx_ ? XlsxRowLimitMessage : ExcelRowLimitMessage);
}

void TKzExportToXLS::WriteFileEnd() {
  TKzExportToCellFile::WriteFileEnd();
  if (book_) {
    PutFittedWidths();
    for (const auto& font : fonts_) WriteFont(*font);
    std::unique_ptr<TKzXLSBook> book = std::move(book_);
    book->Finish(*this);
  }
  formats_.clear();
  fonts_.clear();
  pictures_.clear();
}

void TKzExportToXLS::WriteFont(const vcl::TFont& font) {
  uint16_t style = 0;
  if (font.Style().Contains(vcl::fsBold)) style |= 0x0001;
  if (font.Style().Contains(vcl::fsItalic)) style |= 0x0002;
  if (font.Style().Contains(vcl::fsUnderline)) style |= 0x0004;
  if (font.Style().Contains(vcl::fsStrikeOut)) style |= 0x0008;
  const int palette = PaletteIndex(font.Color());
  const uint16_t color = (palette == 0 || palette == 8) ? 0x7FFF : static_cast<uint16_t>(palette);
  xls::AppendFont(fontRecords_, static_cast<uint16_t>(font.Size() * 20), style, color, font.Name(),
                  winapi::AnsiCodePage());
}

}  // namespace kz
