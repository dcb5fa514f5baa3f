#pragma once
// The data types of dataset fields, in the order other tables index them by.

#include <cstdint>

namespace bde {

enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor
};

inline constexpr int FieldTypeCount = 23;

// Binary large objects: kept outside the record and read through a blob stream.
constexpr bool IsBlobType(TFieldType t) { return t >= ftBlob && t <= ftTypedBinary; }

}  // namespace bde
