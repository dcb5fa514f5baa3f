/*
 * Reads a worksheet file back into plain structures for structure tests. WorkbookStream extracts
 * the Workbook stream. ReadBookStream splits its records at the first 0x000A record into globals
 * and sheet, then decodes formats, fonts, XFs and the string table from the globals, and row
 * heights, column widths and cells from the sheet. ReadString serves all three string-bearing
 * records and rejoins strings split by CONTINUE records. Book then answers lookups by cell
 * position and format code.
 */
#pragma once
// A small reader of the workbooks the writer makes, for structure tests: the
// Workbook stream out of the compound document (libgsf), its records split
// into globals and sheet, the string table, number formats, fonts, XFs,
// column widths and the cells by position.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "formats/KzE2XLS_Records.h"
#include "tests/formats/xls/XlsBytes.h"

namespace kztest::xls {

// Little-endian 32-bit value from two Words, low one first: bytes 78 56 34 12 give 0x12345678.
// Throws through Word when fewer than four bytes remain.
inline uint32_t Dword(std::string_view b, std::size_t at) {
  return Word(b, at) | (uint32_t{Word(b, at + 2)} << 16);
}

// The "Workbook" stream of a compound document; throws when there is none.
inline std::string WorkbookStream(const std::filesystem::path& path) {
  gsf_init();
  GError* error = nullptr;
  GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
  if (input == nullptr) throw std::runtime_error("cannot open " + path.string());
  GsfInfile* ole = gsf_infile_msole_new(input, &error);
  g_object_unref(input);
  if (ole == nullptr) throw std::runtime_error("not a compound document: " + path.string());
  GsfInput* stream = gsf_infile_child_by_name(ole, "Workbook");
  if (stream == nullptr) {
    g_object_unref(ole);
    throw std::runtime_error("no Workbook stream in " + path.string());
  }
  std::string out(static_cast<std::size_t>(gsf_input_size(stream)), '\0');
  if (!out.empty()) gsf_input_read(stream, out.size(), reinterpret_cast<guint8*>(out.data()));
  g_object_unref(stream);
  g_object_unref(ole);
  return out;
}

// UTF-16 code units as UTF-8.
inline std::string Utf8(const std::u16string& units) {
  return kz::xls::ToUtf8(kz::xls::TXlsText::FromUnits(units));
}

struct Cell {
  uint16_t Id = 0;  // BLANK, NUMBER, RK or LABELSST
  uint16_t Xf = 0;
  double Number = 0;
  std::string Text;  // UTF-8
};

struct Xf {
  uint16_t Font = 0;
  uint16_t Format = 0;
  int Horizontal = 0;
  int Fill = 0;  // palette index of a solid fill, 0 for none
  bool Wrap = false;
  bool BottomBorder = false;
};

struct Font {
  int Height = 0;
  bool Bold = false, Italic = false, Underline = false, Strike = false;
  int Color = 0;
  std::string Name;
};

struct Book {
  std::vector<Record> Globals;
  std::vector<Record> Sheet;
  std::vector<std::string> Sst;
  uint32_t SstTotal = 0;
  std::map<int, std::string> Formats;
  std::vector<Font> Fonts;  // by font index (index 4 left empty)
  std::vector<Xf> Xfs;
  std::map<int, int> Widths;      // column -> width in 1/256 character
  std::map<int, int> RowHeights;  // row -> height in twips, of the ROW records
  std::map<std::pair<int, int>, Cell> Cells;

  const Cell* At(int row, int col) const {
    const auto it = Cells.find({row, col});
    return it == Cells.end() ? nullptr : &it->second;
  }
  // The number format code of a cell.
  std::string FormatOf(const Cell& c) const {
    // Xfs.at throws when the cell's XF index is past the XF records read; a format index with no
    // format record gives an empty string.
    const auto it = Formats.find(Xfs.at(c.Xf).Format);
    return it == Formats.end() ? "" : it->second;
  }
  int Count(const std::vector<Record>& recs, uint16_t id) const {
    int n = 0;
    for (const Record& r : recs) n += r.Id == id;
    return n;
  }
};

// A string at `pos` in `data`, whose record boundaries are `bounds`: a
// CONTINUE boundary inside the characters repeats the option byte.
inline std::string ReadString(const std::string& data, const std::vector<std::size_t>& bounds,
                              std::size_t& pos, bool shortCount) {
  // shortCount selects a one-byte character count, used for font names, instead of two bytes. The
  // count is in characters, not bytes, and the option byte after it chooses 16-bit units with bit
  // 0.
  std::size_t count = shortCount ? static_cast<unsigned char>(data.at(pos)) : Word(data, pos);
  pos += shortCount ? 1 : 2;
  unsigned char flags = static_cast<unsigned char>(data.at(pos++));
  if (flags & 0x0C) throw std::runtime_error("rich text or phonetic strings are not expected");
  std::u16string units;
  while (count > 0) {
    // end is the first boundary beyond pos, which takes bounds as ascending. Past the last
    // boundary it is the end of data, where leftover characters make data.at throw for want of an
    // option byte.
    std::size_t end = data.size();
    for (std::size_t b : bounds)
      if (b > pos) {
        end = b;
        break;
      }
    const std::size_t size = (flags & 1) ? 2 : 1;
    while (count > 0 && pos + size <= end) {
      units += size == 2 ? static_cast<char16_t>(Word(data, pos))
                         : static_cast<char16_t>(static_cast<unsigned char>(data[pos]));
      pos += size;
      --count;
    }
    // Characters left at a boundary mean the next record starts with a fresh option byte, which
    // may change the width. Example: five 8-bit characters with three before the boundary read
    // three, then the option byte, then two. A 16-bit unit cut by the boundary leaves pos short of
    // end and throws.
    if (count > 0) {
      if (pos != end) throw std::runtime_error("a character split over two records");
      flags = static_cast<unsigned char>(data.at(pos++));
    }
  }
  return Utf8(units);
}

inline Book ReadBookStream(const std::string& stream) {
  Book book;
  // The first 0x000A record is kept in Globals and every later record goes to Sheet; with no such
  // record all are globals and Sheet stays empty.
  const std::vector<Record> all = Records(stream);
  std::size_t i = 0;
  for (; i < all.size(); ++i) {
    book.Globals.push_back(all[i]);
    if (all[i].Id == 0x000A) break;
  }
  for (++i; i < all.size(); ++i) book.Sheet.push_back(all[i]);

  for (std::size_t k = 0; k < book.Globals.size(); ++k) {
    const Record& r = book.Globals[k];
    if (r.Id == 0x041E) {
      std::size_t pos = 2;
      book.Formats[Word(r.Body, 0)] = ReadString(r.Body, {}, pos, false);
    } else if (r.Id == 0x0031) {
      // Inserts an empty font before the fifth font record, so that record sits at index 5.
      if (book.Fonts.size() == 4) book.Fonts.emplace_back();
      Font f;
      f.Height = Word(r.Body, 0);
      f.Italic = Word(r.Body, 2) & 2;
      f.Strike = Word(r.Body, 2) & 8;
      f.Color = Word(r.Body, 4);
      f.Bold = Word(r.Body, 6) >= 700;
      f.Underline = r.Body[10] != 0;
      std::size_t pos = 14;
      f.Name = ReadString(r.Body, {}, pos, true);
      book.Fonts.push_back(f);
    } else if (r.Id == 0x00E0) {
      Xf x;
      x.Font = Word(r.Body, 0);
      x.Format = Word(r.Body, 2);
      x.Horizontal = r.Body[6] & 7;
      x.Wrap = (r.Body[6] & 0x08) != 0;
      // Any nonzero style in bits 12 to 15 of the dword at 10 counts as a bottom border. The top
      // six bits of the dword at 14 are the fill pattern, and only pattern 1 takes the low seven
      // bits of the word at 18 as its palette index.
      x.BottomBorder = ((Dword(r.Body, 10) >> 12) & 0x0F) != 0;
      const uint32_t fill = Dword(r.Body, 14) >> 26;
      x.Fill = fill == 1 ? (Word(r.Body, 18) & 0x7F) : 0;
      book.Xfs.push_back(x);
    } else if (r.Id == 0x00FC) {
      // Consecutive 0x003C records after the table are appended to one buffer, with the offset
      // where each body starts kept in bounds, so ReadString knows where an option byte repeats.
      std::string data = r.Body;
      std::vector<std::size_t> bounds;
      for (std::size_t j = k + 1; j < book.Globals.size() && book.Globals[j].Id == 0x003C; ++j) {
        bounds.push_back(data.size());
        data += book.Globals[j].Body;
      }
      book.SstTotal = Dword(data, 0);
      const uint32_t unique = Dword(data, 4);
      std::size_t pos = 8;
      for (uint32_t s = 0; s < unique; ++s) book.Sst.push_back(ReadString(data, bounds, pos, false));
      // The strings counted in the header must use every byte, so a wrong count or a stray byte
      // fails the read.
      if (pos != data.size()) throw std::runtime_error("bytes left after the string table");
    }
  }
  for (const Record& r : book.Sheet) {
    if (r.Id == 0x0208) {
      book.RowHeights[Word(r.Body, 0)] = Word(r.Body, 6);
      continue;
    }
    if (r.Id == 0x007D) {
      // First and last column are inclusive: columns 2 to 4 with width 2560 set three entries.
      for (int c = Word(r.Body, 0); c <= Word(r.Body, 2); ++c) book.Widths[c] = Word(r.Body, 4);
      continue;
    }
    if (r.Id != 0x0201 && r.Id != 0x0203 && r.Id != 0x027E && r.Id != 0x00FD) continue;
    Cell c;
    c.Id = r.Id;
    c.Xf = Word(r.Body, 4);
    if (r.Id == 0x0203) {
      c.Number = std::bit_cast<double>(uint64_t{Dword(r.Body, 6)} | (uint64_t{Dword(r.Body, 10)} << 32));
    } else if (r.Id == 0x027E) {
      const uint32_t rk = Dword(r.Body, 6);
      // Bit 1 marks a 30-bit signed integer in the upper bits, shifted down arithmetically;
      // otherwise those bits are the top of a double whose low 34 bits are zero. Bit 0 divides by
      // 100: rk 0x0F gives 15 >> 2 = 3, then 0.03.
      c.Number = (rk & 2) ? static_cast<double>(static_cast<int32_t>(rk) >> 2)
                          : std::bit_cast<double>(uint64_t{rk & ~3u} << 32);
      if (rk & 1) c.Number /= 100;
    } else if (r.Id == 0x00FD) {
      c.Text = book.Sst.at(Dword(r.Body, 6));
    }
    // Row at 0, column at 2; a later record at the same position replaces the earlier one, and a
    // blank keeps only its XF.
    book.Cells[{Word(r.Body, 0), Word(r.Body, 2)}] = c;
  }
  return book;
}

inline Book ReadBook(const std::filesystem::path& path) { return ReadBookStream(WorkbookStream(path)); }

}  // namespace kztest::xls
