// Grids of other makers: classification by published properties and the
// ww-type and string-type grid engines; the exporter's grid source.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/KzEEngDB.h"
#include "engine/KzEEngWW.h"
#include "platform/vcl/TypInfo.h"
#include "tests/engine/MemoryDataSet.h"
#include "tests/engine/RunRecordingExporter.h"

namespace kz {
namespace {

using namespace kztest;
using ::testing::ElementsAre;

// A ww-type grid: DataSource, Selected, Color, Font, TitleFont.
class TTestWWGrid : public vcl::TCustomControl {
 public:
  // The ww-type grid needs the properties DataSource, Selected, Color, Font and TitleFont; the
  // engine finds them through the published table below, not through this C++ type.
  explicit TTestWWGrid(vcl::TComponent* owner = nullptr) : vcl::TCustomControl(owner) {}
  VCL_CLASS_NAME(TTestWWGrid)
  VCL_PUBLISHED_PROPERTIES
  bde::TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(bde::TDataSource* v) { dataSource_ = v; }
  vcl::TStringList* Selected() const { return selected_.get(); }
  vcl::TColor Color() const { return color_; }
  void SetColor(vcl::TColor v) { color_ = v; }
  vcl::TFont* Font() const { return font_.get(); }
  vcl::TFont* TitleFont() const { return titleFont_.get(); }

 private:
  bde::TDataSource* dataSource_ = nullptr;
  // The list the ww engine reads and, when it is empty, fills with one tab-separated line per
  // visible field.
  std::unique_ptr<vcl::TStringList> selected_ = std::make_unique<vcl::TStringList>();
  // The default clAqua is what the ww engine copies into each column's Color.
  vcl::TColor color_ = vcl::clAqua;
  std::unique_ptr<vcl::TFont> font_ = std::make_unique<vcl::TFont>();
  std::unique_ptr<vcl::TFont> titleFont_ = std::make_unique<vcl::TFont>();
};

// Chains to TComponent's table, so inherited published properties such as the name stay visible
// next to the five listed here.
const vcl::TPropertyTable& TTestWWGrid::ClassProperties() {
  static const vcl::TPropertyTable table(
      &vcl::TComponent::ClassProperties(),
      {vcl::ObjectProp<TTestWWGrid>("DataSource", &TTestWWGrid::DataSource, &TTestWWGrid::SetDataSource),
       vcl::ObjectProp<TTestWWGrid>("Selected", &TTestWWGrid::Selected),
       vcl::ValueProp<TTestWWGrid>("Color", &TTestWWGrid::Color, &TTestWWGrid::SetColor),
       vcl::ObjectProp<TTestWWGrid>("Font", &TTestWWGrid::Font),
       vcl::ObjectProp<TTestWWGrid>("TitleFont", &TTestWWGrid::TitleFont)});
  return table;
}

// A string-grid column item whose "Title" is a plain string.
class TTestGridField : public vcl::TCollectionItem {
 public:
  // An item of a string-type grid whose Title is a plain string property rather than an object, as
  // TColumn's is.
  explicit TTestGridField(vcl::TCollection* c) : vcl::TCollectionItem(c) {}
  VCL_CLASS_NAME(TTestGridField)
  VCL_PUBLISHED_PROPERTIES
  std::string FieldName() const { return fieldName_; }
  void SetFieldName(const std::string& v) { fieldName_ = v; }
  vcl::TAlignment Alignment() const { return alignment_; }
  void SetAlignment(vcl::TAlignment v) { alignment_ = v; }
  std::string Title() const { return title_; }
  void SetTitle(const std::string& v) { title_ = v; }
  bool Visible() const { return visible_; }
  void SetVisible(bool v) { visible_ = v; }

 private:
  std::string fieldName_, title_;
  vcl::TAlignment alignment_ = vcl::taLeftJustify;
  bool visible_ = true;
};

// The null parent table means an item publishes only these four properties.
const vcl::TPropertyTable& TTestGridField::ClassProperties() {
  static const vcl::TPropertyTable table(
      nullptr,
      {vcl::ValueProp<TTestGridField>("FieldName", &TTestGridField::FieldName, &TTestGridField::SetFieldName),
       vcl::ValueProp<TTestGridField>("Alignment", &TTestGridField::Alignment, &TTestGridField::SetAlignment),
       vcl::ValueProp<TTestGridField>("Title", &TTestGridField::Title, &TTestGridField::SetTitle),
       vcl::ValueProp<TTestGridField>("Visible", &TTestGridField::Visible, &TTestGridField::SetVisible)});
  return table;
}

// A string-type grid: DataSource and Fields; the items are TItem.
template <class TItem>
class TTestStringGrid : public vcl::TCustomControl {
 public:
  // Publishes only DataSource and Fields, with no Selected or Color, which makes it a string-type
  // grid rather than a ww-type one.
  explicit TTestStringGrid(vcl::TComponent* owner = nullptr) : vcl::TCustomControl(owner) {}
  VCL_CLASS_NAME(TTestStringGrid)
  const vcl::TPropertyTable* PublishedProperties() const override {
    // A function-local static, so each TItem instantiation builds its own table once.
    static const vcl::TPropertyTable table(
        &vcl::TComponent::ClassProperties(),
        {vcl::ObjectProp<TTestStringGrid>("DataSource", &TTestStringGrid::DataSource,
                                          &TTestStringGrid::SetDataSource),
         vcl::ObjectProp<TTestStringGrid>("Fields", &TTestStringGrid::Fields)});
    return &table;
  }
  bde::TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(bde::TDataSource* v) { dataSource_ = v; }
  vcl::TOwnedCollection<TItem>* Fields() const { return fields_.get(); }

 private:
  bde::TDataSource* dataSource_ = nullptr;
  // The collection has a null owner; the grid holds it through the unique_ptr.
  std::unique_ptr<vcl::TOwnedCollection<TItem>> fields_ =
      std::make_unique<vcl::TOwnedCollection<TItem>>(nullptr);
};

// Publishes DataSource but is no custom control.
class TNotAControl : public vcl::TComponent {
 public:
  // Publishes a DataSource that is always null and has no setter, but is a TComponent and not a
  // TCustomControl.
  TNotAControl() : vcl::TComponent(nullptr) {}
  VCL_CLASS_NAME(TNotAControl)
  const vcl::TPropertyTable* PublishedProperties() const override {
    static const vcl::TPropertyTable table(
        &vcl::TComponent::ClassProperties(),
        {vcl::ObjectProp<TNotAControl>("DataSource",
                                       [](const TNotAControl&) { return (bde::TDataSource*)nullptr; })});
    return &table;
  }
};

class ForeignGrids : public ::testing::Test {
 protected:
  // All three grids share one data source; the names are set because the error messages quote
  // them.
  void SetUp() override {
    dataSet_.Open();
    source_.SetDataSet(&dataSet_);
    dbGrid_.SetDataSource(&source_);
    wwGrid_.SetDataSource(&source_);
    stringGrid_.SetDataSource(&source_);
    dbGrid_.SetName("DBGrid1");
    wwGrid_.SetName("wwGrid1");
    stringGrid_.SetName("AdvGrid1");
  }
  TMemoryDataSet dataSet_{ThreeRowTable()};
  bde::TDataSource source_;
  bde::TDBGrid dbGrid_{nullptr};
  TTestWWGrid wwGrid_;
  TTestStringGrid<TTestGridField> stringGrid_;
  TKzEColumns columns_{nullptr};
  TKzEColumnBands bands_{nullptr};
};

// ww and adv are preset to true before each call. A supported grid has both set by the
// classification, and for unsupported objects, null included, both come back true as preset.
TEST_F(ForeignGrids, ClassificationByPublishedProperties) {
  // Proves that a string grid is recognised by its published Fields whatever its item class.
  TTestStringGrid<bde::TColumn> columnItemGrid;
  TNotAControl notAControl;
  vcl::TCustomControl plainControl(nullptr);
  struct Case {
    const char* what;
    vcl::TComponent* control;
    bool supported, ww, adv;
  } cases[] = {
      {"DB grid", &dbGrid_, true, false, false},
      {"ww grid", &wwGrid_, true, true, false},
      {"string grid", &stringGrid_, true, false, true},
      {"string grid of column items", &columnItemGrid, true, false, true},
      {"no custom control", &notAControl, false, true, true},
      {"no DataSource", &plainControl, false, true, true},
      {"nothing", nullptr, false, true, true},
  };
  for (const Case& c : cases) {
    bool ww = true, adv = true;
    EXPECT_EQ(IsSupportedGrid(c.control, ww, adv), c.supported) << c.what;
    EXPECT_EQ(ww, c.ww) << c.what;
    EXPECT_EQ(adv, c.adv) << c.what;
  }
  // The helpers go through published properties: DataSource leads to the dataset, Selected exists
  // only on the ww grid, and the columns are Columns on a DB grid and Fields on a string grid.
  EXPECT_EQ(GetGridDataSet(&wwGrid_), &dataSet_);
  EXPECT_EQ(GetGridDataSet(&notAControl), nullptr);
  EXPECT_EQ(GetGridSelectedFields(&wwGrid_), wwGrid_.Selected());
  EXPECT_EQ(GetGridSelectedFields(&dbGrid_), nullptr);
  EXPECT_EQ(GetGridColumns(&dbGrid_), dbGrid_.Columns());
  EXPECT_EQ(GetGridColumns(&stringGrid_), stringGrid_.Fields());
  EXPECT_EQ(GetGridColumns(&wwGrid_), nullptr);
}

// With an empty Selected list, the ww engine writes one line per visible field, as field name,
// width 10 and caption, so the hidden NAME gets no line and no column.
TEST_F(ForeignGrids, WWGridFillsItsSelectedListFromVisibleFields) {
  dataSet_.FindField("NAME")->SetVisible(false);
  dataSet_.FindField("PRICE")->SetDisplayLabel("Price");
  wwGrid_.TitleFont()->SetSize(20);
  TKzEwwDBGridDataEngine engine;
  engine.SetDBGrid(&wwGrid_);
  engine.FillColumns(&columns_, &bands_, false);
  EXPECT_THAT(wwGrid_.Selected()->Text(), "ID\t10\tID\r\nPRICE\t10\tPrice\r\n");
  ASSERT_EQ(columns_.Count(), 2);
  const TKzEColumn& price = *columns_.Items(1);
  EXPECT_EQ(price.FieldName(), "PRICE");
  EXPECT_EQ(price.Title()->Caption(), "Price");
  // Color comes from the grid's Color and the title font size from its TitleFont, while the title
  // color keeps the clSilver default.
  EXPECT_EQ(price.Color(), vcl::clAqua);
  EXPECT_EQ(price.Title()->Font()->Size(), 20);
  EXPECT_EQ(price.Title()->Color(), vcl::clSilver);
  // This engine types every column as ctString even for the float field, yet keeps the field's
  // right alignment.
  EXPECT_EQ(price.DataType(), ctString);
  EXPECT_EQ(price.Alignment(), vcl::taRightJustify);

  // The list is not empty now, so it is used as it stands: a line for a missing field still gives
  // a column, with width 10 instead of the 5 in the line, and the caption from the line.
  wwGrid_.Selected()->Add("GONE\t5\tGone column");
  engine.FillColumns(&columns_, &bands_, true);
  ASSERT_EQ(columns_.Count(), 3);
  EXPECT_EQ(columns_.Items(0)->FieldName(), "GONE");
  EXPECT_EQ(columns_.Items(0)->Width(), 10);
  EXPECT_EQ(columns_.Items(0)->Title()->Caption(), "Gone column");
  EXPECT_EQ(columns_.Items(2)->FieldName(), "ID");
}

// Without footer export every record is data. With it, the record at index 2, the last of three,
// is treated as a footer.
TEST_F(ForeignGrids, WWGridFooterRecordIsNoDataRecord) {
  TKzEwwDBGridDataEngine engine;
  engine.SetDBGrid(&wwGrid_);
  EXPECT_TRUE(engine.IsDataRecord(2));
  engine.SetExportFooters(true);
  EXPECT_TRUE(engine.IsDataRecord(1));
  EXPECT_FALSE(engine.IsDataRecord(2));
  // After First and one Next the record index is 1, so indices start at 0.
  engine.First();
  engine.Next();
  EXPECT_EQ(engine.RecordIndex(), 1);
}

// A grid of the wrong kind raises an error naming that grid and leaves the earlier grid in place;
// null is accepted and clears the grid.
TEST_F(ForeignGrids, GridEnginesRefuseTheWrongKindAndKeepTheirGrid) {
  TKzEwwDBGridDataEngine ww;
  ww.SetDBGrid(&wwGrid_);
  try {
    ww.SetDBGrid(&stringGrid_);
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Property AdvGrid1 is not specified.");
  }
  EXPECT_EQ(ww.DBGrid(), &wwGrid_);
  ww.SetDBGrid(nullptr);
  EXPECT_EQ(ww.DBGrid(), nullptr);

  TKzEDBAdvStringGridDataEngine adv;
  EXPECT_THROW(adv.SetDBGrid(&wwGrid_), rtl::Exception);
  EXPECT_NO_THROW(adv.SetDBGrid(&stringGrid_));
}

// With no Fields items the columns come from the dataset and OnFillColumns fires once. Once items
// exist, only they give the columns and the handler is not called again.
TEST_F(ForeignGrids, StringGridColumnsFromItemsOrFromTheDataset) {
  TKzEDBAdvStringGridDataEngine engine;
  engine.SetDBGrid(&stringGrid_);
  int fired = 0;
  engine.OnFillColumns = [&](vcl::TObject*) { ++fired; };
  engine.FillColumns(&columns_, &bands_, false);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(columns_.Count(), 3);

  TTestGridField* name = stringGrid_.Fields()->Add();
  name->SetFieldName("NAME");
  name->SetTitle("Name title");
  name->SetAlignment(vcl::taCenter);
  TTestGridField* other = stringGrid_.Fields()->Add();
  other->SetFieldName("OTHER");
  other->SetVisible(false);
  engine.FillColumns(&columns_, &bands_, true);
  EXPECT_EQ(fired, 1);
  ASSERT_EQ(columns_.Count(), 2);
  EXPECT_EQ(columns_.Items(0)->FieldName(), "OTHER");
  EXPECT_FALSE(columns_.Items(0)->Visible());
  // OTHER has no field in the dataset and gets the width 10 used for such columns; NAME gets 12,
  // the same width as in the DB grid engine.
  EXPECT_EQ(columns_.Items(0)->Width(), 10);
  const TKzEColumn& c = *columns_.Items(1);
  EXPECT_EQ(c.Width(), 12);
  EXPECT_EQ(c.Alignment(), vcl::taCenter);
  EXPECT_EQ(c.Title()->Caption(), "Name title");
  // A string Title only sets the caption; the title alignment and color keep their defaults.
  EXPECT_EQ(c.Title()->Alignment(), vcl::taLeftJustify);
  EXPECT_EQ(c.Title()->Color(), vcl::clSilver);
  EXPECT_EQ(c.DataType(), ctString);
}

// When the item's Title is an object, its caption, alignment and color are all copied. The column
// color becomes clWindow rather than the clWhite of a new column.
TEST_F(ForeignGrids, StringGridTitleObjectCopiesItsSettings) {
  TTestStringGrid<bde::TColumn> grid;
  grid.SetDataSource(&source_);
  bde::TColumn* item = grid.Fields()->Add();
  item->SetFieldName("ID");
  item->Title()->SetCaption("Key");
  item->Title()->SetAlignment(vcl::taRightJustify);
  item->Title()->SetColor(vcl::clRed);
  TKzEDBAdvStringGridDataEngine engine;
  engine.SetDBGrid(&grid);
  engine.FillColumns(&columns_, &bands_, false);
  ASSERT_EQ(columns_.Count(), 1);
  EXPECT_EQ(columns_.Items(0)->Title()->Caption(), "Key");
  EXPECT_EQ(columns_.Items(0)->Title()->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(columns_.Items(0)->Title()->Color(), vcl::clRed);
  EXPECT_EQ(columns_.Items(0)->Color(), vcl::clWindow);
}

TEST_F(ForeignGrids, ExporterClassifiesItsGridAndRunsTheMatchingEngine) {
  TRunRecordingExporter exporter;
  exporter.SetAnimatedStatus(false);
  exporter.SetOptions({});
  exporter.SetFileName("x.txt");
  exporter.SetColumnSource(csDBGrid);

  // Setting the grid classifies it at once; the ww grid export completes and writes every field of
  // all three rows.
  exporter.SetDBGrid(&wwGrid_);
  EXPECT_TRUE(exporter.IsWWGrid());
  exporter.Execute();
  EXPECT_EQ(exporter.Statistic()->Result(), erCompleted);
  EXPECT_THAT(exporter.Records, ElementsAre("1|one|1.5", "2|two|2.25", "3|three|0"));

  exporter.SetDBGrid(&stringGrid_);
  EXPECT_FALSE(exporter.IsWWGrid());
  EXPECT_TRUE(exporter.IsAdvStringGrid());
  exporter.Execute();  // a string grid that is no DB grid fails the checked conversion
  EXPECT_EQ(exporter.Statistic()->Result(), erFailed);
  EXPECT_EQ(exporter.LastErrorMessage(), "Invalid class typecast");

  // A DB grid with one column exports only that column's field.
  dbGrid_.Columns()->Add()->SetFieldName("NAME");
  exporter.SetDBGrid(&dbGrid_);
  exporter.Records.clear();
  exporter.Execute();
  EXPECT_THAT(exporter.Records, ElementsAre("one", "two", "three"));

  vcl::TCustomControl plain(nullptr);
  plain.SetName("Plain1");
  try {
    // An unsupported control raises an error naming it, and the exporter keeps the DB grid it had.
    exporter.SetDBGrid(&plain);
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Assigned DBGrid (Plain1) is not a supported type");
  }
  EXPECT_EQ(exporter.DBGrid(), &dbGrid_);
}

// The first detail level builds a ww engine for a ww grid and gives it level 1; FreeDataEngine
// clears the active engine.
TEST_F(ForeignGrids, DetailLevelBuildsAndFreesItsEngine) {
  TRunRecordingExporter exporter;
  TKzEDataLevel* level = exporter.DetailSources()->Add();
  level->SetDBGrid(&wwGrid_);
  EXPECT_TRUE(level->IsWWGrid());
  level->CreateDataEngine();
  ASSERT_NE(level->ActiveEngine(), nullptr);
  EXPECT_EQ(level->ActiveEngine()->Level(), 1);
  EXPECT_NE(dynamic_cast<TKzEwwDBGridDataEngine*>(level->ActiveEngine()), nullptr);
  level->FreeDataEngine();
  EXPECT_EQ(level->ActiveEngine(), nullptr);

  level->SetColumnSource(csDataSet);
  try {
    // With csDataSet and no dataset given, building the engine fails.
    level->CreateDataEngine();
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Property Dataset is not specified.");
  }
  TKzECustomDataEngine own;
  level->SetDataEngine(&own);
  level->SetColumnSource(csDataEngine);
  // With csDataEngine the level uses the engine it was given instead of building one.
  level->CreateDataEngine();
  EXPECT_EQ(level->ActiveEngine(), &own);
  level->SetColumnSource(csDataSet);  // changed mid-run: the given engine still survives
  level->FreeDataEngine();
  EXPECT_EQ(level->ActiveEngine(), nullptr);
  // Freeing after the source change must not destroy the supplied engine, which still reads level
  // 1.
  EXPECT_EQ(own.Level(), 1);

  vcl::TCustomControl plain(nullptr);
  // An unsupported control is refused and the level keeps its ww grid.
  EXPECT_THROW(level->SetDBGrid(&plain), rtl::Exception);
  EXPECT_EQ(level->DBGrid(), &wwGrid_);
}

}  // namespace
}  // namespace kz
