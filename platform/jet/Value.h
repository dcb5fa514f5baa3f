#pragma once
// The engine's own small value type: what a field holds when written or read.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace jet {

// Jet column type codes. For the ten types DAO creates, the DAO field type
// code (dbBoolean = 1 ... dbMemo = 12) equals the Jet code.
enum class ColumnType : uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  LongBinary = 0x0B,  // OLE object
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
};

// Name of a column type as mdb-schema spells it ("Long Integer", "Memo/Hyperlink", ...).
const char* ColumnTypeName(ColumnType t);
bool IsLongValueType(ColumnType t);  // Memo, LongBinary
bool IsKnownColumnType(uint8_t code);

// A field value. Dates are Jet dates: days since 1899-12-30 00:00 as a double,
// the fraction being the time of day. Currency is the amount times 10 000.
class Value {
 public:
  enum class Kind : uint8_t { Null, Boolean, Integer, Double, Currency, Date, Text, AnsiText, Bytes };

  Value() = default;
  static Value Null() { return Value(); }
  static Value Bool(bool b) { return Value(Kind::Boolean, b); }
  static Value Int(int64_t i) { return Value(Kind::Integer, i); }
  static Value Double(double d) { return Value(Kind::Double, d); }
  static Value CurrencyScaled(int64_t tenThousandths) { return Value(Kind::Currency, tenThousandths); }
  static Value Date(double jetDate) { return Value(Kind::Date, jetDate); }
  // Text as UTF-16 code units.
  static Value Text(std::u16string s) { return Value(Kind::Text, std::move(s)); }
  // Text given as UTF-8 (converted at once; invalid sequences become U+FFFD).
  static Value Utf8(std::string_view s);
  // Text as bytes in an ANSI code page; converted with the database's code page
  // when it is written.
  static Value Ansi(std::string bytes) { return Value(Kind::AnsiText, std::move(bytes)); }
  static Value Binary(std::string bytes) { return Value(Kind::Bytes, std::move(bytes)); }

  Kind GetKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool AsBool() const { return std::get<bool>(data_); }
  int64_t AsInt() const { return std::get<int64_t>(data_); }   // Integer, Currency
  double AsDouble() const { return std::get<double>(data_); }  // Double, Date
  const std::u16string& AsText() const { return std::get<std::u16string>(data_); }
  const std::string& AsBytes() const { return std::get<std::string>(data_); }  // Bytes, AnsiText
  // Text as UTF-8 (Text kind only).
  std::string TextUtf8() const;

  // A readable rendering for tests and tools: numbers in C locale, currency with
  // four decimals, dates "YYYY-MM-DD HH:MM:SS", bytes as lower-case hex.
  std::string ToDisplay() const;

  bool operator==(const Value& o) const { return kind_ == o.kind_ && data_ == o.data_; }

 private:
  using Data = std::variant<std::monostate, bool, int64_t, double, std::u16string, std::string>;
  Value(Kind k, Data d) : kind_(k), data_(std::move(d)) {}
  Kind kind_ = Kind::Null;
  Data data_;
};

// Jet dates <-> calendar. Seconds are rounded to the nearest second when
// splitting. Negative dates keep a positive time-of-day fraction (Jet rule).
double MakeDate(int year, int month, int day, int hour = 0, int minute = 0, double second = 0);
struct DateParts {
  int Year, Month, Day, Hour, Minute, Second;
};
DateParts SplitDate(double jetDate);
// "YYYY-MM-DD HH:MM:SS"
std::string FormatDate(double jetDate);

}  // namespace jet
