// TDataSet and TField behaviour the export engine relies on: field lookup,
// walking, bookmarks, nested control locks, blob streams, display settings,
// text events and variant values.

#include <gtest/gtest.h>

#include "platform/bde/DBTables.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/vcl/Picture.h"
#include "tests/platform/bde/TableFixture.h"
#include "tests/support/ParadoxWriter.h"
#include "tests/support/TestEnv.h"

namespace {

using kztest::TableValue;

// A 2x1 pixel, 24-bit BMP file.
std::string TinyBmp() {
  std::string bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  40,
                     0,   0,   0,  2, 0, 0, 0, 1, 0, 0, 0,  1, 0, 24, 0};
  // Zero bytes fill the header up to 54 before the pixel bytes are appended.
  bmp.resize(54, '\0');
  bmp += std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00", 8);
  return bmp;
}

class DataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // US settings fix the texts compared below, such as the float display "3".
    rtl::FormatSettings() = rtl::TFormatSettings::USWindows();
    // Seven fields, checked by index in the tests: Id, Name of size 10, Score, Amount, Born, Photo
    // and Tag in that order, so Fields(7) is out of range.
    kztest::ParadoxWriter w(dir_ / "people.db", {{"Id", 'I'},
                                                 {"Name", 'A', 10},
                                                 {"Score", 'N'},
                                                 {"Amount", '#', 2},
                                                 {"Born", '@'},
                                                 {"Photo", 'G', 0},
                                                 {"Tag", 'Y', 2}});
    // Row i holds Id i, Name "Pi", Score i * 1.5, Amount 12.5, Born 2000-01-i at noon, the BMP as
    // a graphic blob and Tag "ab"; row 2's Score is therefore exactly 3.
    for (int i = 1; i <= 3; ++i)
      w.Add({TableValue::Int64(i), TableValue::Str("P" + std::to_string(i)), TableValue::Float(i * 1.5),
             TableValue::Str("12.5"), TableValue::Stamp(2000, 1, i, 12, 0, 0),
             TableValue::Blob(kztest::GraphicBlob(TinyBmp())), TableValue::Blob("ab")});
    w.Close();
    // A table with one Id field and no rows, for the empty-table cases.
    kztest::ParadoxWriter empty(dir_ / "empty.db", {{"Id", 'I'}});
  }
  kztest::TempDir dir_;
  rtl::TFormatSettingsSaver savedSettings_;
};

TEST_F(DataSetTest, FieldsAreFoundWithoutRegardToCase) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  EXPECT_EQ(table->FindField("NAME"), table->Fields(1));
  EXPECT_EQ(table->FindField("name")->Index(), 1);
  EXPECT_EQ(table->FindField("Nope"), nullptr);
  EXPECT_THROW(table->FieldByName("Nope"), bde::EDatabaseError);
  // Index 7 is one past the seven fields and throws rather than returning null.
  EXPECT_THROW(table->Fields(7), bde::EDatabaseError);
}

TEST_F(DataSetTest, TableNameWithoutExtensionFindsTheTable) {
  bde::TTable table;
  // The directory is given with a trailing slash and the table by its upper-case name without
  // extension.
  table.SetDatabaseName(dir_.Path().string() + "/");
  table.SetTableName("PEOPLE");
  table.Open();
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_THROW(table.SetTableName("other.db"), bde::EDatabaseError) << "open tables keep their name";
}

TEST_F(DataSetTest, WalkEndsWithEofAndAnEmptyTableStartsThere) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  EXPECT_TRUE(table->Bof());
  int seen = 0;
  for (table->First(); !table->Eof(); table->Next()) ++seen;
  EXPECT_EQ(seen, 3);
  // Next at Eof is not an error and leaves the current record in place.
  table->Next();
  EXPECT_TRUE(table->Eof());
  EXPECT_EQ(table->Fields(0)->AsInteger(), 3) << "stays on the last record";

  auto empty = bdetest::OpenTable(dir_ / "empty.db");
  EXPECT_TRUE(empty->Eof());
  EXPECT_EQ(empty->RecordCount(), 0);
  EXPECT_TRUE(empty->Fields(0)->IsNull());
  // An empty table yields a null bookmark, which converts to false.
  EXPECT_FALSE(empty->GetBookmark());
}

TEST_F(DataSetTest, BookmarksReturnToARecordAndNullOnesDoNothing) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  table->Next();
  bde::TBookmark second = table->GetBookmark();
  const bde::TBookmarkStr secondText = table->Bookmark();
  table->Next();
  bde::TBookmark none;
  // A null bookmark and an empty bookmark string are both ignored, leaving record 3 current; the
  // handle and string forms each return to record 2.
  table->GotoBookmark(none);
  EXPECT_EQ(table->Fields(0)->AsInteger(), 3);
  table->FreeBookmark(none);
  table->SetBookmark("");
  EXPECT_EQ(table->Fields(0)->AsInteger(), 3);
  table->GotoBookmark(second);
  EXPECT_EQ(table->Fields(0)->AsInteger(), 2);
  EXPECT_FALSE(table->Eof());
  table->Next();
  table->SetBookmark(secondText);
  EXPECT_EQ(table->Fields(0)->AsInteger(), 2);
}

TEST_F(DataSetTest, ControlsStayDisabledUntilEveryDisableIsMatched) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  table->DisableControls();
  // Disables nest as a count: two disables need two enables.
  table->DisableControls();
  table->EnableControls();
  EXPECT_TRUE(table->ControlsDisabled());
  table->EnableControls();
  EXPECT_FALSE(table->ControlsDisabled());
}

TEST_F(DataSetTest, BlobStreamHoldsTheWholeValueAndPicturesSkipTheHeader) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  bde::TField* photo = table->FieldByName("Photo");
  auto stream = table->CreateBlobStream(photo, bde::bmRead);
  EXPECT_EQ(stream->Position(), 0);
  std::string bytes(static_cast<size_t>(stream->Size()), '\0');
  // The stream holds the stored bytes, graphic header included, so the BMP appears only after
  // StripGraphicHeader; TPicture reads the image from the field itself.
  stream->ReadBuffer(bytes.data(), stream->Size());
  EXPECT_EQ(bytes, kztest::GraphicBlob(TinyBmp()));
  EXPECT_EQ(bde::StripGraphicHeader(bytes), TinyBmp());

  vcl::TPicture picture;
  picture.Assign(*photo);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Graphic()->Width(), 2);

  // Blob streams open only for reading, and only on blob fields.
  EXPECT_THROW(table->CreateBlobStream(photo, bde::bmWrite), bde::EDatabaseError);
  EXPECT_THROW(table->CreateBlobStream(table->Fields(0), bde::bmRead), bde::EDatabaseError);
  EXPECT_EQ(static_cast<bde::TBlobField*>(photo)->BlobType(), bde::ftGraphic);
}

TEST_F(DataSetTest, DisplaySettingsDefaultToTheFieldAndCanBeChanged) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  bde::TField* name = table->Fields(1);
  // The label defaults to the field name, the width to its size of 10, and the precision to 15.
  EXPECT_EQ(name->DisplayLabel(), "Name");
  EXPECT_EQ(name->DisplayWidth(), 10);
  EXPECT_TRUE(name->Visible());
  EXPECT_FALSE(name->Required());
  name->SetDisplayLabel("Full name");
  name->SetDisplayWidth(25);
  EXPECT_EQ(name->DisplayLabel(), "Full name");
  EXPECT_EQ(name->DisplayWidth(), 25);
  auto* score = dynamic_cast<bde::TFloatField*>(table->Fields(2));
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->Precision(), 15);
  score->SetPrecision(3);
  // Record 2's Score is 3.0, so with precision 3 the display text is "3", and AsString gives "3"
  // as well.
  table->Next();
  EXPECT_EQ(score->DisplayText(), "3");
  EXPECT_EQ(score->AsString(), "3") << "AsString keeps 15 digits";
}

TEST_F(DataSetTest, OnGetTextReplacesTheTexts) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  bde::TField* name = table->Fields(1);
  std::vector<bool> calls;
  name->OnGetText = [&](bde::TField& sender, std::string& text, bool displayText) {
    EXPECT_EQ(&sender, name);
    // The handler gets an empty text and fills it. DisplayText passes true and Text passes false,
    // while AsString skips the handler.
    EXPECT_EQ(text, "");
    calls.push_back(displayText);
    text = "<" + sender.AsString() + ">";
  };
  EXPECT_EQ(name->DisplayText(), "<P1>");
  EXPECT_EQ(name->Text(), "<P1>");
  EXPECT_EQ(calls, (std::vector<bool>{true, false}));
  EXPECT_EQ(name->AsString(), "P1");
}

TEST_F(DataSetTest, ValuesAreVariantsOfTheFieldsKind) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  EXPECT_EQ(table->Fields(0)->Value().Kind(), rtl::vtInteger);
  EXPECT_EQ(table->Fields(1)->Value().AsString(), "P1");
  EXPECT_EQ(table->Fields(2)->Value().Kind(), rtl::vtDouble);
  EXPECT_EQ(table->Fields(3)->Value().Kind(), rtl::vtCurrency);
  // The currency "12.5" is held scaled by 10000, so its raw value is 125000.
  EXPECT_EQ(table->Fields(3)->Value().AsCurrency().Value, 125000);
  EXPECT_EQ(table->Fields(4)->Value().Kind(), rtl::vtDateTime);
  // Record 1 is current, so Born is 2000-01-01 at noon.
  EXPECT_DOUBLE_EQ(table->Fields(4)->Value().AsDateTime(), rtl::EncodeDateTime(2000, 1, 1, 12, 0, 0, 0));
  EXPECT_EQ(table->Fields(6)->Value().Kind(), rtl::vtBytes);
  EXPECT_EQ(table->Fields(3)->DisplayWidth(), 33);
  EXPECT_THROW(table->Fields(0)->AsBoolean(), bde::EDatabaseError);
}

TEST_F(DataSetTest, ClosedDatasetRefusesWorkAndSourcesForgetDestroyedDatasets) {
  auto table = bdetest::OpenTable(dir_ / "people.db");
  bde::TDataSource source;
  source.SetDataSet(table.get());
  // Closing drops the fields, so FieldCount is 0 and record work throws.
  table->Close();
  EXPECT_FALSE(table->Active());
  EXPECT_EQ(table->FieldCount(), 0);
  EXPECT_THROW(table->RecordCount(), bde::EDatabaseError);
  EXPECT_THROW(table->First(), bde::EDatabaseError);
  // Destroying the dataset clears the source's pointer to it.
  table.reset();
  EXPECT_EQ(source.DataSet(), nullptr);
}

}  // namespace
