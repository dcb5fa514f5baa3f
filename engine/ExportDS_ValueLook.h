#pragma once
// ExportDS: how a value looks, the same in every output. The field's type
// and the decimals its table declares decide the look; the run's regional
// settings decide the symbols:
// - whole numbers (integer fields, numbers declared without decimals) have none;
// - numbers show the decimals their field declares, or as many as they need;
// - money has the currency symbol at its place, thousands separators and the
//   currency's decimals ($1,199.50, 1.199,50 €);
// - times show seconds when they have them (8:29 AM, 8:29:59 AM);
// - Booleans are True and False.
// A spreadsheet writes the same look as a number format; the page and the
// document write the text.

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

namespace bde {
class TField;
}

namespace kz {

enum TValueLookKind : uint8_t {
  vlText,
  vlInteger,
  vlDecimal,
  vlMoney,
  vlDate,
  vlTime,
  vlDateTime,
  vlBoolean
};

struct TValueLook {
  TValueLookKind Kind = vlText;
  // vlDecimal: the decimals shown; -1 for as many as the value needs (up to
  // the 15 significant digits a double holds).
  int Decimals = -1;
};

// The look of a field's values.
TValueLook ValueLookOf(const bde::TField* field);

// The text of a value in a look; an empty text for null or empty.
std::string FormatValue(const rtl::Variant& value, const TValueLook& look,
                        const rtl::TFormatSettings& settings = rtl::FormatSettings());

// Whether a time of day has seconds to show (milliseconds do not count).
bool TimeHasSeconds(rtl::TDateTime value);

}  // namespace kz
