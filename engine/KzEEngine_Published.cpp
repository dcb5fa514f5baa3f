// Published properties of columns, titles, bands and the page setup, in
// their published order, for lookup by name at run time.

#include "engine/KzEEngine.h"

namespace kz {

using vcl::ObjectProp;
using vcl::TPropertyTable;
using vcl::ValueProp;

// Each table is built once, as a function-local static, on the first call, and every later call
// returns the same reference. Its entries keep the published order, and each one pairs a name with
// a getter and a setter.
const TPropertyTable& TKzEColumnTitle::ClassProperties() {
  using C = TKzEColumnTitle;
  // A nullptr first argument chains this table to no base table, unlike the HTML writer, which
  // passes its base class's table.
  static const TPropertyTable table(nullptr, {ValueProp<C>("Caption", &C::Caption, &C::SetCaption),
                                              ValueProp<C>("Alignment", &C::Alignment, &C::SetAlignment),
                                              ObjectProp<C>("Font", &C::Font, &C::SetFont),
                                              ValueProp<C>("Color", &C::Color, &C::SetColor)});
  return table;
}

// Eleven entries: Font and Title go in through ObjectProp, and the other nine through ValueProp.
const TPropertyTable& TKzEColumn::ClassProperties() {
  using C = TKzEColumn;
  static const TPropertyTable table(
      nullptr,
      {ValueProp<C>("Alignment", &C::Alignment, &C::SetAlignment),
       ValueProp<C>("Color", &C::Color, &C::SetColor),
       ValueProp<C>("FieldName", &C::FieldName, &C::SetFieldName),
       ObjectProp<C>("Font", &C::Font, &C::SetFont), ValueProp<C>("Width", &C::Width, &C::SetWidth),
       ValueProp<C>("Precision", &C::Precision, &C::SetPrecision),
       ValueProp<C>("Visible", &C::Visible, &C::SetVisible), ObjectProp<C>("Title", &C::Title, &C::SetTitle),
       ValueProp<C>("DataType", &C::DataType, &C::SetDataType),
       ValueProp<C>("ColumnKind", &C::ColumnKind, &C::SetColumnKind),
       ValueProp<C>("BandIndex", &C::BandIndex, &C::SetBandIndex)});
  return table;
}

// Five entries, with Font the only one entered through ObjectProp.
const TPropertyTable& TKzEColumnBand::ClassProperties() {
  using C = TKzEColumnBand;
  static const TPropertyTable table(nullptr, {ValueProp<C>("Alignment", &C::Alignment, &C::SetAlignment),
                                              ValueProp<C>("Caption", &C::Caption, &C::SetCaption),
                                              ValueProp<C>("Visible", &C::Visible, &C::SetVisible),
                                              ObjectProp<C>("Font", &C::Font, &C::SetFont),
                                              ValueProp<C>("Color", &C::Color, &C::SetColor)});
  return table;
}

// Eight entries, all through ValueProp: the measure and the default flag first, then the four
// margins, the table width and the orientation.
const TPropertyTable& TKzEPageSetup::ClassProperties() {
  using C = TKzEPageSetup;
  static const TPropertyTable table(nullptr,
                                    {ValueProp<C>("Measure", &C::Measure, &C::SetMeasure),
                                     ValueProp<C>("UseDefault", &C::UseDefault, &C::SetUseDefault),
                                     ValueProp<C>("TopMargin", &C::TopMargin, &C::SetTopMargin),
                                     ValueProp<C>("BottomMargin", &C::BottomMargin, &C::SetBottomMargin),
                                     ValueProp<C>("LeftMargin", &C::LeftMargin, &C::SetLeftMargin),
                                     ValueProp<C>("RightMargin", &C::RightMargin, &C::SetRightMargin),
                                     ValueProp<C>("TableWidth", &C::TableWidth, &C::SetTableWidth),
                                     ValueProp<C>("Orientation", &C::Orientation, &C::SetOrientation)});
  return table;
}

}  // namespace kz
