// Published properties of the settings objects, detail levels and the root
// exporter, in their published order, for lookup by name at run time.

#include "engine/ExportDS.h"
#include "engine/KzEEngine_DataEngine.h"
#include "platform/bde/DB.h"

namespace kz {

using vcl::ObjectProp;
using vcl::TPropertyTable;
using vcl::ValueProp;

// Each ClassProperties builds its table once, on the first call, from getter/setter pairs listed
// in published order. It then returns a reference to that static table, which stays valid for the
// whole process.
const TPropertyTable& TKzEDataFormats::ClassProperties() {
  using C = TKzEDataFormats;
  // Built with a nullptr parent table, so this table holds only the twelve format properties
  // listed here.
  static const TPropertyTable table(
      nullptr, {ValueProp<C>("DateOrder", &C::DateOrder, &C::SetDateOrder),
                ValueProp<C>("DateSeparator", &C::DateSeparator, &C::SetDateSeparator),
                ValueProp<C>("TimeSeparator", &C::TimeSeparator, &C::SetTimeSeparator),
                ValueProp<C>("FourDigitYear", &C::FourDigitYear, &C::SetFourDigitYear),
                ValueProp<C>("LeadingZerosInDate", &C::LeadingZerosInDate, &C::SetLeadingZerosInDate),
                ValueProp<C>("ThousandSeparator", &C::ThousandSeparator, &C::SetThousandSeparator),
                ValueProp<C>("DecimalSeparator", &C::DecimalSeparator, &C::SetDecimalSeparator),
                ValueProp<C>("CurrencyString", &C::CurrencyString, &C::SetCurrencyString),
                ValueProp<C>("CustomDateTimeFormat", &C::CustomDateTimeFormat, &C::SetCustomDateTimeFormat),
                ValueProp<C>("BooleanTrue", &C::BooleanTrue, &C::SetBooleanTrue),
                ValueProp<C>("BooleanFalse", &C::BooleanFalse, &C::SetBooleanFalse),
                ValueProp<C>("UseRegionalSettings", &C::UseRegionalSettings, &C::SetUseRegionalSettings)});
  return table;
}

const TPropertyTable& TKzExportStyle::ClassProperties() {
  using C = TKzExportStyle;
  // The three colour-style properties, again with no parent table.
  static const TPropertyTable table(nullptr, {ValueProp<C>("Style", &C::Style, &C::SetStyle),
                                              ValueProp<C>("OddColor", &C::OddColor, &C::SetOddColor),
                                              ValueProp<C>("EvenColor", &C::EvenColor, &C::SetEvenColor)});
  return table;
}

const TPropertyTable& TKzESendTo::ClassProperties() {
  using C = TKzESendTo;
  // The mail settings used by the e-mail action after an export, with no parent table.
  static const TPropertyTable table(
      nullptr, {ValueProp<C>("EMailRecipient", &C::EMailRecipient, &C::SetEMailRecipient),
                ValueProp<C>("EMailCC", &C::EMailCC, &C::SetEMailCC),
                ValueProp<C>("EMailBCC", &C::EMailBCC, &C::SetEMailBCC),
                ValueProp<C>("EMailSubject", &C::EMailSubject, &C::SetEMailSubject),
                ValueProp<C>("EMailBody", &C::EMailBody, &C::SetEMailBody),
                ValueProp<C>("EMailOpenBeforeSend", &C::EMailOpenBeforeSend, &C::SetEMailOpenBeforeSend)});
  return table;
}

const TPropertyTable& TKzEStatistic::ClassProperties() {
  using C = TKzEStatistic;
  // The run counters and the result. Result is the value Execute and FinishExport set to
  // erInProgress, erFailed, erCanceled or erCompleted.
  static const TPropertyTable table(nullptr,
                                    {ValueProp<C>("TotalCount", &C::TotalCount, &C::SetTotalCount),
                                     ValueProp<C>("TotalErrors", &C::TotalErrors, &C::SetTotalErrors),
                                     ValueProp<C>("UpdateStep", &C::UpdateStep, &C::SetUpdateStep),
                                     ValueProp<C>("Result", &C::Result, &C::SetResult)});
  return table;
}

const TPropertyTable& TKzEDataLevel::ClassProperties() {
  using C = TKzEDataLevel;
  // ObjectProp is used for the entries whose values are objects (Columns, Bands, DBGrid, DataSet,
  // DataEngine), and ValueProp for plain values such as Caption and ShiftCount.
  static const TPropertyTable table(
      nullptr,
      {ValueProp<C>("Caption", &C::Caption, &C::SetCaption),
       ValueProp<C>("ShiftCount", &C::ShiftCount, &C::SetShiftCount),
       ObjectProp<C>("Columns", &C::Columns, &C::SetColumns), ObjectProp<C>("Bands", &C::Bands, &C::SetBands),
       ObjectProp<C>("DBGrid", &C::DBGrid, &C::SetDBGrid),
       ObjectProp<C>("DataSet", &C::DataSet, &C::SetDataSet),
       ObjectProp<C>("DataEngine", &C::DataEngine, &C::SetDataEngine),
       ValueProp<C>("ColumnSource", &C::ColumnSource, &C::SetColumnSource)});
  return table;
}

const TPropertyTable& TKzECustomBaseComponent::ClassProperties() {
  using C = TKzECustomBaseComponent;
  // The only table here given a parent, vcl::TComponent's table; every other table passes nullptr.
  // The nested settings objects DataFormats, SendTo and Statistic appear as ObjectProp entries.
  static const TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {ValueProp<C>("About", &C::About, &C::SetAbout),
       ValueProp<C>("AnimatedStatus", &C::AnimatedStatus, &C::SetAnimatedStatus),
       ObjectProp<C>("DataFormats", &C::DataFormats, &C::SetDataFormats),
       ValueProp<C>("KeyGenerator", &C::KeyGenerator, &C::SetKeyGenerator),
       ValueProp<C>("SelectedRecord", &C::SelectedRecord, &C::SetSelectedRecord),
       ValueProp<C>("BlankIfZero", &C::BlankIfZero, &C::SetBlankIfZero),
       ValueProp<C>("Options", &C::Options, &C::SetOptions),
       ValueProp<C>("RightToLeft", &C::RightToLeft, &C::SetRightToLeft),
       ObjectProp<C>("SendTo", &C::SendTo, &C::SetSendTo),
       ValueProp<C>("ExportIfEmpty", &C::ExportIfEmpty, &C::SetExportIfEmpty),
       ObjectProp<C>("Statistic", &C::Statistic, &C::SetStatistic)});
  return table;
}

}  // namespace kz
