// Data formats, export style, e-mail settings and statistic.

#include <gtest/gtest.h>

#include "engine/ExportDS.h"
#include "platform/rtl/FormatSettings.h"

namespace kz {
namespace {

// --- Regional settings -----------------------------------------------------

struct RegionalCase {
  // DateSeparator is both the system separator set as input and the separator expected to be
  // copied.
  const char* ShortDateFormat;
  char DateSeparator;
  TKzEDateOrder Order;
  bool FourDigitYear;
  bool LeadingZeros;
};

// The saver member covers the ShortDateFormat and DateSeparator each parameter writes into the
// process settings.
class LoadRegionalSettings : public testing::TestWithParam<RegionalCase> {
 protected:
  rtl::TFormatSettingsSaver saver_;
};

// Starting from doYDM shows that formats which cannot be read reset the order to doMDY instead of
// keeping the old order.
TEST_P(LoadRegionalSettings, DateOrderAndFlagsFollowTheShortDateFormat) {
  const RegionalCase& c = GetParam();
  rtl::FormatSettings().ShortDateFormat = c.ShortDateFormat;
  rtl::FormatSettings().DateSeparator = c.DateSeparator;
  TKzEDataFormats formats;
  formats.SetDateOrder(doYDM);
  formats.LoadRegionalSettings();
  EXPECT_EQ(formats.DateOrder(), c.Order);
  EXPECT_EQ(formats.FourDigitYear(), c.FourDigitYear);
  EXPECT_EQ(formats.LeadingZerosInDate(), c.LeadingZeros);
  EXPECT_EQ(formats.DateSeparator(), c.DateSeparator);
}

// The order comes from the letters around the separator, so "dd/yyyy/MM" gives doDYM. Several
// inputs fall back to doMDY: a separator missing from the format, a single separator, nothing
// after the second separator, an unknown letter, or an empty format. FourDigitYear is true exactly
// for the cases that contain "yyyy". Leading zeros are true in every case that has both "dd" and
// "MM". "MM/yyyy", with no "dd", gives false.
INSTANTIATE_TEST_SUITE_P(
    Formats, LoadRegionalSettings,
    testing::Values(
        RegionalCase{"yyyy-MM-dd", '-', doYMD, true, true}, RegionalCase{"d.M.yy", '.', doDMY, false, false},
        RegionalCase{"dd/MM/yyyy", '-', doMDY, true, true},  // separator not in the format
        RegionalCase{"M/d/yyyy", '/', doMDY, true, false}, RegionalCase{"dd/yyyy/MM", '/', doDYM, true, true},
        RegionalCase{"MM/yy/dd", '/', doMYD, false, true}, RegionalCase{"yy/dd/MM", '/', doYDM, false, true},
        RegionalCase{"MM/yyyy", '/', doMDY, true, false},   // one separator only
        RegionalCase{"yyyy-MM-", '-', doMDY, true, false},  // nothing after the second
        RegionalCase{"ddd/MMM/yyyy", '/', doDMY, true, true},
        RegionalCase{"x/d/y", '/', doMDY, false, false},  // unknown letter
        RegionalCase{"", '/', doMDY, false, false},
        RegionalCase{"dd.MM.yyyy", '\0', doMDY, true, true}));  // no separator

// Separators and currency are copied from the system, and the custom date-time format is cleared.
// The Boolean texts and the UseRegionalSettings flag are left as they were.
TEST(TKzEDataFormats, LoadRegionalSettingsCopiesSeparatorsAndKeepsBooleanTexts) {
  rtl::TFormatSettingsSaver saver;
  rtl::TFormatSettings& system = rtl::FormatSettings();
  system.DecimalSeparator = ',';
  system.ThousandSeparator = '.';
  system.TimeSeparator = '.';
  system.CurrencyString = "EUR";
  TKzEDataFormats formats;
  formats.SetCustomDateTimeFormat("dd-mmm-yy");
  formats.SetBooleanTrue("Ja");
  formats.SetBooleanFalse("Nein");
  formats.SetUseRegionalSettings(true);
  formats.LoadRegionalSettings();
  EXPECT_EQ(formats.DecimalSeparator(), ',');
  EXPECT_EQ(formats.ThousandSeparator(), '.');
  EXPECT_EQ(formats.TimeSeparator(), '.');
  EXPECT_EQ(formats.CurrencyString(), "EUR");
  EXPECT_EQ(formats.CustomDateTimeFormat(), "");
  EXPECT_EQ(formats.BooleanTrue(), "Ja");
  EXPECT_EQ(formats.BooleanFalse(), "Nein");
  EXPECT_TRUE(formats.UseRegionalSettings());
}

// Each property gets its own distinct value, so a property that Assign fails to copy shows up.
TEST(TKzEDataFormats, AssignCopiesAllTwelveProperties) {
  TKzEDataFormats source;
  source.SetDateOrder(doYDM);
  source.SetDateSeparator('-');
  source.SetTimeSeparator('.');
  source.SetFourDigitYear(true);
  source.SetLeadingZerosInDate(true);
  source.SetThousandSeparator(' ');
  source.SetDecimalSeparator(',');
  source.SetCurrencyString("kr");
  source.SetCustomDateTimeFormat("yyyy");
  source.SetBooleanTrue("Y");
  source.SetBooleanFalse("N");
  source.SetUseRegionalSettings(true);
  TKzEDataFormats target;
  target.Assign(source);
  EXPECT_EQ(target.DateOrder(), doYDM);
  EXPECT_EQ(target.DateSeparator(), '-');
  EXPECT_EQ(target.TimeSeparator(), '.');
  EXPECT_TRUE(target.FourDigitYear());
  EXPECT_TRUE(target.LeadingZerosInDate());
  EXPECT_EQ(target.ThousandSeparator(), ' ');
  EXPECT_EQ(target.DecimalSeparator(), ',');
  EXPECT_EQ(target.CurrencyString(), "kr");
  EXPECT_EQ(target.CustomDateTimeFormat(), "yyyy");
  EXPECT_EQ(target.BooleanTrue(), "Y");
  EXPECT_EQ(target.BooleanFalse(), "N");
  EXPECT_TRUE(target.UseRegionalSettings());
}

// --- Export style ------------------------------------------------------------

TEST(TKzExportStyle, StartsAsNormalWithZeroColours) {
  // Setting the style a new object already has loads nothing, so its colours stay 0 instead of
  // taking esNormal's colours.
  TKzExportStyle style;
  EXPECT_EQ(style.Style(), esNormal);
  EXPECT_EQ(style.OddColor(), 0);
  EXPECT_EQ(style.EvenColor(), 0);
  style.SetStyle(esNormal);  // the current style: nothing loaded
  EXPECT_EQ(style.OddColor(), 0);
}

TEST(TKzExportStyle, EachStyleLoadsItsColours) {
  struct Case {
    TKzEStyle Style;
    uint32_t Odd, Even;
  };
  // The list ends back on esNormal after esWheat, so this time esNormal's own colours are loaded,
  // because it is a change of style.
  const Case cases[] = {
      {esPriceList, 0x80000016, 0x80000005}, {esMSMoney, 0x00FFFBF0, 0x80000005},
      {esBrick, 0x00CFDFDF, 0x00A0BFBF},     {esDesert, 0x00B8CCD8, 0x00688CA0},
      {esEggplant, 0x00A8B090, 0x00788058},  {esLilac, 0x00D8A8B0, 0x00B05058},
      {esMaple, 0x00A8D8EB, 0x0048A8C8},     {esMarine, 0x00B8C088, 0x00889048},
      {esRose, 0x00B8B0D0, 0x007060A0},      {esSpruce, 0x00A8C8A0, 0x00689858},
      {esWheat, 0x00A0E0E0, 0x0040BCC0},     {esNormal, 0x80000005, 0x80000005},
  };
  TKzExportStyle style;
  for (const Case& c : cases) {  // each differs from the one before
    style.SetStyle(c.Style);
    // The cast makes values with the high bit set compare as unsigned.
    EXPECT_EQ(static_cast<uint32_t>(style.OddColor()), c.Odd) << int(c.Style);
    EXPECT_EQ(static_cast<uint32_t>(style.EvenColor()), c.Even) << int(c.Style);
  }
}

// Reapplying the current style keeps a hand-set odd colour. Switching to another style replaces
// both colours.
TEST(TKzExportStyle, SettingTheCurrentStyleKeepsHandSetColours) {
  TKzExportStyle style;
  style.SetStyle(esBrick);
  style.SetOddColor(0x123456);
  style.SetStyle(esBrick);
  EXPECT_EQ(style.OddColor(), 0x123456);
  EXPECT_EQ(style.EvenColor(), 0x00A0BFBF);
  style.SetStyle(esNormal);
  EXPECT_EQ(style.OddColor(), vcl::clWindow);
  EXPECT_EQ(style.EvenColor(), vcl::clWindow);
}

// Assign applies the style first, which loads its colours, and then copies the colours. So the
// hand-set even colour wins, while the odd colour is the one the style itself loads.
TEST(TKzExportStyle, AssignSetsTheStyleThenCopiesTheColours) {
  TKzExportStyle source;
  source.SetStyle(esRose);
  source.SetEvenColor(0x00010203);
  TKzExportStyle target;
  target.Assign(source);
  EXPECT_EQ(target.Style(), esRose);
  EXPECT_EQ(target.OddColor(), 0x00B8B0D0);
  EXPECT_EQ(target.EvenColor(), 0x00010203);
}

// --- E-mail settings, statistic ----------------------------------------------

TEST(TKzESendTo, AssignCopiesAllSix) {
  // A new object opens before sending, so setting the flag false in the source shows whether
  // Assign copies it.
  TKzESendTo source;
  source.SetEMailRecipient("a@example.org");
  source.SetEMailCC("c@example.org");
  source.SetEMailBCC("b@example.org");
  source.SetEMailSubject("Subject");
  source.SetEMailBody("Body");
  source.SetEMailOpenBeforeSend(false);
  TKzESendTo target;
  EXPECT_TRUE(target.EMailOpenBeforeSend());
  target.Assign(source);
  EXPECT_EQ(target.EMailRecipient(), "a@example.org");
  EXPECT_EQ(target.EMailCC(), "c@example.org");
  EXPECT_EQ(target.EMailBCC(), "b@example.org");
  EXPECT_EQ(target.EMailSubject(), "Subject");
  EXPECT_EQ(target.EMailBody(), "Body");
  EXPECT_FALSE(target.EMailOpenBeforeSend());
}

// Assign copies the total count, errors, update step and result. The current row, column, level
// and data level keep their defaults. A new statistic starts with update step 1 and result
// erInProgress.
TEST(TKzEStatistic, AssignCopiesThePublishedFieldsOnly) {
  TKzEStatistic source;
  source.SetTotalCount(10);
  source.SetTotalErrors(2);
  source.SetUpdateStep(5);
  source.SetResult(erCanceled);
  source.SetCurrentRow(7);
  source.SetCurrentColumn(3);
  source.SetCurrentLevel(1);
  TKzEStatistic target;
  EXPECT_EQ(target.UpdateStep(), 1);
  EXPECT_EQ(target.Result(), erInProgress);
  target.Assign(source);
  EXPECT_EQ(target.TotalCount(), 10);
  EXPECT_EQ(target.TotalErrors(), 2);
  EXPECT_EQ(target.UpdateStep(), 5);
  EXPECT_EQ(target.Result(), erCanceled);
  EXPECT_EQ(target.CurrentRow(), 0);
  EXPECT_EQ(target.CurrentColumn(), 0);
  EXPECT_EQ(target.CurrentLevel(), 0);
  EXPECT_EQ(target.CurrentDataLevel(), nullptr);
}

// --- Assign from another class -----------------------------------------------

TEST(SettingsAssign, FromAnotherClassRaisesTheCannotAssignErrorAndCopiesNothing) {
  // Assigning between unrelated settings classes raises EConvertError with a message that names
  // the source class first, then the target. The target is left unchanged.
  TKzESendTo sendTo;
  sendTo.SetEMailSubject("kept");
  TKzEStatistic statistic;
  try {
    sendTo.Assign(statistic);
    FAIL() << "no error";
  } catch (const rtl::EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TKzEStatistic to a TKzESendTo");
  }
  EXPECT_EQ(sendTo.EMailSubject(), "kept");

  TKzExportStyle style;
  TKzEDataFormats formats;
  // Style and formats are tried both ways, so neither direction converts.
  EXPECT_THROW(style.Assign(formats), rtl::EConvertError);
  EXPECT_THROW(formats.Assign(style), rtl::EConvertError);
  EXPECT_THROW(statistic.Assign(sendTo), rtl::EConvertError);
}

}  // namespace
}  // namespace kz
