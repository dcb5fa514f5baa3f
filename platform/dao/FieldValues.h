#pragma once
// Values crossing the automation boundary: the automation layer's texts for
// Booleans and dates, and the engine's conversion of an assigned value to the
// type of the field it is assigned to.
#include <string>

#include "platform/dao/OleErrors.h"
#include "platform/jet/Value.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Variant.h"

namespace dao {

// The error of a value the field's type cannot hold: a date outside
// 100-01-01..9999-12-31, a number beyond the range of a Byte, Integer, Long,
// Single or Currency field. An import keeps the row and leaves the value empty.
class EFieldOverflow : public EOleException {
 public:
  explicit EFieldOverflow(std::string message)
      : EOleException(std::move(message), DISP_E_EXCEPTION, "DAO.Field") {}
};

// Settings of the user's default locale (not the process-wide settings a
// program may have replaced).
const rtl::TFormatSettings& UserLocaleSettings();

// Text of an automation Boolean: "True" or "False".
std::string OleBoolToText(bool value);

// Text of an automation date in the user's default locale, rounded to the
// second: the short date and the long time; the date alone at midnight, the
// time alone on day 0 (1899-12-30).
std::string OleDateToText(rtl::TDateTime value);

// The value a field of type `type` stores when `value` is assigned to it.
// Null and Empty give Null. Texts are read by the field's type: numbers and
// money with the process-wide decimal and thousand separators and currency
// string (a number in plain C notation is accepted too); dates as
// OleDateToText writes them, in the process-wide short date format, or as
// "yyyy-mm-dd[ hh:nn:ss]"; Booleans as True/False, Yes/No, On/Off (any case)
// or a number; Text and Memo fields keep the bytes (ANSI text); Binary and
// OLE fields store the bytes as they are. Byte arrays go to Binary, OLE,
// Text and Memo fields only. Dates and numbers are checked against the
// type's range (EFieldOverflow); text sizes are the engine's to check.
// Throws EOleException "Data type conversion error." for a value the type
// cannot take.
jet::Value FieldValue(const rtl::Variant& value, jet::ColumnType type);

}  // namespace dao
