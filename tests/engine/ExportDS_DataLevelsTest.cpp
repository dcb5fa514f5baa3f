// Detail levels: captions, owned collections, Assign, forgotten references.

#include <gtest/gtest.h>

#include <memory>

#include "engine/ExportDS.h"
#include "engine/KzEEngine_DataEngine.h"
#include "platform/bde/DB.h"
#include "platform/bde/DBGrids.h"
#include "platform/bde/TableDriver.h"
#include "tests/engine/EngineTestExporter.h"

namespace kz {
namespace {

class DataLevels : public testing::Test {
 protected:
  TTestExporter exporter_;
  // The levels collection is bound to the fixture's exporter, which then owns every level's
  // columns and bands.
  TKzEDataLevels levels_{&exporter_};
};

// The number in a caption is the collection's count after the add, not a running counter. After
// one deletion the next add repeats "Detail2", so two levels share that caption.
TEST_F(DataLevels, CaptionNumbersTheLevelsInTheCollection) {
  EXPECT_EQ(levels_.Add()->Caption(), "Detail1");
  EXPECT_EQ(levels_.Add()->Caption(), "Detail2");
  levels_.Delete(0);
  EXPECT_EQ(levels_.Add()->Caption(), "Detail2");
  EXPECT_EQ(levels_.Items(0)->Caption(), "Detail2");
}

TEST_F(DataLevels, NewLevelDefaultsAndOwners) {
  TKzEDataLevel* level = levels_.Add();
  EXPECT_EQ(level->Exporter(), &exporter_);
  EXPECT_EQ(level->ShiftCount(), 1);
  EXPECT_EQ(level->ColumnSource(), csDBGrid);
  EXPECT_EQ(level->Columns()->Count(), 0);
  EXPECT_EQ(level->Columns()->Owner(), &exporter_);
  EXPECT_EQ(level->Bands()->Owner(), &exporter_);
  EXPECT_EQ(level->DBGrid(), nullptr);
  EXPECT_EQ(level->DataSet(), nullptr);
  EXPECT_EQ(level->DataEngine(), nullptr);
  EXPECT_EQ(level->ActiveEngine(), nullptr);
  EXPECT_FALSE(level->IsWWGrid());
  EXPECT_FALSE(level->IsAdvStringGrid());
  EXPECT_FALSE(level->PredefinedColumns());
}

// The target's extra column is replaced, not kept, and the copied items are new objects.
// PredefinedColumns is not copied. The collection is left with no update pending, and assigning
// from a columns collection throws EConvertError.
TEST_F(DataLevels, AssignCopiesCaptionCollectionsSourceAndShift) {
  TKzEDataLevel* source = levels_.Add();
  source->SetCaption("Orders");
  source->Columns()->Add()->SetFieldName("ORDERNO");
  source->Columns()->Add()->SetFieldName("AMOUNT");
  source->Bands()->Add()->SetCaption("Band");
  source->SetColumnSource(csDataSet);
  source->SetShiftCount(3);
  source->SetPredefinedColumns(true);  // run state: not copied

  TKzEDataLevels others(&exporter_);
  TKzEDataLevel* target = others.Add();
  target->Columns()->Add();
  target->Assign(*source);
  EXPECT_EQ(target->Caption(), "Orders");
  ASSERT_EQ(target->Columns()->Count(), 2);
  EXPECT_EQ(target->Columns()->Items(1)->FieldName(), "AMOUNT");
  EXPECT_NE(target->Columns()->Items(1), source->Columns()->Items(1));
  ASSERT_EQ(target->Bands()->Count(), 1);
  EXPECT_EQ(target->Bands()->Items(0)->Caption(), "Band");
  EXPECT_EQ(target->ColumnSource(), csDataSet);
  EXPECT_EQ(target->ShiftCount(), 3);
  EXPECT_FALSE(target->PredefinedColumns());
  EXPECT_EQ(others.UpdateCount(), 0);

  TKzEColumns columns(nullptr);
  EXPECT_THROW(target->Assign(columns), rtl::EConvertError);
}

TEST_F(DataLevels, SettingColumnsCopiesTheItems) {
  TKzEDataLevel* level = levels_.Add();
  TKzEColumns columns(nullptr);
  columns.Add()->SetFieldName("A");
  // SetColumns copies the items, so renaming the source column later leaves the level's column as
  // "A".
  level->SetColumns(columns);
  columns.Items(0)->SetFieldName("B");
  EXPECT_EQ(level->Columns()->Items(0)->FieldName(), "A");
}

// A dataset that is never opened.
class TUnopenedDataSet : public bde::TDataSet {
 public:
  using bde::TDataSet::TDataSet;
  // Returning no driver keeps the dataset from ever reaching a table.
  std::unique_ptr<bde::TableDriver> CreateDriver() override { return nullptr; }
};

// Destroying a component clears only the level's reference to that component; the other references
// remain.
TEST_F(DataLevels, ForgetsReferencedComponentsWhenTheyAreDestroyed) {
  TKzEDataLevel* level = levels_.Add();
  auto dataSet = std::make_unique<TUnopenedDataSet>(nullptr);
  auto grid = std::make_unique<bde::TDBGrid>(nullptr);
  auto engine = std::make_unique<TKzECustomDataEngine>(nullptr);
  level->SetDataSet(dataSet.get());
  level->SetDBGrid(grid.get());
  level->SetDataEngine(engine.get());
  ASSERT_EQ(level->DBGrid(), grid.get());

  dataSet.reset();
  EXPECT_EQ(level->DataSet(), nullptr);
  EXPECT_EQ(level->DBGrid(), grid.get());
  grid.reset();
  EXPECT_EQ(level->DBGrid(), nullptr);
  engine.reset();
  EXPECT_EQ(level->DataEngine(), nullptr);
}

// Deleting a level must drop its registration with the dataset. Otherwise destroying the dataset
// afterwards would reach a level that no longer exists.
TEST_F(DataLevels, ALevelDestroyedFirstLeavesNoDanglingRegistration) {
  auto dataSet = std::make_unique<TUnopenedDataSet>(nullptr);
  levels_.Add()->SetDataSet(dataSet.get());
  levels_.Add()->SetDataSet(dataSet.get());
  levels_.Delete(0);
  dataSet.reset();  // must reach only the level that still exists
  EXPECT_EQ(levels_.Items(0)->DataSet(), nullptr);
}

// Replacing a reference drops the watch on the old component, so destroying the old one leaves the
// new reference in place.
TEST_F(DataLevels, AReplacedReferenceNoLongerClearsTheNewOne) {
  TKzEDataLevel* level = levels_.Add();
  auto first = std::make_unique<TUnopenedDataSet>(nullptr);
  auto second = std::make_unique<TUnopenedDataSet>(nullptr);
  level->SetDataSet(first.get());
  level->SetDataSet(second.get());
  first.reset();
  EXPECT_EQ(level->DataSet(), second.get());
  second.reset();
  EXPECT_EQ(level->DataSet(), nullptr);
}

}  // namespace
}  // namespace kz
