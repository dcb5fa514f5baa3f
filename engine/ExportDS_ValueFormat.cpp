// Value formatting: the text and cell type of a field's value, the system
// variables of ckSysVar columns, and the date and time patterns built from
// the data formats.
#include "engine/ExportDS_Run.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

// ---------------------------------------------------------------------------
// Patterns of TKzEDataFormats
// ---------------------------------------------------------------------------

std::string TKzEDataFormats::SeparatorText(char separator) const {
  // A '\0' separator gives an empty string, so the parts are joined with nothing rather than with
  // a NUL character.
  return separator == '\0' ? std::string() : std::string(1, separator);
}

std::string TKzEDataFormats::DatePattern() const {
  // A custom format overrides everything below and is returned upper-cased; DateTimePattern
  // returns the same text.
  if (!CustomDateTimeFormat().empty()) return rtl::UpperCase(CustomDateTimeFormat());

  // Each part gets 2 letters with leading zeros and 1 without, and the year is then widened to 4
  // if needed, e.g. leading zeros, four-digit year, doDMY and '.' give "DD.MM.YYYY", while neither
  // flag, doMDY and '/' give "M/D/Y".
  const std::string::size_type letters = LeadingZerosInDate() ? 2 : 1;
  const std::string month(letters, 'M');
  const std::string day(letters, 'D');
  std::string year(letters, 'Y');
  if (FourDigitYear()) year.resize(4, 'Y');

  // Points at the three local strings, which stay alive until the concatenation in the return.
  const std::string* parts[3];
  switch (DateOrder()) {
    case doDMY:
      parts[0] = &day, parts[1] = &month, parts[2] = &year;
      break;
    case doYMD:
      parts[0] = &year, parts[1] = &month, parts[2] = &day;
      break;
    case doYDM:
      parts[0] = &year, parts[1] = &day, parts[2] = &month;
      break;
    case doDYM:
      parts[0] = &day, parts[1] = &year, parts[2] = &month;
      break;
    case doMYD:
      parts[0] = &month, parts[1] = &year, parts[2] = &day;
      break;
    case doMDY:
    // An order value outside the named cases also gets month, day, year.
    default:
      parts[0] = &month, parts[1] = &day, parts[2] = &year;
      break;
  }
  const std::string separator = SeparatorText(DateSeparator());
  return *parts[0] + separator + *parts[1] + separator + *parts[2];
}

std::string TKzEDataFormats::TimePattern() const {
  const std::string separator = SeparatorText(TimeSeparator());
  // Minutes are written "NN", so "MM" means only the month; e.g. ':' gives "HH:NN:SS" and no
  // separator gives "HHNNSS".
  return "HH" + separator + "NN" + separator + "SS";
}

std::string TKzEDataFormats::DateTimePattern() const {
  // A custom format is returned alone, with no time pattern appended.
  if (!CustomDateTimeFormat().empty()) return rtl::UpperCase(CustomDateTimeFormat());
  return DatePattern() + " " + TimePattern();
}

// ---------------------------------------------------------------------------
// Field values
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::GetFieldStr(bde::TField* field, std::string& text) {
  if (field == nullptr) {
    text.clear();
    return;
  }
  // Without soFieldMask the raw string value is used; with it, Booleans take the configured true
  // and false texts and every other type takes the field's DisplayText.
  if (!Options().Contains(soFieldMask)) {
    field->AsStringInto(text);
  } else if (field->DataType() == bde::ftBoolean) {
    text = field->AsBoolean() ? DataFormats()->BooleanTrue() : DataFormats()->BooleanFalse();
  } else {
    text = field->DisplayText();
  }
  // Blanking runs after the text is built and replaces it, whichever branch produced it.
  if (!BlankIfZero()) return;
  bool blank = false;
  switch (field->DataType()) {
    case bde::ftSmallint:
    case bde::ftInteger:
    case bde::ftWord:
    case bde::ftFloat:
    case bde::ftCurrency:
    case bde::ftBCD:
    case bde::ftAutoInc:
      // Numeric types blank when null or zero, e.g. 0 in a currency field gives an empty text
      // instead of its formatted zero.
      blank = field->IsNull() || field->AsFloat() == 0;
      break;
    case bde::ftDate:
    case bde::ftTime:
    case bde::ftDateTime:
      // A date or time equal to 0, the zero point of TDateTime, is blanked like a null.
      blank = field->IsNull() || field->AsDateTime() == 0;
      break;
    default:
      // Other types, strings included, blank only when null.
      blank = field->IsNull();
      break;
  }
  if (blank) text.clear();
}

TCellType TKzExportBaseComponent::FieldCellType(bde::TField* field, bool blankIfZero) const {
  if (field == nullptr) return ctString;
  // The type alone decides unless blanks are wanted; the value is still read
  // for a field of no known type, whose value raises the access error.
  const bde::TFieldType dataType = field->DataType();
  // Within the ftUnknown..ftTypedBinary span and with blanks not wanted, the type alone decides;
  // otherwise ValueCellType also sees the value.
  if (!blankIfZero && dataType > bde::ftUnknown && dataType <= bde::ftTypedBinary)
    return FieldTypeCellType(dataType);
  // A null field passes a null Variant instead of reading its Value.
  return ValueCellType(dataType, field->IsNull() ? rtl::Variant::Null() : field->Value(), blankIfZero);
}

// ---------------------------------------------------------------------------
// System variables
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::SystemVariableValue(const std::string& variableName, rtl::Variant& value) const {
  const TKzEStatistic& statistic = *Statistic();
  const std::string name = rtl::UpperCase(variableName);
  if (name == "ROWNO") {
    // Converts the current output row into a data row number by removing the header lines and,
    // with a title, the title row and an optional blank row, e.g. CurrentRow 5, 2 header lines,
    // title and blank row give 5 + 1 - 2 - 1 - 1 = 2.
    int row = statistic.CurrentRow() + 1 - Header()->Count();
    if (AddTitle()) {
      --row;
      if (Options().Contains(soBlankRowAfterCaptions)) --row;
    }
    value = row;
  } else if (name == "COLNO") {
    value = statistic.CurrentColumn();
  } else if (name == "COUNT") {
    value = statistic.TotalCount();
  } else if (name == "ERRCOUNT") {
    value = statistic.TotalErrors();
  } else if (name == "GENERATOR") {
    value = KeyGenerator();
  } else {
    // Names are compared upper-cased, so "rowno" works too; an unknown name gives Null rather than
    // an error.
    value = rtl::Variant::Null();
  }
}

}  // namespace kz
