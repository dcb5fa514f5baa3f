// Value formatting: cell texts and types of field values, system variables.
#include <gtest/gtest.h>

#include <string>

#include "engine/ExportDS_Run.h"
#include "tests/engine/MemoryDataSet.h"
#include "tests/engine/RunRecordingExporter.h"

namespace kz {
namespace {

using namespace kztest;

// Fields I (integer), F (float), T (time), S (string), B (Boolean), D (date);
// row 0 holds zeros and a null string, row 1 values, row 2 nulls.
std::shared_ptr<MemoryTable> ValueTable() {
  auto t = std::make_shared<MemoryTable>();
  t->Fields = {{"I", bde::ftInteger, 4}, {"F", bde::ftFloat, 8},   {"T", bde::ftTime, 4},
               {"S", bde::ftString, 8},  {"B", bde::ftBoolean, 1}, {"D", bde::ftDate, 4}};
  // Row 1's time field holds 0.5, which the cases expect to print as "12:00:00 PM". Its date field
  // holds 2, and row 0's time and date fields hold 0.
  t->Rows = {{Int(0), Real(0), Stamp(0), Null(), Bool(true), Stamp(0)},
             {Int(5), Real(2.5), Stamp(0.5), Text("x"), Bool(false), Stamp(2)},
             {Null(), Null(), Null(), Null(), Null(), Null()}};
  return t;
}

class ValueFormat : public ::testing::Test {
 protected:
  void SetUp() override { dataSet_.Open(); }
  // Each call rewinds to the first row and steps forward, so the result does not depend on the row
  // reached by the previous lookup.
  bde::TField* At(int row, const char* field) {
    dataSet_.First();
    for (int i = 0; i < row; ++i) dataSet_.Next();
    return dataSet_.FindField(field);
  }
  TMemoryDataSet dataSet_{ValueTable()};
  TRunRecordingExporter exporter_;
};

// With blank-if-zero, a zero number, time or date gives empty text and a blank cell, but a
// non-zero value then becomes a string cell: 5 gives ctString. Without it a zero keeps its numeric
// type. A null integer gives empty text and stays ctInteger unless blank-if-zero is on. Strings
// stay string cells even when null, and Booleans stay Boolean cells.
TEST_F(ValueFormat, TextAndCellTypeByMaskAndBlankIfZero) {
  struct Case {
    int row;
    const char* field;
    bool fieldMask, blankIfZero;
    const char* text;
    TCellType cellType;
  } cases[] = {
      {0, "I", false, false, "0", ctInteger},
      {0, "I", false, true, "", ctBlank},
      {1, "I", false, true, "5", ctString},
      {2, "I", false, false, "", ctInteger},
      {2, "I", false, true, "", ctBlank},
      {0, "F", false, true, "", ctBlank},
      {1, "F", false, false, "2.5", ctDouble},
      {0, "T", false, true, "", ctBlank},
      {1, "T", false, true, "12:00:00 PM", ctString},
      {0, "S", false, true, "", ctString},
      {1, "S", false, true, "x", ctString},
      {0, "B", true, false, "True", ctBoolean},
      {1, "B", true, true, "False", ctBoolean},
      {0, "D", false, true, "", ctBlank},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " row " + std::to_string(c.row));
    exporter_.SetOptions(c.fieldMask ? TKzOptions{soFieldMask} : TKzOptions{});
    exporter_.SetBlankIfZero(c.blankIfZero);
    bde::TField* field = At(c.row, c.field);
    // Starting from "unchanged" shows that GetFieldStr always writes the text, even when the
    // result is empty.
    std::string text = "unchanged";
    exporter_.GetFieldStr(field, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(exporter_.FieldCellType(field, c.blankIfZero), c.cellType);
  }
}

// The configured true text replaces "True" only under soFieldMask. Without it, the field's own
// text is used.
TEST_F(ValueFormat, BooleanTextsApplyOnlyWithFieldMask) {
  exporter_.DataFormats()->SetBooleanTrue("Yes");
  std::string text;
  exporter_.SetOptions({soFieldMask});
  exporter_.GetFieldStr(At(0, "B"), text);
  EXPECT_EQ(text, "Yes");
  exporter_.SetOptions({});
  exporter_.GetFieldStr(At(0, "B"), text);
  EXPECT_EQ(text, "True");
}

// Under soFieldMask the field's OnGetText handler supplies the text. Without it, the plain value
// text is used and the handler is bypassed.
TEST_F(ValueFormat, FieldMaskUsesTheDisplayText) {
  bde::TField* field = At(1, "F");
  field->OnGetText = [](bde::TField& f, std::string& text, bool) { text = "<" + f.AsString() + ">"; };
  std::string text;
  exporter_.SetOptions({soFieldMask});
  exporter_.GetFieldStr(field, text);
  EXPECT_EQ(text, "<2.5>");
  exporter_.SetOptions({});
  exporter_.GetFieldStr(field, text);
  EXPECT_EQ(text, "2.5");
}

// A missing field gives empty text and a string cell, even with blank-if-zero on.
TEST_F(ValueFormat, NoFieldGivesEmptyStringCell) {
  std::string text = "x";
  exporter_.GetFieldStr(nullptr, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(exporter_.FieldCellType(nullptr, true), ctString);
}

// RowNo counts data rows from 1, and the name is matched without regard to case. The first data
// row is the number of header lines plus one for a title, plus one more for the blank row, but
// only when there is a title. For example, 2 lines with a title and a blank row start data at row
// 4, so row 4 gives 1 and row 8 gives 5.
TEST(SystemVariables, RowNumberSkipsHeaderAndTitleRows) {
  struct Case {
    int headerLines;
    bool addTitle, blankRow;
    int firstDataRow;
  } cases[] = {
      {2, true, true, 4},  {2, true, false, 3},  {2, false, false, 2},
      {2, false, true, 2}, {0, false, false, 0}, {0, true, true, 2},
  };
  for (const Case& c : cases) {
    TRunRecordingExporter e;
    for (int i = 0; i < c.headerLines; ++i) e.Header()->Add("line");
    e.SetAddTitle(c.addTitle);
    e.SetOptions(c.blankRow ? TKzOptions{soBlankRowAfterCaptions} : TKzOptions{});
    e.Statistic()->SetCurrentRow(c.firstDataRow);
    rtl::Variant value;
    e.SystemVariableValue("RowNo", value);
    EXPECT_EQ(value.AsInteger(), 1) << "first data row " << c.firstDataRow;
    e.Statistic()->SetCurrentRow(c.firstDataRow + 4);
    e.SystemVariableValue("rowno", value);
    EXPECT_EQ(value.AsInteger(), 5);
  }
}

// ColNo, Count and ErrCount read the statistic, matched without regard to case, and GENERATOR
// gives a string. An unknown name such as ROW gives a null variant whose text is empty.
TEST(SystemVariables, CountersGeneratorAndUnknownNames) {
  TRunRecordingExporter e;
  e.Statistic()->SetCurrentColumn(3);
  e.Statistic()->SetTotalCount(42);
  e.Statistic()->SetTotalErrors(7);
  rtl::Variant value;
  e.SystemVariableValue("colno", value);
  EXPECT_EQ(value.AsInteger(), 3);
  e.SystemVariableValue("COUNT", value);
  EXPECT_EQ(value.AsInteger(), 42);
  e.SystemVariableValue("ErrCount", value);
  EXPECT_EQ(value.AsInteger(), 7);
  e.SystemVariableValue("GENERATOR", value);
  EXPECT_EQ(value.Kind(), rtl::vtString);
  EXPECT_EQ(value.AsString(), "KzExport 4.93");
  e.SystemVariableValue("ROW", value);
  EXPECT_TRUE(value.IsNull());
  EXPECT_EQ(value.AsString(), "");
}

}  // namespace
}  // namespace kz
