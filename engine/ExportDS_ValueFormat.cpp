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
  return separator == '\0' ? std::string() : std::string(1, separator);
}

std::string TKzEDataFormats::DatePattern() const {
  if (!CustomDateTimeFormat().empty()) return rtl::UpperCase(CustomDateTimeFormat());

  const std::string::size_type letters = LeadingZerosInDate() ? 2 : 1;
  const std::string month(letters, 'M');
  const std::string day(letters, 'D');
  std::string year(letters, 'Y');
  if (FourDigitYear()) year.resize(4, 'Y');

  const std::string* parts[3];
  switch (DateOrder()) {
    case doDMY: parts[0] = &day, parts[1] = &month, parts[2] = &year; break;
    case doYMD: parts[0] = &year, parts[1] = &month, parts[2] = &day; break;
    case doYDM: parts[0] = &year, parts[1] = &day, parts[2] = &month; break;
    case doDYM: parts[0] = &day, parts[1] = &year, parts[2] = &month; break;
    case doMYD: parts[0] = &month, parts[1] = &year, parts[2] = &day; break;
    case doMDY:
    default: parts[0] = &month, parts[1] = &day, parts[2] = &year; break;
  }
  const std::string separator = SeparatorText(DateSeparator());
  return *parts[0] + separator + *parts[1] + separator + *parts[2];
}

std::string TKzEDataFormats::TimePattern() const {
  const std::string separator = SeparatorText(TimeSeparator());
  return "HH" + separator + "NN" + separator + "SS";
}

std::string TKzEDataFormats::DateTimePattern() const {
  if (!CustomDateTimeFormat().empty()) return rtl::UpperCase(CustomDateTimeFormat());
  return DatePattern() + " " + TimePattern();
}

// ---------------------------------------------------------------------------
// Field values
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::GetFieldStr(bde::TField* Field, std::string& Text) {
  if (Field == nullptr) {
    Text.clear();
    return;
  }
  if (!Options().Contains(soFieldMask)) {
    Text = Field->AsString();
  } else if (Field->DataType() == bde::ftBoolean) {
    Text = Field->AsBoolean() ? DataFormats()->BooleanTrue() : DataFormats()->BooleanFalse();
  } else {
    Text = Field->DisplayText();
  }
  if (!BlankIfZero()) return;
  bool blank = false;
  switch (Field->DataType()) {
    case bde::ftSmallint:
    case bde::ftInteger:
    case bde::ftWord:
    case bde::ftFloat:
    case bde::ftCurrency:
    case bde::ftBCD:
    case bde::ftAutoInc:
      blank = Field->IsNull() || Field->AsFloat() == 0;
      break;
    case bde::ftDate:
    case bde::ftTime:
    case bde::ftDateTime:
      blank = Field->IsNull() || Field->AsDateTime() == 0;
      break;
    default:
      blank = Field->IsNull();
      break;
  }
  if (blank) Text.clear();
}

TCellType TKzExportBaseComponent::FieldCellType(bde::TField* Field, bool BlankIfZero) const {
  if (Field == nullptr) return ctString;
  // The type alone decides unless blanks are wanted; the value is still read
  // for a field of no known type, whose value raises the access error.
  const bde::TFieldType dataType = Field->DataType();
  if (!BlankIfZero && dataType > bde::ftUnknown && dataType <= bde::ftTypedBinary)
    return ValueCellType(dataType, rtl::Variant::Null(), false);
  return ValueCellType(dataType, Field->IsNull() ? rtl::Variant::Null() : Field->Value(), BlankIfZero);
}

// ---------------------------------------------------------------------------
// System variables
// ---------------------------------------------------------------------------

void TKzExportBaseComponent::SystemVariableValue(const std::string& Name,
                                                 rtl::Variant& Value) const {
  const TKzEStatistic& statistic = *Statistic();
  const std::string name = rtl::UpperCase(Name);
  if (name == "ROWNO") {
    int row = statistic.CurrentRow() + 1 - Header()->Count();
    if (AddTitle()) {
      --row;
      if (Options().Contains(soBlankRowAfterCaptions)) --row;
    }
    Value = row;
  } else if (name == "COLNO") {
    Value = statistic.CurrentColumn();
  } else if (name == "COUNT") {
    Value = statistic.TotalCount();
  } else if (name == "ERRCOUNT") {
    Value = statistic.TotalErrors();
  } else if (name == "GENERATOR") {
    Value = KeyGenerator();
  } else {
    Value = rtl::Variant::Null();
  }
}

}  // namespace kz
