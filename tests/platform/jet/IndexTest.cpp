#include <gtest/gtest.h>

#include "platform/jet/Index.h"
#include "platform/jet/PageFile.h"
#include "platform/jet/Pager.h"
#include "platform/jet/Rows.h"
#include "platform/jet/TableDef.h"
#include "platform/jet/Text.h"

namespace jet {
extern const unsigned char kEmptyJet4Image[];
extern const size_t kEmptyJet4ImageSize;
}  // namespace jet

namespace {

using namespace jet;

std::string HexOf(const Bytes& b) {
  static const char* h = "0123456789ABCDEF";
  std::string o;
  for (uint8_t c : b) {
    o.push_back(h[c >> 4]);
    o.push_back(h[c & 15]);
  }
  return o;
}

std::string Key(const char* utf8) { return HexOf(EncodeTextKey(Utf8ToUtf16(utf8))); }

TEST(JetIndex, GeneralLegacyTextKeys) {
  // As in the engine-made database's MSysObjects index.
  EXPECT_EQ(Key("Databases"), "4F4A6D4A4C4A6B516B0100");
  // Case-insensitive; trailing spaces ignored.
  EXPECT_EQ(Key("DATABASES  "), Key("Databases"));
  // Keys below were found through the catalogue index by Jackcess (research
  // check on databases this engine wrote).
  EXPECT_EQ(Key("Café"), "4D4A5351010202020E00");
  EXPECT_EQ(Key("Über-Tabelle"), "6F4C51696D4A4C515E5E5101130101018017068200");
  EXPECT_EQ(Key("O'Brien"), "644C6959516201010101800B068000");
  EXPECT_EQ(Key("Straße"), "6B6D694A6B6B510100");
  EXPECT_EQ(Key("Strasse"), Key("Straße"));
  EXPECT_EQ(Key("naïve résumé"), "624A5971510769516B6F605101020213020202020E0202020E00");
  EXPECT_EQ(Key("Œuvre €uro"), "64516F7169510735A16F69640100");
  EXPECT_EQ(Key("a-b-c"), "4A4C4D01010101800B0682800F068200");
}

// Every script has sort codes: keys ignore case in each, sort in each
// alphabet's order; hiragana and katakana sort alike, small kana differ only
// in the flags after the letters.
TEST(JetIndex, GeneralLegacyKeysInEveryScript) {
  EXPECT_EQ(Key("Таблица"), Key("ТАБЛИЦА"));
  EXPECT_EQ(Key("Ωμεγα"), Key("ΩΜΕΓΑ"));
  for (const auto& [lower, higher] : std::vector<std::pair<const char*, const char*>>{
           {"Апрель", "Май"}, {"Ёлка", "Жук"}, {"Αλφα", "Βητα"}, {"表", "表格"}, {"Zebra", "Апрель"}})
    EXPECT_LT(Key(lower), Key(higher)) << lower << " < " << higher;
  EXPECT_EQ(Key("かたかな"), Key("カタカナ"));
  const std::string small = Key("ぁい"), plain = Key("あい");
  EXPECT_NE(small, plain);
  EXPECT_EQ(small.substr(0, small.find("01")), plain.substr(0, plain.find("01")));
  // Characters outside the basic plane (surrogate pairs) have codes too.
  EXPECT_NE(Key("\U0001D11E"), Key(""));
}

class EngineImage : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = PageFile::FromMemory(Bytes(kEmptyJet4Image, kEmptyJet4Image + kEmptyJet4ImageSize));
    file_->SetFormat(&kJet4Format, 0);
    pager_ = std::make_unique<Pager>(*file_);
  }
  std::unique_ptr<PageFile> file_;
  std::unique_ptr<Pager> pager_;
};

// Our key encoder reproduces every catalogue index entry the Jet engine wrote.
TEST_F(EngineImage, CatalogueEntriesMatchTheEngine) {
  for (uint32_t tdef : {2u, 3u}) {
    TableDef d = ParseTableDef(*pager_, tdef, 1252);
    UsageMap owned(*pager_, d.OwnedMap, false);
    owned.Load();
    std::vector<std::vector<Bytes>> mine(d.RealIndexes.size());
    for (uint32_t page : owned.Pages()) {
      PagePtr pg = pager_->Read(page);
      for (uint32_t r = 0; r < DataPageRowCount(kJet4Format, *pg); ++r) {
        Bytes row;
        ASSERT_TRUE(ReadRowBytes(*pager_, RowId{page, uint8_t(r)}, row));
        std::vector<Value> v = DecodeRow(*pager_, d, ByteView(row), 1252);
        for (size_t k = 0; k < d.RealIndexes.size(); ++k)
          mine[k].push_back(EncodeIndexEntry(d, d.RealIndexes[k], v, RowId{page, uint8_t(r)}));
      }
    }
    for (size_t k = 0; k < d.RealIndexes.size(); ++k) {
      std::vector<Bytes> engine = ReadLeafEntries(kJet4Format, *pager_->Read(d.RealIndexes[k].RootPage));
      std::sort(mine[k].begin(), mine[k].end());
      EXPECT_EQ(mine[k], engine) << "table page " << tdef << " index " << k;
      EXPECT_EQ(DistinctKeys(engine), Get32(&(*pager_->Read(tdef))[63 + 12 * k + 4]));
    }
  }
}

// Rewriting a leaf from its entries gives the engine's page back.
TEST_F(EngineImage, LeafRewriteIsExact) {
  for (uint32_t page = 7; page <= 13; ++page) {
    Bytes original = *pager_->Read(page);
    Bytes copy = original;
    ASSERT_TRUE(WriteLeafEntries(kJet4Format, copy, ReadLeafEntries(kJet4Format, original)));
    EXPECT_EQ(copy, original) << "page " << page;
  }
}

TEST_F(EngineImage, LeafOverflowIsReported) {
  Bytes page = *pager_->Read(7);
  std::vector<Bytes> entries(200, Bytes(30, 0x7F));
  Bytes before = page;
  EXPECT_FALSE(WriteLeafEntries(kJet4Format, page, entries));
  EXPECT_EQ(page, before);
}

}  // namespace
