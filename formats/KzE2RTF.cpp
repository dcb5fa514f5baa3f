// The RTF writer: document header and page setup, font and colour tables in
// front of the buffered body, the table's row definition, rows and cells,
// header and footer lines as paragraphs.
#include "formats/KzE2RTF.h"

#include <algorithm>

#include "platform/bde/DB.h"
#include "platform/rtl/Exception.h"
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
  if (!FBuffering) {
    TKzExportToCellFile::WriteString(Text);
  } else if (OutputStream() != nullptr) {
    FBody.Append(Text);
  }
}

// ---- Document ----

void TKzExportToRTF::WriteFileBegin() {
  FBody.Clear();
  FFontNames.clear();
  FColorValues.clear();

  FBuffering = false;
  WriteString("{\\rtf1\\ansi\\ansicpg" + std::to_string(winapi::AnsiCodePage()) + "\\uc1" + CRLF);

  FBuffering = true;
  const std::string& generator = KeyGenerator();
  const rtl::TDateTime now = Clock ? Clock() : rtl::Now();
  WriteString("{\\*\\generator " + generator + ";}");
  WriteString("{\\info{\\operator " + generator + "}");
  WriteString("{\\*\\company Quarnel Software}");
  WriteString("{\\creatim\\" + CreationTimeText(now) + "}");
  WriteString("{\\title " + generator + "}");
  WriteString(std::string("}") + CRLF);
  WriteString("{\\header \\pard\\plain {" + generator + " \\par }}" + CRLF);

  const TKzEPageSetup& page = *PageSetup();
  if (!page.UseDefault()) {
    const TKzEMeasure unit = page.Measure();
    WriteString("\\margl" + std::to_string(MarginTwips(page.LeftMargin(), unit)) + "\\margr" +
                std::to_string(MarginTwips(page.RightMargin(), unit)) + "\\margt" +
                std::to_string(MarginTwips(page.TopMargin(), unit)) + "\\margb" +
                std::to_string(MarginTwips(page.BottomMargin(), unit)) + CRLF);
  }
  if (page.Orientation() == emPortrait) {
    WriteString(std::string("\\paperw11907\\paperh16840") + CRLF);
  } else if (page.Orientation() == emLandscape) {
    WriteString(std::string("\\paperw16840\\paperh11907") + CRLF);
  }

  TKzExportToCellFile::WriteFileBegin();
}

void TKzExportToRTF::WriteFileEnd() {
  FBuffering = true;
  WriteString("\\par}");

  FBuffering = false;
  std::vector<std::string> fonts;
  fonts.reserve(FFontNames.size());
  for (std::size_t n = 0; n < FFontNames.size(); ++n)
    fonts.push_back("{\\f" + std::to_string(n) + " " + FFontNames[n] + "}");
  WriteString(TableLines("{\\fonttbl", fonts));

  std::vector<std::string> colors;
  colors.reserve(FColorValues.size());
  for (const std::string& value : FColorValues) colors.push_back(ColorEntry(std::stoi(value)));
  WriteString(TableLines("{\\colortbl;", colors));

  if (vcl::TFileStream* out = OutputStream()) FBody.CopyTo(*out);
  FBody.Clear();
  FFontNames.clear();
  FColorValues.clear();
  TKzExportToCellFile::WriteFileEnd();
}

void TKzExportToRTF::WriteDimension(int ARowCount, int AColCount) {
  TKzExportToCellFile::WriteDimension(ARowCount, AColCount);
  FColumnWidths.assign(static_cast<std::size_t>(std::max(AColCount, 0)), 0);
}

void TKzExportToRTF::WriteColWidth(int AIndex, int AWidth) {
  TKzExportToCellFile::WriteColWidth(AIndex, AWidth);
  if (AIndex >= 0 && static_cast<std::size_t>(AIndex) < FColumnWidths.size())
    FColumnWidths[static_cast<std::size_t>(AIndex)] = AWidth * 13;
}

// ---- Table and rows ----

void TKzExportToRTF::WriteTableBegin() {
  TKzExportToCellFile::WriteTableBegin();
  FBuffering = true;
  WriteString(std::string("\\par") + CRLF + "\\trowd\\irow\\trautofit1\\trql\\trgaph0\\trleft36" + CRLF);
  // One cell per column but the last; right edges add up from the left indent.
  int64_t x = 36;
  for (std::size_t i = 0; i + 1 < FColumnWidths.size(); ++i) {
    x += static_cast<int64_t>(FColumnWidths[i]) * 20 + 10;
    WriteString("\\clbrdrl\\brdrth \\clbrdrr\\brdrth \\clbrdrt\\brdrth \\clbrdrb\\brdrth \\cellx" +
                std::to_string(x) + CRLF);
  }
}

void TKzExportToRTF::WriteTableEnd() {
  FBuffering = true;
  WriteString(std::string("\\pard") + CRLF);
  TKzExportToCellFile::WriteTableEnd();
}

void TKzExportToRTF::WriteRowEnd() {
  FBuffering = true;
  WriteString(TableOpen() ? std::string("\\row") + CRLF : std::string(" \\par") + CRLF);
  TKzExportToCellFile::WriteRowEnd();
}

// ---- Cells ----

void TKzExportToRTF::WriteData(bde::TField* Field, TCellType CellType, int /*ARow*/, int /*ACol*/,
                               const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                               vcl::TColor Background) {
  FBuffering = true;
  if (!TableOpen()) {
    WriteString(Text);
    return;
  }
  if (IsGraphicValue(Field) || CellType == ctGraphic) {
    if (WritePictureCell(Field, Text)) return;
    // No image (an empty graphic field): an empty cell.
    WriteTextCell(std::string(), Alignment, Font, Background);
    return;
  }
  WriteTextCell(Text, Alignment, Font, Background);
}

bool TKzExportToRTF::WritePictureCell(bde::TField* Field, const std::string& Text) {
  vcl::TPicture picture;
  if (Field != nullptr) {
    try {
      picture.LoadFromGraphicBlob(Field->IsNull() ? std::string() : Field->AsString());
    } catch (rtl::Exception& error) {
      // Name the field: the run ends with this message.
      error.SetMessage("Field " + Field->FieldName() + ": " + error.Message());
      throw;
    }
  } else {
    picture.LoadFromBytes(Text);
  }
  if (picture.Empty()) return false;
  WriteString(PictureGroup(picture.Bitmap()) + "\\cell");
  return true;
}

void TKzExportToRTF::WriteTextCell(const std::string& Text, vcl::TAlignment Alignment, vcl::TFont* Font,
                                   vcl::TColor Background) {
  std::string line = "\\pard\\intbl\\li30\\ri30" + AlignmentCode(Alignment) + "{";
  if (Options().Contains(soColorsFonts)) {
    if (Font != nullptr) {
      line += "\\f" + TableIndex(FFontNames, 0, Font->Name()) + "\\fs" + std::to_string(2 * Font->Size()) +
              FontStyleCodes(Font->Style());
    }
    const int32_t background = vcl::ColorToRGB(Background);
    if (background != vcl::clWhite)
      line += "\\highlight" + TableIndex(FColorValues, 1, std::to_string(background));
    if (Font != nullptr) {
      const int32_t color = vcl::ColorToRGB(Font->Color());
      if (color != vcl::clWhite) line += "\\cf" + TableIndex(FColorValues, 1, std::to_string(color));
    }
  }
  WriteString(line + " " + EscapeRTF(Text) + "}\\cell");
}

}  // namespace kz
