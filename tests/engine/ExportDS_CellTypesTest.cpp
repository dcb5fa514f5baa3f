// Field type <-> cell type mappings.

#include <gtest/gtest.h>

#include "engine/ExportDS.h"

namespace kz {
namespace {

using namespace bde;

// Without BlankIfZero the value plays no part, so the type alone decides. Zero and Null are both
// checked. Types past the last known one, such as FieldTypeCount or 200, fall back to ctString.
TEST(ValueCellType, WithoutBlankIfZeroTheTypeAloneDecides) {
  const std::pair<TFieldType, TCellType> cases[] = {
      {ftUnknown, ctString},
      {ftString, ctString},
      {ftSmallint, ctInteger},
      {ftInteger, ctInteger},
      {ftWord, ctInteger},
      {ftBoolean, ctBoolean},
      {ftFloat, ctDouble},
      {ftCurrency, ctCurrency},
      {ftBCD, ctDouble},
      {ftDate, ctDate},
      {ftTime, ctTime},
      {ftDateTime, ctDateTime},
      {ftBytes, ctString},
      {ftVarBytes, ctString},
      {ftAutoInc, ctInteger},
      {ftBlob, ctMEMO},
      {ftMemo, ctMEMO},
      {ftGraphic, ctGraphic},
      {ftFmtMemo, ctMEMO},
      {ftParadoxOle, ctMEMO},
      {ftDBaseOle, ctMEMO},
      {ftTypedBinary, ctMEMO},
      {ftCursor, ctString},
      {static_cast<TFieldType>(FieldTypeCount), ctString},
      {static_cast<TFieldType>(200), ctString},
  };
  for (const auto& [fieldType, cellType] : cases) {
    EXPECT_EQ(ValueCellType(fieldType, rtl::Variant(0), false), cellType) << int(fieldType);
    EXPECT_EQ(ValueCellType(fieldType, rtl::Variant::Null(), false), cellType) << int(fieldType);
  }
}

// With BlankIfZero, the numeric, date and time groups give ctBlank for zero, empty or Null, and
// ctString rather than their usual type for any other value. For example, date 45000.0 and time
// 0.5 both give text. A text value counts as zero only when it is exactly "0", so "0.00" and ""
// stay text. String, boolean, memo, graphic and cursor fields keep their usual type.
TEST(ValueCellType, BlankIfZeroTurnsZeroBlankAndOtherValuesText) {
  struct Case {
    TFieldType FieldType;
    rtl::Variant Value;
    TCellType Expected;
  };
  const Case cases[] = {
      {ftInteger, rtl::Variant(0), ctBlank},
      {ftInteger, rtl::Variant(7), ctString},
      {ftAutoInc, rtl::Variant(), ctBlank},  // empty
      {ftFloat, rtl::Variant(0.0), ctBlank},
      {ftFloat, rtl::Variant(-0.5), ctString},
      {ftBCD, rtl::Variant::Null(), ctBlank},
      {ftCurrency, rtl::Variant(rtl::Currency{}), ctBlank},
      {ftCurrency, rtl::Variant(rtl::Currency::FromScaled(125000)), ctString},  // 12.5
      {ftDate, rtl::Variant::FromDateTime(0.0), ctBlank},
      {ftDate, rtl::Variant::FromDateTime(45000.0), ctString},
      {ftTime, rtl::Variant::FromDateTime(0.5), ctString},
      {ftDateTime, rtl::Variant::Null(), ctBlank},
      // Values delivered as text by a data engine: only "0" itself is zero.
      {ftFloat, rtl::Variant("0"), ctBlank},
      {ftFloat, rtl::Variant("0.00"), ctString},
      {ftInteger, rtl::Variant(""), ctString},
      // Groups that never test for zero.
      {ftString, rtl::Variant("0"), ctString},
      {ftString, rtl::Variant::Null(), ctString},
      {ftBoolean, rtl::Variant(false), ctBoolean},
      {ftMemo, rtl::Variant(""), ctMEMO},
      {ftGraphic, rtl::Variant::Null(), ctGraphic},
      {ftCursor, rtl::Variant(0), ctString},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ValueCellType(c.FieldType, c.Value, true), c.Expected)
        << "field type " << int(c.FieldType) << ", value '" << c.Value.AsString() << "'";
}

// ctBlank maps back to ftString, and so does any unknown cell type. The mapping is not a full
// round trip: ftBCD gives ctDouble, which maps back to ftFloat.
TEST(CellTypeFieldType, MapsEveryCellTypeBack) {
  const std::pair<TCellType, TFieldType> cases[] = {
      {ctBlank, ftString},      {ctInteger, ftInteger},   {ctDouble, ftFloat},
      {ctString, ftString},     {ctDateTime, ftDateTime}, {ctDate, ftDate},
      {ctCurrency, ftCurrency}, {ctTime, ftTime},         {ctMEMO, ftMemo},
      {ctGraphic, ftGraphic},   {ctBoolean, ftBoolean},   {static_cast<TCellType>(99), ftString},
  };
  for (const auto& [cellType, fieldType] : cases)
    EXPECT_EQ(CellTypeFieldType(cellType), fieldType) << int(cellType);
}

}  // namespace
}  // namespace kz
