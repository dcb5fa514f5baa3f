// Feeds arbitrary texts to the conversion a field applies to an assigned
// value, for every field type, under arbitrary separators; and arbitrary
// dates to the automation layer's date text, which must read back. Nothing
// may crash, hang or read past its input; a refusal is the conversion error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dao/FieldValues.h"
#include "platform/rtl/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  double date;
  std::memcpy(&date, data, sizeof date);
  const uint8_t type = data[8];
  rtl::TFormatSettings& fs = rtl::FormatSettings();
  const rtl::TFormatSettings saved = fs;
  fs.DecimalSeparator = static_cast<char>(data[9]);
  fs.ThousandSeparator = static_cast<char>(data[10]);
  fs.CurrencyString = std::string(1, static_cast<char>(data[11]));
  const std::string text(reinterpret_cast<const char*>(data + 12), size - 12);
  static const jet::ColumnType types[] = {
      jet::ColumnType::Boolean, jet::ColumnType::Byte,       jet::ColumnType::Integer,
      jet::ColumnType::Long,    jet::ColumnType::Currency,   jet::ColumnType::Single,
      jet::ColumnType::Double,  jet::ColumnType::DateTime,   jet::ColumnType::Binary,
      jet::ColumnType::Text,    jet::ColumnType::LongBinary, jet::ColumnType::Memo};
  try {
    (void)dao::FieldValue(rtl::Variant(text), types[type % 12]);
  } catch (const rtl::Exception&) {
    // a refusal: the system's own errors only; any other is a finding
  }
  fs = saved;
  // Dates within the range an Access date holds read back to the second
  // (between -1 and 0 a date is 1899-12-30 at the fraction's time, which
  // reads back as the positive fraction).
  if (std::isfinite(date) && date > -657434 && date < 2958465 && (date >= 0 || date <= -1)) {
    const std::string shown = dao::OleDateToText(date);
    const jet::Value back = dao::FieldValue(rtl::Variant(shown), jet::ColumnType::DateTime);
    if (std::fabs(back.AsDouble() - date) > 1.0 / 86400.0 + 1e-9) std::abort();
  }
  return 0;
}
