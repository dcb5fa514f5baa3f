// The .xls book: cells into a BIFF8 workbook, each distinct look of a cell
// one XF record, written with the fonts, number formats and pictures of the
// file when it ends.
#include <algorithm>
#include <unordered_map>

#include "formats/KzE2XLS.h"
#include "formats/KzE2XLS_Drawing.h"
#include "formats/KzE2XLS_Workbook.h"
#include "platform/rtl/Exception.h"
#include "platform/winapi/CodePages.h"

namespace kz {

namespace {

// The XF record's horizontal alignment (1 left, 2 centre, 3 right).
uint8_t HorizontalAlignment(vcl::TAlignment alignment) {
  switch (alignment) {
    case vcl::taCenter:
      return 2;
    case vcl::taRightJustify:
      return 3;
    default:
      return 1;
  }
}

// XF records a workbook may hold; later looks share the plain XF of their
// number format and alignment.
constexpr std::size_t kMaxXFs = 4000;

class TBiffBook : public TKzXLSBook {
 public:
  // The workbook goes into the open output file; errors name the file the
  // user asked for, not the temporary one written.
  explicit TBiffBook(TKzExportToXLS& writer)
      : workbook_(winapi::AnsiCodePage(), writer.OutputStream()->Handle(),
                  writer.PendingFile() != nullptr ? writer.PendingFile()->Target()
                                                  : writer.OutputStream()->FileName()) {}

  void ColumnWidth(int col, int width256) override {
    if (widths_.size() <= static_cast<std::size_t>(col)) widths_.resize(static_cast<std::size_t>(col) + 1);
    widths_[static_cast<std::size_t>(col)] = static_cast<uint16_t>(width256);
  }
  void RowHeight(int row, int twips) override {
    if (row != lastTallRow_) heights_.emplace_back(static_cast<uint16_t>(row), 0);
    lastTallRow_ = row;
    heights_.back().second = std::max(heights_.back().second, static_cast<uint16_t>(twips));
  }
  void Blank(int row, int col, const TXLSCellLook& look) override {
    workbook_.Blank(static_cast<uint16_t>(row), static_cast<uint16_t>(col), ColumnXf(col, look));
  }
  void Number(int row, int col, const TXLSCellLook& look, double value) override {
    workbook_.Number(static_cast<uint16_t>(row), static_cast<uint16_t>(col), ColumnXf(col, look), value);
  }
  void Text(int row, int col, const TXLSCellLook& look, const std::string& text) override {
    workbook_.Text(static_cast<uint16_t>(row), static_cast<uint16_t>(col), ColumnXf(col, look), text);
  }
  void Boolean(int row, int col, const TXLSCellLook& look, bool value) override {
    workbook_.Boolean(static_cast<uint16_t>(row), static_cast<uint16_t>(col), ColumnXf(col, look), value);
  }
  void Finish(TKzExportToXLS& writer) override;

 private:
  static uint64_t Key(const TXLSCellLook& look) {
    return static_cast<uint64_t>(look.NumberFormat) | (static_cast<uint64_t>(look.Alignment) << 16) |
           (static_cast<uint64_t>(look.Caption) << 18) | (static_cast<uint64_t>(look.Wrap) << 19) |
           (static_cast<uint64_t>(static_cast<uint32_t>(look.Format + 1)) << 20);
  }
  uint16_t Xf(const TXLSCellLook& look);
  // The XF of a cell, through the last look of its column: the cells of a
  // column mostly look alike.
  uint16_t ColumnXf(int col, const TXLSCellLook& look) {
    const uint64_t key = Key(look);
    if (static_cast<std::size_t>(col) < lastXfs_.size()) {
      const auto& last = lastXfs_[static_cast<std::size_t>(col)];
      if (last.second != 0 && last.first == key) return last.second;
    }
    return NewColumnXf(col, look, key);
  }
  // The XF of a column whose look is new (apart, so that the way of the
  // cells that look as the last one stays short).
  [[gnu::noinline]] uint16_t NewColumnXf(int col, const TXLSCellLook& look, uint64_t key) {
    if (static_cast<std::size_t>(col) >= lastXfs_.size()) lastXfs_.resize(static_cast<std::size_t>(col) + 1);
    auto& last = lastXfs_[static_cast<std::size_t>(col)];
    last = {key, Xf(look)};
    return last.second;
  }

  xls::TXlsWorkbook workbook_;
  std::vector<TXLSCellLook> looks_;  // of the cell XFs from index 16 on
  std::unordered_map<uint64_t, uint16_t> xfs_;
  std::vector<std::pair<uint64_t, uint16_t>> lastXfs_;  // key and XF by column (XF 0: none yet)
  std::vector<uint16_t> widths_;                        // by column, 0 for none given
  std::vector<std::pair<uint16_t, uint16_t>> heights_;  // rows of a height of their own
  int lastTallRow_ = -1;
};

uint16_t TBiffBook::Xf(const TXLSCellLook& look) {
  const uint64_t key = Key(look);
  const auto it = xfs_.find(key);
  if (it != xfs_.end()) return it->second;
  if (looks_.size() >= kMaxXFs && look.Format >= 0) {
    TXLSCellLook plain = look;
    plain.Format = -1;
    return Xf(plain);
  }
  const auto index = static_cast<uint16_t>(xls::kFirstCellXF + 1 + looks_.size());
  looks_.push_back(look);
  xfs_.emplace(key, index);
  return index;
}

void TBiffBook::Finish(TKzExportToXLS& writer) {
  for (std::size_t col = 0; col < widths_.size(); ++col)
    if (widths_[col] != 0) workbook_.ColumnWidth(static_cast<uint16_t>(col), widths_[col]);
  // Rows out of order (reversed columns) may come more than once: each
  // keeps its greatest height.
  std::stable_sort(heights_.begin(), heights_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (const auto& h : heights_) {
    if (kept > 0 && heights_[kept - 1].first == h.first) {
      heights_[kept - 1].second = std::max(heights_[kept - 1].second, h.second);
    } else {
      heights_[kept++] = h;
    }
  }
  heights_.resize(kept);
  for (const auto& [row, twips] : heights_) workbook_.RowHeight(row, twips);
  xls::TWorkbookParts parts;
  std::string& styles = parts.Styles;
  // Fonts 0 to 3: the default font; the writer's fonts follow from index 5,
  // then the default font in bold for the captions.
  for (int i = 0; i < 4; ++i) xls::AppendFont(styles, 200, 0, 0x7FFF, "Arial", 1252);
  styles += writer.FontRecords();
  const auto boldFont = static_cast<uint16_t>(xls::kFirstUserFont + writer.Fonts().size());
  xls::AppendFont(styles, 200, 0x0001, 0x7FFF, "Arial", 1252);
  styles += writer.FormatRecords();
  for (std::size_t i = 0; i < writer.OwnFormats().size(); ++i)
    xls::AppendFormat(styles, static_cast<uint16_t>(TKzExportToXLS::FirstOwnFormat + i),
                      writer.OwnFormats()[i], winapi::AnsiCodePage());

  for (int i = 0; i < xls::kFirstCellXF; ++i) xls::AppendXF(styles, {0, 0, 0, 0, false});
  xls::AppendXF(styles, {0, 0, 0, 0, true});  // the default cell XF
  const auto& formats = writer.Formats();
  for (const TXLSCellLook& look : looks_) {
    xls::TXfRecord xf;
    xf.NumberFormat = look.NumberFormat;
    xf.Horizontal = HorizontalAlignment(look.Alignment);
    xf.Wrap = look.Wrap;
    xf.BottomBorder = look.Caption;
    if (look.Caption) xf.Font = boldFont;
    if (look.Format >= 0 && static_cast<std::size_t>(look.Format) < formats.size()) {
      const TXLSFormat& format = *formats[static_cast<std::size_t>(look.Format)];
      if (format.FontIndex() >= 0) xf.Font = static_cast<uint16_t>(xls::kFirstUserFont + format.FontIndex());
      const int palette = PaletteIndex(format.Color());
      if (palette != 0 && palette != 8) xf.FillColor = static_cast<uint16_t>(palette);
    }
    xls::AppendXF(styles, xf);
  }
  xls::AppendNormalStyle(styles);

  if (!writer.Pictures().empty()) {
    std::vector<xls::TPictureCell> pictures;
    pictures.reserve(writer.Pictures().size());
    for (const auto& p : writer.Pictures()) {
      const vcl::TBitmap* bitmap = p->Picture()->Graphic();
      if (bitmap == nullptr || bitmap->Empty()) continue;
      const auto height = std::lower_bound(heights_.begin(), heights_.end(), p->Row(),
                                           [](const auto& h, int row) { return h.first < row; });
      const int rowTwips = height != heights_.end() && height->first == p->Row() ? height->second : 0;
      pictures.push_back({bitmap->Dib(), bitmap->Width(), bitmap->Height(), p->Row(), p->Col(),
                          p->ShownWidth(), p->ShownHeight(), TKzExportToXLS::RowPixels(rowTwips)});
    }
    xls::AppendDrawings(pictures, widths_, parts.DrawingGroup, parts.SheetDrawing);
  }
  parts.SheetName = writer.SheetName();
  parts.FrozenRows = static_cast<uint16_t>(writer.FrozenRows());
  if (writer.CaptionColumns() > 0) {
    parts.FilterRow = static_cast<uint16_t>(writer.CaptionRow());
    parts.FilterLastRow = static_cast<uint16_t>(std::min(writer.LastRow(), 0xFFFF));
    parts.FilterColumns = static_cast<uint16_t>(writer.CaptionColumns());
  }
  workbook_.Write(parts);
}

}  // namespace

std::unique_ptr<TKzXLSBook> NewBiffBook(TKzExportToXLS& writer) {
  return std::make_unique<TBiffBook>(writer);
}

}  // namespace kz
