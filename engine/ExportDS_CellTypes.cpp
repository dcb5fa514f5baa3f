// Mappings between the field types of a dataset and the cell types that go
// with every cell text.

#include <array>

#include "engine/ExportDS.h"

namespace kz {

namespace {

enum TValueGroup : uint8_t { vgText, vgInteger, vgReal, vgMoney, vgDateTime, vgBoolean, vgMemo, vgGraphic };

// Indexed by field type from ftUnknown to ftTypedBinary; later types are text.
constexpr std::array<TValueGroup, bde::ftTypedBinary + 1> kGroupOfFieldType = {
    vgText,      // ftUnknown
    vgText,      // ftString
    vgInteger,   // ftSmallint
    vgInteger,   // ftInteger
    vgInteger,   // ftWord
    vgBoolean,   // ftBoolean
    vgReal,      // ftFloat
    vgMoney,     // ftCurrency
    vgReal,      // ftBCD
    vgDateTime,  // ftDate
    vgDateTime,  // ftTime
    vgDateTime,  // ftDateTime
    vgText,      // ftBytes
    vgText,      // ftVarBytes
    vgInteger,   // ftAutoInc
    vgMemo,      // ftBlob
    vgMemo,      // ftMemo
    vgGraphic,   // ftGraphic
    vgMemo,      // ftFmtMemo
    vgMemo,      // ftParadoxOle
    vgMemo,      // ftDBaseOle
    vgMemo,      // ftTypedBinary
};

TValueGroup GroupOf(bde::TFieldType dataType) {
  const auto index = static_cast<size_t>(dataType);
  return index < kGroupOfFieldType.size() ? kGroupOfFieldType[index] : vgText;
}

}  // namespace

TCellType FieldTypeCellType(bde::TFieldType dataType) {
  switch (GroupOf(dataType)) {
    case vgText:
      return ctString;
    case vgBoolean:
      return ctBoolean;
    case vgMemo:
      return ctMEMO;
    case vgGraphic:
      return ctGraphic;
    case vgInteger:
      return ctInteger;
    case vgReal:
      return ctDouble;
    case vgMoney:
      return ctCurrency;
    case vgDateTime:
      return dataType == bde::ftDate ? ctDate : dataType == bde::ftTime ? ctTime : ctDateTime;
  }
  return ctString;
}

bool IsTypedCell(TCellType cellType) {
  switch (cellType) {
    case ctInteger:
    case ctDouble:
    case ctCurrency:
    case ctDate:
    case ctTime:
    case ctDateTime:
      return true;
    default:
      return false;
  }
}

TCellType ValueCellType(bde::TFieldType dataType, const rtl::Variant& value, bool blankIfZero) {
  const TCellType cellType = FieldTypeCellType(dataType);
  if (!blankIfZero || !IsTypedCell(cellType)) return cellType;
  return rtl::VarIsBlankOrZeroText(value) ? ctBlank : ctString;
}

bde::TFieldType CellTypeFieldType(TCellType cellType) {
  switch (cellType) {
    case ctInteger:
      return bde::ftInteger;
    case ctDouble:
      return bde::ftFloat;
    case ctDateTime:
      return bde::ftDateTime;
    case ctDate:
      return bde::ftDate;
    case ctCurrency:
      return bde::ftCurrency;
    case ctTime:
      return bde::ftTime;
    case ctMEMO:
      return bde::ftMemo;
    case ctGraphic:
      return bde::ftGraphic;
    case ctBoolean:
      return bde::ftBoolean;
    default:
      return bde::ftString;
  }
}

}  // namespace kz
