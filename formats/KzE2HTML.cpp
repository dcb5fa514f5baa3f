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

// Every line the writer produces ends in CR LF, on every platform.
constexpr const char* CRLF = "\r\n";

}  // namespace

// The pattern list starts empty, so unless one is assigned, WriteFileBegin generates the default
// page for each file.
TKzExportToHTML::TKzExportToHTML(vcl::TComponent* owner)
    : TKzExportToCellFile(owner), htmlPattern_(std::make_unique<vcl::TStringList>()) {
  SetAddTitle(true);
  SetTableType(etHTML);
}

TKzExportToHTML::~TKzExportToHTML() = default;

// The nine entries added here follow those of TKzExportToCellFile's table, which is passed as the
// chain.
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
       vcl::ValueProp<C>("HeaderFooterWithHTML", &C::HeaderFooterWithHTML, &C::SetHeaderFooterWithHTML),
       vcl::ObjectProp<C>("HTMLPattern", &C::HTMLPattern, &C::SetHTMLPattern)});
  return table;
}

void TKzExportToHTML::SetHTMLPattern(const vcl::TStrings& value) { htmlPattern_->Assign(value); }

std::string TKzExportToHTML::GetDefaultFileExt() { return ".HTM"; }

// The base class's text stays for a null field, when soFieldMask is off, for a null value, and for
// types other than date, time and date-time.
void TKzExportToHTML::GetFieldStr(bde::TField* field, std::string& text) {
  TKzExportToCellFile::GetFieldStr(field, text);
  if (field == nullptr || !Options().Contains(soFieldMask) || field->IsNull()) return;
  const bde::TFieldType type = field->DataType();
  if (type != bde::ftDate && type != bde::ftTime && type != bde::ftDateTime) return;
  const rtl::TDateTime value = field->AsDateTime();
  // Under BlankIfZero, a zero date keeps the base class's text.
  if (BlankIfZero() && value == 0) return;

  std::string pattern;
  if (type == bde::ftDate) {
    pattern = DataFormats()->DatePattern();
  } else if (type == bde::ftTime) {
    pattern = DataFormats()->TimePattern();
  } else {
    // A date-time with no fraction counts as a date: 45000.0 takes DatePattern, while 45000.5
    // takes DateTimePattern.
    const bool hasTime = value - std::trunc(value) != 0;
    pattern = hasTime ? DataFormats()->DateTimePattern() : DataFormats()->DatePattern();
  }
  text = rtl::FormatDateTime(pattern, value);
}

// ---- Files ----

void TKzExportToHTML::BeginFile(const std::string& fileName, int fileNumber) {
  // A file number of 0 or less starts a run, so the image numbers and the count of dropped control
  // bytes are reset. A later file of a split run keeps both.
  if (fileNumber <= 0) {
    imageNumber_ = 1;
    droppedControls_ = 0;
  }
  TKzExportToCellFile::BeginFile(fileName, fileNumber);
}

void TKzExportToHTML::CreateFileStream(const std::string& fileName) {
  TKzExportToCellFile::CreateFileStream(fileName);
  // If the base class opened no stream, the page name stays empty, and image files then go to the
  // temporary folder.
  pageName_ = OutputStream() != nullptr ? fileName : std::string();
}

void TKzExportToHTML::WriteFileBegin() {
  TKzExportToCellFile::WriteFileBegin();
  // A page generated for a file that never reached its end is dropped too.
  if (patternGenerated_) htmlPattern_->Clear();
  // Only an empty list counts as generated, which means a pattern the caller assigned is never
  // cleared.
  patternGenerated_ = htmlPattern_->Count() == 0;
  codePage_ = winapi::AnsiCodePage();
  if (patternGenerated_) htmlPattern_->Add(DefaultHTMLPage(codePage_, GetLanguageString(msgHtmlTitle)));
  spanAttribute_.clear();
  tables_.clear();
  patternLine_ = 0;

  // Prologue: the lines before "</BODY>".
  while (patternLine_ < htmlPattern_->Count()) {
    // The loop stops on the first line that holds "</BODY>" and writes only the part before it.
    // patternLine_ stays on that line for WriteFileEnd. A pattern with no "</BODY>" is written
    // whole here, which leaves nothing for the epilogue.
    const std::string line = htmlPattern_->Get(patternLine_);
    const auto p = FindBodyEnd(line);
    if (p != std::string::npos) {
      WriteString(line.substr(0, p) + CRLF);
      break;
    }
    WriteString(line + CRLF);
    ++patternLine_;
  }
}

void TKzExportToHTML::WriteFileEnd() {
  TKzExportToCellFile::WriteFileEnd();
  // Epilogue: from "</BODY>" on.
  for (int i = patternLine_; i < htmlPattern_->Count(); ++i) {
    const std::string line = htmlPattern_->Get(i);
    const auto p = FindBodyEnd(line);
    WriteString((p != std::string::npos ? line.substr(p) : line) + CRLF);
  }
  // Setting patternLine_ to the end means a second call writes no epilogue again.
  patternLine_ = htmlPattern_->Count();
  if (patternGenerated_) {
    htmlPattern_->Clear();
    patternGenerated_ = false;
  }
  pageName_.clear();
}

void TKzExportToHTML::WriteDimension(int rowCount, int colCount) {
  TKzExportToCellFile::WriteDimension(rowCount, colCount);
  // The widths are reset for each dimension. A negative column count leaves none.
  columnWidths_.assign(static_cast<std::size_t>(std::max(colCount, 0)), 0);
}

void TKzExportToHTML::WriteColWidth(int index, int width) {
  TKzExportToCellFile::WriteColWidth(index, width);
  // An index outside the dimension is ignored.
  if (index >= 0 && static_cast<std::size_t>(index) < columnWidths_.size())
    columnWidths_[static_cast<std::size_t>(index)] = width;
}

// ---- Tables and rows ----

void TKzExportToHTML::WriteTableBegin() {
  TKzExportToCellFile::WriteTableBegin();
  std::string attributes =
      Options().Contains(soColLines) || Options().Contains(soRowLines) ? "border=\"1\"" : "border=\"0\"";
  // The handler receives the border attribute and may change or replace it.
  if (OnGetExtHTMLTableParamsEvent) OnGetExtHTMLTableParamsEvent(this, attributes);
  // Example: shift 2 with 5 columns writes two empty cells, then colspan=3. WriteTableEnd closes
  // this cell and row.
  if (const TKzEDataLevel* level = Statistic()->CurrentDataLevel()) {
    // A detail table sits in a row of its own, shifted right by empty cells.
    const int shift = level->ShiftCount();
    std::string row = "<tr>";
    for (int i = 0; i < shift; ++i) row += "<td>&nbsp;</td>";
    row += "<td colspan=" + std::to_string(Columns()->Count() - shift) + ">" + CRLF;
    WriteString(row);
  }
  WriteString("<table " + attributes + ">" + CRLF);
  const int captionRows = CaptionRowCount();
  // The state is pushed for each table, so a nested detail table tracks its own caption rows above
  // the main table's.
  tables_.push_back(TTableState{captionRows, false});
  if (captionRows > 0) WriteString(std::string("<thead>") + CRLF);
}

int TKzExportToHTML::CaptionRowCount() const {
  // A table gets two caption rows only when it is the main table, bands are exported, and there is
  // at least one band; otherwise it gets one caption row.
  if (!AddTitle() || Layout() != elColumnar) return 0;
  const bool bandRow =
      Statistic()->CurrentDataLevel() == nullptr && Options().Contains(soExportBands) && Bands()->Count() > 0;
  return bandRow ? 2 : 1;
}

void TKzExportToHTML::WriteTableEnd() {
  TKzExportToCellFile::WriteTableEnd();
  if (!tables_.empty()) {
    const TTableState table = tables_.back();
    tables_.pop_back();
    // A table that ends while caption rows are still pending never opened its tbody, so only the
    // thead is closed.
    if (table.CaptionRowsLeft > 0) WriteString(std::string("</thead>") + CRLF);
    if (table.BodyOpen) WriteString(std::string("</tbody>") + CRLF);
  }
  WriteString(std::string("</table>") + CRLF + CRLF);
  // This closes the cell and row that WriteTableBegin opened around a detail table. It relies on
  // the data level being the same here as it was there.
  if (Statistic()->CurrentDataLevel() != nullptr) WriteString(std::string("</td></tr>") + CRLF);
}

void TKzExportToHTML::WriteRowBegin() {
  TKzExportToCellFile::WriteRowBegin();
  // Header and footer lines are written outside any table and get no row element.
  if (!TableOpen()) return;
  std::string rowText;
  // The handler's text goes right after "<tr", so it must begin with a space.
  if (OnGetExtHTMLRowParamsEvent) OnGetExtHTMLRowParamsEvent(this, rowText);
  WriteString("<tr" + rowText + ">" + CRLF);
}

void TKzExportToHTML::WriteRowEnd() {
  if (TableOpen()) WriteString(std::string("</tr>") + CRLF);
  // Each caption row counts down. After the last one, the thead is closed and the tbody opened:
  // with two caption rows, this happens after the second.
  if (TableOpen() && InCaptionRows() && --tables_.back().CaptionRowsLeft == 0) {
    WriteString(std::string("</thead>") + CRLF + "<tbody>" + CRLF);
    tables_.back().BodyOpen = true;
  }
  TKzExportToCellFile::WriteRowEnd();
}

// ---- Cells ----

void TKzExportToHTML::WriteData(bde::TField* field, TCellType cellType, int row, int col,
                                const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                                vcl::TColor background) {
  TKzExportToCellFile::WriteData(field, cellType, row, col, text, alignment, font, background);
  const bool inTable = TableOpen();
  const bool caption = inTable && InCaptionRows();
  // A caption's colour from the export style's alternating rows gives way
  // to the captions' own fill; a colour of the caller's own stays.
  const bool styleColor = ExportStyle()->Style() != esNormal;
  // A background of -1 means no colour. In caption rows the export style's alternating colour is
  // dropped, so CaptionStyle supplies the fill.
  const bool colored = background != -1 && Options().Contains(soColorsFonts) && !(caption && styleColor);

  std::string& attributes = attributes_;
  attributes.clear();
  if (caption) {
    // The caption's own fill is asked for only when no colour is written.
    attributes += CaptionStyle(!colored);
    attributes += ' ';
  }
  if (colored) {
    // The attribute text is rebuilt only when the colour changes.
    if (background != background_) {  // rows mostly repeat a few colours
      background_ = background;
      backgroundAttribute_ = ColorAttribute(background, true);
    }
    attributes += backgroundAttribute_;
    attributes += ' ';
  }
  // Widths go only on cells of level 0 inside a table, so detail tables get none.
  if (inTable && Statistic()->CurrentLevel() == 0 && col >= 0 &&
      static_cast<std::size_t>(col) < columnWidths_.size()) {
    const int width = columnWidths_[static_cast<std::size_t>(col)];
    if (width > 0) {
      if (width != width_) {  // columns mostly repeat a few widths
        // Example: a width of 10 characters gives width="160". The trailing space is part of the
        // cached text.
        width_ = width;
        // Widths are in characters; 16 pixels a character.
        widthAttribute_ = "width=\"" + std::to_string(16LL * width) + "\" ";
      }
      attributes += widthAttribute_;
    }
  }
  // A colspan set by WriteMergedTitle applies to the next cell only.
  if (!spanAttribute_.empty()) {
    attributes += spanAttribute_;
    attributes += ' ';
    spanAttribute_.clear();
  }
  if (OnGetExtHTMLCellParamsEvent) {
    // For a col outside Columns, the handler receives nullptr.
    TKzEColumn* column = col >= 0 && col < Columns()->Count() ? Columns()->Items(col) : nullptr;
    OnGetExtHTMLCellParamsEvent(this, column, attributes);
  }
  // A <th> centres its text unless told otherwise.
  const std::string align = caption && alignment == vcl::taLeftJustify ? std::string("align=\"left\"")
                                                                       : AlignmentAttribute(alignment);

  std::string& line = line_;
  line.clear();
  // Outside a table, in HTML mode, the text is written raw, and the attributes and alignment are
  // dropped.
  if (!inTable) {
    if (headerFooterWithHTML_) {
      line += text;  // HTML of the caller's settings, unchanged
    } else {
      line += "<p ";
      line += attributes;
      line += align;
      line += '>';
      AppendContent(line, text, font);
      line += "</p>";
    }
    line += CRLF;
    WriteString(line);
    return;
  }

  const char* const element = caption ? "th" : "td";
  line += "  <";
  line += element;
  // Each attribute ends with a space, so the alignment can follow directly.
  if (!attributes.empty() || !align.empty()) {
    line += ' ';
    line += attributes;
    line += align;
  }
  line += '>';
  // WritePictureCell completes and writes the line itself.
  if (IsGraphicValue(field)) {
    WritePictureCell(field, line);
    return;
  }
  if (headerFooterWithHTML_) {
    // In HTML mode an empty text gives an empty cell, with no "&nbsp".
    droppedControls_ += AppendHTMLEscaped(line, text, codePage_);  // no font markup; empty stays empty
  } else {
    AppendContent(line, text, font);
  }
  line += "</";
  line += element;
  line += '>';
  line += CRLF;
  WriteString(line);
}

void TKzExportToHTML::AppendContent(std::string& line, const std::string& text, const vcl::TFont* font) {
  const bool markup = font != nullptr && Options().Contains(soColorsFonts);
  if (markup) {
    // Cells mostly repeat a few fonts: the tags of the last one are kept.
    const vcl::TFontStyles style = font->Style();
    // Only bold, italic and underline take part in the comparison with the last font.
    const int styleBits = (style.Contains(vcl::fsBold) ? 1 : 0) | (style.Contains(vcl::fsItalic) ? 2 : 0) |
                          (style.Contains(vcl::fsUnderline) ? 4 : 0);
    if (!fontTagsValid_ || font->Name() != fontName_ || font->Size() != fontSize_ ||
        font->Color() != fontColor_ || styleBits != fontStyle_) {
      fontName_ = font->Name();
      fontSize_ = font->Size();
      fontColor_ = font->Color();
      fontStyle_ = styleBits;
      // FontTag is called once, with a one-byte marker as its text, and the result is split at the
      // marker into opening and closing tags. These tags are reused around each cell until the
      // font changes.
      const std::string tagged = FontTag("\x01", font);
      const auto at = tagged.find('\x01');
      fontOpen_ = tagged.substr(0, at);
      fontClose_ = tagged.substr(at + 1);
      fontTagsValid_ = true;
    }
    line += fontOpen_;
  }
  const std::size_t start = line.size();
  droppedControls_ += AppendHTMLEscaped(line, text, codePage_);
  // If nothing was appended, because the text was empty or held only control bytes, the cell still
  // gets "&nbsp".
  if (line.size() == start) line += "&nbsp";
  if (markup) line += fontClose_;
}

void TKzExportToHTML::WriteMergedTitle(TCellType cellType, int row, int col, int span,
                                       const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                                       vcl::TColor background) {
  // This must be set before the base call. The next WriteData takes it and clears it. A span of 1
  // or less clears it at once.
  spanAttribute_ = span > 1 ? "colspan=\"" + std::to_string(span) + "\"" : std::string();
  TKzExportToCellFile::WriteMergedTitle(cellType, row, col, span, text, alignment, font, background);
}

}  // namespace kz
