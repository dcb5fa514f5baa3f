#include "formats/KzE2XLS_Workbook.h"

#include <gsf/gsf-infile.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/rtl/Exception.h"

namespace kz::xls {

namespace {

constexpr std::size_t kCellChunk = 1 << 16;
const char* const kSheetName = "Sheet1";

// Releases a GObject reference at the end of a scope.
template <typename T>
class TGRef {
 public:
  explicit TGRef(T* object) : object_(object) {}
  ~TGRef() {
    if (object_ != nullptr) g_object_unref(object_);
  }
  TGRef(const TGRef&) = delete;
  TGRef& operator=(const TGRef&) = delete;
  T* Get() const { return object_; }

 private:
  T* object_;
};

[[noreturn]] void Fail(const std::string& what) { throw rtl::EInOutError("Excel workbook: " + what); }

}  // namespace

TXlsWorkbook::TXlsWorkbook(int codePage) : codePage_(codePage) { cells_.reserve(kCellChunk + 64); }

void TXlsWorkbook::NoteCell(uint16_t row, uint16_t col) {
  if (row + 1u > rowEnd_) rowEnd_ = row + 1u;
  if (col + 1u > colEnd_) colEnd_ = static_cast<uint16_t>(col + 1u);
}

void TXlsWorkbook::FlushCells(bool force) {
  if (cells_.size() < kCellChunk && !force) return;
  cellSpool_.Append(cells_);
  cells_.clear();
}

void TXlsWorkbook::ColumnWidth(uint16_t column, uint16_t width) { AppendColInfo(colInfo_, column, width); }

void TXlsWorkbook::Blank(uint16_t row, uint16_t col, uint16_t xf) {
  NoteCell(row, col);
  AppendBlank(cells_, row, col, xf);
  FlushCells(false);
}

void TXlsWorkbook::Number(uint16_t row, uint16_t col, uint16_t xf, double value) {
  NoteCell(row, col);
  AppendNumber(cells_, row, col, xf, value);
  FlushCells(false);
}

void TXlsWorkbook::Text(uint16_t row, uint16_t col, uint16_t xf, std::string_view ansi) {
  NoteCell(row, col);
  AppendLabelSst(cells_, row, col, xf, sst_.Add(ToXlsText(ansi, codePage_)));
  FlushCells(false);
}

void TXlsWorkbook::WriteStream(const TWorkbookParts& parts,
                               const std::function<void(std::string_view)>& sink) {
  FlushCells(true);
  std::string globals;
  AppendBof(globals, kBofGlobals);
  AppendCodePage(globals, 1200);  // BIFF8 text is UTF-16
  AppendWindow1(globals);
  AppendDateMode(globals);
  globals += parts.Styles;
  std::string boundSheetTail = parts.DrawingGroup;  // after BOUNDSHEET
  const std::size_t boundSheetSize = 4 + 4 + 2 + 2 + std::strlen(kSheetName);
  const uint64_t sstStart = globals.size() + boundSheetSize + boundSheetTail.size();
  const uint64_t sheetStart = sstStart + sst_.Size() + 4;  // the globals' EOF
  if (sheetStart > UINT32_MAX) Fail("workbook globals too large");
  AppendBoundSheet(globals, static_cast<uint32_t>(sheetStart), kSheetName);
  globals += boundSheetTail;
  sink(globals);
  sst_.Write(sstStart, sink);
  std::string eof;
  AppendEof(eof);
  sink(eof);

  std::string sheetHead;
  AppendBof(sheetHead, kBofWorksheet);
  sheetHead += colInfo_;
  AppendDimensions(sheetHead, rowEnd_, colEnd_);
  sink(sheetHead);
  cellSpool_.CopyTo(sink);
  std::string sheetTail = parts.SheetDrawing;
  AppendWindow2(sheetTail);
  AppendEof(sheetTail);
  sink(sheetTail);
}

void TXlsWorkbook::Write(const TWorkbookParts& parts, int fd) {
  static std::once_flag gsfReady;
  std::call_once(gsfReady, [] { gsf_init(); });

  // The container writes through a stream of its own on the same file.
  const int own = dup(fd);
  std::FILE* file = own < 0 ? nullptr : fdopen(own, "wb");
  if (file == nullptr) {
    if (own >= 0) close(own);
    Fail(std::string("cannot write the file: ") + std::strerror(errno));
  }
  struct TCloser {
    std::FILE* f;
    ~TCloser() { std::fclose(f); }
  } closer{file};

  TGRef<GsfOutput> output(gsf_output_stdio_new_FILE("", file, TRUE));
  if (output.Get() == nullptr) Fail("cannot write the container");
  TGRef<GsfOutfile> ole(gsf_outfile_msole_new(output.Get()));
  TGRef<GsfOutput> stream(gsf_outfile_new_child(ole.Get(), "Workbook", FALSE));
  bool written = true;
  WriteStream(parts, [&](std::string_view bytes) {
    if (written && !bytes.empty())
      written = gsf_output_write(stream.Get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data()));
  });
  const bool closed = gsf_output_close(stream.Get()) && gsf_output_close(GSF_OUTPUT(ole.Get()));
  if (!written || !closed || std::fflush(file) != 0) {
    const GError* e = gsf_output_error(GSF_OUTPUT(ole.Get()));
    Fail(std::string("cannot write the container") + (e != nullptr ? std::string(": ") + e->message : ""));
  }
}

}  // namespace kz::xls
