#pragma once
// KzE2RTF: the Rich Text Format writer.
//
// TKzExportToRTF writes the cells of the cell-file exporter as one RTF
// document per output file: a document header with generator and information
// groups, a page header, the paper size and margins, one table of title rows
// and records, and the Header and Footer lines as paragraphs.
//
// Every table row carries its own row definition, whose cell widths are the
// columns' natural widths brought down to the printable width of the page
// (never below a minimum per column), so that every reader sees one row per
// record and the table fits the paper. A table whose words do not fit the
// upright page turns it on its side, then takes smaller type down to 8
// points before a word is broken; columns of long text (memos) take what the
// others leave. Caption rows repeat on every page and a row stays on one page
// unless it is taller than a page.
//
// The font and colour tables, the paper and the font size must stand before
// the body but are known only after the table has been measured or the last
// cell written. So the first line of the document goes straight to the file,
// the rest is collected in a body buffer (memory first, an unnamed temporary
// file once it grows large), and at the end of the file the tables and the
// document's head are written and the body is copied behind them.
//
// Files: KzE2RTF.cpp (the class: document, tables, rows, cells),
// KzE2RTF_Codes.cpp (escaping, creation time, font styles, table entries,
// margins, pictures), KzE2RTF_Page.cpp (paper, margins, column widths),
// KzE2RTF_Body.cpp (the body buffer).

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cellfile/KzE2Cell.h"
#include "engine/KzEEngine.h"
#include "platform/rtl/DateTime.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/TypInfo.h"

namespace kz {

// ---- RTF pieces (KzE2RTF_Codes.cpp) ----

// Cell text as RTF in code page CodePage (the run's ANSI code page): "\", "{"
// and "}" get a backslash in front and a line break (CR LF, a lone CR or a
// lone LF) becomes "\line ". Characters outside ASCII become \'hh (two
// lower-case hex digits, one per byte) in a single- or double-byte code page;
// in UTF-8 (65001) they become "\uN\'3f" (a "?" for readers without
// Unicode) with N the UTF-16 unit as a signed 16-bit number (a character
// beyond the BMP as its surrogate pair, a byte that is no UTF-8 as U+FFFD).
// A tab becomes "\tab "; the other control bytes (IsUnwrittenControl) are
// left out. Every other byte is copied.
std::string EscapeRTF(std::string_view text, int codePage);
// EscapeRTF appending to Out; returns the number of control bytes left out.
std::size_t AppendEscapedRTF(std::string& out, std::string_view text, int codePage);

// RTF written by the user (header and footer lines): its ASCII is copied as
// it stands, only the characters outside ASCII are encoded as by EscapeRTF.
std::string EncodeRTFMarkup(std::string_view text, int codePage);

// "yr2002\mo3\dy5" for the date of Moment, followed by "\hr14\min7" unless
// the time of day is exactly midnight. Seconds are not written.
std::string CreationTimeText(rtl::TDateTime moment);

// "\i" for italic, "\b" for bold, "\ul" for underlined, in this order;
// strike-out has no code.
std::string FontStyleCodes(vcl::TFontStyles style);

// The number of Value in List (found without regard to letter case, added at
// the end when missing): its position + Offset, in decimal.
std::string TableIndex(std::vector<std::string>& list, int offset, const std::string& value);

// A margin in twips: the margin in its Measure unit times the twips per unit
// (inch 1440, centimetre 567, point 20, pica 240), rounded to the nearest
// whole twip (halves to the even neighbour) and kept within the int range.
int MarginTwips(float margin, TKzEMeasure measure);

// "\qr" for right-justified, "\qc" for centred, empty for left-justified.
std::string_view AlignmentCode(vcl::TAlignment alignment);

// "\red<r>\green<g>\blue<b>;" of an RGB value in $00BBGGRR form.
std::string ColorEntry(int32_t rgb);

// A font or colour table: Start, then the entries, a line ending (CR LF)
// whenever the next entry would make the line 255 characters or longer (an
// entry is never split; characters, not bytes, are counted), and "}" CR LF
// at the end.
std::string TableLines(const std::string& start, const std::vector<std::string>& entries);

// "{\pict\dibitmap0\picwW\pichH\picwgoalGW\pichgoalGH <hex> }": the
// device-independent form of Bitmap (its information header, colour table
// and pixel rows) as upper-case hex digits. The picture is shown at 96 pixels
// an inch, made smaller in proportion when it would be wider than MaxWidth
// twips. It is PictureHead followed by PictureData.
std::string PictureGroup(const vcl::TBitmap& bitmap, int maxWidth);
// "{\pict<Kind>\picwW\pichH\picwgoalGW\pichgoalGH " of a picture of
// Width x Height pixels; Kind is "\dibitmap0" (a device-independent
// bitmap), "\pngblip" or "\jpegblip" (the file image itself).
std::string PictureHead(int width, int height, int maxWidth, std::string_view kind = "\\dibitmap0");
// The hex digits of Bitmap's device-independent form and " }".
std::string PictureData(const vcl::TBitmap& bitmap);
// Bytes as upper-case hex digits, appended to Out as one block.
void AppendHex(std::string& out, std::string_view bytes);

// ---- Paper, margins and column widths (KzE2RTF_Page.cpp) ----

// The page in twips.
struct TKzERTFPage {
  int Width = 0, Height = 0;
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  // The width between the margins (never below 0).
  int PrintableWidth() const;
};

// The paper of a locale name as in LANG: Letter (12240 x 15840 twips) for
// the C and POSIX locales and the countries of the Americas that use it (the
// United States, Canada, Mexico, ...), A4 (11907 x 16840) elsewhere.
TKzERTFPage PaperForLocale(const std::string& localeName);

// The locale that chooses the paper: LC_ALL, LC_PAPER, LANG, else "C".
std::string PaperLocaleName();

// The page of a document: the locale's paper, turned on its side when
// PageSetup says landscape; the margins of PageSetup, or 2 cm (1134 twips)
// each when it keeps the defaults. Negative margins count as 0.
TKzERTFPage DocumentPage(const TKzEPageSetup& pageSetup, const std::string& localeName);

// The twips that a cell's text takes in a font of PointSize points, with
// room for the cell's indents: a rough measure that errs on the wide side
// (capitals and East Asian characters count wider).
struct TKzERTFExtent {
  int Word = 0;  // its longest word, the narrowest the cell can be unbroken
  int Line = 0;  // its longest line, the widest it needs
  // Measured for a 1-point font (TextExtent(text, 1)): the extent grows with
  // the font size. A picture's extent is in twips whatever the font.
  bool PerPoint = false;
  bool Picture = false;  // the extent of a picture, not of text
  // The extent in a font of PointSize points; a word counts with at most
  // WordLimit twentieths of a point per point (longer words may break).
  int WordAt(int pointSize, int wordLimit) const {
    return PerPoint ? std::min(Word - 120, wordLimit) * pointSize + 120 : Word;
  }
  int LineAt(int pointSize) const { return PerPoint ? (Line - 120) * pointSize + 120 : Line; }
};
TKzERTFExtent TextExtent(std::string_view text, int pointSize);

// How long a cell's text runs, cheaply: its characters at an average width,
// in twentieths of a point per point, and the number of its line breaks.
std::pair<int64_t, int> TextLength(std::string_view text);

// Column widths that fit Available twips. Natural (the display widths) as it
// is when its sum fits. Otherwise each column gets at least its longest word
// (Words); columns whose longest line (Lines) needs no more than an even
// share of the room left take their lines, and the other columns (long
// text, memos) share what is left in proportion to what their lines need
// beyond their words. When even the words do
// not fit, the longest words are broken first; a column is never made
// narrower than Minimum (one narrower by nature keeps its width), so that the
// sum may still exceed Available when there are many columns. Room left over
// once every line fits goes to the columns up to their natural widths, the
// narrowest first.
std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& words,
                                 const std::vector<int>& lines, int available, int minimum);

// ---- The body buffer (KzE2RTF_Body.cpp) ----

// Bytes collected in memory up to MemoryLimit, continued in an unnamed
// temporary file beyond it, and copied out in order.
class TKzERTFBody {
 public:
  static constexpr std::size_t DefaultMemoryLimit = 4 * 1024 * 1024;

  explicit TKzERTFBody(std::size_t memoryLimit = DefaultMemoryLimit);
  ~TKzERTFBody();
  TKzERTFBody(const TKzERTFBody&) = delete;
  TKzERTFBody& operator=(const TKzERTFBody&) = delete;

  void Append(std::string_view bytes);
  // Drops the content and the temporary file, gives the memory back.
  void Clear();
  // Writes the whole content to Target.
  void CopyTo(vcl::TStream& target);

  int64_t Size() const;
  // True once the content continues in the temporary file.
  bool Spilled() const { return spill_ != nullptr; }

 private:
  void Spill();

  std::size_t memoryLimit_;
  std::string memory_;
  std::unique_ptr<vcl::TFileStream> spill_;
};

// ---- The writer ----

class TKzExportToRTF : public TKzExportToCellFile {
 public:
  // Narrowest column when the table is fitted to the page: 0.4 inch.
  static constexpr int MinimumColumnWidth = 576;
  // The rows of a table measured before its columns are fitted: the
  // captions and the first records.
  static constexpr std::size_t SampleRows = 24;
  // The font of the body, and the smallest it is made for a wide table.
  static constexpr int DefaultFontSize = 12;
  static constexpr int MinimumFontSize = 8;
  // Words up to about 15 characters (numbers, dates, times, most words) are
  // never broken: the width of 15 capitals, in twentieths of a point.
  static constexpr int UnbrokenWordUnits = 15 * 15;

  explicit TKzExportToRTF(vcl::TComponent* owner = nullptr);
  ~TKzExportToRTF() override;
  VCL_CLASS_NAME(TKzExportToRTF)
  // Published here: PageSetup (held by the exporter base; setting it copies).
  VCL_PUBLISHED_PROPERTIES

  std::string GetDefaultFileExt() override;
  // False: a document is never appended to.
  bool CanMergeData() override;
  // While buffering, the bytes go to the body; otherwise to the file.
  void WriteString(const std::string& text) override;
  // The first file of a run starts the count of control bytes left out.
  void BeginFile(const std::string& fileName, int fileNumber) override;
  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int rowCount, int colCount) override;
  void WriteColWidth(int index, int width) override;
  void WriteTableBegin() override;
  void WriteTableEnd() override;
  void WriteRowBegin() override;
  void WriteRowEnd() override;
  // Does not call the base operation: Statistic.CurrentColumn stays.
  void WriteData(bde::TField* field, TCellType cellType, int row, int col, const std::string& text,
                 vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;
  // One cell as wide as the span columns it stands over.
  void WriteMergedTitle(TCellType cellType, int row, int col, int span, const std::string& text,
                        vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;

  // The clock read for the document's creation time; rtl::Now when empty.
  std::function<rtl::TDateTime()> Clock;
  // The locale name that chooses the paper; PaperLocaleName() when empty.
  std::string PaperLocale;

  // Control bytes of the table left out of the documents of the last run.
  int64_t DroppedControlCharacters() const { return droppedControls_; }

  // Per-file state, for inspection.
  // Natural column widths in twips, by output column.
  const std::vector<int>& ColumnWidths() const { return columnWidths_; }
  // The widths the table's cells take on the page.
  const std::vector<int>& FittedWidths() const { return fittedWidths_; }
  const TKzERTFPage& Page() const { return page_; }
  // The font size of the body in points.
  int FontSize() const { return fontSize_; }
  const std::vector<std::string>& FontNames() const { return fontNames_; }
  const std::vector<std::string>& ColorValues() const { return colorValues_; }
  const TKzERTFBody& Body() const { return body_; }

 private:
  // A graphic field's picture, or one read from Text: a PNG or JPEG image
  // as it is, a bitmap in its device-independent form, a GIF image (which
  // RTF cannot carry) as the words "(GIF picture)". False when there is no
  // image (an empty graphic field).
  bool WritePictureCell(bde::TField* field, const std::string& text);
  void WriteTextCell(const std::string& text, vcl::TAlignment alignment, vcl::TFont* font,
                     vcl::TColor background, int span = 1);
  // A row of cells collected before it is written. A picture's head, which
  // holds its size on the page, is put in at Offset when the row is written.
  struct TRow {
    struct TPicture {
      std::size_t Offset = 0, Cell = 0;
      int Width = 0, Height = 0;
      std::string_view Kind;  // the picture control word of PictureHead
    };
    std::vector<int> Spans;            // the columns each cell stands over
    std::vector<TKzERTFExtent> Needs;  // what each cell's content asks for
    // Per cell, the length of its text in twentieths of a point per point
    // and its line breaks: how tall the row grows.
    std::vector<std::pair<int64_t, int>> Lengths;
    std::string Cells;
    std::vector<TPicture> Pictures;
    bool Header = false;  // a caption row, repeated on every page
  };
  // Adds a cell over Span columns to the pending row; Need is the width its
  // content asks for.
  void BeginCell(int span, TKzERTFExtent need);
  // Ends the pending row: kept back while the first rows of the table are
  // measured, written otherwise.
  void FlushRow();
  // Fits the columns to the rows kept back and writes them.
  void EndSample();
  // Chooses the paper's orientation and the font size of the main table
  // from its columns' needs, and fits the column widths.
  void LayOutTable(const std::vector<TKzERTFExtent>& needs);
  // The document's head: generator and information groups, page header,
  // paper and margins, the body's font size.
  std::string DocumentHead() const;
  // False for a row taller than the page: it may break across pages.
  bool RowFitsPage(const TRow& row) const;
  // A row's definition, its cells and "\row".
  void EmitRow(const TRow& row);
  // The borders the options ask for of a cell ("" for none).
  std::string BorderCodes(bool firstRow, bool firstCell);

  TKzERTFBody body_;
  bool buffering_ = false;
  int fontSize_ = DefaultFontSize;
  rtl::TDateTime created_ = 0;
  int headerRowsLeft_ = 0;  // caption rows of the main table still to come
  int codePage_ = 1252;
  int64_t droppedControls_ = 0;
  TKzERTFPage page_;
  int tableRows_ = 0;  // rows written since the table began
  std::vector<std::string> fontNames_;
  std::vector<std::string> colorValues_;
  std::vector<int> columnWidths_;
  std::vector<int> fittedWidths_;
  std::vector<int> naturalWidths_;  // the table's columns at display width
  // The row being collected, and the first rows of the table, kept back
  // until their content has told the columns' widths.
  bool rowOpen_ = false;
  TRow row_;
  bool sampling_ = false;
  std::vector<TRow> sample_;
  std::vector<int> rowWidths_;
  // The last row definition written, and the cell widths it was made for.
  std::string definition_;
  std::vector<int> definedWidths_;
  bool definedFirstRow_ = false;
  std::string definedFlags_;
};

}  // namespace kz
