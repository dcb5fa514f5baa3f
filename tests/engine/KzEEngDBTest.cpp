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

// Lists each column's FieldName in item order, so the tests can check both which columns
// FillColumns built and their order.
std::vector<std::string> FieldNames(const TKzEColumns& columns) {
  std::vector<std::string> names;
  for (int i = 0; i < columns.Count(); ++i) names.push_back(columns.Items(i)->FieldName());
  return names;
}

// IDs of the records an engine delivers from First to Eof.
std::vector<std::string> Walk(TKzECustomDataEngine& engine) {
  std::vector<std::string> ids;
  // The walk always starts with First, so a position set on the dataset beforehand does not limit
  // which records are delivered.
  engine.First();
  // The guard stops the loop after 100 records, so an engine that never reports Eof ends the test
  // instead of hanging it.
  for (int guard = 0; !engine.Eof() && guard < 100; ++guard) {
    // A fresh one-column collection for each record; the lowercase "id" still reaches the ID field
    // because field lookup ignores case.
    TKzEColumns columns(nullptr);
    TKzEColumn* id = columns.Add();
    id->SetFieldName("id");
    rtl::Variant value;
    // The event engine answers through OnGetValue whatever the column, so the "id" name only
    // matters to dataset-backed engines.
    engine.GetFieldValue(id, value);
    ids.push_back(value.AsString());
    engine.Next();
  }
  return ids;
}

// The dataset is opened before it is attached, and the three rows carry IDs 1, 2 and 3 in that
// order.
class DatasetEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    dataSet_.Open();
    engine_.SetDataset(&dataSet_);
  }
  // Declared before engine_, so engine_ is destroyed first and the dataset is never destroyed
  // under a live engine here.
  TMemoryDataSet dataSet_{ThreeRowTable()};
  TKzEDatasetDataEngine engine_;
  TKzEColumns columns_{nullptr};
  TKzEColumnBands bands_{nullptr};
};

// Builds one column per dataset field, takes width and caption from DisplayWidth and DisplayLabel,
// and maps field types: integer to ctInteger and right-justified, float to ctDouble.
TEST_F(DatasetEngine, FillsOneColumnPerFieldInEitherOrder) {
  dataSet_.FindField("NAME")->SetDisplayLabel("Name");
  dataSet_.FindField("NAME")->SetDisplayWidth(20);
  // A band is added beforehand so that the zero count below shows that FillColumns empties the
  // bands.
  bands_.Add();
  engine_.FillColumns(&columns_, &bands_, false);
  EXPECT_THAT(FieldNames(columns_), ElementsAre("ID", "NAME", "PRICE"));
  EXPECT_EQ(bands_.Count(), 0);
  const TKzEColumn& name = *columns_.Items(1);
  EXPECT_EQ(name.Width(), 20);
  EXPECT_EQ(name.DataType(), ctString);
  EXPECT_EQ(name.Color(), vcl::clWhite);
  EXPECT_EQ(name.Title()->Caption(), "Name");
  EXPECT_EQ(name.Title()->Color(), vcl::clSilver);
  EXPECT_TRUE(name.Title()->Font()->Style().Contains(vcl::fsBold));
  EXPECT_FALSE(name.Font()->Style().Contains(vcl::fsBold));
  EXPECT_EQ(columns_.Items(0)->DataType(), ctInteger);
  EXPECT_EQ(columns_.Items(0)->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(columns_.Items(0)->Title()->Alignment(), vcl::taRightJustify);
  EXPECT_EQ(columns_.Items(2)->DataType(), ctDouble);

  // A second fill replaces the columns rather than adding to them; with reverse set, the field
  // order is turned around.
  engine_.FillColumns(&columns_, &bands_, true);
  EXPECT_THAT(FieldNames(columns_), ElementsAre("PRICE", "NAME", "ID"));
}

// The existing OLD column is dropped, so the columns are cleared first; OnFillColumns then gets
// the columns as sender, and what it adds comes before the fields.
TEST_F(DatasetEngine, FillColumnsHandlerColumnsStayInFront) {
  columns_.Add()->SetFieldName("OLD");
  engine_.OnFillColumns = [](vcl::TObject* sender) {
    static_cast<TKzEColumns*>(sender)->Add()->SetFieldName("EXTRA");
  };
  engine_.FillColumns(&columns_, &bands_, false);
  EXPECT_THAT(FieldNames(columns_), ElementsAre("EXTRA", "ID", "NAME", "PRICE"));
}

TEST_F(DatasetEngine, FloatPrecisionFifteenMeansDefault) {
  auto* price = dynamic_cast<bde::TFloatField*>(dataSet_.FindField("PRICE"));
  ASSERT_NE(price, nullptr);
  engine_.FillColumns(&columns_, &bands_, false);
  // With the field's precision untouched, the column gets 0; after the field is set to 8 the
  // column gets 8, and the integer column stays 0 either way.
  EXPECT_EQ(columns_.Items(2)->Precision(), 0);
  price->SetPrecision(8);
  engine_.FillColumns(&columns_, &bands_, false);
  EXPECT_EQ(columns_.Items(2)->Precision(), 8);
  EXPECT_EQ(columns_.Items(0)->Precision(), 0);
}

TEST_F(DatasetEngine, WalkRestoresThePositionAndFiresEvents) {
  std::vector<std::string> events;
  engine_.OnBeforeExecute = [&](vcl::TObject*) { events.push_back("before"); };
  engine_.OnFirst = [&](vcl::TObject*) { events.push_back("first"); };
  engine_.OnNext = [&](vcl::TObject*, bool&) { events.push_back("next"); };
  engine_.OnAfterExecute = [&](vcl::TObject*) { events.push_back("after"); };
  // The dataset is moved to ID 2 before saving, so the restore below can be told apart from the
  // First of the walk.
  dataSet_.Next();
  engine_.SavePosition();
  EXPECT_THAT(Walk(engine_), ElementsAre("1", "2", "3"));
  engine_.RestorePosition();
  EXPECT_EQ(dataSet_.FindField("ID")->AsInteger(), 2);
  // OnBeforeExecute fires once before OnFirst, then OnNext fires for each of the three Next calls,
  // the last of which reaches Eof, and OnAfterExecute follows.
  EXPECT_THAT(events, ElementsAre("before", "first", "next", "next", "next", "after"));
  // After RestorePosition, no saved bookmark remains.
  EXPECT_FALSE(engine_.SavedBookmark());
}

// In selected-record mode the dataset engine delivers only the current record: First does not move
// the dataset and does not fire OnFirst.
TEST_F(DatasetEngine, SingleRecordModeDeliversTheCurrentRecordWithoutMoving) {
  int firstCalls = 0;
  engine_.OnFirst = [&](vcl::TObject*) { ++firstCalls; };
  engine_.SetSelectedRecord(true);
  dataSet_.Next();
  dataSet_.Next();
  EXPECT_EQ(engine_.RecordCount(), 1);
  EXPECT_THAT(Walk(engine_), ElementsAre("3"));
  EXPECT_EQ(firstCalls, 0);
  EXPECT_EQ(dataSet_.FindField("ID")->AsInteger(), 3);
}

// A non-zero count is kept: a fourth row added behind the open dataset does not change it. A zero
// count is not kept, so the empty engine sees the row added later.
TEST_F(DatasetEngine, RecordCountIsKeptOnceNotZero) {
  EXPECT_EQ(engine_.RecordCount(), 3);
  dataSet_.Table().Rows.push_back({Int(4), Text("four"), Real(4)});
  EXPECT_EQ(engine_.RecordCount(), 3);
  EXPECT_EQ(engine_.CachedRecordCount(), 3);

  // Copies the three-row table's layout and then drops its rows, so the engine starts on an empty
  // but open dataset.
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

// A column whose field is missing is reported as not required, takes its type from its own
// DataType (ctDate maps to ftDate) and yields a null value instead of an error.
TEST_F(DatasetEngine, FieldQueries) {
  dataSet_.FindField("NAME")->SetRequired(true);
  dataSet_.FindField("ID")->SetReadOnly(true);
  TKzEColumn* name = columns_.Add();
  name->SetFieldName("name");
  TKzEColumn* missing = columns_.Add();
  missing->SetFieldName("nope");
  missing->SetDataType(ctDate);
  EXPECT_EQ(engine_.FindField(name), dataSet_.FindField("NAME"));
  EXPECT_EQ(engine_.FindField(missing), nullptr);
  EXPECT_EQ(engine_.FindField(nullptr), nullptr);
  EXPECT_TRUE(engine_.IsColumnRequired(name));
  // The ReadOnly flag was set on ID, not NAME, so NAME still reads as writable.
  EXPECT_FALSE(engine_.IsColumnReadOnly(name));
  EXPECT_FALSE(engine_.IsColumnRequired(missing));
  EXPECT_EQ(engine_.GetColumnDataType(missing), bde::ftDate);
  rtl::Variant value;
  engine_.GetFieldValue(missing, value);
  EXPECT_TRUE(value.IsNull());
}

// The field found for a column is kept between cells: it must follow the
// column's name, a reopened dataset's new fields and another dataset.
TEST_F(DatasetEngine, FieldOfAColumnFollowsItsNameAndTheDataset) {
  TKzEColumn* column = columns_.Add();
  column->SetFieldName("price");
  EXPECT_EQ(engine_.FindField(column), dataSet_.FindField("PRICE"));
  // The second lookup must give the same field as the first, through the kept field.
  EXPECT_EQ(engine_.FindField(column), dataSet_.FindField("PRICE"));
  // Renaming the column must drop the kept field and look up the new name.
  column->SetFieldName("Id");
  EXPECT_EQ(engine_.FindField(column), dataSet_.FindField("ID"));

  dataSet_.Close();
  // Swapping field 0 and field 2 while the dataset is closed moves ID to index 2, so a kept field
  // or index from before the reopen would point to the wrong field.
  std::swap(dataSet_.Table().Fields[0], dataSet_.Table().Fields[2]);
  dataSet_.Open();
  ASSERT_EQ(dataSet_.FindField("ID")->Index(), 2);
  EXPECT_EQ(engine_.FindField(column), dataSet_.FindField("ID"));

  TMemoryDataSet other(ThreeRowTable());
  other.Open();
  engine_.SetDataset(&other);
  EXPECT_EQ(engine_.FindField(column), other.FindField("ID"));
  column->SetFieldName("missing");
  EXPECT_EQ(engine_.FindField(column), nullptr);
}

// The table has POINT_ID twice, as a string field and as an integer field. Columns filled from the
// dataset read their own field by position, not the first field with that name.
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
    // The bands may be null here; only the columns are filled.
    engine.FillColumns(&columns, nullptr, reverse);
    // First places the dataset on its single row before the values are read.
    engine.First();
    std::vector<std::string> values;
    for (int i = 0; i < columns.Count(); ++i)
      values.push_back(engine.FindField(columns.Items(i))->AsString());
    EXPECT_THAT(values,
                reverse ? ElementsAre("401", "pond", "0507121") : ElementsAre("0507121", "pond", "401"));
  }
  // After the reverse fill, item 0 belongs to the integer POINT_ID (401). Setting the same name
  // again switches it to a name lookup, which matches the first POINT_ID, the string field.
  columns.Items(0)->SetFieldName("POINT_ID");  // a name set by hand is looked up by name
  EXPECT_EQ(engine.FindField(columns.Items(0))->AsString(), "0507121");
}

TEST_F(DatasetEngine, ForgetsADestroyedDatasetAndThenRefusesToWalk) {
  auto other = std::make_unique<TMemoryDataSet>(ThreeRowTable());
  engine_.SetDataset(other.get());
  // Destroying the dataset while it is attached must clear the engine's pointer to it; after that
  // the engine reports Eof, counts 0 records and throws on SavePosition.
  other.reset();
  EXPECT_EQ(engine_.Dataset(), nullptr);
  EXPECT_TRUE(engine_.Eof());
  EXPECT_EQ(engine_.RecordCount(), 0);
  EXPECT_THROW(engine_.SavePosition(), rtl::Exception);
}

// ---------------------------------------------------------------------------

class DBGridEngine : public ::testing::Test {
 protected:
  // Builds the chain dataset, data source, grid, engine; the engine reaches the dataset only
  // through the grid's DataSource.
  void SetUp() override {
    dataSet_.Open();
    source_.SetDataSet(&dataSet_);
    grid_.SetDataSource(&source_);
    engine_.SetDBGrid(&grid_);
  }
  TMemoryDataSet dataSet_{ThreeRowTable()};
  bde::TDataSource source_;
  bde::TDBGrid grid_{nullptr};
  TKzEDBGridDataEngine engine_;
  TKzEColumns columns_{nullptr};
  TKzEColumnBands bands_{nullptr};
};

// When the grid has columns, they decide the order and look, and OnFillColumns does not fire. A
// grid column whose field is not in the dataset still yields a column of width 10 and type
// ctString.
TEST_F(DBGridEngine, FillsColumnsFromTheGridColumns) {
  bde::TColumn* name = grid_.Columns()->Add();
  name->SetFieldName("NAME");
  name->SetColor(vcl::clYellow);
  name->SetAlignment(vcl::taCenter);
  name->Font()->SetSize(14);
  name->Title()->SetCaption("The name");
  name->Title()->SetColor(vcl::clRed);
  bde::TColumn* loose = grid_.Columns()->Add();
  loose->SetFieldName("CALC");
  // Only the dataset field is hidden, not the grid column, so the column's Visible follows the
  // field.
  dataSet_.FindField("NAME")->SetVisible(false);
  int fired = 0;
  engine_.OnFillColumns = [&](vcl::TObject*) { ++fired; };

  engine_.FillColumns(&columns_, &bands_, false);
  ASSERT_THAT(FieldNames(columns_), ElementsAre("NAME", "CALC"));
  EXPECT_EQ(fired, 0);
  const TKzEColumn& c0 = *columns_.Items(0);
  EXPECT_EQ(c0.Color(), vcl::clYellow);
  EXPECT_EQ(c0.Alignment(), vcl::taCenter);
  EXPECT_EQ(c0.Font()->Size(), 14);
  EXPECT_EQ(c0.Width(), 12);
  EXPECT_FALSE(c0.Visible());
  EXPECT_EQ(c0.Title()->Caption(), "The name");
  EXPECT_EQ(c0.Title()->Color(), vcl::clRed);
  const TKzEColumn& c1 = *columns_.Items(1);
  EXPECT_EQ(c1.Width(), 10);
  EXPECT_TRUE(c1.Visible());
  EXPECT_EQ(c1.DataType(), ctString);

  engine_.FillColumns(&columns_, &bands_, true);
  EXPECT_THAT(FieldNames(columns_), ElementsAre("CALC", "NAME"));
}

// In selected mode with no rows selected, this engine delivers nothing, unlike the dataset engine,
// which delivers the current record.
TEST_F(DBGridEngine, SelectedRowsInListOrder) {
  engine_.SetSelectedRecord(true);
  EXPECT_EQ(engine_.RecordCount(), 0);
  EXPECT_THAT(Walk(engine_), ElementsAre());
  dataSet_.First();
  dataSet_.Next();
  dataSet_.Next();
  // The bookmark of ID 3 is added first, so the walk must follow the list order 3, 1 and not the
  // dataset order.
  grid_.SelectedRows().Add(dataSet_.GetBookmark());
  dataSet_.First();
  grid_.SelectedRows().Add(dataSet_.GetBookmark());
  EXPECT_EQ(engine_.RecordCount(), 2);
  EXPECT_THAT(Walk(engine_), ElementsAre("3", "1"));
  engine_.SetSelectedRecord(false);
  EXPECT_THAT(Walk(engine_), ElementsAre("1", "2", "3"));
}

// Without a data source the engine has no dataset, yet FillColumns still builds columns from the
// grid, using the width 10 of a column without a field. SavePosition names the grid in its error.
TEST_F(DBGridEngine, GridWithoutDataSourceHasNoDataset) {
  grid_.SetDataSource(nullptr);
  EXPECT_EQ(engine_.GetDataset(), nullptr);
  grid_.Columns()->Add()->SetFieldName("ID");
  engine_.FillColumns(&columns_, &bands_, false);
  EXPECT_EQ(columns_.Items(0)->Width(), 10);
  grid_.SetName("OrdersGrid");
  try {
    engine_.SavePosition();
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
  // Without OnCount the walk ends when OnNext sets abort: the move to 2 leaves it false, and the
  // move to 3 sets it, so only 10 and 20 are delivered.
  engine.OnNext = [&](vcl::TObject*, bool& abort) { abort = ++current > 2; };
  EXPECT_THAT(Walk(engine), ElementsAre("10", "20"));
}

// With neither OnNext nor OnCount the event engine delivers no record at all. Column types come
// straight from the column, there are never fields, and any record index counts as data.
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
