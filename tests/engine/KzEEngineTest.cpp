// Columns, column titles, bands and page setup.

#include <gtest/gtest.h>

#include "engine/KzEEngine.h"

namespace kz {
namespace {

// The defaults of a new column and its title, which FillColumn below changes one by one.
TEST(TKzEColumns, NewColumnHasTheDeclaredDefaults) {
  TKzEColumns columns(nullptr);
  TKzEColumn* column = columns.Add();
  EXPECT_EQ(columns.Count(), 1);
  EXPECT_EQ(column->FieldName(), "");
  EXPECT_EQ(column->Color(), vcl::clWhite);
  EXPECT_EQ(column->Width(), 0);
  EXPECT_EQ(column->Precision(), 0);
  EXPECT_EQ(column->Alignment(), vcl::taLeftJustify);
  EXPECT_TRUE(column->Visible());
  EXPECT_EQ(column->DataType(), ctString);
  EXPECT_EQ(column->ColumnKind(), ckField);
  EXPECT_EQ(column->BandIndex(), -1);
  EXPECT_TRUE(column->Font()->Equals(vcl::TFont()));
  EXPECT_EQ(column->Title()->Caption(), "");
  EXPECT_EQ(column->Title()->Color(), vcl::clSilver);
  EXPECT_EQ(column->Title()->Alignment(), vcl::taLeftJustify);
  EXPECT_TRUE(column->Title()->Font()->Equals(vcl::TFont()));
}

// Gives every property of a column a value different from its default.
void FillColumn(TKzEColumn& c) {
  c.SetAlignment(vcl::taRightJustify);
  c.SetColor(0x00112233);
  c.SetFieldName("AMOUNT");
  c.Font()->SetName("Arial");
  c.Font()->SetStyle(vcl::TFontStyles{vcl::fsItalic});
  c.SetWidth(12);
  c.SetPrecision(4);
  c.SetVisible(false);
  c.Title()->SetCaption("Amount");
  c.Title()->SetAlignment(vcl::taCenter);
  c.Title()->Font()->SetStyle(vcl::TFontStyles{vcl::fsBold});
  c.Title()->SetColor(0x00445566);
  c.SetDataType(ctCurrency);
  c.SetColumnKind(ckSysVar);
  c.SetBandIndex(2);
}

TEST(TKzEColumn, AssignCopiesAllElevenPropertiesAndTheTitlesFour) {
  TKzEColumns sources(nullptr), targets(nullptr);
  TKzEColumn* source = sources.Add();
  FillColumn(*source);
  TKzEColumn* target = targets.Add();
  target->Assign(*source);
  EXPECT_EQ(target->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(target->Color(), 0x00112233);
  EXPECT_EQ(target->FieldName(), "AMOUNT");
  EXPECT_TRUE(target->Font()->Equals(*source->Font()));
  EXPECT_NE(target->Font(), source->Font());  // contents copied, not the object
  EXPECT_EQ(target->Width(), 12);
  EXPECT_EQ(target->Precision(), 4);
  EXPECT_FALSE(target->Visible());
  EXPECT_EQ(target->Title()->Caption(), "Amount");
  EXPECT_EQ(target->Title()->Alignment(), vcl::taCenter);
  EXPECT_TRUE(target->Title()->Font()->Equals(*source->Title()->Font()));
  EXPECT_EQ(target->Title()->Color(), 0x00445566);
  EXPECT_EQ(target->DataType(), ctCurrency);
  EXPECT_EQ(target->ColumnKind(), ckSysVar);
  EXPECT_EQ(target->BandIndex(), 2);
  // The update count is back to 0 after Assign, so it leaves no update open on the collection.
  EXPECT_EQ(targets.UpdateCount(), 0);
}

// Collection Assign empties the three targets and adds a copy of each source item, leaving two.
TEST(TKzEColumns, AssignReplacesTheItemsWithCopies) {
  TKzEColumns sources(nullptr), targets(nullptr);
  FillColumn(*sources.Add());
  sources.Add()->SetFieldName("NAME");
  targets.Add();
  targets.Add();
  targets.Add();
  targets.Assign(sources);
  ASSERT_EQ(targets.Count(), 2);
  EXPECT_EQ(targets.Items(0)->Title()->Caption(), "Amount");
  EXPECT_EQ(targets.Items(1)->FieldName(), "NAME");
  EXPECT_TRUE(targets.Items(1)->Visible());
}

// Assign from another class raises EConvertError and leaves the target unchanged; this holds for
// column, band and title.
TEST(TKzEColumn, AssignFromAnotherClassRaisesTheCannotAssignError) {
  TKzEColumns columns(nullptr);
  TKzEColumnBands bands(nullptr);
  TKzEColumn* column = columns.Add();
  column->SetFieldName("kept");
  EXPECT_THROW(column->Assign(*bands.Add()), rtl::EConvertError);
  EXPECT_EQ(column->FieldName(), "kept");
  EXPECT_THROW(bands.Items(0)->Assign(*column), rtl::EConvertError);
  EXPECT_THROW(column->Title()->Assign(*column->Font()), rtl::EConvertError);
}

TEST(TKzEColumnTitle, AssignCopiesCaptionAlignmentFontAndColor) {
  TKzEColumnTitle source, target;
  source.SetCaption("Name");
  source.SetAlignment(vcl::taRightJustify);
  source.Font()->SetSize(14);
  source.SetColor(vcl::clYellow);
  target.Assign(source);
  EXPECT_EQ(target.Caption(), "Name");
  EXPECT_EQ(target.Alignment(), vcl::taRightJustify);
  EXPECT_EQ(target.Font()->Size(), 14);
  EXPECT_EQ(target.Color(), vcl::clYellow);
}

// Columns 0..3 of band 0 with column 2 invisible, then a column of band 1
// and one without band.
class GetBandSpan : public testing::Test {
 protected:
  void SetUp() override {
    // Six columns: indices 0 to 3 in band 0, 4 in band 1, 5 without band.
    for (int band : {0, 0, 0, 0, 1, -1}) columns_.Add()->SetBandIndex(band);
    columns_.Items(2)->SetVisible(false);
  }
  TKzEColumns columns_{nullptr};
};

// The span counts consecutive visible columns of the band from Start. For band 0 from 0, columns 0
// and 1 count and the hidden column 2 stops it, giving 2; from 3, column 4 of band 1 stops it at
// 1; a start out of range gives 0.
TEST_F(GetBandSpan, CountsVisibleColumnsOfTheBandFromTheStart) {
  const struct {
    int Band, Start, Span;
  } cases[] = {
      {0, 0, 2},  {0, 1, 1},  {0, 2, 0},  // invisible start column
      {0, 3, 1},  {1, 4, 1},  {1, 0, 0},  // start column of another band
      {-1, 5, 1}, {0, 6, 0},              // start equal to Count
      {0, 99, 0}, {0, -1, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(columns_.GetBandSpan(c.Band, c.Start), c.Span) << c.Band << "/" << c.Start;
}

// A new band is left-justified, without caption, visible and clSilver; Assign copies all five
// published properties, the font contents included.
TEST(TKzEColumnBand, DefaultsAndAssign) {
  TKzEColumnBands bands(nullptr), copies(nullptr);
  TKzEColumnBand* band = bands.Add();
  EXPECT_EQ(band->Alignment(), vcl::taLeftJustify);
  EXPECT_EQ(band->Caption(), "");
  EXPECT_TRUE(band->Visible());
  EXPECT_EQ(band->Color(), vcl::clSilver);
  band->SetAlignment(vcl::taCenter);
  band->SetCaption("Totals");
  band->SetVisible(false);
  band->SetColor(vcl::clAqua);
  band->Font()->SetColor(vcl::clRed);
  TKzEColumnBand* copy = copies.Add();
  copy->Assign(*band);
  EXPECT_EQ(copy->Alignment(), vcl::taCenter);
  EXPECT_EQ(copy->Caption(), "Totals");
  EXPECT_FALSE(copy->Visible());
  EXPECT_EQ(copy->Color(), vcl::clAqua);
  EXPECT_EQ(copy->Font()->Color(), vcl::clRed);
}

// A page setup starts in points with default use, zero table width and default orientation; Assign
// copies all eight properties.
TEST(TKzEPageSetup, DefaultsAndAssignOfAllEight) {
  TKzEPageSetup source;
  EXPECT_EQ(source.Measure(), emPoint);
  EXPECT_TRUE(source.UseDefault());
  EXPECT_EQ(source.TableWidth(), 0.0f);
  EXPECT_EQ(source.Orientation(), emDefault);
  source.SetMeasure(emCentimeters);
  source.SetUseDefault(false);
  source.SetTopMargin(1.5f);
  source.SetBottomMargin(2.5f);
  source.SetLeftMargin(3.25f);
  source.SetRightMargin(4.0f);
  source.SetTableWidth(18.0f);
  source.SetOrientation(emLandscape);
  TKzEPageSetup target;
  target.Assign(source);
  EXPECT_EQ(target.Measure(), emCentimeters);
  EXPECT_FALSE(target.UseDefault());
  EXPECT_EQ(target.TopMargin(), 1.5f);
  EXPECT_EQ(target.BottomMargin(), 2.5f);
  EXPECT_EQ(target.LeftMargin(), 3.25f);
  EXPECT_EQ(target.RightMargin(), 4.0f);
  EXPECT_EQ(target.TableWidth(), 18.0f);
  EXPECT_EQ(target.Orientation(), emLandscape);
}

// GetPropList returns the published properties in table order, so these names also check the
// order.
std::vector<std::string> PublishedNames(const vcl::TObject& object) {
  std::vector<std::string> names;
  for (const vcl::TPropInfo* info : vcl::GetPropList(&object)) names.push_back(info->Name);
  return names;
}

TEST(PublishedProperties, ColumnsTitlesBandsAndPageSetupInPublishedOrder) {
  TKzEColumns columns(nullptr);
  TKzEColumnBands bands(nullptr);
  TKzEColumn* column = columns.Add();
  EXPECT_EQ(PublishedNames(*column),
            (std::vector<std::string>{"Alignment", "Color", "FieldName", "Font", "Width", "Precision",
                                      "Visible", "Title", "DataType", "ColumnKind", "BandIndex"}));
  EXPECT_EQ(PublishedNames(*column->Title()),
            (std::vector<std::string>{"Caption", "Alignment", "Font", "Color"}));
  EXPECT_EQ(PublishedNames(*bands.Add()),
            (std::vector<std::string>{"Alignment", "Caption", "Visible", "Font", "Color"}));
  EXPECT_EQ(PublishedNames(TKzEPageSetup()),
            (std::vector<std::string>{"Measure", "UseDefault", "TopMargin", "BottomMargin", "LeftMargin",
                                      "RightMargin", "TableWidth", "Orientation"}));
  // The item class's table can be queried without any column instance.
  EXPECT_TRUE(vcl::IsPublishedProp(columns.ItemClassProperties(), "FieldName"));
}

TEST(PublishedProperties, ValuesAndOwnedObjectsBySetterByName) {
  TKzEColumns columns(nullptr);
  TKzEColumn* column = columns.Add();
  // The property name matches regardless of case, and DataType is set through its integer value.
  vcl::SetPropValue(column, "fieldname", rtl::Variant("CUSTNO"));
  vcl::SetPropValue(column, "DataType", rtl::Variant(static_cast<int>(ctInteger)));
  EXPECT_EQ(column->FieldName(), "CUSTNO");
  EXPECT_EQ(column->DataType(), ctInteger);
  EXPECT_EQ(vcl::GetOrdProp(column, "BandIndex"), -1);

  vcl::TFont font;
  font.SetName("Courier New");
  vcl::TFont* owned = column->Font();
  // SetObjectProp on an owned object copies into the existing font, so the column's font pointer
  // stays the same.
  vcl::SetObjectProp(column, "Font", &font);  // copies into the owned font
  EXPECT_EQ(column->Font(), owned);
  EXPECT_EQ(owned->Name(), "Courier New");
  // GetObjectProp hands back the column's own Title object, not a copy.
  EXPECT_EQ(vcl::GetObjectProp(column, "Title"), column->Title());
}

}  // namespace
}  // namespace kz
