#pragma once
// A Delphi-like variant for field values: Empty, Null, Boolean, integer,
// double, currency, date-time, string (ANSI bytes) and raw bytes.

#include <concepts>
#include <cstdint>
#include <string>
#include <variant>

#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

namespace rtl {

enum TVariantKind : uint8_t {
  vtEmpty,
  vtNull,
  vtBoolean,
  vtInteger,  // int64_t
  vtDouble,
  vtCurrency,  // Currency (int64 scaled by 10^4)
  vtDateTime,  // TDateTime
  vtString,    // ANSI bytes
  vtBytes      // raw bytes
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(bool value) : kind_(vtBoolean), data_(value) {}
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) Variant(T value)
      : kind_(vtInteger), data_(static_cast<int64_t>(value)) {}
  Variant(double value) : kind_(vtDouble), data_(value) {}
  Variant(Currency value) : kind_(vtCurrency), data_(value) {}
  Variant(std::string value) : kind_(vtString), data_(std::move(value)) {}
  Variant(const char* value) : kind_(vtString), data_(std::string(value)) {}

  static Variant Null();
  static Variant FromDateTime(TDateTime value);
  static Variant FromBytes(std::string bytes);

  TVariantKind Kind() const { return kind_; }
  bool IsNull() const { return kind_ == vtNull; }
  bool IsEmpty() const { return kind_ == vtEmpty; }
  bool IsNullOrEmpty() const { return kind_ == vtNull || kind_ == vtEmpty; }
  bool IsNumeric() const;  // integer, double, currency (Boolean not included)

  // Delphi-like conversions. Empty converts to 0 / "" / False; Null throws
  // EVariantTypeCastError "Could not convert variant of type (Null) into type (...)";
  // a string that does not convert throws EVariantTypeCastError too.
  bool AsBoolean() const;   // strings "True"/"False" (any case) or a number
  int64_t AsInt64() const;  // doubles rounded (banker's rounding, as Delphi)
  int AsInteger() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;  // strings via StrToDateTime
  // Double via FloatToStr, currency via CurrToStr, date via DateTimeToStr,
  // Boolean "True"/"False", bytes as they are; Null/Empty give "".
  std::string AsString() const;
  // The raw bytes of a vtBytes value (the string bytes of a vtString value).
  const std::string& Bytes() const;

  // Name of the kind as Delphi prints it in conversion errors ("Double", "String", ...).
  static const char* KindName(TVariantKind kind);

  // Same kind and same value (strict, no conversion).
  bool operator==(const Variant& other) const;

 private:
  TVariantKind kind_ = vtEmpty;
  std::variant<std::monostate, bool, int64_t, double, Currency, std::string> data_;
};

// Delphi's `a = b` for variants: Null equals only Null; Empty equals Empty,
// 0, False and ""; a number (integer, double, currency, date-time, Boolean)
// and a string compare as numbers (a string that does not convert gives
// false); two strings compare as bytes.
bool VarEquals(const Variant& a, const Variant& b);

// Whether the value counts as zero for "blank if zero": empty or null, or
// compares equal to the text "0" (any numeric or date-time zero; a string
// only when it is "0" itself).
bool VarIsBlankOrZeroText(const Variant& value);

}  // namespace rtl
