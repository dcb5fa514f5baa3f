// The dataset-reading engines: column filling, record walks, selected rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/KzEEngDB.h"
#include "tests/engine/MemoryDataSet.h"

namespace kz {
namespace {

using namespace kztest;
using ::testing::ElementsAre;

std::vector<std::string> FieldNames(const TKzEColumns& columns) {
  std::vector<std::string> names;
  for (int i = 0; i < columns.Count(); ++i) names.push_back(columns.Items(i)->FieldName());
  return names;
}

// IDs of the records an engine delivers from First to Eof.
std::vector<std::string> Walk(TKzECustomDataEngine& engine) {
  std::vector<std::string> ids;
  engine.First();
  for (int guard = 0; !engine.Eof() && guard < 100; ++guard) {
    TKzEColumns columns(nullptr);
    TKzEColumn* id = columns.Add();
    id->SetFieldName("id");
    rtl::Variant value;
    engine.GetFieldValue(id, value);
    ids.push_back(value.AsString());
    engine.Next();
  }
  return ids;
}

class DatasetEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    dataSet.Open();
    engine.SetDataset(&dataSet);
  }
  TMemoryDataSet dataSet{ThreeRowTable()};
  TKzEDatasetDataEngine engine;
  TKzEColumns columns{nullptr};
  TKzEColumnBands bands{nullptr};
};

TEST_F(DatasetEngine, FillsOneColumnPerFieldInEitherOrder) {
  dataSet.FindField("NAME")->SetDisplayLabel("Name");
  dataSet.FindField("NAME")->SetDisplayWidth(20);
  bands.Add();
  engine.FillColumns(&columns, &bands, false);
  EXPECT_THAT(FieldNames(columns), ElementsAre("ID", "NAME", "PRICE"));
  EXPECT_EQ(bands.Count(), 0);
  const TKzEColumn& name = *columns.Items(1);
  EXPECT_EQ(name.Width(), 20);
  EXPECT_EQ(name.DataType(), ctString);
  EXPECT_EQ(name.Color(), vcl::clWhite);
  EXPECT_EQ(name.Title()->Caption(), "Name");
  EXPECT_EQ(name.Title()->Color(), vcl::clSilver);
  EXPECT_TRUE(name.Title()->Font()->Style().Contains(vcl::fsBold));
  EXPECT_FALSE(name.Font()->Style().Contains(vcl::fsBold));
  EXPECT_EQ(columns.Items(0)->DataType(), ctInteger);
  EXPECT_EQ(columns.Items(0)->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(columns.Items(0)->Title()->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(columns.Items(2)->DataType(), ctDouble);

  engine.FillColumns(&columns, &bands, true);
  EXPECT_THAT(FieldNames(columns), ElementsAre("PRICE", "NAME", "ID"));
}

TEST_F(DatasetEngine, FillColumnsHandlerColumnsStayInFront) {
  columns.Add()->SetFieldName("OLD");
  engine.OnFillColumns = [](vcl::TObject* sender) {
    static_cast<TKzEColumns*>(sender)->Add()->SetFieldName("EXTRA");
  };
  engine.FillColumns(&columns, &bands, false);
  EXPECT_THAT(FieldNames(columns), ElementsAre("EXTRA", "ID", "NAME", "PRICE"));
}

TEST_F(DatasetEngine, FloatPrecisionFifteenMeansDefault) {
  auto* price = dynamic_cast<bde::TFloatField*>(dataSet.FindField("PRICE"));
  ASSERT_NE(price, nullptr);
  engine.FillColumns(&columns, &bands, false);
  EXPECT_EQ(columns.Items(2)->Precision(), 0);
  price->SetPrecision(8);
  engine.FillColumns(&columns, &bands, false);
  EXPECT_EQ(columns.Items(2)->Precision(), 8);
  EXPECT_EQ(columns.Items(0)->Precision(), 0);
}

TEST_F(DatasetEngine, WalkRestoresThePositionAndFiresEvents) {
  std::vector<std::string> events;
  engine.OnBeforeExecute = [&](vcl::TObject*) { events.push_back("before"); };
  engine.OnFirst = [&](vcl::TObject*) { events.push_back("first"); };
  engine.OnNext = [&](vcl::TObject*, bool&) { events.push_back("next"); };
  engine.OnAfterExecute = [&](vcl::TObject*) { events.push_back("after"); };
  dataSet.Next();
  engine.SavePosition();
  EXPECT_THAT(Walk(engine), ElementsAre("1", "2", "3"));
  engine.RestorePosition();
  EXPECT_EQ(dataSet.FindField("ID")->AsInteger(), 2);
  EXPECT_THAT(events, ElementsAre("before", "first", "next", "next", "next", "after"));
  EXPECT_FALSE(engine.SavedBookmark());
}

TEST_F(DatasetEngine, SingleRecordModeDeliversTheCurrentRecordWithoutMoving) {
  int firstCalls = 0;
  engine.OnFirst = [&](vcl::TObject*) { ++firstCalls; };
  engine.SetSelectedRecord(true);
  dataSet.Next();
  dataSet.Next();
  EXPECT_EQ(engine.RecordCount(), 1);
  EXPECT_THAT(Walk(engine), ElementsAre("3"));
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(dataSet.FindField("ID")->AsInteger(), 3);
}

TEST_F(DatasetEngine, RecordCountIsKeptOnceNotZero) {
  EXPECT_EQ(engine.RecordCount(), 3);
  dataSet.Table().Rows.push_back({Int(4), Text("four"), Real(4)});
  EXPECT_EQ(engine.RecordCount(), 3);
  EXPECT_EQ(engine.CachedRecordCount(), 3);

  auto empty = std::make_shared<MemoryTable>(*ThreeRowTable());
  empty->Rows.clear();
  TMemoryDataSet emptySet(empty);
  emptySet.Open();
  TKzEDatasetDataEngine emptyEngine;
  emptyEngine.SetDataset(&emptySet);
  EXPECT_EQ(emptyEngine.RecordCount(), 0);
  empty->Rows.push_back({Int(1), Text("one"), Real(1)});
  EXPECT_EQ(emptyEngine.RecordCount(), 1);
}

TEST_F(DatasetEngine, FieldQueries) {
  dataSet.FindField("NAME")->SetRequired(true);
  dataSet.FindField("ID")->SetReadOnly(true);
  TKzEColumn* name = columns.Add();
  name->SetFieldName("name");
  TKzEColumn* missing = columns.Add();
  missing->SetFieldName("nope");
  missing->SetDataType(ctDate);
  EXPECT_EQ(engine.FindField(name), dataSet.FindField("NAME"));
  EXPECT_EQ(engine.FindField(missing), nullptr);
  EXPECT_EQ(engine.FindField(nullptr), nullptr);
  EXPECT_TRUE(engine.IsColumnRequired(name));
  EXPECT_FALSE(engine.IsColumnReadOnly(name));
  EXPECT_FALSE(engine.IsColumnRequired(missing));
  EXPECT_EQ(engine.GetColumnDataType(missing), bde::ftDate);
  rtl::Variant value;
  engine.GetFieldValue(missing, value);
  EXPECT_TRUE(value.IsNull());
}

// The field found for a column is kept between cells: it must follow the
// column's name, a reopened dataset's new fields and another dataset.
TEST_F(DatasetEngine, FieldOfAColumnFollowsItsNameAndTheDataset) {
  TKzEColumn* column = columns.Add();
  column->SetFieldName("price");
  EXPECT_EQ(engine.FindField(column), dataSet.FindField("PRICE"));
  EXPECT_EQ(engine.FindField(column), dataSet.FindField("PRICE"));
  column->SetFieldName("Id");
  EXPECT_EQ(engine.FindField(column), dataSet.FindField("ID"));

  dataSet.Close();
  std::swap(dataSet.Table().Fields[0], dataSet.Table().Fields[2]);
  dataSet.Open();
  ASSERT_EQ(dataSet.FindField("ID")->Index(), 2);
  EXPECT_EQ(engine.FindField(column), dataSet.FindField("ID"));

  TMemoryDataSet other(ThreeRowTable());
  other.Open();
  engine.SetDataset(&other);
  EXPECT_EQ(engine.FindField(column), other.FindField("ID"));
  column->SetFieldName("missing");
  EXPECT_EQ(engine.FindField(column), nullptr);
}

TEST(DatasetEngineFields, ColumnsFilledFromTheTableKeepToTheirFieldWhereNamesRepeat) {
  auto table = std::make_shared<MemoryTable>();
  table->Fields = {
      {"POINT_ID", bde::ftString, 8}, {"NAME", bde::ftString, 8}, {"POINT_ID", bde::ftInteger, 4}};
  table->Rows = {{Text("0507121"), Text("pond"), Int(401)}};
  TMemoryDataSet dataSet(table);
  dataSet.Open();
  TKzEDatasetDataEngine engine;
  engine.SetDataset(&dataSet);
  TKzEColumns columns(nullptr);
  for (const bool reverse : {false, true}) {
    engine.FillColumns(&columns, nullptr, reverse);
    engine.First();
    std::vector<std::string> values;
    for (int i = 0; i < columns.Count(); ++i)
      values.push_back(engine.FindField(columns.Items(i))->AsString());
    EXPECT_THAT(values,
                reverse ? ElementsAre("401", "pond", "0507121") : ElementsAre("0507121", "pond", "401"));
  }
  columns.Items(0)->SetFieldName("POINT_ID");  // a name set by hand is looked up by name
  EXPECT_EQ(engine.FindField(columns.Items(0))->AsString(), "0507121");
}

TEST_F(DatasetEngine, ForgetsADestroyedDatasetAndThenRefusesToWalk) {
  auto other = std::make_unique<TMemoryDataSet>(ThreeRowTable());
  engine.SetDataset(other.get());
  other.reset();
  EXPECT_EQ(engine.Dataset(), nullptr);
  EXPECT_TRUE(engine.Eof());
  EXPECT_EQ(engine.RecordCount(), 0);
  EXPECT_THROW(engine.SavePosition(), rtl::Exception);
}

// ---------------------------------------------------------------------------

class DBGridEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    dataSet.Open();
    source.SetDataSet(&dataSet);
    grid.SetDataSource(&source);
    engine.SetDBGrid(&grid);
  }
  TMemoryDataSet dataSet{ThreeRowTable()};
  bde::TDataSource source;
  bde::TDBGrid grid{nullptr};
  TKzEDBGridDataEngine engine;
  TKzEColumns columns{nullptr};
  TKzEColumnBands bands{nullptr};
};

TEST_F(DBGridEngine, FillsColumnsFromTheGridColumns) {
  bde::TColumn* name = grid.Columns()->Add();
  name->SetFieldName("NAME");
  name->SetColor(vcl::clYellow);
  name->SetAlignment(vcl::taCenter);
  name->Font()->SetSize(14);
  name->Title()->SetCaption("The name");
  name->Title()->SetColor(vcl::clRed);
  bde::TColumn* loose = grid.Columns()->Add();
  loose->SetFieldName("CALC");
  dataSet.FindField("NAME")->SetVisible(false);
  int fired = 0;
  engine.OnFillColumns = [&](vcl::TObject*) { ++fired; };

  engine.FillColumns(&columns, &bands, false);
  ASSERT_THAT(FieldNames(columns), ElementsAre("NAME", "CALC"));
  EXPECT_EQ(fired, 0);
  const TKzEColumn& c0 = *columns.Items(0);
  EXPECT_EQ(c0.Color(), vcl::clYellow);
  EXPECT_EQ(c0.Alignment(), vcl::taCenter);
  EXPECT_EQ(c0.Font()->Size(), 14);
  EXPECT_EQ(c0.Width(), 12);
  EXPECT_FALSE(c0.Visible());
  EXPECT_EQ(c0.Title()->Caption(), "The name");
  EXPECT_EQ(c0.Title()->Color(), vcl::clRed);
  const TKzEColumn& c1 = *columns.Items(1);
  EXPECT_EQ(c1.Width(), 10);
  EXPECT_TRUE(c1.Visible());
  EXPECT_EQ(c1.DataType(), ctString);

  engine.FillColumns(&columns, &bands, true);
  EXPECT_THAT(FieldNames(columns), ElementsAre("CALC", "NAME"));
}

TEST_F(DBGridEngine, SelectedRowsInListOrder) {
  engine.SetSelectedRecord(true);
  EXPECT_EQ(engine.RecordCount(), 0);
  EXPECT_THAT(Walk(engine), ElementsAre());
  dataSet.First();
  dataSet.Next();
  dataSet.Next();
  grid.SelectedRows().Add(dataSet.GetBookmark());
  dataSet.First();
  grid.SelectedRows().Add(dataSet.GetBookmark());
  EXPECT_EQ(engine.RecordCount(), 2);
  EXPECT_THAT(Walk(engine), ElementsAre("3", "1"));
  engine.SetSelectedRecord(false);
  EXPECT_THAT(Walk(engine), ElementsAre("1", "2", "3"));
}

TEST_F(DBGridEngine, GridWithoutDataSourceHasNoDataset) {
  grid.SetDataSource(nullptr);
  EXPECT_EQ(engine.GetDataset(), nullptr);
  grid.Columns()->Add()->SetFieldName("ID");
  engine.FillColumns(&columns, &bands, false);
  EXPECT_EQ(columns.Items(0)->Width(), 10);
  grid.SetName("OrdersGrid");
  try {
    engine.SavePosition();
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_STREQ(e.what(), "Property OrdersGrid.DataSource is not specified.");
  }
}

// ---------------------------------------------------------------------------

TEST(EventEngine, DeliversRecordsThroughItsEvents) {
  TKzECustomDataEngine engine;
  int current = 0;
  engine.OnFirst = [&](vcl::TObject*) { current = 1; };
  engine.OnNext = [&](vcl::TObject*, bool&) { ++current; };
  engine.OnCount = [](vcl::TObject*, int& count) { count = 3; };
  engine.OnGetValue = [&](vcl::TObject*, TKzEColumn*, rtl::Variant& value) { value = current * 10; };
  EXPECT_THAT(Walk(engine), ElementsAre("10", "20", "30"));

  engine.OnCount = nullptr;
  engine.OnNext = [&](vcl::TObject*, bool& abort) { abort = ++current > 2; };
  EXPECT_THAT(Walk(engine), ElementsAre("10", "20"));
}

TEST(EventEngine, WithoutValueOrEndEventsThereAreNoRecords) {
  TKzECustomDataEngine engine;
  EXPECT_THAT(Walk(engine), ElementsAre());
  engine.OnGetValue = [](vcl::TObject*, TKzEColumn*, rtl::Variant& value) { value = 1; };
  EXPECT_THAT(Walk(engine), ElementsAre());  // no OnNext or OnCount: it could never end
  EXPECT_EQ(engine.RecordCount(), 0);
  TKzEColumns columns(nullptr);
  TKzEColumn* column = columns.Add();
  column->SetDataType(ctCurrency);
  EXPECT_EQ(engine.GetColumnDataType(column), bde::ftCurrency);
  EXPECT_EQ(engine.FindField(column), nullptr);
  EXPECT_TRUE(engine.IsDataRecord(5));
}

}  // namespace
}  // namespace kz
