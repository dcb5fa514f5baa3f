#pragma once
// KzE2HTML: the HTML page writer.
//
// TKzExportToHTML writes the cells of the cell-file exporter as one HTML page
// per output file: the prologue of a page pattern (everything before
// "</BODY>"), one table holding the title rows and the records (a nested
// table per detail level), the footer lines and the pattern's epilogue.
// The caption rows of a table stand in its <thead> as <th> cells, so that
// they stay in view when the page scrolls and repeat on every printed page;
// the records follow in its <tbody>.
// Pictures of graphic fields are saved as image files next to the page and
// shown with <img> elements whose src is the file's name relative to the page.
//
// Files: KzE2HTML.cpp (the class: pattern, tables, rows, cells),
// KzE2HTML_Markup.cpp (escaping, colours, fonts, alignment, default page),
// KzE2HTML_Images.cpp (image file names and picture cells).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cellfile/KzE2Cell.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Picture.h"
#include "platform/vcl/TypInfo.h"
#include "platform/winapi/CodePages.h"

namespace kz {

// ---- Markup pieces (KzE2HTML_Markup.cpp) ----

// Text (in code page CodePage, the ANSI page by default) with the characters
// that mean something in HTML replaced: " & ' < > and the characters trade
// mark, copyright, degree, plus-minus and pilcrow (bytes 153 169 176 177 182
// in 1252, two- and three-byte sequences in UTF-8) become entities; a line
// break (CR LF, a lone CR or a lone LF) becomes "<br>". Everything else is
// copied; no byte inside a multi-byte character is ever replaced. Control
// bytes (IsUnwrittenControl) are left out. The code page is the caller's:
// the writer finds it once per file, not per cell.
std::string HTMLEscape(const std::string& text, int codePage);
// HTMLEscape(Text, CodePage) appended to Out; returns the number of control
// bytes left out.
std::size_t AppendHTMLEscaped(std::string& out, const std::string& text, int codePage);

// The charset label a browser knows for a Windows code page: "utf-8" for
// 65001, "gbk" for 936, "big5" for 950, "windows-1252" for 1252, ...
std::string HTMLCharsetName(int codePage);

// The <font size=...> code of a size in points: "1" (6-7), "2" (8-9),
// "4" (14-17), "5" (18-23), "6" (24-35); "-1" (no size attribute) otherwise.
std::string FontSizeCode(int size);

// bgcolor="#RRGGBB" (Background) or color="#RRGGBB"; empty for black.
// System colours are resolved first.
std::string ColorAttribute(vcl::TColor color, bool background);

// align="right", align="center", or empty for left-justified text.
std::string AlignmentAttribute(vcl::TAlignment alignment);

// Text inside <font ...> with the face (unless "MS Sans Serif"), the size
// code and the colour of Font, and <u>, <i>, <b> for its style (bold
// outermost). Font none: Text unchanged.
std::string FontTag(const std::string& text, const vcl::TFont* font);

// The page generated when no pattern is given, one line with CR LF inside:
// charset of the ANSI code page, generator VersionText, the given title.
std::string DefaultHTMLPage(int codePage, const std::string& title);

// The style attribute of a caption cell (<th>): kept in view while the page
// scrolls, bold, and, when Fill is set, on a fill of its own that no data
// row has.
std::string CaptionStyle(bool fill);

// Position of "</BODY>" in Line regardless of letter case, or npos.
std::string::size_type FindBodyEnd(const std::string& line);

// ---- Image files (KzE2HTML_Images.cpp) ----

// Text with every byte outside A-Z a-z 0-9 - . _ ~ percent-escaped, so that
// it can stand as a relative URL.
std::string UrlEscape(const std::string& text);

// Events of the writer.
using TKzEGetExtHTMLCellParamsEvent =
    std::function<void(vcl::TObject* sender, TKzEColumn* column, std::string& extTdText)>;
using TKzEGetExtHTMLTableParamsEvent = std::function<void(vcl::TObject* sender, std::string& extTableText)>;
using TKzEGetExtHTMLRowParamsEvent = std::function<void(vcl::TObject* sender, std::string& extRowText)>;

class TKzExportToHTML : public TKzExportToCellFile {
 public:
  explicit TKzExportToHTML(vcl::TComponent* owner = nullptr);
  ~TKzExportToHTML() override;
  VCL_CLASS_NAME(TKzExportToHTML)
  // Published here: ActionAfterExport, FileName, AddTitle, CharacterSet,
  // ExportStyle, Header, Footer, HeaderFooterWithHTML, HTMLPattern.
  VCL_PUBLISHED_PROPERTIES

  // Under soFieldMask, date, time and date-time values are formatted with
  // the DatePattern, TimePattern or DateTimePattern of DataFormats.
  void GetFieldStr(bde::TField* field, std::string& text) override;
  std::string GetDefaultFileExt() override;

  // The first file of a run starts the image numbers again at 1; later files
  // of a split run go on counting, so their image files get names of their own.
  void BeginFile(const std::string& fileName, int fileNumber) override;
  // Also remembers the page's name: its folder receives the image files.
  void CreateFileStream(const std::string& fileName) override;

  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int rowCount, int colCount) override;
  void WriteColWidth(int index, int width) override;
  void WriteTableBegin() override;
  void WriteTableEnd() override;
  void WriteRowBegin() override;
  void WriteRowEnd() override;
  void WriteData(bde::TField* field, TCellType cellType, int row, int col, const std::string& text,
                 vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;
  void WriteMergedTitle(TCellType cellType, int row, int col, int span, const std::string& text,
                        vcl::TAlignment alignment, vcl::TFont* font, vcl::TColor background) override;

  // ---- Published properties ----
  // Header and Footer lines hold HTML and are written unchanged; table cells
  // are escaped but get no font markup.
  bool HeaderFooterWithHTML() const { return headerFooterWithHTML_; }
  void SetHeaderFooterWithHTML(bool value) { headerFooterWithHTML_ = value; }
  // The page pattern; empty: the default page is generated for each file.
  vcl::TStrings* HTMLPattern() const { return htmlPattern_.get(); }
  void SetHTMLPattern(const vcl::TStrings& value);  // copies the lines

  TKzEGetExtHTMLCellParamsEvent OnGetExtHTMLCellParamsEvent;
  TKzEGetExtHTMLTableParamsEvent OnGetExtHTMLTableParamsEvent;
  TKzEGetExtHTMLRowParamsEvent OnGetExtHTMLRowParamsEvent;

  // Text in the font markup of Font when soColorsFonts is in Options.
  std::string FontMarkup(const std::string& text, const vcl::TFont* font) const;
  // Path of image Number of the page PageName: the page's path without its
  // extension + "_img" + Number + ".bmp" (fish.htm: fish_img1.bmp); for an empty PageName a fresh name
  // "KzE..." in the temporary folder, with ".bmp".
  static std::string ImageFileName(const std::string& pageName, int number, const vcl::TPicture& picture);

  // Control bytes of the table left out of the pages of the last run.
  int64_t DroppedControlCharacters() const { return droppedControls_; }

  // Per-file state, for inspection.
  const std::vector<int>& ColumnWidths() const { return columnWidths_; }
  int ImageNumber() const { return imageNumber_; }

 private:
  // Ends Line (the cell's opening "  <td...>") with the <img> of a graphic
  // field and writes it; the picture is saved as an image file.
  void WritePictureCell(bde::TField* field, std::string& line);
  // Cell text outside the header-and-footer-as-HTML mode: escaped ("&nbsp"
  // when empty, also when nothing but control bytes), in the font markup.
  void AppendContent(std::string& line, const std::string& text, const vcl::TFont* font);
  // The caption rows a table about to begin will have: the band row and the
  // caption row of the columnar layout when titles are written.
  int CaptionRowCount() const;
  // True while the rows being written are the current table's caption rows.
  bool InCaptionRows() const { return !tables_.empty() && tables_.back().CaptionRowsLeft > 0; }

  // Per open table (the main table, then a nested detail table): the caption
  // rows still to come and whether its <tbody> is open.
  struct TTableState {
    int CaptionRowsLeft = 0;
    bool BodyOpen = false;
  };
  std::vector<TTableState> tables_;
  int codePage_ = 1252;  // the ANSI code page, found once per file
  // The font markup of the last cell's font, split around its text.
  bool fontTagsValid_ = false;
  std::string fontName_;
  int fontSize_ = 0;
  vcl::TColor fontColor_ = 0;
  int fontStyle_ = 0;
  std::string fontOpen_;
  std::string fontClose_;
  int64_t droppedControls_ = 0;

  bool headerFooterWithHTML_ = false;
  std::unique_ptr<vcl::TStrings> htmlPattern_;
  bool patternGenerated_ = false;
  int patternLine_ = 0;
  std::vector<int> columnWidths_;
  int imageNumber_ = 1;
  std::string spanAttribute_;
  std::string pageName_;  // the output file being written, empty when none
  // Reused buffers of WriteData: the cell's attributes and its line.
  std::string attributes_;
  std::string line_;
  // The background and width attributes of the last cell's colour and width.
  vcl::TColor background_ = -1;
  std::string backgroundAttribute_;
  int width_ = 0;
  std::string widthAttribute_;
};

}  // namespace kz
