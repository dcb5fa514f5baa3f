/*
 * Checks the row layer by storing values into columns, packing them into rows and decoding them
 * back. Stored drives the whole path for one value: LayoutColumns gives the column, StoreValue
 * converts and encodes it, PackRow builds the row, and DecodeRow reads it through a Pager over an
 * in-memory empty Jet 4 image. The other tests call StoreValue and LayoutColumns directly to check
 * conversions, refusals, the long-value header forms and where columns land in a new table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/jet/Rows.h"
#include "platform/jet/Text.h"
#include "tests/platform/jet/JetTestUtil.h"

namespace jet {
// Bytes of an empty Jet 4 database, used only so that DecodeRow has a pager to read through.
extern const unsigned char kEmptyJet4Image[];
extern const size_t kEmptyJet4ImageSize;
}  // namespace jet

namespace {

using namespace jet;

// Lays out a one-column table named F and returns that column, so tests get offsets, lengths and
// flags exactly as a real table would.
ColumnDesc Col(ColumnType t, int size = 0, bool required = false) {
  std::vector<ColumnDesc> c = LayoutColumns({NewColumn{u"F", t, size, required}});
  return c[0];
}

Value Stored(ColumnType t, const Value& v, int size = 0) {
  // Store, pack into a one-column row, decode again.
  std::vector<ColumnDesc> cols = LayoutColumns({NewColumn{u"F", t, size, false}});
  TableDef d;
  d.Columns = cols;
  d.MaxCols = d.ColCount = 1;
  // Only a fixed column stays out of the variable area; Text, Memo and the like need one variable
  // slot.
  d.VarCols = cols[0].Fixed() ? 0 : 1;
  // Booleans take no fixed bytes (see LayoutOfANewTable), so their fixed area is empty; other
  // fixed types take their full Length.
  d.FixedSize = cols[0].Fixed() && t != ColumnType::Boolean ? cols[0].Length : 0;
  StoredField s = StoreValue(cols[0], v, 1252, kJet4Format);
  // A long value is turned into its inline form so the row carries the data itself.
  if (s.LongValue) s.Data = LongValueInline(s.Data);
  Bytes row = PackRow(kJet4Format, d, {s});
  // DecodeRow takes a Pager, so one is built over a copy of the empty image, and the format is set
  // before the pager is made.
  auto file = PageFile::FromMemory(Bytes(kEmptyJet4Image, kEmptyJet4Image + kEmptyJet4ImageSize));
  file->SetFormat(&kJet4Format, 0);
  Pager pager(*file);
  return DecodeRow(pager, d, ByteView(row), 1252)[0];
}

TEST(JetRows, RoundTripsEveryType) {
  EXPECT_EQ(Stored(ColumnType::Boolean, Value::Bool(true)), Value::Bool(true));
  // A null Boolean comes back false rather than null.
  EXPECT_EQ(Stored(ColumnType::Boolean, Value()), Value::Bool(false));
  EXPECT_EQ(Stored(ColumnType::Integer, Value::Int(-32768)), Value::Int(-32768));
  EXPECT_EQ(Stored(ColumnType::Long, Value::Int(INT32_MAX)), Value::Int(INT32_MAX));
  EXPECT_EQ(Stored(ColumnType::Currency, Value::CurrencyScaled(-12345678)), Value::CurrencyScaled(-12345678));
  EXPECT_EQ(Stored(ColumnType::Double, Value::Double(0.1)), Value::Double(0.1));
  EXPECT_EQ(Stored(ColumnType::DateTime, Value::Date(-1.25)), Value::Date(-1.25));
  EXPECT_EQ(Stored(ColumnType::Binary, Value::Binary(std::string("\0a\xff", 3)), 10),
            Value::Binary(std::string("\0a\xff", 3)));
  EXPECT_EQ(Stored(ColumnType::Text, Value::Utf8("Grüße €uro"), 20), Value::Utf8("Grüße €uro"));
  EXPECT_EQ(Stored(ColumnType::Text, Value::Utf8(""), 20), Value::Utf8(""));
  EXPECT_EQ(Stored(ColumnType::Memo, Value::Utf8("short memo")), Value::Utf8("short memo"));
  EXPECT_EQ(Stored(ColumnType::LongBinary, Value::Binary("ole")), Value::Binary("ole"));
  // Other types keep null: a null Text or Long reads back as IsNull.
  EXPECT_TRUE(Stored(ColumnType::Text, Value(), 20).IsNull());
  EXPECT_TRUE(Stored(ColumnType::Long, Value()).IsNull());
}

TEST(JetRows, ConvertsValuesLikeDao) {
  // Text into numbers, dates and booleans (C locale; locale rules belong to dao).
  EXPECT_EQ(Stored(ColumnType::Long, Value::Utf8(" 42 ")), Value::Int(42));
  EXPECT_EQ(Stored(ColumnType::Integer, Value::Utf8("2.5")), Value::Int(2));  // banker's rounding
  EXPECT_EQ(Stored(ColumnType::Integer, Value::Utf8("3.5")), Value::Int(4));
  // Currency keeps four decimals: -1234.56789 × 10000 = -12345678.9, which rounds to -12345679.
  EXPECT_EQ(Stored(ColumnType::Currency, Value::Utf8("-1234.56789")), Value::CurrencyScaled(-12345679));
  // 0.00005 × 10000 = 0.5 rounds to the even 0, while 0.00015 gives 1.5, which rounds to the even
  // 2.
  EXPECT_EQ(Stored(ColumnType::Currency, Value::Utf8("0.00005")), Value::CurrencyScaled(0));
  EXPECT_EQ(Stored(ColumnType::Currency, Value::Utf8("0.00015")), Value::CurrencyScaled(2));
  // Integers are scaled too: 5 becomes 50000.
  EXPECT_EQ(Stored(ColumnType::Currency, Value::Int(5)), Value::CurrencyScaled(50000));
  EXPECT_EQ(Stored(ColumnType::Double, Value::Utf8("1e3")), Value::Double(1000));
  EXPECT_EQ(Stored(ColumnType::DateTime, Value::Utf8("1999-12-31 23:59:59")),
            Value::Date(MakeDate(1999, 12, 31, 23, 59, 59)));
  // Day 0 of the date scale is 1899-12-30.
  EXPECT_EQ(Stored(ColumnType::DateTime, Value::Utf8("1899-12-30")), Value::Date(0));
  EXPECT_EQ(Stored(ColumnType::Boolean, Value::Utf8("True")), Value::Bool(true));
  EXPECT_EQ(Stored(ColumnType::Boolean, Value::Utf8("0")), Value::Bool(false));
  // Boolean true and -1 map onto each other in both directions.
  EXPECT_EQ(Stored(ColumnType::Boolean, Value::Int(-1)), Value::Bool(true));
  EXPECT_EQ(Stored(ColumnType::Long, Value::Bool(true)), Value::Int(-1));
  // ANSI text is converted with the code page.
  EXPECT_EQ(Stored(ColumnType::Text,
                   Value::Ansi("Gr\xFC\xDF"
                               "e \x80"),
                   20),
            Value::Utf8("Grüße €"));
  EXPECT_EQ(Stored(ColumnType::Text, Value::Int(7), 20), Value::Utf8("7"));
}

// ANSI text in ASCII skips the conversion to UTF-16: what it stores is what
// the same text given as UTF-16 stores, in both formats, compressed or not;
// a field reused for the next value keeps nothing of the last one.
TEST(JetRows, AsciiAnsiTextStoresAsItsUtf16Form) {
  // The texts are ASCII only, so widening each byte gives the UTF-16 form; they cover empty text,
  // text under three characters, lengths past a 255-character Text and an embedded NUL.
  const std::string texts[] = {
      "", "ab", "abc", "Name 1234", std::string(300, 'x'), std::string(4000, 'y'), std::string("a\0b", 3)};
  // The reused field starts out holding a stored Long, so anything left over from it or from the
  // previous text would show in the comparisons.
  StoredField reused = StoreValue(Col(ColumnType::Long), Value::Int(7), 1252, kJet4Format);
  for (const JetFormat* f : {&kJet4Format, &kJet3Format}) {
    for (const ColumnType type : {ColumnType::Text, ColumnType::Memo}) {
      const ColumnDesc c = Col(type, type == ColumnType::Text ? 255 : 0);
      for (const std::string& text : texts) {
        SCOPED_TRACE(std::to_string(f->Version) + " " + ColumnTypeName(type) + " " +
                     std::to_string(text.size()));
        StoredField wide;
        bool wideFits = true;
        try {
          wide = StoreValue(c, Value::Text(std::u16string(text.begin(), text.end())), 1252, *f);
        } catch (const UsageError&) {
          wideFits = false;
        }
        // When the widened text is refused, the ANSI form must be refused as well.
        if (!wideFits) {
          EXPECT_THROW(StoreValue(c, Value::Ansi(text), 1252, *f, 1252, reused), UsageError);
          continue;
        }
        StoreValue(c, Value::Ansi(text), 1252, *f, 1252, reused);
        EXPECT_EQ(reused.Data, wide.Data);
        EXPECT_EQ(reused.Null, wide.Null);
        EXPECT_EQ(reused.LongValue, wide.LongValue);
      }
    }
  }
  // Storing a null afterwards must clear all three outputs of the reused field.
  StoreValue(Col(ColumnType::Long), Value(), 1252, kJet4Format, 1252, reused);
  EXPECT_TRUE(reused.Null);
  EXPECT_FALSE(reused.LongValue);
  EXPECT_TRUE(reused.Data.empty());
}

TEST(JetRows, RefusesValuesThatDoNotFit) {
  // Each case is out of range, too large or unparsable: 32768 is one past the Integer minimum's
  // magnitude tested above, four characters go into Text(3), three bytes into Binary(2), and a
  // null into a required column.
  EXPECT_THROW(StoreValue(Col(ColumnType::Integer), Value::Int(32768), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::Long), Value::Utf8("abc"), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::DateTime), Value::Utf8("31/12/1999"), 1252, kJet4Format),
               UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::DateTime), Value::Double(1e9), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::Text, 3), Value::Utf8("abcd"), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::Binary, 2), Value::Binary("abc"), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::Text, 10, true), Value(), 1252, kJet4Format), UsageError);
  EXPECT_THROW(StoreValue(Col(ColumnType::Double), Value::Utf8("nan"), 1252, kJet4Format), UsageError);
}

TEST(JetRows, LongValueForms) {
  Bytes in = LongValueInline(Bytes{1, 2, 3});
  // The inline form sets the top bit over the length 3 and takes 15 bytes: a 12-byte header plus
  // the 3 data bytes.
  EXPECT_EQ(Get32(in.data()), 0x80000003u);
  EXPECT_EQ(in.size(), 15u);
  // The single-page form sets 0x40000000 over the length; the next word packs the page above the
  // row byte, (300 << 8) | 2 = 76802.
  EXPECT_EQ(Get32(LongValueSingle(4000, RowId{300, 2}).data()), 0x40000000u | 4000);
  EXPECT_EQ(Get32(LongValueSingle(4000, RowId{300, 2}).data() + 4), (300u << 8) | 2);
  // The chained form stores the bare length.
  EXPECT_EQ(Get32(LongValueChained(9000, RowId{7, 0}).data()), 9000u);
}

TEST(JetRows, LayoutOfANewTable) {
  std::vector<ColumnDesc> c = LayoutColumns({{u"B", ColumnType::Boolean, 0, false},
                                             {u"I", ColumnType::Integer, 0, false},
                                             {u"T", ColumnType::Text, 0, false},
                                             {u"L", ColumnType::Long, 0, false},
                                             {u"M", ColumnType::Memo, 0, false}});
  EXPECT_EQ(c[0].FixedOffset, 0);
  EXPECT_EQ(c[1].FixedOffset, 0);  // Booleans take no bytes
  // Integer takes 2 bytes from offset 0, so Long starts at 2.
  EXPECT_EQ(c[3].FixedOffset, 2);
  EXPECT_EQ(c[2].Length, 510);  // Text size 0 = 255 characters
  EXPECT_EQ(c[2].VarIndex, 0);
  // Variable columns are numbered in declaration order, skipping fixed ones.
  EXPECT_EQ(c[4].VarIndex, 1);
  EXPECT_TRUE(c[2].Compressed());
  // Text above 255 characters, Binary of 511, names equal apart from case, Guid columns and an
  // empty list are all refused.
  EXPECT_THROW(LayoutColumns({{u"T", ColumnType::Text, 256, false}}), UsageError);
  EXPECT_THROW(LayoutColumns({{u"B", ColumnType::Binary, 511, false}}), UsageError);
  EXPECT_THROW(LayoutColumns({{u"A", ColumnType::Long, 0, false}, {u"a", ColumnType::Long, 0, false}}),
               UsageError);
  EXPECT_THROW(LayoutColumns({{u"G", ColumnType::Guid, 0, false}}), UsageError);
  EXPECT_THROW(LayoutColumns({}), UsageError);
}

}  // namespace
