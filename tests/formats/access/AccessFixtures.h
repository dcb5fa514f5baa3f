#pragma once
// Tables and read-back helpers shared by the Access writer and BASECONV tests.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/jet/Database.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/TestEnv.h"

namespace kztest::access {

// A blob longer than a binary field holds (510 bytes).
inline std::string LongBlob() {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>(i * 7 % 251);
  return bytes;
}

// A Paradox 7 table with one field of every Paradox type. Row 1 holds
// ordinary values, row 2 other values (negative, long blobs, midnight),
// row 3 nulls only, row 4 zeros and empty-looking values.
inline std::filesystem::path WriteAllTypesTable(const std::filesystem::path& dir,
                                                const std::string& name = "types.db") {
  const auto path = dir / name;
  ParadoxWriter w(path, {{"Name", 'A', 20},
                         {"Amount", 'N'},
                         {"Price", '$'},
                         {"Qty", 'S'},
                         {"Id", 'I'},
                         {"Auto", '+'},
                         {"Exact", '#', 2},
                         {"Day", 'D'},
                         {"Clock", 'T'},
                         {"Stamp", '@'},
                         {"Paid", 'L'},
                         {"Raw", 'Y', 4},
                         {"Note", 'M', 10},
                         {"Data", 'B', 10},
                         {"Styled", 'F', 10},
                         {"Object", 'O', 10},
                         {"Photo", 'G', 10}});
  using V = TableValue;
  w.Add({V::Str("M\xFCller & S\xF6hne"), V::Float(1234.5), V::Float(19.99), V::Int64(200), V::Int64(70000),
         V::Int64(1), V::Str("12.34"), V::DateOf(2002, 3, 5), V::TimeOf(14, 7, 30),
         V::Stamp(2002, 3, 5, 14, 7, 30), V::Bool(true), V::Blob("\x01\x02\x03\x04"),
         V::Str("First line\r\nsecond line"), V::Blob("BLOB"), V::Blob("{\\rtf styled}"), V::Blob("OLE"),
         V::Blob(GraphicBlob("BMxxxx"))});
  w.Add({V::Str("Caf\xE9 \x80 5"), V::Float(-0.25), V::Float(-5), V::Int64(-32767), V::Int64(-2147483647),
         V::Int64(2), V::Str("-0.5"), V::DateOf(1850, 1, 1), V::TimeOf(0, 0, 0),
         V::Stamp(2100, 12, 31, 23, 59, 59), V::Bool(false), V::Blob("\xFF\x00\xFF\x00"),
         V::Str(std::string(5000, 'm')), V::Blob(LongBlob()), V::Blob(LongBlob()), V::Blob(LongBlob()),
         V::Blob(GraphicBlob(LongBlob()))});
  w.Add(TableRow(17, V::Nil()));
  w.Add({V::Str("zeros"), V::Float(0), V::Float(0), V::Int64(0), V::Int64(0), V::Int64(4), V::Str("0"),
         V::Nil(), V::Nil(), V::Nil(), V::Bool(false), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(),
         V::Nil()});
  w.Close();
  return path;
}

// Every row of a table of an .mdb file, read back with the Jet engine.
inline std::vector<std::vector<jet::Value>> ReadRows(const std::filesystem::path& file,
                                                     const std::string& table) {
  auto db = jet::Database::Open(file.string(), "", true);
  auto reader = db->ReadTable(table);
  std::vector<std::vector<jet::Value>> rows;
  for (std::vector<jet::Value> row; reader->Next(row);) rows.push_back(row);
  return rows;
}

// User tables of an .mdb file.
inline std::vector<std::string> UserTables(const std::filesystem::path& file) {
  return jet::Database::Open(file.string(), "", true)->TableNames(false);
}

}  // namespace kztest::access
