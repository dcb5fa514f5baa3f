// The workbook writer's sizes fitted to the content: column widths from the
// cells of the first rows (a caption never cut, long text capped and
// wrapped) and rows as tall as the lines of their wrapped cells.
#include <algorithm>

#include "formats/KzE2XLS.h"
#include "platform/rtl/CodePageNames.h"
#include "platform/rtl/Utf8.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

// Height of one line of the default font (Arial 10), in twips.
constexpr int kLineTwips = 255;

// Characters of a text as shown: in UTF-8 the bytes that start one.
std::size_t ShownChars(std::string_view text, int codePage) {
  return codePage == rtl::CpUtf8 ? rtl::Utf8CharacterCount(text) : text.size();
}

// The text with CR LF and lone CR as LF, the line break of worksheet cells.
std::string LfLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

// The characters of the longest line of a text.
std::size_t LongestLine(std::string_view text, int codePage) {
  std::size_t longest = 0;
  while (true) {
    const auto end = text.find('\n');
    longest = std::max(longest, ShownChars(text.substr(0, end), codePage));
    if (end == std::string_view::npos) return longest;
    text.remove_prefix(end + 1);
  }
}

void Grow(std::vector<uint16_t>& chars, int col, std::size_t value) {
  if (chars.size() <= static_cast<std::size_t>(col)) chars.resize(static_cast<std::size_t>(col) + 1);
  auto& c = chars[static_cast<std::size_t>(col)];
  c = static_cast<uint16_t>(std::max<std::size_t>(c, std::min<std::size_t>(value, 0x7FFF)));
}

uint16_t CharsAt(const std::vector<uint16_t>& chars, int col) {
  return static_cast<std::size_t>(col) < chars.size() ? chars[static_cast<std::size_t>(col)] : 0;
}

}  // namespace

void TKzExportToXLS::WriteTextCell(TKzECell& cell, int row, int col, TXLSCellLook look) {
  const std::string& text = cell.Text();
  const bool breaks = text.find('\n') != std::string::npos || text.find('\r') != std::string::npos;
  if (!breaks && (text.size() <= static_cast<std::size_t>(MaxFittedChars) || look.Caption)) {
    if (row < MeasuredRows) MeasureCell(row, col, ShownChars(text, codePage_), look.Caption);
    book_->Text(row, col, look, text);
    return;
  }
  // Long or broken text: wrapped in its column, the row grown to its lines.
  const std::string lines = breaks ? LfLineBreaks(text) : text;
  if (row < MeasuredRows) MeasureCell(row, col, LongestLine(lines, codePage_), false);
  look.Wrap = true;
  const int count = TextLines(col, lines);
  if (count > 1) GrowRow(row, count * kLineTwips);
  book_->Text(row, col, look, lines);
}

void TKzExportToXLS::MeasureCell(int row, int col, std::size_t chars, bool caption) {
  if (row >= MeasuredRows) return;
  if (caption) {
    // Bold characters are about a tenth wider.
    Grow(captionChars_, col, chars + (chars + 9) / 10);
  } else {
    Grow(contentChars_, col, std::min<std::size_t>(chars, MaxFittedChars));
  }
}

int TKzExportToXLS::TextLines(int col, std::string_view text) const {
  const std::size_t width =
      std::max<std::size_t>({CharsAt(contentChars_, col), CharsAt(captionChars_, col), std::size_t{1}});
  std::size_t lines = 0;
  while (true) {
    const auto end = text.find('\n');
    const std::size_t chars = ShownChars(text.substr(0, end), codePage_);
    lines += std::max<std::size_t>(1, (chars + width - 1) / width);
    if (end == std::string_view::npos || lines >= static_cast<std::size_t>(MaxCellLines)) break;
    text.remove_prefix(end + 1);
  }
  return static_cast<int>(std::min<std::size_t>(lines, MaxCellLines));
}

void TKzExportToXLS::GrowRow(int row, int twips) {
  if (row != tallRow_) {
    tallRow_ = row;
    tallRowTwips_ = 0;
  }
  if (twips <= tallRowTwips_) return;
  tallRowTwips_ = twips;
  if (book_) book_->RowHeight(row, twips);
}

bool TKzExportToXLS::FitPicture(TXLSPicture& picture) {
  const vcl::TBitmap* bitmap = picture.Picture()->Graphic();
  if (bitmap == nullptr || bitmap->Empty()) return false;
  const int width = std::max(bitmap->Width(), 1);
  const int height = std::max(bitmap->Height(), 1);
  const double scale = std::min(
      {1.0, static_cast<double>(MaxPictureHeight) / height, static_cast<double>(MaxPictureWidth) / width});
  const int shownWidth = std::max(1, static_cast<int>(width * scale + 0.5));
  const int shownHeight = std::max(1, static_cast<int>(height * scale + 0.5));
  picture.SetShownSize(shownWidth, shownHeight);
  // A margin of two pixels on each side keeps the picture inside the grid.
  GrowRow(picture.Row(), (shownHeight + 4) * 15);
  Grow(pictureWidths_, picture.Col(), static_cast<std::size_t>(shownWidth + 4));
  return true;
}

void TKzExportToXLS::PutFittedWidths() {
  const std::size_t columns = std::max({contentChars_.size(), captionChars_.size(), pictureWidths_.size()});
  for (std::size_t col = 0; col < columns; ++col) {
    const int c = static_cast<int>(col);
    // A column of pictures: the characters of 7 pixels (5 more for the
    // margins of a column) that hold the widest.
    const int pictureChars = CharsAt(pictureWidths_, c) > 0 ? (CharsAt(pictureWidths_, c) - 5 + 6) / 7 : 0;
    const int chars = std::max({static_cast<int>(CharsAt(contentChars_, c)),
                                static_cast<int>(CharsAt(captionChars_, c)), pictureChars});
    // Two characters of margin; never narrower than four.
    if (chars > 0)
      book_->ColumnWidth(static_cast<int>(col), std::min((std::max(chars, 2) + 2) * 256, 0xFFFF));
  }
}

}  // namespace kz
