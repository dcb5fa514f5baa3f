/*
 * Checks item collections through TLevels, which holds TLevel items and records every Update call.
 * Items are created by the collection, which gives each its index, its ID and itself as owner.
 * Assign copies item by item into new items inside one update, which ends with a single
 * Update(nullptr). TLevel publishes Caption through a property table, so the collection can list
 * the item class's properties with no item present.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/TypInfo.h"

namespace {

class TLevel : public vcl::TCollectionItem {
 public:
  // The caption counts the items with the new one included, as the
  // collection already holds it when the derived constructor runs.
  explicit TLevel(vcl::TCollection* collection)
      : TCollectionItem(collection), caption_("Detail" + std::to_string(collection->Count())) {}
  VCL_CLASS_NAME(TLevel)
  VCL_PUBLISHED_PROPERTIES

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption) {
    caption_ = caption;
    // Changed(false) reports this one item to the collection, which calls Update(item) unless an
    // update is in progress.
    Changed(false);
  }
  int Shift() const { return shift_; }
  // Unlike SetCaption, this reports no change.
  void SetShift(int shift) { shift_ = shift; }

  void Assign(const vcl::TPersistent& source) override {
    if (const auto* other = dynamic_cast<const TLevel*>(&source)) {
      caption_ = other->caption_;
      shift_ = other->shift_;
      return;
    }
    // A source of another class goes to the base, which raises EConvertError naming both classes.
    TCollectionItem::Assign(source);
  }

 private:
  std::string caption_;
  int shift_ = 1;
};

const vcl::TPropertyTable& TLevel::ClassProperties() {
  // The table is built once, on the first call. Only Caption is listed, so lookups for any other
  // name fail.
  static const vcl::TPropertyTable table(
      nullptr, {vcl::ValueProp<TLevel>("Caption", &TLevel::Caption, &TLevel::SetCaption)});
  return table;
}

class TLevels : public vcl::TOwnedCollection<TLevel> {
 public:
  using TOwnedCollection::TOwnedCollection;
  VCL_CLASS_NAME(TLevels)
  std::vector<const vcl::TCollectionItem*> updates;

 protected:
  // A null item means the whole collection changed.
  void Update(vcl::TCollectionItem* item) override { updates.push_back(item); }
};

class TOther : public vcl::TCollectionItem {
 public:
  using TCollectionItem::TCollectionItem;
  VCL_CLASS_NAME(TOther)
};

TEST(CollectionTest, ItemsAreCreatedThroughTheCollection) {
  vcl::TComponent owner(nullptr);
  TLevels levels(&owner);
  EXPECT_EQ(levels.Owner(), &owner);
  TLevel* first = levels.Add();
  TLevel* second = levels.Add();
  // The first caption is "Detail1" because the count is already 1 when TLevel's constructor runs.
  EXPECT_EQ(first->Caption(), "Detail1");
  EXPECT_EQ(second->Caption(), "Detail2");
  EXPECT_EQ(levels.Count(), 2);
  EXPECT_EQ(levels[1], second);
  EXPECT_EQ(second->Index(), 1);
  EXPECT_EQ(second->Collection(), &levels);
  EXPECT_EQ(second->GetOwner(), &levels);

  levels.Delete(0);
  // After deleting index 0 one item is left, so the new one is "Detail2" again; captions need not
  // be unique.
  EXPECT_EQ(levels.Add()->Caption(), "Detail2");  // one left, the new one is the second
  // The ID stays fixed while the index moved from 1 to 0.
  EXPECT_EQ(levels.FindItemID(second->ID()), second);
  EXPECT_EQ(second->Index(), 0);
  try {
    levels.Items(2);
    FAIL() << "no error";
  } catch (const vcl::EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
}

TEST(CollectionTest, InsertAndMove) {
  TLevels levels(nullptr);
  levels.Add()->SetCaption("a");
  levels.Add()->SetCaption("c");
  // Insert(1) gives a, b, c; moving a to index 2 then yields b, c, a.
  levels.Insert(1)->SetCaption("b");
  levels.Items(0)->SetIndex(2);
  std::vector<std::string> captions;
  for (int i = 0; i < levels.Count(); ++i) captions.push_back(levels[i]->Caption());
  EXPECT_EQ(captions, (std::vector<std::string>{"b", "c", "a"}));
}

TEST(CollectionTest, DeletingAnItemDirectlyLeavesTheCollection) {
  TLevels levels(nullptr);
  TLevel* a = levels.Add();
  levels.Add();
  // The deleted item takes itself out of the collection.
  delete a;
  EXPECT_EQ(levels.Count(), 1);
}

TEST(CollectionTest, AssignCopiesItemByItemInOneUpdate) {
  TLevels source(nullptr), target(nullptr);
  source.Add()->SetCaption("x");
  source.Add()->SetShift(5);
  target.Add();
  target.Add();
  target.Add();
  // Cleared so that only the updates from Assign are counted.
  target.updates.clear();
  target.Assign(source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(target[0]->Caption(), "x");
  // The second source item kept its default caption "Detail2" and shift 5, and both are copied.
  EXPECT_EQ(target[1]->Caption(), "Detail2");
  EXPECT_EQ(target[1]->Shift(), 5);
  // The items are new objects, not shared with the source.
  EXPECT_NE(target[0], source[0]);
  // One change of all items at the end, nothing in between.
  EXPECT_EQ(target.updates, std::vector<const vcl::TCollectionItem*>{nullptr});
}

TEST(CollectionTest, ItemChangesAreReportedOutsideUpdates) {
  TLevels levels(nullptr);
  TLevel* item = levels.Add();
  levels.updates.clear();
  item->SetCaption("changed");
  EXPECT_EQ(levels.updates, std::vector<const vcl::TCollectionItem*>{item});
  levels.BeginUpdate();
  item->SetCaption("again");
  // Inside BeginUpdate the item change is not reported; EndUpdate then reports one
  // Update(nullptr).
  EXPECT_EQ(levels.updates.size(), 1u);
  levels.EndUpdate();
  EXPECT_EQ(levels.updates.back(), nullptr);
}

TEST(CollectionTest, AssignFromForeignItemsOrClassesFails) {
  TLevels levels(nullptr);
  vcl::TOwnedCollection<TOther> others(nullptr);
  others.Add();
  try {
    levels.Assign(others);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    // The error names the item classes, not the collection classes.
    EXPECT_EQ(e.Message(), "Cannot assign a TOther to a TLevel");
  }
  vcl::TStringList list;
  // A string list is not a collection, so it cannot be assigned.
  EXPECT_THROW(levels.Assign(list), vcl::EConvertError);
}

TEST(CollectionTest, ItemClassPropertiesWithoutAnItem) {
  TLevels levels(nullptr);
  // The property lookup ignores case.
  EXPECT_TRUE(vcl::IsPublishedProp(levels.ItemClassProperties(), "caption"));
  EXPECT_FALSE(vcl::IsPublishedProp(levels.ItemClassProperties(), "FieldName"));
  vcl::TOwnedCollection<TOther> others(nullptr);
  // TOther publishes no table, so the result is null.
  EXPECT_EQ(others.ItemClassProperties(), nullptr);
}

}  // namespace
