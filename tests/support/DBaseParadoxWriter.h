#pragma once
// Values of the fixture table writers (DBaseWriter.h, ParadoxWriter.h): one
// cell of a record to write, independent of the table format.

#include <cstdint>
#include <string>
#include <vector>

namespace kztest {

struct TableValue {
  enum Kind : uint8_t { Null, Integer, Number, Text, Logical, Date, Time, Timestamp, Binary };
  Kind Type = Null;
  int64_t Int = 0;
  double Real = 0;
  std::string Bytes;  // Text (in the table's code page), Binary, or a decimal for BCD
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;

  static TableValue Nil() { return {}; }
  static TableValue Int64(int64_t v) {
    TableValue t;
    t.Type = Integer;
    t.Int = v;
    return t;
  }
  static TableValue Float(double v) {
    TableValue t;
    t.Type = Number;
    t.Real = v;
    return t;
  }
  static TableValue Str(std::string v) {
    TableValue t;
    t.Type = Text;
    t.Bytes = std::move(v);
    return t;
  }
  static TableValue Bool(bool v) {
    TableValue t;
    t.Type = Logical;
    t.Int = v ? 1 : 0;
    return t;
  }
  static TableValue Blob(std::string v) {
    TableValue t;
    t.Type = Binary;
    t.Bytes = std::move(v);
    return t;
  }
  static TableValue DateOf(int y, int m, int d) {
    TableValue t;
    t.Type = Date;
    t.Year = y;
    t.Month = m;
    t.Day = d;
    return t;
  }
  static TableValue TimeOf(int h, int mi, int s, int ms = 0) {
    TableValue t;
    t.Type = Time;
    t.Hour = h;
    t.Minute = mi;
    t.Second = s;
    t.Millisecond = ms;
    return t;
  }
  static TableValue Stamp(int y, int m, int d, int h, int mi, int s, int ms = 0) {
    TableValue t = DateOf(y, m, d);
    t.Type = Timestamp;
    t.Hour = h;
    t.Minute = mi;
    t.Second = s;
    t.Millisecond = ms;
    return t;
  }
};

using TableRow = std::vector<TableValue>;

// Day number of a date counted from 0001-01-01 = 1 (proleptic Gregorian).
int64_t DayNumber(int year, int month, int day);
// Milliseconds of the time of day of a Time or Timestamp value.
int64_t MillisecondsOfDay(const TableValue& v);

// A Delphi picture blob: the 8-byte graphic header, then the image bytes.
std::string GraphicBlob(const std::string& image);

}  // namespace kztest
