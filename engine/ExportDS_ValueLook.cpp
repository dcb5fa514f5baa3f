// ExportDS: how a value looks, the same in every output.

#include "engine/ExportDS_ValueLook.h"

#include <cmath>

#include "platform/bde/DB.h"
#include "platform/rtl/NumberFormat.h"

namespace kz {

namespace {

// Significant digits a double holds.
constexpr int kDoubleDigits = 15;

TValueLook NumberLook(int decimals) {
  // Zero decimals means a whole number; more than 15 are capped at 15, e.g. 20 gives vlDecimal
  // with 15, while a negative count passes through and formats with as many digits as the value
  // needs.
  if (decimals == 0) return {vlInteger, 0};
  return {vlDecimal, decimals > kDoubleDigits ? kDoubleDigits : decimals};
}

bool IsMoneyField(const bde::TField* field) {
  // The money flag comes from the Currency property of a BCD or float field; a field of any other
  // class never counts as money.
  if (const auto* bcd = dynamic_cast<const bde::TBCDField*>(field)) return bcd->Currency();
  if (const auto* number = dynamic_cast<const bde::TFloatField*>(field)) return number->Currency();
  return false;
}

std::string TimeText(rtl::TDateTime value, const rtl::TFormatSettings& settings) {
  // Chooses the long time format only when the value has non-zero seconds, otherwise the short
  // one.
  return rtl::FormatDateTime(TimeHasSeconds(value) ? settings.LongTimeFormat : settings.ShortTimeFormat,
                             value, settings);
}

}  // namespace

TValueLook ValueLookOf(const bde::TField* field) {
  if (field == nullptr) return {};
  switch (field->DataType()) {
    case bde::ftSmallint:
    case bde::ftInteger:
    case bde::ftWord:
    case bde::ftAutoInc:
      return {vlInteger, 0};
    case bde::ftCurrency:
      // ftCurrency is money whatever the field's flags say.
      return {vlMoney, -1};
    case bde::ftFloat:
    case bde::ftBCD:
      if (IsMoneyField(field)) return {vlMoney, -1};
      return NumberLook(field->Decimals());
    case bde::ftDate:
      return {vlDate, -1};
    case bde::ftTime:
      return {vlTime, -1};
    case bde::ftDateTime:
      return {vlDateTime, -1};
    case bde::ftBoolean:
      return {vlBoolean, -1};
    // Any other type is vlText, and FormatValue then shows the value's plain string.
    default:
      return {};
  }
}

bool TimeHasSeconds(rtl::TDateTime value) {
  // The fractional part is the time of day; fabs keeps it non-negative for dates before the zero
  // point.
  const double fraction = std::fabs(value - std::trunc(value));
  // Rounded to the nearest millisecond before the division, so 8:29:00.400 gives second 0 and no
  // seconds, while a value a hair below 8:29:00 rounds up and does not count as 8:28:59.
  const auto milliseconds = static_cast<int64_t>(std::floor(fraction * rtl::MSecsPerDay + 0.5));
  return (milliseconds / 1000) % 60 != 0;
}

std::string FormatValue(const rtl::Variant& value, const TValueLook& look,
                        const rtl::TFormatSettings& settings) {
  if (value.IsNullOrEmpty()) return {};
  switch (look.Kind) {
    case vlInteger:
      if (value.Kind() == rtl::vtInteger) return rtl::IntToStr(value.AsInt64());
      // Non-integer variants are shown fixed with no decimals instead of as an integer text.
      return rtl::FloatToStrF(value.AsDouble(), rtl::ffFixed, kDoubleDigits, 0, settings);
    case vlDecimal:
      // A negative decimal count uses the general format, with as many digits as needed.
      if (look.Decimals < 0) return rtl::FloatToStr(value.AsDouble(), settings);
      return rtl::FloatToStrF(value.AsDouble(), rtl::ffFixed, kDoubleDigits, look.Decimals, settings);
    case vlMoney:
      // Money takes its decimals from the settings' CurrencyDecimals, not from the field's
      // Decimals.
      return rtl::FloatToStrF(value.AsDouble(), rtl::ffCurrency, kDoubleDigits, settings.CurrencyDecimals,
                              settings);
    case vlDate:
      return rtl::DateToStr(value.AsDateTime(), settings);
    case vlTime:
      return TimeText(value.AsDateTime(), settings);
    case vlDateTime: {
      const rtl::TDateTime stamp = value.AsDateTime();
      std::string text = rtl::DateToStr(stamp, settings);
      // The time is appended only when the stamp has a fractional part, so a stamp at exactly
      // midnight shows only the date.
      if (stamp != std::trunc(stamp)) text += " " + TimeText(stamp, settings);
      return text;
    }
    default:
      // vlText and vlBoolean fall through to the Variant's own string.
      return value.AsString();
  }
}

}  // namespace kz
