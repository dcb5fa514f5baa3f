#pragma once
// KzE2XLSX_Library: libxlsxwriter reached at run time. The library is opened
// the first time an .xlsx workbook is written, so a run that writes no .xlsx
// never loads it, nor the zip, zlib and crypto libraries it pulls in. The
// library's own header gives the prototypes, so every call is checked by the
// compiler as if the library were linked.

#include <xlsxwriter.h>

#include <string>

namespace kz {

// The functions of libxlsxwriter the .xlsx writer calls.
#define KZ_XLSXWRITER_FUNCTIONS(X)     \
  X(workbook_new_opt)                  \
  X(workbook_add_worksheet)            \
  X(workbook_add_format)               \
  X(workbook_close)                    \
  X(worksheet_set_column)              \
  X(worksheet_write_blank)             \
  X(worksheet_write_number)            \
  X(worksheet_write_string)            \
  X(worksheet_write_boolean)           \
  X(worksheet_freeze_panes)            \
  X(worksheet_autofilter)              \
  X(worksheet_set_row)                 \
  X(worksheet_insert_image_buffer)     \
  X(worksheet_insert_image_buffer_opt) \
  X(format_set_num_format)             \
  X(format_set_align)                  \
  X(format_set_text_wrap)              \
  X(format_set_bottom)                 \
  X(format_set_pattern)                \
  X(format_set_bg_color)               \
  X(format_set_font_name)              \
  X(format_set_font_size)              \
  X(format_set_bold)                   \
  X(format_set_italic)                 \
  X(format_set_underline)              \
  X(format_set_font_strikeout)         \
  X(format_set_font_color)             \
  X(lxw_strerror)

// The library's functions under their own names, and whether it could be used.
struct TXlsxWriterLibrary {
#define KZ_XLSXWRITER_SLOT(name) decltype(&::name) name = nullptr;
  KZ_XLSXWRITER_FUNCTIONS(KZ_XLSXWRITER_SLOT)
#undef KZ_XLSXWRITER_SLOT

  // Why the library cannot be used, naming its file ("libxlsxwriter.so.4 is
  // not installed (...)"); empty when every function was found.
  std::string Error;
};

// Opens the library file `fileName` (found as the dynamic loader finds
// libraries) and takes its functions. A library that has them all stays
// loaded for the rest of the process.
TXlsxWriterLibrary LoadXlsxWriter(const std::string& fileName);

// The installed libxlsxwriter, opened by the first call in the process (from
// any thread); later calls get the same table, or the same error.
const TXlsxWriterLibrary& XlsxWriter();

}  // namespace kz
