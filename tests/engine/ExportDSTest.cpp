// TKzECustomBaseComponent: construction, Assign, FirstDataRow, GetRowColor.

#include <gtest/gtest.h>

#include "engine/ExportDS.h"
#include "engine/KzEEngine.h"
#include "platform/rtl/FormatSettings.h"
#include "tests/engine/EngineTestExporter.h"

namespace kz {
namespace {

TEST(TKzECustomBaseComponent, ConstructorSetsTheDeclaredDefaults) {
  // The regional settings are changed before the exporter is built, because its data formats are
  // taken from them at construction. For example, "dd.MM.yyyy" puts day, month and year in that
  // order, so DateOrder is expected to be doDMY.
  rtl::TFormatSettingsSaver saver;
  rtl::FormatSettings().DecimalSeparator = ',';
  rtl::FormatSettings().ShortDateFormat = "dd.MM.yyyy";
  rtl::FormatSettings().DateSeparator = '.';
  TTestExporter exporter;
  // The raw bit value is checked as well as the named set, because the Options property reads that
  // same ordinal later in this file.
  EXPECT_EQ(exporter.Options().Bits(), 434);
  EXPECT_EQ(exporter.Options(),
            (TKzOptions{soShowMessage, soWaitCursor, soDisableControls, soColLines, soRowLines}));
  // The same text becomes the mail subject when no subject is set, as the mail tests show.
  EXPECT_EQ(exporter.KeyGenerator(), "KzExport 4.93");
  EXPECT_TRUE(exporter.AnimatedStatus());
  EXPECT_TRUE(exporter.ExportIfEmpty());
  EXPECT_FALSE(exporter.SelectedRecord());
  EXPECT_FALSE(exporter.BlankIfZero());
  EXPECT_FALSE(exporter.RightToLeft());
  EXPECT_FALSE(exporter.AddTitle());
  EXPECT_EQ(exporter.RowsPerFile(), 0);
  EXPECT_EQ(exporter.CharacterSet(), csANSI_WINDOWS);
  EXPECT_EQ(exporter.TableType(), etParadox);
  EXPECT_EQ(exporter.TableName(), "");
  EXPECT_EQ(exporter.Header()->Count(), 0);
  EXPECT_EQ(exporter.Footer()->Count(), 0);
  EXPECT_TRUE(exporter.SendTo()->EMailOpenBeforeSend());
  EXPECT_EQ(exporter.ExportStyle()->Style(), esNormal);
  EXPECT_TRUE(exporter.PageSetup()->UseDefault());
  EXPECT_EQ(exporter.Statistic()->UpdateStep(), 1);
  EXPECT_EQ(exporter.Statistic()->TotalCount(), 0);
  EXPECT_EQ(exporter.Statistic()->CurrentDataLevel(), nullptr);
  // Data formats come from the regional settings in force.
  EXPECT_EQ(exporter.DataFormats()->DecimalSeparator(), ',');
  EXPECT_EQ(exporter.DataFormats()->DateOrder(), doDMY);
  EXPECT_EQ(exporter.DataFormats()->BooleanTrue(), "True");
  EXPECT_EQ(exporter.DataFormats()->BooleanFalse(), "False");
  EXPECT_EQ(exporter.GetDefaultFileExt(), ".EXP");
}

// The written value is dropped both through the setter and through the published property, so
// About always reads back empty.
TEST(TKzECustomBaseComponent, AboutAlwaysReadsEmpty) {
  TTestExporter exporter;
  exporter.SetAbout("anything");
  EXPECT_EQ(exporter.About(), "");
  vcl::SetPropValue(&exporter, "About", rtl::Variant("anything"));
  EXPECT_EQ(vcl::GetStrProp(&exporter, "About"), "");
}

TEST(TKzECustomBaseComponent, PublishesItsPropertiesAfterTheComponentOnes) {
  TTestExporter exporter;
  std::vector<std::string> names;
  for (const vcl::TPropInfo* info : vcl::GetPropList(&exporter)) names.push_back(info->Name);
  // Name and Tag come first, then this class's properties. Header, Footer, TableType, AddTitle and
  // the other setters used in this file are absent, so they are not published at this level.
  const std::vector<std::string> expected = {
      "Name",           "Tag",         "About",   "AnimatedStatus", "DataFormats", "KeyGenerator",
      "SelectedRecord", "BlankIfZero", "Options", "RightToLeft",    "SendTo",      "ExportIfEmpty",
      "Statistic"};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(vcl::GetOrdProp(&exporter, "Options"), 434);
  // An integer written through the property system replaces the whole option set; the test checks
  // only that soExportBands is among the resulting options.
  vcl::SetPropValue(&exporter, "Options", rtl::Variant(0x0805));
  EXPECT_TRUE(exporter.Options().Contains(soExportBands));
  // Properties of an owned object are reached by passing that object, not the exporter, to the
  // property functions.
  EXPECT_EQ(vcl::GetStrProp(exporter.DataFormats(), "BooleanTrue"), "True");
}

// Rows count from 1. Each header line adds one row and a title adds one. The blank row adds one
// only when a title is present: 2 header lines with a title and the blank row give 1+2+1+1 = 5,
// while 2 header lines with only the blank row give 3.
TEST(TKzECustomBaseComponent, FirstDataRowCountsHeaderTitleAndBlankRow) {
  const struct {
    int HeaderLines;
    bool AddTitle;
    bool BlankRow;
    int Row;
  } cases[] = {
      {0, false, false, 1}, {0, false, true, 1}, {0, true, false, 2},
      {0, true, true, 3},   {2, false, true, 3}, {2, true, true, 5},
  };
  for (const auto& c : cases) {
    TTestExporter exporter;
    for (int i = 0; i < c.HeaderLines; ++i) exporter.Header()->Add("line");
    exporter.SetAddTitle(c.AddTitle);
    // Adding to the current options keeps the defaults and sets only the blank-row flag.
    if (c.BlankRow) exporter.SetOptions(exporter.Options() + soBlankRowAfterCaptions);
    EXPECT_EQ(exporter.FirstDataRow(), c.Row) << c.HeaderLines << c.AddTitle << c.BlankRow;
  }
}

// Under the normal style the colour passed in comes back unchanged for every row, negative rows
// included, even after odd and even colours are set.
TEST(TKzECustomBaseComponent, GetRowColorLeavesTheColourUnderNormalStyle) {
  TTestExporter exporter;
  exporter.ExportStyle()->SetOddColor(vcl::clRed);  // never consulted under esNormal
  exporter.ExportStyle()->SetEvenColor(vcl::clBlue);
  for (int row : {-1, 0, 1, 2}) {
    vcl::TColor color = vcl::clLime;
    exporter.GetRowColor(row, color);
    EXPECT_EQ(color, vcl::clLime) << row;
  }
}

// No colours are set here, so both colours come from the esMSMoney style itself. Zero and positive
// even rows get clWindow and odd rows get the other colour. Every negative row, odd or not, gets
// clWindow.
TEST(TKzECustomBaseComponent, GetRowColorAlternatesOddAndEvenColours) {
  TTestExporter exporter;
  exporter.ExportStyle()->SetStyle(esMSMoney);
  const std::pair<int, vcl::TColor> cases[] = {
      {0, vcl::clWindow},  {1, 0x00FFFBF0},     {2, vcl::clWindow},  {3, 0x00FFFBF0},
      {-1, vcl::clWindow}, {-2, vcl::clWindow}, {-3, vcl::clWindow},  // negative rows are even
  };
  for (const auto& [row, expected] : cases) {
    vcl::TColor color = vcl::clLime;
    exporter.GetRowColor(row, color);
    EXPECT_EQ(color, expected) << row;
  }
}

// SetHeader and SetFooter copy the list: a line added to the source afterwards does not reach the
// header. Footer lines are joined with "\r\n".
TEST(TKzECustomBaseComponent, OwnedObjectSettersCopyTheContent) {
  TTestExporter exporter;
  vcl::TStringList lines;
  lines.Add("first");
  exporter.SetHeader(lines);
  exporter.SetFooter(lines);
  lines.Add("second");
  EXPECT_EQ(exporter.Header()->Count(), 1);
  EXPECT_EQ(exporter.Footer()->Text(), "first\r\n");

  TKzExportStyle style;
  style.SetStyle(esWheat);
  TKzExportStyle* owned = exporter.ExportStyle();
  // The style is copied into the object the exporter already owns, so the pointer stays the same
  // and only its content changes.
  exporter.SetExportStyle(style);
  EXPECT_EQ(exporter.ExportStyle(), owned);
  EXPECT_EQ(owned->Style(), esWheat);
}

// Gives every copied property of an exporter a value different from its default.
void Configure(TTestExporter& e, std::vector<std::string>& calls) {
  e.Header()->Add("head");
  e.Footer()->Add("foot");
  e.SetRowsPerFile(100);
  // This call goes through the recording override, so it is logged in the source's own list. The
  // target's list is checked on its own after Assign.
  e.SetTableType(etRTF);
  e.SetAnimatedStatus(false);
  e.DataFormats()->SetBooleanTrue("Yes");
  e.SetKeyGenerator("Generator");
  e.SetSelectedRecord(true);
  e.SetBlankIfZero(true);
  e.SetOptions(TKzOptions{soFieldMask, soExportBands});
  e.SetRightToLeft(true);
  e.SendTo()->SetEMailSubject("Subject");
  e.Statistic()->SetUpdateStep(7);
  e.Statistic()->SetCurrentRow(9);  // run field: not copied
  // Each handler appends a distinct tag to the shared calls vector, so a call made on the target
  // shows that the handler was copied.
  e.OnGetLanguageString = [&](vcl::TObject*, int, std::string&) { calls.push_back("language"); };
  e.OnBeforeRecord = [&](vcl::TObject*, bool&) { calls.push_back("before record"); };
  e.OnAfterRecord = [&](vcl::TObject*, bool&) { calls.push_back("after record"); };
  e.OnBeforeExecute = [&](vcl::TObject*) { calls.push_back("before execute"); };
  e.OnAfterExecute = [&](vcl::TObject*) { calls.push_back("after execute"); };
  e.OnGetFileName = [&](vcl::TObject*, int, std::string&) { calls.push_back("file name"); };
  e.OnProgress = [&](vcl::TObject*, int, int, bool&) { calls.push_back("progress"); };
  e.OnGetCellParams = [&](vcl::TObject*, bde::TField*, std::string&, vcl::TFont*, vcl::TAlignment&,
                          vcl::TColor&, TCellType&) { calls.push_back("cell params"); };
  e.SetAddTitle(true);
  e.SetCharacterSet(csEBCDIC);
  e.ExportStyle()->SetStyle(esLilac);
  e.SetTableName("Orders");
  e.PageSetup()->SetOrientation(emPortrait);
  e.SetExportIfEmpty(false);  // not copied by this class
}

TEST(TKzECustomBaseComponent, AssignCopiesSettingsAndEvents) {
  std::vector<std::string> calls;
  TTestExporter source, target;
  Configure(source, calls);
  target.Assign(source);

  EXPECT_EQ(target.Header()->Text(), "head\r\n");
  EXPECT_EQ(target.Footer()->Text(), "foot\r\n");
  EXPECT_EQ(target.RowsPerFile(), 100);
  EXPECT_EQ(target.TableType(), etRTF);
  // Assign sets the table type through the virtual setter, and does so exactly once.
  EXPECT_EQ(target.TableTypeCalls, std::vector<TKzETableType>{etRTF});  // through the virtual setter
  EXPECT_FALSE(target.AnimatedStatus());
  EXPECT_EQ(target.DataFormats()->BooleanTrue(), "Yes");
  // The data formats are copied into the target's own object, not shared with the source.
  EXPECT_NE(target.DataFormats(), source.DataFormats());
  EXPECT_EQ(target.KeyGenerator(), "Generator");
  EXPECT_TRUE(target.SelectedRecord());
  EXPECT_TRUE(target.BlankIfZero());
  EXPECT_EQ(target.Options().Bits(), 0x0801);
  EXPECT_TRUE(target.RightToLeft());
  EXPECT_EQ(target.SendTo()->EMailSubject(), "Subject");
  EXPECT_EQ(target.Statistic()->UpdateStep(), 7);
  EXPECT_EQ(target.Statistic()->CurrentRow(), 0);
  EXPECT_TRUE(target.AddTitle());
  EXPECT_EQ(target.CharacterSet(), csEBCDIC);
  EXPECT_EQ(target.ExportStyle()->Style(), esLilac);
  EXPECT_EQ(target.TableName(), "Orders");
  EXPECT_EQ(target.PageSetup()->Orientation(), emPortrait);
  // ExportIfEmpty keeps its default of true, because Configure's false is not copied.
  EXPECT_TRUE(target.ExportIfEmpty());

  bool flag = false;
  std::string text;
  vcl::TAlignment alignment = vcl::taLeftJustify;
  vcl::TColor color = 0;
  TCellType cellType = ctString;
  // This goes through GetLanguageString rather than the handler field, which shows that the lookup
  // calls the copied handler. The calls are made in the order of the expected tags.
  target.GetLanguageString(0);
  target.OnBeforeRecord(&target, flag);
  target.OnAfterRecord(&target, flag);
  target.OnBeforeExecute(&target);
  target.OnAfterExecute(&target);
  target.OnGetFileName(&target, 0, text);
  target.OnProgress(&target, 0, 0, flag);
  target.OnGetCellParams(&target, nullptr, text, nullptr, alignment, color, cellType);
  const std::vector<std::string> expected = {"language",       "before record", "after record",
                                             "before execute", "after execute", "file name",
                                             "progress",       "cell params"};
  EXPECT_EQ(calls, expected);
}

// A source of another class throws EConvertError and leaves the target's key generator untouched.
// Assigning in the other direction throws as well.
TEST(TKzECustomBaseComponent, AssignFromAnotherClassRaisesTheCannotAssignError) {
  TTestExporter exporter;
  exporter.SetKeyGenerator("kept");
  TKzESendTo sendTo;
  EXPECT_THROW(exporter.Assign(sendTo), rtl::EConvertError);
  EXPECT_EQ(exporter.KeyGenerator(), "kept");
  EXPECT_THROW(sendTo.Assign(exporter), rtl::EConvertError);
}

TEST(TKzECustomBaseComponent, AssignFromItselfChangesNothing) {
  std::vector<std::string> calls;
  TTestExporter exporter;
  Configure(exporter, calls);
  // The header still has one line after self-assignment, so copying the header does not append it
  // onto itself.
  exporter.Assign(exporter);
  EXPECT_EQ(exporter.Header()->Count(), 1);
  EXPECT_EQ(exporter.ExportStyle()->Style(), esLilac);
}

}  // namespace
}  // namespace kz
