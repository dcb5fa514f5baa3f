#include <gtest/gtest.h>

#include "platform/jet/Database.h"
#include "platform/jet/Pager.h"
#include "platform/jet/TableDef.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace jet;

TEST(JetDataPage, RowsGrowDownFromTheEnd) {
  const JetFormat& f = kJet4Format;
  Bytes page(f.PageSize);
  InitDataPage(f, page, 42);
  EXPECT_EQ(page[0], 0x01);
  EXPECT_EQ(Get32(&page[4]), 42u);
  EXPECT_EQ(DataPageFreeSpace(f, page), f.PageSize - 14);
  Bytes a(100, 'a'), b(50, 'b');
  EXPECT_EQ(AddRowToDataPage(f, page, a.data(), a.size()), 0);
  EXPECT_EQ(AddRowToDataPage(f, page, b.data(), b.size()), 1);
  RowBounds r0 = DataPageRow(f, page, 0), r1 = DataPageRow(f, page, 1);
  EXPECT_EQ(r0.End, f.PageSize);
  EXPECT_EQ(r0.Start, f.PageSize - 100);
  EXPECT_EQ(r1.End, r0.Start);
  EXPECT_EQ(r1.Start, r0.Start - 50);
  EXPECT_EQ(Get16(&page[2]), f.PageSize - 14 - 4 - 150);
  EXPECT_EQ(DataPageFreeSpace(f, page), Get16(&page[2]));
  EXPECT_TRUE(RowFits(f, page, DataPageFreeSpace(f, page) - 2));
  EXPECT_FALSE(RowFits(f, page, DataPageFreeSpace(f, page) - 1));
  EXPECT_THROW(DataPageRow(f, page, 2), CorruptError);
}

TEST(JetDataPage, DamagedOffsetsAreReported) {
  const JetFormat& f = kJet4Format;
  Bytes page(f.PageSize);
  InitDataPage(f, page, 42);
  Bytes a(10, 'a');
  AddRowToDataPage(f, page, a.data(), a.size());
  Put16(&page[14], 5);  // inside the header
  EXPECT_THROW(DataPageRow(f, page, 0), CorruptError);
  Put16(&page[12], 3000);  // row table larger than the page
  EXPECT_THROW(DataPageRowCount(f, page), CorruptError);
}

// A database with one table; the tests drive its usage maps directly.
class UsageMaps : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (dir_ / "maps.mdb").string();
    auto db = Database::Create(path_);
    db->CreateTable("T", {{"A", ColumnType::Long, 0, false}, {"M", ColumnType::Memo, 0, false}});
    db->Close();
    Reopen();
  }
  void Reopen() {
    pager_.reset();
    file_.reset();
    file_ = PageFile::OpenFile(path_, true);
    file_->SetFormat(&kJet4Format, 0);
    pager_ = std::make_unique<Pager>(*file_);
    pager_->LoadGlobalMap();
    // The new table's definition: the first TDEF page after the 16-page image.
    for (uint32_t p = 16; p < file_->PageCount(); ++p)
      if ((*pager_->Read(p))[0] == 0x02) {
        def_ = ParseTableDef(*pager_, p, 1252);
        break;
      }
  }
  kztest::TempDir dir_;
  std::string path_;
  std::unique_ptr<PageFile> file_;
  std::unique_ptr<Pager> pager_;
  TableDef def_;
};

TEST_F(UsageMaps, NewTableUsesAReferenceOwnedMapAndInlineFreeMap) {
  UsageMap owned(*pager_, def_.OwnedMap, false), freeMap(*pager_, def_.FreeMap, false);
  owned.Load();
  freeMap.Load();
  EXPECT_TRUE(owned.IsReference());
  EXPECT_FALSE(freeMap.IsReference());
  EXPECT_TRUE(owned.Pages().empty());
  ASSERT_TRUE(def_.Columns[1].HasLvMaps);
}

TEST_F(UsageMaps, InlineMapMovesWhenEmptyAndPromotesWhenFull) {
  UsageMap m(*pager_, def_.FreeMap, false);
  m.Load();
  m.Set(20, true);
  m.Set(21, true);
  EXPECT_EQ(m.Pages(), (std::vector<uint32_t>{20, 21}));
  m.Set(20, false);
  m.Set(21, false);
  m.Set(5000, true);  // empty: the window moves
  EXPECT_FALSE(m.IsReference());
  EXPECT_EQ(m.InlineStart(), 5000u & ~7u);
  m.Set(90000, true);  // beyond the window with a page set: reference map
  EXPECT_TRUE(m.IsReference());
  EXPECT_EQ(m.Pages(), (std::vector<uint32_t>{5000, 90000}));
  // What is on disk reads back the same.
  Reopen();
  UsageMap again(*pager_, def_.FreeMap, false);
  again.Load();
  EXPECT_TRUE(again.IsReference());
  EXPECT_EQ(again.Pages(), (std::vector<uint32_t>{5000, 90000}));
  EXPECT_TRUE(again.Test(90000));
  EXPECT_FALSE(again.Test(90001));
  // Bitmap pages of the map are used pages in the global map.
  for (uint32_t p = 16; p < file_->PageCount(); ++p) EXPECT_FALSE(pager_->GlobalMap()->Test(p)) << p;
}

TEST_F(UsageMaps, ReferenceMapHasAnEnd) {
  UsageMap m(*pager_, def_.OwnedMap, false);
  m.Load();
  // 17 bitmap pages of 32 736 pages each: 556 512 pages.
  EXPECT_NO_THROW(m.Set(556511, true));
  EXPECT_THROW(m.Set(556512, true), UsageError);
  EXPECT_NO_THROW(m.Set(556512, false));
}

TEST_F(UsageMaps, GlobalMapGrowsThenBecomesAReferenceMap) {
  UsageMap* g = pager_->GlobalMap();
  EXPECT_FALSE(g->IsReference());
  EXPECT_TRUE(g->Test(100000));  // beyond the map: free
  const uint32_t first = file_->PageCount();
  // Mark pages used far past what an inline row on page 1 can hold.
  for (uint32_t p = first; p < 40000; ++p) g->Set(p, false);
  EXPECT_TRUE(g->IsReference());
  for (uint32_t p : {0u, 1u, 2u, first, 1000u, 32735u, 32736u, 39999u}) EXPECT_FALSE(g->Test(p)) << p;
  EXPECT_TRUE(g->Test(40000));
  g->Set(1000, true);
  Reopen();
  UsageMap* g2 = pager_->GlobalMap();
  EXPECT_TRUE(g2->IsReference());
  EXPECT_TRUE(g2->Test(1000));
  EXPECT_FALSE(g2->Test(39999));
  EXPECT_TRUE(g2->Test(40000));
  EXPECT_TRUE(g2->Test(500000));
  // The map's own bitmap pages are marked used.
  for (uint32_t p = 40000; p < file_->PageCount(); ++p) EXPECT_FALSE(g2->Test(p)) << p;
}

TEST_F(UsageMaps, GlobalMapRowGrowsInPlaceFirst) {
  UsageMap* g = pager_->GlobalMap();
  for (uint32_t p = file_->PageCount(); p < 3000; ++p) g->Set(p, false);
  EXPECT_FALSE(g->IsReference());
  PagePtr page1 = pager_->Read(1);
  RowBounds r0 = DataPageRow(kJet4Format, *page1, 0), r1 = DataPageRow(kJet4Format, *page1, 1);
  EXPECT_GE(r0.End - r0.Start, 5u + 3000 / 8);
  EXPECT_EQ(r1.End - r1.Start, 69u);  // the other row is kept
  EXPECT_EQ(DataPageFreeSpace(kJet4Format, *page1), Get16(&(*page1)[2]));
}

}  // namespace
