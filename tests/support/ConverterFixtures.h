#pragma once
// Helpers shared by the tests of the converter programs (SHEETCONV,
// PAGECONV, ...): running one, the sample table, and a table of every field
// kind the writers treat apart.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/vcl/BmpImages.h"
#include "tests/support/DBaseWriter.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/TestEnv.h"

namespace kztest {

// Runs a built converter (e.g. "programs/sheetconv/sheetconv") with the
// arguments in the folder cwd.
inline RunResult RunConverter(const std::string& program, std::vector<std::string> args,
                              const std::filesystem::path& cwd) {
  args.insert(args.begin(), BuiltProgram(program).string());
  return kztest::Run(args, cwd);
}
// The small dBase table the converters' usage examples name.
inline std::filesystem::path SampleTable() {
  return std::filesystem::path(KZ_SOURCE_DIR) / "samples" / "customers.dbf";
}

// A Paradox 7 table with one field of each kind the writer treats apart:
// text with accents, number, money, short, long, date, time, timestamp,
// logical, memo and graphic. Row 1 holds in-range values, row 2 the values
// that leave the small-integer and day-number ranges, row 3 nulls only.
inline std::filesystem::path WriteTypesTable(const std::filesystem::path& dir, const std::string& picture) {
  const auto path = dir / "types.db";
  ParadoxWriter w(path, {{"Name", 'A', 20},
                         {"Amount", 'N'},
                         {"Price", '$'},
                         {"Qty", 'S'},
                         {"Id", 'I'},
                         {"Day", 'D'},
                         {"Clock", 'T'},
                         {"Stamp", '@'},
                         {"Paid", 'L'},
                         {"Note", 'M', 10},
                         {"Photo", 'G', 10}});
  using V = TableValue;
  w.Add({V::Str("M\xFCller & S\xF6hne"), V::Float(1234.5), V::Float(19.99), V::Int64(200), V::Int64(70000),
         V::DateOf(2002, 3, 5), V::TimeOf(14, 7, 30), V::Stamp(2002, 3, 5, 14, 7, 30), V::Bool(true),
         V::Str("First line\r\nsecond line"), V::Blob(GraphicBlob(picture))});
  w.Add({V::Str("Caf\xE9 \x80 5"), V::Float(-0.25), V::Float(-5), V::Int64(-5), V::Int64(300),
         V::DateOf(2100, 1, 1), V::TimeOf(0, 0, 0), V::Nil(), V::Bool(false), V::Nil(), V::Nil()});
  w.Add({V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(), V::Nil(),
         V::Nil()});
  w.Close();
  return path;
}

// notes.dbf, a dBase IV table whose first memo holds four control bytes
// (two NULs, 0x01 and 0x1F) beside a tab and a line break.
inline void WriteControlBytesMemoTable(const std::filesystem::path& dir) {
  DBaseWriterOptions options;
  options.Version = 0x8B;  // dBase IV: a memo holds any byte
  DBaseWriter dbase(dir / "notes.dbf", {{"NAME", 'C', 10}, {"NOTE", 'M'}}, options);
  dbase.Add({TableValue::Str("first"), TableValue::Str(std::string("a\0\0b\x01\tc\r\nd\x1F", 11))});
  dbase.Add({TableValue::Str("second"), TableValue::Str("plain")});
}

}  // namespace kztest
