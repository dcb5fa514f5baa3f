/*
 * Implements the conversions and comparisons of Variant, a kind tag paired with a std::variant
 * payload. The payload alone does not fix the meaning: vtDouble and vtDateTime share the double
 * alternative, and vtString and vtBytes share the string one, so every reader switches on kind_
 * first. Each As* conversion reads the kinds it handles directly and sends most of the rest
 * through AsDouble. A kind it cannot read ends in CastError. VarEquals layers loose equality on
 * these conversions, and VarIsBlankOrZeroText builds on VarEquals.
 */
#include "platform/rtl/Variant.h"

#include <cmath>
#include <limits>

#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StrUtils.h"

namespace rtl {

namespace {

// Marked noreturn so the conversions below can end on this call without a return statement; a Null
// read as Int64 gives "Could not convert variant of type (Null) into type (Int64)".
[[noreturn]] void CastError(TVariantKind from, const char* to) {
  throw EVariantTypeCastError(std::string("Could not convert variant of type (") + Variant::KindName(from) +
                              ") into type (" + to + ")");
}

// A function-local static, so Bytes() can hand back a reference that outlives the call for kinds
// holding no string.
const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

// The default constructor gives Empty; only the kind is relabelled, and the payload stays
// monostate.
Variant Variant::Null() {
  Variant v;
  v.kind_ = vtNull;
  return v;
}

// Built through the constructor that takes value, then relabelled; AsDouble and AsString read a
// vtDateTime payload as the double alternative.
Variant Variant::FromDateTime(TDateTime value) {
  Variant v(value);
  v.kind_ = vtDateTime;
  return v;
}

// Stored through the string constructor, then relabelled, so Kind() reports vtBytes while Bytes()
// reads the same string.
Variant Variant::FromBytes(std::string bytes) {
  Variant v(std::move(bytes));
  v.kind_ = vtBytes;
  return v;
}

// The trailing return covers values outside the enumeration, which the switch does not list.
const char* Variant::KindName(TVariantKind kind) {
  switch (kind) {
    case vtEmpty:
      return "Empty";
    case vtNull:
      return "Null";
    case vtBoolean:
      return "Boolean";
    case vtInteger:
      return "Int64";
    case vtDouble:
      return "Double";
    case vtCurrency:
      return "Currency";
    case vtDateTime:
      return "Date";
    case vtString:
      return "String";
    case vtBytes:
      return "Array Byte";
  }
  return "Unknown";
}

bool Variant::IsNumeric() const { return kind_ == vtInteger || kind_ == vtDouble || kind_ == vtCurrency; }

// Boolean True maps to -1. A string that TryStrToFloat rejects falls to the cast error, and so do
// Null and Bytes.
double Variant::AsDouble() const {
  switch (kind_) {
    case vtEmpty:
      return 0;
    case vtBoolean:
      return std::get<bool>(data_) ? -1 : 0;
    case vtInteger:
      return static_cast<double>(std::get<int64_t>(data_));
    case vtDouble:
    case vtDateTime:
      return std::get<double>(data_);
    case vtCurrency:
      return std::get<Currency>(data_).ToDouble();
    case vtString: {
      double d;
      if (TryStrToFloat(std::get<std::string>(data_), d)) return d;
      break;
    }
    default:
      break;
  }
  CastError(kind_, "Double");
}

int64_t Variant::AsInt64() const {
  switch (kind_) {
    case vtEmpty:
      return 0;
    case vtBoolean:
      return std::get<bool>(data_) ? -1 : 0;
    case vtInteger:
      return std::get<int64_t>(data_);
    case vtString: {
      int64_t i;
      if (TryStrToInt64(std::get<std::string>(data_), i)) return i;
      break;
    }
    case vtCurrency: {
      // Dividing by Scale splits v into a quotient and a remainder, both truncated toward zero, so
      // r carries v's sign. With a scale of 10^4, 25000 gives q=2 and r=5000 and stays 2, 35000
      // becomes 4, and -35000 gives q=-3 and r=-5000 and becomes -4.
      const int64_t v = std::get<Currency>(data_).Value;
      // Round to the nearest integer, ties to even.
      int64_t q = v / Currency::Scale, r = v % Currency::Scale;
      if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
      else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
      return q;
    }
    default:
      break;
  }
  // Reached by vtDouble, vtDateTime and a string that is no integer; the double path then rounds
  // it, so "2.5" gives 2. Null and Bytes are refused first with the Int64 message.
  if (kind_ == vtNull || kind_ == vtBytes) CastError(kind_, "Int64");
  const double d = AsDouble();
  // 9.2233720368547758e18 is 2^63, so larger magnitudes, NaN and infinity are refused before
  // llrint. llrint rounds in the current mode, which is ties to even by default.
  if (!std::isfinite(d) || std::fabs(d) >= 9.2233720368547758e18) CastError(kind_, "Int64");
  return std::llrint(d);
}

// Reuses AsInt64's rounding, then refuses values outside int32_t; for example, 3000000000 raises
// the Integer cast error.
int Variant::AsInteger() const {
  const int64_t v = AsInt64();
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    CastError(kind_, "Integer");
  return static_cast<int>(v);
}

Currency Variant::AsCurrency() const {
  if (kind_ == vtCurrency) return std::get<Currency>(data_);
  if (kind_ == vtInteger) {
    const int64_t v = std::get<int64_t>(data_);
    // The multiplication by Scale must not overflow int64_t, so the bounds are checked by division
    // first; with a scale of 10^4, integers beyond about 9.2e14 in magnitude are refused.
    if (v > std::numeric_limits<int64_t>::max() / Currency::Scale ||
        v < std::numeric_limits<int64_t>::min() / Currency::Scale)
      CastError(kind_, "Currency");
    return Currency::FromScaled(v * Currency::Scale);
  }
  if (kind_ == vtNull || kind_ == vtBytes) CastError(kind_, "Currency");
  // Other kinds go through AsDouble, and an EConvertError from FromDouble is rethrown as the
  // Currency cast error.
  try {
    return Currency::FromDouble(AsDouble());
  } catch (const EConvertError&) {
    CastError(kind_, "Currency");
  }
}

// Strings parse as date-time text. Every other kind except Null and Bytes is its AsDouble value
// taken as a date-time, so Empty is 0 and True is -1.
TDateTime Variant::AsDateTime() const {
  if (kind_ == vtString) {
    TDateTime d;
    if (TryStrToDateTime(std::get<std::string>(data_), d)) return d;
    CastError(kind_, "Date");
  }
  if (kind_ == vtNull || kind_ == vtBytes) CastError(kind_, "Date");
  return AsDouble();
}

// Text accepts True or False in any case, then any number. Numeric and date-time kinds are true
// when AsDouble is nonzero, so a currency of 0.0001 is true.
bool Variant::AsBoolean() const {
  switch (kind_) {
    case vtEmpty:
      return false;
    case vtBoolean:
      return std::get<bool>(data_);
    case vtString: {
      const std::string& s = std::get<std::string>(data_);
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      break;
    }
    case vtNull:
    case vtBytes:
      break;
    default:
      return AsDouble() != 0;
  }
  CastError(kind_, "Boolean");
}

// Bytes come back unchanged, and both Empty and Null give an empty string, so the result cannot
// tell them apart.
std::string Variant::AsString() const {
  switch (kind_) {
    case vtEmpty:
    case vtNull:
      return {};
    case vtBoolean:
      return std::get<bool>(data_) ? "True" : "False";
    case vtInteger:
      return IntToStr(std::get<int64_t>(data_));
    case vtDouble:
      return FloatToStr(std::get<double>(data_));
    case vtCurrency:
      return CurrToStr(std::get<Currency>(data_));
    case vtDateTime:
      return DateTimeToStr(std::get<double>(data_));
    case vtString:
    case vtBytes:
      return std::get<std::string>(data_);
  }
  return {};
}

const std::string& Variant::Bytes() const {
  if (const auto* s = std::get_if<std::string>(&data_)) return *s;
  return EmptyString();
}

// vtDouble and vtDateTime share the double alternative, so the kind check keeps a date and a
// double of equal value unequal.
bool Variant::operator==(const Variant& other) const { return kind_ == other.kind_ && data_ == other.data_; }

bool VarEquals(const Variant& a, const Variant& b) {
  // Null is tested before Empty, so Null never equals Empty.
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull();
  if (a.IsEmpty() && b.IsEmpty()) return true;
  const bool aText = a.Kind() == vtString || a.Kind() == vtBytes;
  const bool bText = b.Kind() == vtString || b.Kind() == vtBytes;
  // Strings and bytes count alike as text and compare byte for byte, so "1.0" and "1" differ here.
  if (aText && bText) return a.Bytes() == b.Bytes();
  // Empty against text is true only for the empty string. Against any other kind it is true when
  // AsDouble is 0, so False and 0 match it.
  if (a.IsEmpty() || b.IsEmpty()) {
    const Variant& other = a.IsEmpty() ? b : a;
    if (other.Kind() == vtString || other.Kind() == vtBytes) return other.Bytes().empty();
    return other.AsDouble() == 0;
  }
  // Two currencies or two integers compare exactly, without the double conversion, which loses
  // digits for large values.
  if (a.Kind() == vtCurrency && b.Kind() == vtCurrency) return a.AsCurrency() == b.AsCurrency();
  if (a.Kind() == vtInteger && b.Kind() == vtInteger) return a.AsInt64() == b.AsInt64();
  // A number against a number or a text: compare as numbers.
  double x, y;
  // Text that does not parse as a number makes the pair unequal instead of raising, so "abc"
  // against 0 is false.
  if (aText) {
    if (!TryStrToFloat(a.Bytes(), x)) return false;
  } else {
    x = a.AsDouble();
  }
  if (bText) {
    if (!TryStrToFloat(b.Bytes(), y)) return false;
  } else {
    y = b.AsDouble();
  }
  return x == y;
}

bool VarIsBlankOrZeroText(const Variant& value) {
  // Variant("0") is text, so a string matches only when its bytes are exactly "0", and "0.0" does
  // not. Integer 0, double 0, False and a zero date match through the numeric comparison.
  return value.IsNullOrEmpty() || VarEquals(value, Variant("0"));
}

}  // namespace rtl
