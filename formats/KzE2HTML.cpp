// The HTML writer: page pattern around the table, table and row elements,
// cells with their attributes, header and footer lines, band captions.
#include "formats/KzE2HTML.h"

#include <algorithm>
#include <cmath>

#include "platform/bde/DB.h"
#include "platform/rtl/DateTime.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

constexpr const char* CRLF = "\r\n";

}  // namespace

TKzExportToHTML::TKzExportToHTML(vcl::TComponent* AOwner)
    : TKzExportToCellFile(AOwner), FHTMLPattern(std::make_unique<vcl::TStringList>()) {
  SetAddTitle(true);
  SetTableType(etHTML);
}

TKzExportToHTML::~TKzExportToHTML() = default;

const vcl::TPropertyTable& TKzExportToHTML::ClassProperties() {
  using C = TKzExportToHTML;
  // Chained to the nearest base class that publishes.
  static const vcl::TPropertyTable table(
      &TKzExportToCellFile::ClassProperties(),
      {vcl::ValueProp<C>("ActionAfterExport", &C::ActionAfterExport, &C::SetActionAfterExport),
       vcl::ValueProp<C>("FileName", &C::FileName, &C::SetFileName),
       vcl::ValueProp<C>("AddTitle", &C::AddTitle, &C::SetAddTitle),
       vcl::ValueProp<C>("CharacterSet", &C::CharacterSet, &C::SetCharacterSet),
       vcl::ObjectProp<C>("ExportStyle", &C::ExportStyle, &C::SetExportStyle),
       vcl::ObjectProp<C>("Header", &C::Header, &C::SetHeader),
       vcl::ObjectProp<C>("Footer", &C::Footer, &C::SetFooter),
       vcl::ValueProp<C>("HeaderFooterWithHTML", &C::HeaderFooterWithHTML,
                         &C::SetHeaderFooterWithHTML),
       vcl::ObjectProp<C>("HTMLPattern", &C::HTMLPattern, &C::SetHTMLPattern)});
  return table;
}

void TKzExportToHTML::SetHTMLPattern(const vcl::TStrings& Value) { FHTMLPattern->Assign(Value); }

std::string TKzExportToHTML::GetDefaultFileExt() { return ".HTM"; }

void TKzExportToHTML::GetFieldStr(bde::TField* Field, std::string& Text) {
  TKzExportToCellFile::GetFieldStr(Field, Text);
  if (Field == nullptr || !Options().Contains(soFieldMask) || Field->IsNull()) return;
  const bde::TFieldType type = Field->DataType();
  if (type != bde::ftDate && type != bde::ftTime && type != bde::ftDateTime) return;
  const rtl::TDateTime value = Field->AsDateTime();
  if (BlankIfZero() && value == 0) return;

  std::string pattern;
  if (type == bde::ftDate) {
    pattern = DataFormats()->DatePattern();
  } else if (type == bde::ftTime) {
    pattern = DataFormats()->TimePattern();
  } else {
    const bool hasTime = value - std::trunc(value) != 0;
    pattern = hasTime ? DataFormats()->DateTimePattern() : DataFormats()->DatePattern();
  }
  Text = rtl::FormatDateTime(pattern, value);
}

// ---- Files ----

void TKzExportToHTML::BeginFile(const std::string& FileName, int FileNumber) {
  if (FileNumber <= 0) FImageNumber = 1;
  TKzExportToCellFile::BeginFile(FileName, FileNumber);
}

void TKzExportToHTML::CreateFileStream(const std::string& FileName) {
  TKzExportToCellFile::CreateFileStream(FileName);
  FPageName = OutputStream() != nullptr ? FileName : std::string();
}

void TKzExportToHTML::WriteFileBegin() {
  TKzExportToCellFile::WriteFileBegin();
  // A page generated for a file that never reached its end is dropped too.
  if (FPatternGenerated) FHTMLPattern->Clear();
  FPatternGenerated = FHTMLPattern->Count() == 0;
  if (FPatternGenerated)
    FHTMLPattern->Add(DefaultHTMLPage(winapi::AnsiCodePage(), GetLanguageString(msgHtmlTitle)));
  FSpanAttribute.clear();
  FPatternLine = 0;

  // Prologue: the lines before "</BODY>".
  while (FPatternLine < FHTMLPattern->Count()) {
    const std::string line = FHTMLPattern->Get(FPatternLine);
    const auto p = FindBodyEnd(line);
    if (p != std::string::npos) {
      WriteString(line.substr(0, p) + CRLF);
      break;
    }
    WriteString(line + CRLF);
    ++FPatternLine;
  }
}

void TKzExportToHTML::WriteFileEnd() {
  TKzExportToCellFile::WriteFileEnd();
  // Epilogue: from "</BODY>" on.
  for (int i = FPatternLine; i < FHTMLPattern->Count(); ++i) {
    const std::string line = FHTMLPattern->Get(i);
    const auto p = FindBodyEnd(line);
    WriteString((p != std::string::npos ? line.substr(p) : line) + CRLF);
  }
  FPatternLine = FHTMLPattern->Count();
  if (FPatternGenerated) {
    FHTMLPattern->Clear();
    FPatternGenerated = false;
  }
  FPageName.clear();
}

void TKzExportToHTML::WriteDimension(int ARowCount, int AColCount) {
  TKzExportToCellFile::WriteDimension(ARowCount, AColCount);
  FColumnWidths.assign(static_cast<std::size_t>(std::max(AColCount, 0)), 0);
}

void TKzExportToHTML::WriteColWidth(int AIndex, int AWidth) {
  TKzExportToCellFile::WriteColWidth(AIndex, AWidth);
  if (AIndex >= 0 && static_cast<std::size_t>(AIndex) < FColumnWidths.size())
    FColumnWidths[static_cast<std::size_t>(AIndex)] = AWidth;
}

// ---- Tables and rows ----

void TKzExportToHTML::WriteTableBegin() {
  TKzExportToCellFile::WriteTableBegin();
  std::string attributes = Options().Contains(soColLines) || Options().Contains(soRowLines)
                               ? "border=\"1\""
                               : "border=\"0\"";
  if (OnGetExtHTMLTableParamsEvent) OnGetExtHTMLTableParamsEvent(this, attributes);
  if (const TKzEDataLevel* level = Statistic()->CurrentDataLevel()) {
    // A detail table sits in a row of its own, shifted right by empty cells.
    const int shift = level->ShiftCount();
    std::string row = "<tr>";
    for (int i = 0; i < shift; ++i) row += "<td>&nbsp;</td>";
    row += "<td colspan=" + std::to_string(Columns()->Count() - shift) + ">" + CRLF;
    WriteString(row);
  }
  WriteString("<table " + attributes + ">" + CRLF);
}

void TKzExportToHTML::WriteTableEnd() {
  TKzExportToCellFile::WriteTableEnd();
  WriteString(std::string("</table>") + CRLF + CRLF);
  if (Statistic()->CurrentDataLevel() != nullptr) WriteString(std::string("</td></tr>") + CRLF);
}

void TKzExportToHTML::WriteRowBegin() {
  TKzExportToCellFile::WriteRowBegin();
  if (!TableOpen()) return;
  std::string rowText;
  if (OnGetExtHTMLRowParamsEvent) OnGetExtHTMLRowParamsEvent(this, rowText);
  WriteString("<tr" + rowText + ">" + CRLF);
}

void TKzExportToHTML::WriteRowEnd() {
  if (TableOpen()) WriteString(std::string("</tr>") + CRLF);
  TKzExportToCellFile::WriteRowEnd();
}

// ---- Cells ----

void TKzExportToHTML::WriteData(bde::TField* Field, TCellType CellType, int ARow, int ACol,
                                const std::string& Text, vcl::TAlignment Alignment,
                                vcl::TFont* Font, vcl::TColor Background) {
  TKzExportToCellFile::WriteData(Field, CellType, ARow, ACol, Text, Alignment, Font, Background);
  const bool inTable = TableOpen();

  std::string& attributes = FAttributes;
  attributes.clear();
  if (Background != -1 && Options().Contains(soColorsFonts)) {
    if (Background != FBackground) {  // rows mostly repeat a few colours
      FBackground = Background;
      FBackgroundAttribute = ColorAttribute(Background, true);
    }
    attributes += FBackgroundAttribute;
    attributes += ' ';
  }
  if (inTable && Statistic()->CurrentLevel() == 0 && ACol >= 0 &&
      static_cast<std::size_t>(ACol) < FColumnWidths.size()) {
    const int width = FColumnWidths[static_cast<std::size_t>(ACol)];
    if (width > 0) {
      if (width != FWidth) {  // columns mostly repeat a few widths
        FWidth = width;
        // Widths are in characters; 16 pixels a character.
        FWidthAttribute = "width=\"" + std::to_string(16LL * width) + "\" ";
      }
      attributes += FWidthAttribute;
    }
  }
  if (!FSpanAttribute.empty()) {
    attributes += FSpanAttribute;
    attributes += ' ';
    FSpanAttribute.clear();
  }
  if (OnGetExtHTMLCellParamsEvent) {
    TKzEColumn* column = ACol >= 0 && ACol < Columns()->Count() ? Columns()->Items(ACol) : nullptr;
    OnGetExtHTMLCellParamsEvent(this, column, attributes);
  }
  const std::string align = AlignmentAttribute(Alignment);

  std::string& line = FLine;
  line.clear();
  if (!inTable) {
    if (FHeaderFooterWithHTML) {
      line += Text;  // HTML of the caller's settings, unchanged
    } else {
      line += "<p ";
      line += attributes;
      line += align;
      line += '>';
      AppendContent(line, Text, Font);
      line += "</p>";
    }
    line += CRLF;
    WriteString(line);
    return;
  }

  line += "  <td";
  if (!attributes.empty() || !align.empty()) {
    line += ' ';
    line += attributes;
    line += align;
  }
  line += '>';
  if (IsGraphicValue(Field)) {
    WritePictureCell(Field, line);
    return;
  }
  if (FHeaderFooterWithHTML) {
    AppendHTMLEscaped(line, Text);  // no font markup; an empty text stays empty
  } else {
    AppendContent(line, Text, Font);
  }
  line += "</td>";
  line += CRLF;
  WriteString(line);
}

void TKzExportToHTML::AppendContent(std::string& Line, const std::string& Text,
                                    const vcl::TFont* Font) const {
  const std::string escaped = Text.empty() ? std::string("&nbsp") : HTMLEscape(Text);
  Line += FontMarkup(escaped, Font);
}

void TKzExportToHTML::WriteMergedTitle(TCellType CellType, int ARow, int ACol, int ASpan,
                                       const std::string& Text, vcl::TAlignment Alignment,
                                       vcl::TFont* Font, vcl::TColor Background) {
  FSpanAttribute = ASpan > 1 ? "colspan=\"" + std::to_string(ASpan) + "\"" : std::string();
  TKzExportToCellFile::WriteMergedTitle(CellType, ARow, ACol, ASpan, Text, Alignment, Font,
                                        Background);
}

}  // namespace kz
