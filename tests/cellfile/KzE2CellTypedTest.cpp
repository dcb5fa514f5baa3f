// The typed cell of the record loop: a writer that takes values gets them
// without any text being made; the event sees the text, and a text it changes
// replaces the value while an unchanged one leaves the value in place.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cellfile/KzE2Cell.h"
#include "platform/rtl/DateTime.h"
#include "tests/engine/MemoryDataSet.h"

namespace kztest {
namespace {

// What a writer saw of one record cell.
struct TSeenCell {
  std::optional<rtl::Variant> Value;  // the typed value, when the cell had one
  std::string Text;                   // asked for only when there was no value
  bool FromEvent = false;
};

// A writer that takes typed values as a spreadsheet does, and counts the
// texts the exporter makes of fields.
class TValueWriter : public kz::TKzExportToCellFile {
 public:
  std::vector<TSeenCell> Seen;
  int TextsMade = 0;

  void GetFieldStr(bde::TField* field, std::string& text) override {
    ++TextsMade;
    kz::TKzExportToCellFile::GetFieldStr(field, text);
  }
  void WriteCell(kz::TKzECell& cell, int, int) override {
    TSeenCell seen;
    if (cell.Field == nullptr) return;  // captions
    if (const rtl::Variant* value = cell.TypedValue())
      seen.Value = *value;
    else
      seen.Text = cell.Text();
    seen.FromEvent = cell.TextFromEvent();
    Seen.push_back(seen);
  }
  void CreateFileStream(const std::string&) override {}
};

class TypedCell : public ::testing::Test {
 protected:
  void SetUp() override {
    table_->Fields = {{"N", bde::ftInteger, 4}, {"D", bde::ftDate, 4}, {"S", bde::ftString, 8}};
    table_->Rows = {{Int(1001), Stamp(rtl::EncodeDate(1988, 4, 3)), Text("x")}};
    dataSet_.Open();
    writer_.SetAnimatedStatus(false);
    writer_.SetColumnSource(kz::csDataSet);
    writer_.SetDataSet(&dataSet_);
    writer_.SetFileName("unused");
  }
  void Run() {
    writer_.Execute();
    ASSERT_EQ(writer_.Statistic()->Result(), kz::erCompleted) << writer_.LastErrorMessage();
    ASSERT_EQ(writer_.Seen.size(), 3u);
  }

  std::shared_ptr<MemoryTable> table_ = std::make_shared<MemoryTable>();
  TMemoryDataSet dataSet_{table_};
  TValueWriter writer_;
};

TEST_F(TypedCell, AWriterOfValuesGetsThemWithNoTextMade) {
  Run();
  EXPECT_EQ(writer_.TextsMade, 1);  // the string field's alone
  EXPECT_EQ(writer_.Seen[0].Value, rtl::Variant(1001));
  EXPECT_EQ(writer_.Seen[1].Value->AsDateTime(), rtl::EncodeDate(1988, 4, 3));
  EXPECT_FALSE(writer_.Seen[2].Value.has_value());
  EXPECT_EQ(writer_.Seen[2].Text, "x");
}

TEST_F(TypedCell, AnEventThatOnlyReadsTheTextLeavesTheValue) {
  std::vector<std::string> texts;
  writer_.OnGetCellParams = [&](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont*,
                                vcl::TAlignment&, vcl::TColor&, kz::TCellType&) {
    if (field != nullptr) texts.push_back(text);
  };
  Run();
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "1001");
  EXPECT_EQ(writer_.Seen[0].Value, rtl::Variant(1001));
  EXPECT_FALSE(writer_.Seen[0].FromEvent);
  EXPECT_TRUE(writer_.Seen[1].Value.has_value());
}

TEST_F(TypedCell, ATextTheEventChangesReplacesTheValue) {
  writer_.OnGetCellParams = [](vcl::TObject*, bde::TField* field, std::string& text, vcl::TFont*,
                               vcl::TAlignment&, vcl::TColor&, kz::TCellType&) {
    if (field != nullptr && field->FieldName() == "N") text = "No. " + text;
  };
  Run();
  EXPECT_FALSE(writer_.Seen[0].Value.has_value());
  EXPECT_EQ(writer_.Seen[0].Text, "No. 1001");
  EXPECT_TRUE(writer_.Seen[0].FromEvent);
  EXPECT_TRUE(writer_.Seen[1].Value.has_value());
  EXPECT_FALSE(writer_.Seen[1].FromEvent);
}

}  // namespace
}  // namespace kztest
