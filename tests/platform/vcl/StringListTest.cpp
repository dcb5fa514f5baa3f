/*
 * Checks TStringList. Text puts a CR LF after every line, SetText splits at CR LF, LF or CR, and
 * CommaText quotes and unquotes lines. Name=value lines are matched case-insensitively until case
 * sensitivity is turned on, and bad indexes throw EStringListError naming the index. Assign
 * accepts only another string list, and each update fires OnChanging and OnChange once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

namespace {

// Copies the lines out through operator[] so whole lists compare in a single EXPECT.
std::vector<std::string> Lines(const vcl::TStrings& s) {
  std::vector<std::string> lines;
  for (int i = 0; i < s.Count(); ++i) lines.push_back(s[i]);
  return lines;
}

TEST(StringListTest, TextEndsEveryLineWithCrLf) {
  vcl::TStringList list;
  EXPECT_EQ(list.Text(), "");
  list.Add("a");
  list.Add("");
  list.Add("b");
  // The empty middle line still gets its own CR LF.
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
}

TEST(StringListTest, SetTextSplitsAtCrLfLfAndCr) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"one", {"one"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n", {"a"}},  // a final break adds no empty line
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"\n\r", {"", ""}},  // LF then CR: two breaks, not one
      {"x\r\r\ny", {"x", "", "y"}},
      {std::string("n\0ul", 4), {std::string("n\0ul", 4)}},  // NUL is data
  };
  for (const Case& c : cases) {
    vcl::TStringList list;
    // The "old" line must be gone afterwards, so SetText replaces the content instead of appending
    // to it.
    list.Add("old");
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << "text: " << c.text;
  }
}

TEST(StringListTest, TextRoundTrip) {
  vcl::TStringList a, b;
  a.SetText("<html>\r\n<body>\r\n\r\n</html>\r\n");
  b.SetText(a.Text());
  EXPECT_TRUE(a.Equals(b));
  EXPECT_EQ(b.Text(), "<html>\r\n<body>\r\n\r\n</html>\r\n");
}

TEST(StringListTest, CommaText) {
  vcl::TStringList list;
  list.Add("plain");
  list.Add("two words");
  list.Add("say \"hi\"");
  list.Add("");
  list.Add("a,b");
  // Lines holding a space, quote or comma are quoted with inner quotes doubled, and an empty line
  // is written as nothing between two commas.
  EXPECT_EQ(list.CommaText(), "plain,\"two words\",\"say \"\"hi\"\"\",,\"a,b\"");
  vcl::TStringList back;
  back.SetCommaText(list.CommaText());
  EXPECT_EQ(Lines(back), Lines(list));

  // Unquoted spaces separate items and leading spaces are skipped, so "x y " gives two items, and
  // the trailing comma adds an empty last item.
  back.SetCommaText("  x y ,z,");
  EXPECT_EQ(Lines(back), (std::vector<std::string>{"x", "y", "z", ""}));
  back.Clear();
  back.Add("");
  // A lone empty line is written as a pair of quotes, not as nothing.
  EXPECT_EQ(back.CommaText(), "\"\"");
}

TEST(StringListTest, IndexOfAndValues) {
  vcl::TStringList list;
  list.Add("Name=Orders");
  list.Add("Path=/data/orders.db");
  list.Add("Flag");
  list.Add("Empty=");
  EXPECT_EQ(list.IndexOf("flag"), 2);
  EXPECT_EQ(list.IndexOf("none"), -1);
  EXPECT_EQ(list.Values("path"), "/data/orders.db");
  // A line without '=' and a line ending in '=' both give an empty value, and Names of a line
  // without '=' is empty as well.
  EXPECT_EQ(list.Values("Flag"), "");
  EXPECT_EQ(list.Values("Empty"), "");
  EXPECT_EQ(list.Names(0), "Name");
  EXPECT_EQ(list.Names(2), "");
  list.SetValues("Name", "Customers");
  list.SetValues("New", "1");
  list.SetValues("Path", "");  // deletes the line
  // Setting an existing name edits its line in place, while an unknown name is appended at the
  // end.
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"Name=Customers", "Flag", "Empty=", "New=1"}));
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("flag"), -1);
  EXPECT_EQ(list.Values("name"), "");
}

TEST(StringListTest, IndexErrors) {
  vcl::TStringList list;
  list.Add("a");
  try {
    list.Get(1);
    FAIL() << "no error";
  } catch (const vcl::EStringListError& e) {
    // The message carries the bad index.
    EXPECT_EQ(e.Message(), "List index out of bounds (1)");
  }
  EXPECT_THROW(list.Delete(-1), vcl::EStringListError);
  EXPECT_THROW(list.Insert(3, "x"), vcl::EStringListError);
  // An index equal to Count is accepted and appends the line.
  list.Insert(1, "b");  // at the end is allowed
  EXPECT_EQ(list.Count(), 2);
}

TEST(StringListTest, AssignCopiesLinesAndRefusesOtherClasses) {
  vcl::TStringList source, target;
  source.SetText("1\r\n2");
  target.Add("old");
  target.Assign(source);
  EXPECT_EQ(Lines(target), (std::vector<std::string>{"1", "2"}));
  // Adding the list to itself doubles it from 2 lines to 4.
  target.AddStrings(target);
  EXPECT_EQ(target.Count(), 4);
  vcl::TFont font;
  try {
    target.Assign(font);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TStringList");
  }
  // The failed Assign leaves all 4 lines in place.
  EXPECT_EQ(target.Count(), 4);
}

TEST(StringListTest, ChangeEventsFireOncePerUpdate) {
  vcl::TStringList list;
  int changing = 0, changed = 0;
  list.OnChanging = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changing;
  };
  list.OnChange = [&](vcl::TObject*) { ++changed; };
  list.Add("a");
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);
  // Setting three lines fires each event once more, not once per line.
  list.SetText("x\r\ny\r\nz");
  EXPECT_EQ(changing, 2);
  EXPECT_EQ(changed, 2);
}

}  // namespace
