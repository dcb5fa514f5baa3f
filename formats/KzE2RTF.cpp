// The RTF writer: document header and page setup, font and colour tables in
// front of the buffered body, the table's row definition, rows and cells,
// header and footer lines as paragraphs.
#include "formats/KzE2RTF.h"

#include <algorithm>

#include "platform/bde/DB.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

constexpr const char* CRLF = "\r\n";

}  // namespace

TKzExportToRTF::TKzExportToRTF(vcl::TComponent* AOwner) : TKzExportToCellFile(AOwner) { SetTableType(etRTF); }

TKzExportToRTF::~TKzExportToRTF() = default;

const vcl::TPropertyTable& TKzExportToRTF::ClassProperties() {
  using C = TKzExportToRTF;
  // Chained to the nearest base class that publishes.
  static const vcl::TPropertyTable table(&TKzExportToCellFile::ClassProperties(),
                                         {vcl::ObjectProp<C>("PageSetup", &C::PageSetup, &C::SetPageSetup)});
  return table;
}

std::string TKzExportToRTF::GetDefaultFileExt() { return ".RTF"; }

bool TKzExportToRTF::CanMergeData() { return false; }

void TKzExportToRTF::WriteString(const std::string& Text) {
  if (!buffering_) {
    TKzExportToCellFile::WriteString(Text);
  } else if (OutputStream() != nullptr) {
    body_.Append(Text);
  }
}

// ---- Document ----

void TKzExportToRTF::WriteFileBegin() {
  body_.Clear();
  fontNames_.clear();
  colorValues_.clear();
  rowOpen_ = false;
  borderLine_.clear();
  definition_.clear();
  codePage_ = winapi::AnsiCodePage();
  page_ = DocumentPage(*PageSetup(), PaperLocale.empty() ? PaperLocaleName() : PaperLocale);

  buffering_ = false;
  WriteString("{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_) + "\\uc1" + CRLF);

  buffering_ = true;
  const std::string generator = EncodeRTFMarkup(KeyGenerator(), codePage_);
  const rtl::TDateTime now = Clock ? Clock() : rtl::Now();
  WriteString("{\\*\\generator " + generator + ";}");
  WriteString("{\\info{\\operator " + generator + "}");
  WriteString("{\\*\\company Quarnel Software}");
  WriteString("{\\creatim\\" + CreationTimeText(now) + "}");
  WriteString("{\\title " + generator + "}");
  WriteString(std::string("}") + CRLF);
  WriteString("{\\header \\pard\\plain {" + generator + " \\par }}" + CRLF);
  WriteString("\\paperw" + std::to_string(page_.Width) + "\\paperh" + std::to_string(page_.Height) +
              "\\margl" + std::to_string(page_.Left) + "\\margr" + std::to_string(page_.Right) + "\\margt" +
              std::to_string(page_.Top) + "\\margb" + std::to_string(page_.Bottom) +
              (page_.Width > page_.Height ? "\\landscape" : "") + CRLF);

  TKzExportToCellFile::WriteFileBegin();
}

void TKzExportToRTF::WriteFileEnd() {
  buffering_ = true;
  WriteString("\\par}");

  buffering_ = false;
  std::vector<std::string> fonts;
  fonts.reserve(fontNames_.size());
  for (std::size_t n = 0; n < fontNames_.size(); ++n)
    fonts.push_back("{\\f" + std::to_string(n) + " " + EscapeRTF(fontNames_[n], codePage_) + "}");
  WriteString(TableLines("{\\fonttbl", fonts));

  std::vector<std::string> colors;
  colors.reserve(colorValues_.size());
  for (const std::string& value : colorValues_) colors.push_back(ColorEntry(std::stoi(value)));
  WriteString(TableLines("{\\colortbl;", colors));

  if (vcl::TFileStream* out = OutputStream()) body_.CopyTo(*out);
  body_.Clear();
  fontNames_.clear();
  colorValues_.clear();
  TKzExportToCellFile::WriteFileEnd();
}

void TKzExportToRTF::WriteDimension(int ARowCount, int AColCount) {
  TKzExportToCellFile::WriteDimension(ARowCount, AColCount);
  columnWidths_.assign(static_cast<std::size_t>(std::max(AColCount, 0)), 0);
}

void TKzExportToRTF::WriteColWidth(int AIndex, int AWidth) {
  TKzExportToCellFile::WriteColWidth(AIndex, AWidth);
  // A character takes 260 twips, and a column is never narrower than the
  // narrowest column of a fitted table.
  if (AIndex >= 0 && static_cast<std::size_t>(AIndex) < columnWidths_.size()) {
    const int64_t twips = static_cast<int64_t>(std::max(AWidth, 0)) * 260 + 10;
    columnWidths_[static_cast<std::size_t>(AIndex)] =
        static_cast<int>(std::clamp<int64_t>(twips, MinimumColumnWidth, 1 << 20));
  }
}

// ---- Table and rows ----

void TKzExportToRTF::WriteTableBegin() {
  const bool nested = TableOpen();
  TKzExportToCellFile::WriteTableBegin();
  buffering_ = true;
  if (nested) {
    // A detail table starts inside its master row: that row ends first.
    FlushRow();
    tableRows_ = 0;
    return;
  }
  tableRows_ = 0;
  WriteString(std::string("\\par") + CRLF);
  // One column per visible column: the widths but the last (the column
  // count plus one), or the widest column's for every cell of a reversed
  // table, whose rows hold the visible columns.
  std::vector<int> natural = columnWidths_;
  if (!natural.empty()) natural.pop_back();
  if (Layout() == elReversedColumnar && !natural.empty())
    natural.assign(static_cast<std::size_t>(std::max(VisibleColumnCount(), 1)), natural.front());
  fittedWidths_ = FitColumnWidths(natural, std::max(page_.PrintableWidth() - 36, 0), MinimumColumnWidth);
}

void TKzExportToRTF::WriteTableEnd() {
  buffering_ = true;
  FlushRow();
  WriteString(std::string("\\pard") + CRLF);
  TKzExportToCellFile::WriteTableEnd();
}

void TKzExportToRTF::WriteRowBegin() {
  // A row begun inside another (a detail table's row) ends that one.
  if (TableOpen()) FlushRow();
  TKzExportToCellFile::WriteRowBegin();
}

void TKzExportToRTF::WriteRowEnd() {
  buffering_ = true;
  if (TableOpen())
    FlushRow();
  else
    WriteString(std::string(" \\par") + CRLF);
  TKzExportToCellFile::WriteRowEnd();
}

std::string TKzExportToRTF::BorderCodes(bool FirstRow, bool FirstCell) {
  const bool columns = Options().Contains(soColLines);
  const bool rows = Options().Contains(soRowLines);
  if (!columns && !rows) return std::string();
  // A single line of half a point in black, the colour registered once. A
  // cell draws its bottom and right lines; the top line only in the table's
  // first row and the left line only in a row's first cell, since the cells
  // around draw the others: the grid is whole at half the size.
  if (borderLine_.empty()) borderLine_ = "\\brdrs\\brdrw10\\brdrcf" + TableIndex(colorValues_, 1, "0");
  std::string codes;
  if (rows && FirstRow) codes += "\\clbrdrt" + borderLine_;
  if (rows) codes += "\\clbrdrb" + borderLine_;
  if (columns && FirstCell) codes += "\\clbrdrl" + borderLine_;
  if (columns) codes += "\\clbrdrr" + borderLine_;
  return codes;
}

int TKzExportToRTF::BeginCell(int Span) {
  rowOpen_ = true;
  int width = 0;
  for (int k = 0; k < std::max(Span, 1); ++k, ++rowPosition_) {
    width += rowPosition_ < fittedWidths_.size() ? fittedWidths_[rowPosition_] : MinimumColumnWidth;
  }
  rowWidths_.push_back(width);
  return width;
}

void TKzExportToRTF::FlushRow() {
  if (!rowOpen_) return;
  // Rows of one table mostly have the same cells: their definition is kept.
  const bool firstRow = tableRows_ == 0;
  if (rowWidths_ != definedWidths_ || definition_.empty() || firstRow || definedFirstRow_) {
    definition_ = "\\trowd\\trql\\trgaph0\\trleft36";
    int64_t x = 36;
    for (std::size_t i = 0; i < rowWidths_.size(); ++i) {
      x += rowWidths_[i];
      definition_ += CRLF + BorderCodes(firstRow, i == 0) + "\\cellx" + std::to_string(x);
    }
    definition_ += CRLF;
    definedWidths_ = rowWidths_;
    definedFirstRow_ = firstRow;
  }
  ++tableRows_;
  WriteString(definition_);
  rowCells_ += "\\row";
  rowCells_ += CRLF;
  WriteString(rowCells_);
  rowCells_.clear();
  rowWidths_.clear();
  rowPosition_ = 0;
  rowOpen_ = false;
}

// ---- Cells ----

void TKzExportToRTF::WriteData(bde::TField* Field, TCellType CellType, int /*ARow*/, int /*ACol*/,
                               const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                               vcl::TColor Background) {
  buffering_ = true;
  if (!TableOpen()) {
    WriteString(EncodeRTFMarkup(Text, codePage_));
    return;
  }
  const int width = BeginCell(1);
  if (IsGraphicValue(Field) || CellType == ctGraphic) {
    if (WritePictureCell(Field, Text, width)) return;
    // No image (an empty graphic field): an empty cell.
    WriteTextCell(std::string(), Alignment, Font, Background);
    return;
  }
  WriteTextCell(Text, Alignment, Font, Background);
}

void TKzExportToRTF::WriteMergedTitle(TCellType CellType, int ARow, int ACol, int ASpan,
                                      const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                                      vcl::TColor Background) {
  if (!TableOpen()) {
    WriteData(nullptr, CellType, ARow, ACol, Text, Alignment, Font, Background);
    return;
  }
  buffering_ = true;
  BeginCell(ASpan);
  WriteTextCell(Text, Alignment, Font, Background);
}

bool TKzExportToRTF::WritePictureCell(bde::TField* Field, const std::string& Text, int Width) {
  vcl::TPicture picture;
  if (Field != nullptr) {
    picture.LoadFromGraphicBlob(Field->IsNull() ? std::string() : Field->AsString());
  } else {
    picture.LoadFromBytes(Text);
  }
  if (picture.Empty()) return false;
  // The picture fills the cell less the paragraph's indents.
  rowCells_ +=
      "\\pard\\intbl\\li30\\ri30" + PictureGroup(picture.Bitmap(), std::max(Width - 60, 15)) + "\\cell";
  return true;
}

void TKzExportToRTF::WriteTextCell(const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                                   vcl::TColor Background) {
  std::string codes;
  if (Options().Contains(soColorsFonts)) {
    if (Font != nullptr) {
      codes += "\\f" + TableIndex(fontNames_, 0, Font->Name()) + "\\fs" + std::to_string(2 * Font->Size()) +
               FontStyleCodes(Font->Style());
    }
    const int32_t background = vcl::ColorToRGB(Background);
    if (background != vcl::clWhite)
      codes += "\\highlight" + TableIndex(colorValues_, 1, std::to_string(background));
    if (Font != nullptr) {
      const int32_t color = vcl::ColorToRGB(Font->Color());
      if (color != vcl::clWhite) codes += "\\cf" + TableIndex(colorValues_, 1, std::to_string(color));
    }
  }
  // The blank after control words ends them; it is not part of the text.
  rowCells_ += "\\pard\\intbl\\li30\\ri30" + AlignmentCode(Alignment) + "{" + codes +
               (codes.empty() ? "" : " ") + EscapeRTF(Text, codePage_) + "}\\cell";
}

}  // namespace kz
