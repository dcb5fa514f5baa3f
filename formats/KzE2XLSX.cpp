// The .xlsx book: cells into an Office Open XML workbook through
// libxlsxwriter, in its constant-memory mode when the rows come in order.
// The workbook is made in a temporary file and then written to the output.
// The library is opened when the first workbook is begun.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>
#include <tuple>

#include "formats/KzE2XLS.h"
#include "formats/KzE2XLSX_Library.h"
#include "formats/KzE2XLS_Records.h"
#include "platform/rtl/AsciiRuns.h"
#include "platform/rtl/Exception.h"
#include "platform/winapi/CodePages.h"
#include "platform/winapi/FileSystem.h"
#include "platform/winapi/ReplacingFile.h"

namespace kz {

namespace {

// Every error of this book is raised as an EInOutError whose text starts with the format's name,
// so the caller sees one kind of failure for all of them.
[[noreturn]] void Fail(const std::string& what) { throw rtl::EInOutError("Excel workbook (.xlsx): " + what); }

// A colour as libxlsxwriter takes it, 0xRRGGBB.
lxw_color_t RgbOf(vcl::TColor color) {
  const auto bgr = static_cast<uint32_t>(vcl::ColorToRGB(color));
  // ColorToRGB gives the colour with red in the low byte, so the outer bytes are swapped; for
  // example 0x0000FF becomes 0xFF0000, and 0x123456 becomes 0x563412.
  return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}

// Cells go straight to libxlsxwriter as they come, each with a format shared by all cells of the
// same look. Finish adds the pictures, the frozen rows and the filter, closes the workbook and
// copies the temporary file into the writer's output. The destructor always removes the temporary
// file.
class TXlsxBook : public TKzXLSBook {
 public:
  TXlsxBook(TKzExportToXLS& writer, bool inOrder);
  ~TXlsxBook() override;

  void ColumnWidth(int col, int width256) override {
    // The width comes in 256ths of a character; for example 2560 becomes 10.0 characters.
    lib_.worksheet_set_column(sheet_, static_cast<lxw_col_t>(col), static_cast<lxw_col_t>(col),
                              width256 / 256.0, nullptr);
  }
  void Blank(int row, int col, const TXLSCellLook& look) override {
    // A blank cell without a format is no cell at all to the writer.
    lib_.worksheet_write_blank(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                               Format(look));
  }
  void Number(int row, int col, const TXLSCellLook& look, double value) override {
    lib_.worksheet_write_number(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), value,
                                Format(look));
  }
  void Text(int row, int col, const TXLSCellLook& look, const std::string& text) override;
  void Boolean(int row, int col, const TXLSCellLook& look, bool value) override {
    lib_.worksheet_write_boolean(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                 value ? 1 : 0, Format(look));
  }
  void RowHeight(int row, int twips) override {
    // Twips become points; for example 300 twips give a row 15 points high.
    lib_.worksheet_set_row(sheet_, static_cast<lxw_row_t>(row), twips / 20.0, nullptr);
  }
  void Finish(TKzExportToXLS& writer) override;

 private:
  lxw_format* Format(const TXLSCellLook& look);

  // This is the process-wide table from XlsxWriter(), so it outlives every book.
  const TXlsxWriterLibrary& lib_;
  TKzExportToXLS& writer_;
  std::string name_;  // the temporary file
  // This is null once Finish has closed the workbook, so the destructor closes only an unfinished
  // one.
  lxw_workbook* book_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  // The key is the number format, the alignment, the format index, and the caption (1) and wrap
  // (2) bits. Each distinct key adds one format to the workbook.
  std::map<std::tuple<int, int, int, int>, lxw_format*> formats_;
  // This is the code page that ANSI text, sheet names, font names and number codes are converted
  // from into UTF-8.
  int codePage_;
};

// The installed library, or an error naming the target and the library:
// without it no .xlsx workbook can be written.
const TXlsxWriterLibrary& UsableXlsxWriter(const TKzExportToXLS& writer) {
  const TXlsxWriterLibrary& lib = XlsxWriter();
  if (!lib.Error.empty()) {
    const std::string target =
        writer.PendingFile() != nullptr ? writer.PendingFile()->Target() : writer.FileName();
    throw rtl::EInOutError("Cannot write " + target + ": " + lib.Error);
  }
  return lib;
}

TXlsxBook::TXlsxBook(TKzExportToXLS& writer, bool inOrder)
    : lib_(UsableXlsxWriter(writer)), writer_(writer), codePage_(winapi::AnsiCodePage()) {
  name_ = winapi::TempFileName("", "KzX");
  lxw_workbook_options options{};
  // In constant-memory mode the library writes a row out once a later row begins, so the mode is
  // asked for only when the rows come in order.
  options.constant_memory = inOrder ? LXW_TRUE : LXW_FALSE;
  // Zip64 lets the package grow past the sizes a plain zip can record.
  options.use_zip64 = LXW_TRUE;
  book_ = lib_.workbook_new_opt(name_.c_str(), &options);
  if (book_ != nullptr) {
    sheet_ = lib_.workbook_add_worksheet(book_, winapi::ToUtf8(writer.SheetName(), codePage_).c_str());
    // A name the library refuses leaves the sheet its default one.
    if (sheet_ == nullptr) sheet_ = lib_.workbook_add_worksheet(book_, nullptr);
  }
  // A null sheet covers both a workbook that could not be made and two refused sheets. The
  // destructor does not run when a constructor throws, so the file is removed here.
  if (sheet_ == nullptr) {
    std::error_code ignored;
    std::filesystem::remove(name_, ignored);
    Fail("cannot start the workbook");
  }
}

TXlsxBook::~TXlsxBook() {
  // The workbook is still open only when Finish was not reached or threw before closing it.
  if (book_ != nullptr) {
    // Ended by an error before Finish: the half-made workbook is let go.
    lib_.workbook_close(book_);
  }
  std::error_code ignored;
  std::filesystem::remove(name_, ignored);
}

lxw_format* TXlsxBook::Format(const TXLSCellLook& look) {
  // For example, a wrapped caption cell gets 3 as the last element of the key.
  const auto key = std::make_tuple(static_cast<int>(look.NumberFormat), static_cast<int>(look.Alignment),
                                   look.Format, (look.Caption ? 1 : 0) | (look.Wrap ? 2 : 0));
  const auto it = formats_.find(key);
  if (it != formats_.end()) return it->second;
  // A format is added to the workbook only the first time its key is seen.
  lxw_format* format = lib_.workbook_add_format(book_);
  // Number format 0 keeps the library's default format. Any other number gets the writer's format
  // code.
  if (look.NumberFormat != 0)
    lib_.format_set_num_format(format,
                               winapi::ToUtf8(writer_.FormatCode(look.NumberFormat), codePage_).c_str());
  if (look.Wrap) lib_.format_set_text_wrap(format);
  if (look.Caption) {
    lib_.format_set_bold(format);
    lib_.format_set_bottom(format, LXW_BORDER_THIN);
  }
  // Every alignment other than centre or right becomes left.
  lib_.format_set_align(format, look.Alignment == vcl::taCenter         ? LXW_ALIGN_CENTER
                                : look.Alignment == vcl::taRightJustify ? LXW_ALIGN_RIGHT
                                                                        : LXW_ALIGN_LEFT);
  const auto& formats = writer_.Formats();
  // An index out of range, such as -1, leaves the format with no fill and no font of its own.
  if (look.Format >= 0 && static_cast<std::size_t>(look.Format) < formats.size()) {
    const TXLSFormat& f = *formats[static_cast<std::size_t>(look.Format)];
    const int palette = PaletteIndex(f.Color());
    // Colours whose palette index is 0 or 8 get no fill, just as in the .xls book.
    if (palette != 0 && palette != 8) {
      lib_.format_set_pattern(format, LXW_PATTERN_SOLID);
      lib_.format_set_bg_color(format, RgbOf(f.Color()));
    }
    // A font index out of range leaves the library's default font.
    if (f.FontIndex() >= 0 && static_cast<std::size_t>(f.FontIndex()) < writer_.Fonts().size()) {
      const vcl::TFont& font = *writer_.Fonts()[static_cast<std::size_t>(f.FontIndex())];
      lib_.format_set_font_name(format, winapi::ToUtf8(font.Name(), codePage_).c_str());
      lib_.format_set_font_size(format, font.Size());
      if (font.Style().Contains(vcl::fsBold)) lib_.format_set_bold(format);
      if (font.Style().Contains(vcl::fsItalic)) lib_.format_set_italic(format);
      if (font.Style().Contains(vcl::fsUnderline)) lib_.format_set_underline(format, LXW_UNDERLINE_SINGLE);
      if (font.Style().Contains(vcl::fsStrikeOut)) lib_.format_set_font_strikeout(format);
      const int fontPalette = PaletteIndex(font.Color());
      if (fontPalette != 0 && fontPalette != 8) lib_.format_set_font_color(format, RgbOf(font.Color()));
    }
  }
  formats_.emplace(key, format);
  return format;
}

void TXlsxBook::Text(int row, int col, const TXLSCellLook& look, const std::string& text) {
  // Text that is short enough and entirely ASCII is already UTF-8 and goes in as it is. Any other
  // text takes the same text step as the .xls book and is then converted to UTF-8.
  const bool ascii = text.size() <= xls::kMaxCellText && rtl::AsciiPrefix(text) == text.size();
  const std::string utf8 = ascii ? text : xls::ToUtf8(xls::ToXlsText(text, codePage_));
  lib_.worksheet_write_string(sheet_, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), utf8.c_str(),
                              Format(look));
}

void TXlsxBook::Finish(TKzExportToXLS& writer) {
  std::vector<std::string> images;  // alive until the workbook is closed
  // The reserve makes sure push_back never reallocates, so the buffers already handed to the
  // library do not move.
  images.reserve(writer.Pictures().size());
  for (const auto& p : writer.Pictures()) {
    const vcl::TBitmap* bitmap = p->Picture()->Graphic();
    if (bitmap == nullptr || bitmap->Empty()) continue;
    images.push_back(bitmap->SaveToBytes());
    // Scaled to the size it is shown at, two pixels inside its cell.
    lxw_image_options options{};
    options.x_offset = 2;
    options.y_offset = 2;
    // For example, a bitmap 200 pixels wide shown at 100 gets a scale of 0.5. A shown size of 0 or
    // less keeps the natural size.
    options.x_scale = p->ShownWidth() > 0 ? static_cast<double>(p->ShownWidth()) / bitmap->Width() : 1.0;
    options.y_scale = p->ShownHeight() > 0 ? static_cast<double>(p->ShownHeight()) / bitmap->Height() : 1.0;
    lib_.worksheet_insert_image_buffer_opt(
        sheet_, static_cast<lxw_row_t>(p->Row()), static_cast<lxw_col_t>(p->Col()),
        reinterpret_cast<const unsigned char*>(images.back().data()), images.back().size(), &options);
  }
  if (writer.FrozenRows() > 0)
    lib_.worksheet_freeze_panes(sheet_, static_cast<lxw_row_t>(writer.FrozenRows()), 0);
  if (writer.CaptionColumns() > 0)
    lib_.worksheet_autofilter(sheet_, static_cast<lxw_row_t>(writer.CaptionRow()), 0,
                              static_cast<lxw_row_t>(std::max(writer.LastRow(), writer.CaptionRow())),
                              static_cast<lxw_col_t>(writer.CaptionColumns() - 1));
  const lxw_error error = lib_.workbook_close(book_);
  // book_ is cleared before the error check, so the destructor never closes the workbook a second
  // time.
  book_ = nullptr;
  if (error != LXW_NO_ERROR) Fail(lib_.lxw_strerror(error));

  // The finished file is copied into the writer's output in 64 KiB chunks.
  std::FILE* file = std::fopen(name_.c_str(), "rb");
  if (file == nullptr) Fail(std::string("cannot read the workbook: ") + std::strerror(errno));
  std::string chunk(1 << 16, '\0');
  while (true) {
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file);
    if (n > 0) writer.WriteString(chunk.substr(0, n));
    // A short read ends the loop at either the end of the file or an error; ferror tells which.
    if (n < chunk.size()) break;
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) Fail("cannot read the workbook");
}

}  // namespace

std::unique_ptr<TKzXLSBook> NewXlsxBook(TKzExportToXLS& writer, bool inOrder) {
  // inOrder decides whether the library works in its constant-memory mode.
  return std::make_unique<TXlsxBook>(writer, inOrder);
}

}  // namespace kz
