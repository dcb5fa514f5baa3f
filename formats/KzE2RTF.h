#pragma once
// KzE2RTF: the Rich Text Format writer.
//
// TKzExportToRTF writes the cells of the cell-file exporter as one RTF
// document per output file: a document header with generator and information
// groups, a page header, optional margins and paper orientation, one table of
// title rows and records, and the Header and Footer lines as paragraphs.
//
// The font and colour tables must stand before the body but are complete only
// after the last cell, so the first line of the document goes straight to the
// file, the rest is collected in a body buffer (memory first, an unnamed
// temporary file once it grows large), and at the end of the file the two
// tables are written and the body is copied behind them.
//
// Files: KzE2RTF.cpp (the class: document, tables, rows, cells),
// KzE2RTF_Codes.cpp (escaping, creation time, font styles, table entries,
// margins, pictures), KzE2RTF_Body.cpp (the body buffer).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// Cell text as RTF: "\", "{" and "}" get a backslash in front, bytes 0x80 to
// 0xFF become \'hh (two lower-case hex digits), and a line break (CR LF, a
// lone CR or a lone LF) becomes "\line ". Every other byte is copied.
std::string EscapeRTF(std::string_view Text);

// "yr2002\mo3\dy5" for the date of Moment, followed by "\hr14\min7" unless
// the time of day is exactly midnight. Seconds are not written.
std::string CreationTimeText(rtl::TDateTime Moment);

// "\i" for italic, "\b" for bold, "\ul" for underlined, in this order;
// strike-out has no code.
std::string FontStyleCodes(vcl::TFontStyles Style);

// The number of Value in List (found without regard to letter case, added at
// the end when missing): its position + Offset, in decimal.
std::string TableIndex(std::vector<std::string>& List, int Offset, const std::string& Value);

// A margin in twips: the margin in its Measure unit times the twips per unit
// (inch 1440, centimetre 567, point 20, pica 240), rounded to the nearest
// whole twip (halves to the even neighbour) and kept within the int range.
int MarginTwips(float Margin, TKzEMeasure Measure);

// "\qr" for right-justified, "\qc" for centred, empty for left-justified.
std::string AlignmentCode(vcl::TAlignment Alignment);

// "\red<r>\green<g>\blue<b>;" of an RGB value in $00BBGGRR form.
std::string ColorEntry(int32_t RGB);

// A font or colour table: Start, then the entries, a line ending (CR LF)
// whenever the next entry would make the line 255 characters or longer (an
// entry is never split), and "}" CR LF at the end.
std::string TableLines(const std::string& Start, const std::vector<std::string>& Entries);

// "{\pict\dibitmap <hex> }": the device-independent form of Bitmap (its
// information header, colour table and pixel rows) as upper-case hex digits.
std::string PictureGroup(const vcl::TBitmap& Bitmap);

// ---- The body buffer (KzE2RTF_Body.cpp) ----

// Bytes collected in memory up to MemoryLimit, continued in an unnamed
// temporary file beyond it, and copied out in order.
class TKzERTFBody {
public:
  static constexpr std::size_t DefaultMemoryLimit = 4 * 1024 * 1024;

  explicit TKzERTFBody(std::size_t MemoryLimit = DefaultMemoryLimit);
  ~TKzERTFBody();
  TKzERTFBody(const TKzERTFBody&) = delete;
  TKzERTFBody& operator=(const TKzERTFBody&) = delete;

  void Append(std::string_view Bytes);
  // Drops the content and the temporary file, gives the memory back.
  void Clear();
  // Writes the whole content to Target.
  void CopyTo(vcl::TStream& Target);

  int64_t Size() const;
  // True once the content continues in the temporary file.
  bool Spilled() const { return FSpill != nullptr; }

private:
  void Spill();

  std::size_t FMemoryLimit;
  std::string FMemory;
  std::unique_ptr<vcl::TFileStream> FSpill;
};

// ---- The writer ----

class TKzExportToRTF : public TKzExportToCellFile {
public:
  explicit TKzExportToRTF(vcl::TComponent* AOwner = nullptr);
  ~TKzExportToRTF() override;
  VCL_CLASS_NAME(TKzExportToRTF)
  // Published here: PageSetup (held by the exporter base; setting it copies).
  VCL_PUBLISHED_PROPERTIES

  std::string GetDefaultFileExt() override;
  // False: a document is never appended to.
  bool CanMergeData() override;
  // While buffering, the bytes go to the body; otherwise to the file.
  void WriteString(const std::string& Text) override;
  void WriteFileBegin() override;
  void WriteFileEnd() override;
  void WriteDimension(int ARowCount, int AColCount) override;
  void WriteColWidth(int AIndex, int AWidth) override;
  void WriteTableBegin() override;
  void WriteTableEnd() override;
  void WriteRowEnd() override;
  // Does not call the base operation: Statistic.CurrentColumn stays.
  void WriteData(bde::TField* Field, TCellType CellType, int ARow, int ACol,
                 const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                 vcl::TColor Background) override;

  // The clock read for the document's creation time; rtl::Now when empty.
  std::function<rtl::TDateTime()> Clock;

  // Per-file state, for inspection.
  const std::vector<int>& ColumnWidths() const { return FColumnWidths; }
  const std::vector<std::string>& FontNames() const { return FFontNames; }
  const std::vector<std::string>& ColorValues() const { return FColorValues; }
  const TKzERTFBody& Body() const { return FBody; }

private:
  // A graphic field's picture, or a bitmap read from Text; false when there
  // is no image (an empty graphic field).
  bool WritePictureCell(bde::TField* Field, const std::string& Text);
  void WriteTextCell(const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                     vcl::TColor Background);

  TKzERTFBody FBody;
  bool FBuffering = false;
  std::vector<std::string> FFontNames;
  std::vector<std::string> FColorValues;
  std::vector<int> FColumnWidths;
};

}  // namespace kz
