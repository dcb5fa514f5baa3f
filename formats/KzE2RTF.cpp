// The RTF writer: document header and page setup, font and colour tables in
// front of the buffered body, the table's row definition, rows and cells,
// header and footer lines as paragraphs.
#include "formats/KzE2RTF.h"

#include <algorithm>

#include "platform/bde/DB.h"
#include "platform/vcl/ImageBytes.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

constexpr const char* CRLF = "\r\n";

}  // namespace

TKzExportToRTF::TKzExportToRTF(vcl::TComponent* owner) : TKzExportToCellFile(owner) { SetTableType(etRTF); }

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

void TKzExportToRTF::WriteString(const std::string& text) {
  if (!buffering_) {
    TKzExportToCellFile::WriteString(text);
  } else if (OutputStream() != nullptr) {
    body_.Append(text);
  }
}

// ---- Document ----

void TKzExportToRTF::BeginFile(const std::string& fileName, int fileNumber) {
  if (fileNumber <= 0) droppedControls_ = 0;
  TKzExportToCellFile::BeginFile(fileName, fileNumber);
}

void TKzExportToRTF::WriteFileBegin() {
  body_.Clear();
  fontNames_.clear();
  colorValues_.clear();
  rowOpen_ = false;
  row_ = TRow();
  sampling_ = false;
  sample_.clear();
  definedWidths_.clear();
  definition_.clear();
  codePage_ = winapi::AnsiCodePage();
  page_ = DocumentPage(*PageSetup(), PaperLocale.empty() ? PaperLocaleName() : PaperLocale);
  fontSize_ = DefaultFontSize;
  created_ = Clock ? Clock() : rtl::Now();

  buffering_ = false;
  WriteString("{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage_) + "\\uc1" + CRLF);
  // The tables, the paper and the font size are known once the table has
  // been measured: the body is collected and the document's head is written
  // in front of it at the end.
  buffering_ = true;
  TKzExportToCellFile::WriteFileBegin();
}

std::string TKzExportToRTF::DocumentHead() const {
  const std::string generator = EncodeRTFMarkup(KeyGenerator(), codePage_);
  std::string head = "{\\*\\generator " + generator + ";}" + "{\\info{\\operator " + generator + "}" +
                     "{\\*\\company Quarnel Software}" + "{\\creatim\\" + CreationTimeText(created_) + "}" +
                     "{\\title " + generator + "}" + "}" + CRLF;
  head += "{\\header \\pard\\plain {" + generator + " \\par }}" + CRLF;
  head += "\\paperw" + std::to_string(page_.Width) + "\\paperh" + std::to_string(page_.Height) + "\\margl" +
          std::to_string(page_.Left) + "\\margr" + std::to_string(page_.Right) + "\\margt" +
          std::to_string(page_.Top) + "\\margb" + std::to_string(page_.Bottom) +
          (page_.Width > page_.Height ? "\\landscape" : "") + CRLF;
  // A smaller font for a wide table, for the whole body.
  if (fontSize_ != DefaultFontSize) head += "\\fs" + std::to_string(2 * fontSize_) + CRLF;
  return head;
}

void TKzExportToRTF::WriteFileEnd() {
  buffering_ = true;
  FlushRow();
  EndSample();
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
  WriteString(DocumentHead());

  if (vcl::TFileStream* out = OutputStream()) body_.CopyTo(*out);
  body_.Clear();
  fontNames_.clear();
  colorValues_.clear();
  TKzExportToCellFile::WriteFileEnd();
}

void TKzExportToRTF::WriteDimension(int rowCount, int colCount) {
  TKzExportToCellFile::WriteDimension(rowCount, colCount);
  columnWidths_.assign(static_cast<std::size_t>(std::max(colCount, 0)), 0);
}

void TKzExportToRTF::WriteColWidth(int index, int width) {
  TKzExportToCellFile::WriteColWidth(index, width);
  // A character takes 260 twips, and a column is never narrower than the
  // narrowest column of a fitted table.
  if (index >= 0 && static_cast<std::size_t>(index) < columnWidths_.size()) {
    const int64_t twips = static_cast<int64_t>(std::max(width, 0)) * 260 + 10;
    columnWidths_[static_cast<std::size_t>(index)] =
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
    EndSample();
    tableRows_ = 0;
    return;
  }
  tableRows_ = 0;
  headerRowsLeft_ = Layout() == elColumnar ? TitleRowCount() : 0;
  WriteString(std::string("\\par") + CRLF);
  // One column per visible column: the widths but the last (the column
  // count plus one), or the widest column's for every cell of a reversed
  // table, whose rows hold the visible columns.
  naturalWidths_ = columnWidths_;
  if (!naturalWidths_.empty()) naturalWidths_.pop_back();
  if (Layout() == elReversedColumnar && !naturalWidths_.empty())
    naturalWidths_.assign(static_cast<std::size_t>(std::max(VisibleColumnCount(), 1)),
                          naturalWidths_.front());
  fittedWidths_ = naturalWidths_;
  sample_.clear();
  sampling_ = true;
}

void TKzExportToRTF::WriteTableEnd() {
  buffering_ = true;
  FlushRow();
  EndSample();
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

std::string TKzExportToRTF::BorderCodes(bool firstRow, bool firstCell) {
  const bool columns = Options().Contains(soColLines);
  const bool rows = Options().Contains(soRowLines);
  if (!columns && !rows) return std::string();
  // A single line of half a point in the automatic colour, black. A cell
  // draws its bottom and right lines; the top line only in the table's first
  // row and the left line only in a row's first cell, since the cells around
  // draw the others: the grid is whole at half the size.
  constexpr std::string_view line = "\\brdrs\\brdrw10";
  std::string codes;
  for (const auto& [wanted, side] :
       {std::pair{rows && firstRow, "\\clbrdrt"}, std::pair{rows, "\\clbrdrb"},
        std::pair{columns && firstCell, "\\clbrdrl"}, std::pair{columns, "\\clbrdrr"}}) {
    if (!wanted) continue;
    codes += side;
    codes += line;
  }
  return codes;
}

void TKzExportToRTF::BeginCell(int span, TKzERTFExtent need) {
  if (!rowOpen_) {
    row_.Header = headerRowsLeft_ > 0;
    if (row_.Header) --headerRowsLeft_;
  }
  rowOpen_ = true;
  row_.Spans.push_back(std::max(span, 1));
  row_.Lengths.emplace_back(0, 0);
  if (sampling_) row_.Needs.push_back(need);
}

void TKzExportToRTF::FlushRow() {
  if (!rowOpen_) return;
  rowOpen_ = false;
  if (sampling_) {
    sample_.push_back(std::move(row_));
    row_ = TRow();
    if (sample_.size() >= SampleRows) EndSample();
    return;
  }
  EmitRow(row_);
  row_.Spans.clear();
  row_.Lengths.clear();
  row_.Cells.clear();
  row_.Pictures.clear();
}

void TKzExportToRTF::EndSample() {
  if (!sampling_) return;
  sampling_ = false;
  // What each column's widest value or caption asks for; a cell over
  // several columns tells none of them.
  TKzERTFExtent empty;
  empty.PerPoint = true;
  std::vector<TKzERTFExtent> needs(naturalWidths_.size(), empty);
  for (const TRow& row : sample_) {
    std::size_t position = 0;
    for (std::size_t k = 0; k < row.Spans.size(); position += static_cast<std::size_t>(row.Spans[k++])) {
      if (row.Spans[k] != 1 || position >= needs.size() || k >= row.Needs.size()) continue;
      // Text and pictures in one column (a caption over pictures): the
      // picture's twips count as text of the same width at the default size.
      TKzERTFExtent cell = row.Needs[k];
      if (!cell.PerPoint) {
        cell.Word = std::max(cell.Word - 120, 0) / DefaultFontSize + 120;
        cell.Line = std::max(cell.Line - 120, 0) / DefaultFontSize + 120;
      }
      TKzERTFExtent& column = needs[position];
      column.Word = std::max(column.Word, cell.Word);
      column.Line = std::max(column.Line, cell.Line);
      column.Picture = column.Picture || cell.Picture;
    }
  }
  LayOutTable(needs);
  for (const TRow& row : sample_) EmitRow(row);
  sample_.clear();
  sample_.shrink_to_fit();
}

void TKzExportToRTF::LayOutTable(const std::vector<TKzERTFExtent>& needs) {
  const std::size_t n = needs.size();
  auto available = [](const TKzERTFPage& page) { return std::max(page.PrintableWidth() - 36, 0); };
  // Columns of long text (memos): lines wider than half the page.
  // Pictures are no text: they are made smaller to fit instead.
  // Together they keep at least half of the width, the others share the rest.
  std::vector<bool> isLong(n, false);
  std::size_t longCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    isLong[i] = !needs[i].Picture && needs[i].LineAt(DefaultFontSize) > available(page_) / 2;
    longCount += isLong[i];
  }
  if (longCount == n) {
    isLong.assign(n, false);
    longCount = 0;
  }
  std::vector<int> words(n), lines(n);
  // The width the short columns have, and the width all columns need
  // unbroken, at a font size.
  auto shortRoom = [&](const TKzERTFPage& page) {
    return longCount == 0 ? available(page) : available(page) / 2;
  };
  auto measure = [&](int pointSize) {
    int64_t unbroken = 0;
    for (std::size_t i = 0; i < n; ++i) {
      words[i] = needs[i].WordAt(pointSize, UnbrokenWordUnits);
      lines[i] = needs[i].LineAt(pointSize);
      if (!isLong[i]) unbroken += std::max(words[i], std::min(naturalWidths_[i], MinimumColumnWidth));
    }
    return unbroken;
  };
  // Fonts of the caller's choice keep their size. Otherwise: landscape when
  // the words do not fit upright, then smaller type down to the minimum.
  int size = DefaultFontSize;
  int64_t natural = 0;
  for (const int width : naturalWidths_) natural += width;
  if (!Options().Contains(soColorsFonts) && natural > available(page_) && measure(size) > shortRoom(page_)) {
    if (PageSetup()->Orientation() == emDefault && page_.Width < page_.Height)
      std::swap(page_.Width, page_.Height);
    while (size > MinimumFontSize && measure(size) > shortRoom(page_)) --size;
  }
  measure(size);
  fontSize_ = size;
  if (longCount == 0) {
    // A column narrower by nature than its longest word is widened to it.
    std::vector<int> natural(naturalWidths_);
    for (std::size_t i = 0; i < n; ++i) natural[i] = std::max(natural[i], words[i]);
    fittedWidths_ = FitColumnWidths(natural, words, lines, available(page_), MinimumColumnWidth);
    return;
  }
  // The short columns fitted first, in what they need up to their share;
  // the long ones take what is left, in proportion to their lines.
  std::vector<int> shortNatural, shortWords, shortLines;
  int64_t longLines = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (isLong[i]) {
      longLines += lines[i];
      continue;
    }
    // A short column needs no more than its longest line.
    // A short column needs no more than its longest line, and no less than
    // its longest unbroken word.
    shortNatural.push_back(std::max(std::min(naturalWidths_[i], lines[i]), words[i]));
    shortWords.push_back(words[i]);
    shortLines.push_back(lines[i]);
  }
  // When even the smallest type does not fit the short columns' words into
  // their half, they take what their words need: numbers and dates are not
  // broken for a wider memo (which keeps at least a third of the width).
  const int64_t room = std::min<int64_t>(std::max<int64_t>(shortRoom(page_), measure(size)),
                                         available(page_) - available(page_) / 3);
  const std::vector<int> shortWidths =
      FitColumnWidths(shortNatural, shortWords, shortLines, static_cast<int>(room), MinimumColumnWidth);
  int64_t used = 0;
  for (const int width : shortWidths) used += width;
  const int64_t left = std::max<int64_t>(available(page_) - used, 0);
  fittedWidths_.assign(n, 0);
  for (std::size_t i = 0, k = 0; i < n; ++i) {
    fittedWidths_[i] = isLong[i]
                           ? std::max(static_cast<int>(lines[i] * left / std::max<int64_t>(longLines, 1)),
                                      MinimumColumnWidth)
                           : shortWidths[k++];
  }
}

bool TKzExportToRTF::RowFitsPage(const TRow& row) const {
  // Lines of 1.2 times the font size; each cell's text wrapped at its width.
  const int64_t pageHeight = static_cast<int64_t>(page_.Height) - page_.Top - page_.Bottom;
  const int64_t lineHeight = static_cast<int64_t>(fontSize_) * 24;
  for (std::size_t k = 0; k < row.Lengths.size() && k < rowWidths_.size(); ++k) {
    const auto [units, breaks] = row.Lengths[k];
    const int64_t width = std::max(rowWidths_[k] - 60, 60);
    const int64_t lines = breaks + 1 + units * fontSize_ / width;
    if (lines * lineHeight > pageHeight) return false;
  }
  return true;
}

void TKzExportToRTF::EmitRow(const TRow& row) {
  rowWidths_.clear();
  std::size_t position = 0;
  for (const int span : row.Spans) {
    int width = 0;
    for (int k = 0; k < span; ++k, ++position)
      width += position < fittedWidths_.size() ? fittedWidths_[position] : MinimumColumnWidth;
    rowWidths_.push_back(width);
  }
  // Rows of one table mostly have the same cells: their definition is kept.
  // Caption rows repeat on every page; a row stays on one page unless it is
  // taller than a page.
  const bool firstRow = tableRows_ == 0;
  const std::string flags = std::string(row.Header ? "\\trhdr" : "") + (RowFitsPage(row) ? "\\trkeep" : "");
  if (rowWidths_ != definedWidths_ || definition_.empty() || firstRow || definedFirstRow_ ||
      flags != definedFlags_) {
    // The gap of 30 twips each side of a cell keeps its text off the lines.
    definition_ = "\\trowd" + flags + "\\trql\\trgaph30\\trleft36";
    int64_t x = 36;
    for (std::size_t i = 0; i < rowWidths_.size(); ++i) {
      x += rowWidths_[i];
      definition_ += BorderCodes(firstRow, i == 0) + "\\cellx" + std::to_string(x);
    }
    definition_ += CRLF;
    definedWidths_ = rowWidths_;
    definedFirstRow_ = firstRow;
    definedFlags_ = flags;
  }
  ++tableRows_;
  WriteString(definition_);
  // A picture fills its cell less the gaps on either side.
  std::size_t done = 0;
  for (const TRow::TPicture& picture : row.Pictures) {
    WriteString(row.Cells.substr(done, picture.Offset - done));
    const int width = picture.Cell < rowWidths_.size() ? rowWidths_[picture.Cell] : MinimumColumnWidth;
    WriteString(PictureHead(picture.Width, picture.Height, std::max(width - 60, 15), picture.Kind));
    done = picture.Offset;
  }
  WriteString(done == 0 ? row.Cells : row.Cells.substr(done));
  WriteString(std::string("\\row") + CRLF);
}

// ---- Cells ----

void TKzExportToRTF::WriteData(bde::TField* field, TCellType cellType, int /*row*/, int /*col*/,
                               const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                               vcl::TColor background) {
  buffering_ = true;
  if (!TableOpen()) {
    WriteString(EncodeRTFMarkup(text, codePage_));
    return;
  }
  if (IsGraphicValue(field) || cellType == ctGraphic) {
    if (WritePictureCell(field, text)) return;
    // No image (an empty graphic field): an empty cell.
    WriteTextCell(std::string(), alignment, font, background);
    return;
  }
  WriteTextCell(text, alignment, font, background);
}

void TKzExportToRTF::WriteMergedTitle(TCellType cellType, int row, int col, int span, const std::string& text,
                                      vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) {
  if (!TableOpen()) {
    WriteData(nullptr, cellType, row, col, text, alignment, font, background);
    return;
  }
  buffering_ = true;
  WriteTextCell(text, alignment, font, background, span);
}

bool TKzExportToRTF::WritePictureCell(bde::TField* field, const std::string& text) {
  const std::string value = field == nullptr ? text : field->IsNull() ? std::string() : field->AsString();
  const vcl::TImageInfo image = vcl::RecognizeImage(value);
  std::string_view kind = "\\dibitmap0";
  int pixelsWide = 0, pixelsHigh = 0;
  vcl::TPicture picture;
  if (image.Kind == vcl::ikPng || image.Kind == vcl::ikJpeg) {
    // Readers take PNG and JPEG images as they are.
    kind = image.Kind == vcl::ikPng ? "\\pngblip" : "\\jpegblip";
    // An image that does not say its size is shown an inch square.
    pixelsWide = image.Width > 0 ? image.Width : 96;
    pixelsHigh = image.Height > 0 ? image.Height : 96;
  } else if (image.Kind == vcl::ikGif) {
    // RTF has no picture form for GIF: the cell says what it holds.
    WriteTextCell("(GIF picture)", vcl::taLeftJustify, nullptr, vcl::clWhite);
    return true;
  } else {
    if (field != nullptr)
      picture.LoadFromGraphicBlob(value);
    else
      picture.LoadFromBytes(value);
    if (picture.Empty()) return false;
    pixelsWide = picture.Bitmap().Width();
    pixelsHigh = picture.Bitmap().Height();
  }
  // A picture is made smaller to fit its cell, down to an inch.
  const int width = pixelsWide * 15 + 60;
  TKzERTFExtent need{std::min(width, 1440), width};
  need.Picture = true;
  BeginCell(1, need);
  row_.Cells += "\\pard\\intbl";
  row_.Pictures.push_back({row_.Cells.size(), row_.Spans.size() - 1, pixelsWide, pixelsHigh, kind});
  if (kind == "\\dibitmap0") {
    AppendHex(row_.Cells, picture.Bitmap().Dib());
  } else {
    AppendHex(row_.Cells, image.Bytes(value));
  }
  row_.Cells += " }\\cell";
  return true;
}

void TKzExportToRTF::WriteTextCell(const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                                   vcl::TColor background, int span) {
  const bool fonts = Options().Contains(soColorsFonts) && font != nullptr;
  TKzERTFExtent need;
  if (sampling_) {
    need = TextExtent(text, fonts ? font->Size() : 1);
    need.PerPoint = !fonts;
  }
  BeginCell(span, need);
  row_.Lengths.back() = TextLength(text);
  std::string codes;
  if (Options().Contains(soColorsFonts)) {
    if (font != nullptr) {
      codes += "\\f" + TableIndex(fontNames_, 0, font->Name()) + "\\fs" + std::to_string(2 * font->Size()) +
               FontStyleCodes(font->Style());
    }
    const int32_t backgroundRgb = vcl::ColorToRGB(background);
    if (backgroundRgb != vcl::clWhite)
      codes += "\\highlight" + TableIndex(colorValues_, 1, std::to_string(backgroundRgb));
    if (font != nullptr) {
      const int32_t color = vcl::ColorToRGB(font->Color());
      if (color != vcl::clWhite) codes += "\\cf" + TableIndex(colorValues_, 1, std::to_string(color));
    }
  }
  // The blank after control words ends them; it is not part of the text.
  std::string& cells = row_.Cells;
  cells += "\\pard\\intbl";
  cells += AlignmentCode(alignment);
  cells += '{';
  if (!codes.empty()) {
    cells += codes;
    cells += ' ';
  }
  droppedControls_ += AppendEscapedRTF(cells, text, codePage_);
  cells += "}\\cell";
}

}  // namespace kz
