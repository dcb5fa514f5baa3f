#pragma once
// KzE2XLS_Drawing: pictures of a worksheet as Office drawing (OfficeArt)
// records: the workbook's drawing group (MSODRAWINGGROUP with the blip
// store) and the sheet's drawing (MSODRAWING with one picture shape per
// picture, each followed by its OBJ record), each picture anchored at the
// top-left corner of its cell, as large as it is shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz::xls {

// A picture: its device-independent bitmap (a BMP without the file header),
// its size in pixels, its cell, the size it is shown at (0: its own) and the
// height of its row in pixels (0: the default row).
struct TPictureCell {
  std::string_view Dib;
  int Width = 0;
  int Height = 0;
  int Row = 0;
  int Col = 0;
  int ShownWidth = 0;
  int ShownHeight = 0;
  int RowPixels = 0;
};

// The records of `pictures` (empty bitmaps left out): MSODRAWINGGROUP into
// `group`, MSODRAWING and OBJ records into `sheet`. `columnWidths` holds the
// width of each column in 1/256 of a character (0 for the default width).
void AppendDrawings(const std::vector<TPictureCell>& pictures, const std::vector<uint16_t>& columnWidths,
                    std::string& group, std::string& sheet);

}  // namespace kz::xls
