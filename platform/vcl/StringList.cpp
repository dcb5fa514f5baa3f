// String lists: text splitting and joining, comma text, name=value lines.

#include "platform/rtl/StrUtils.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/UpdateBracket.h"

namespace vcl {

namespace {

// Implements text splitting and joining, comma text and name=value lookup for TStrings using only
// its virtual Count, Get, Insert, Delete and Clear, which TStringList supplies over a vector of
// lines. Bulk edits run inside WithUpdate brackets. BeginUpdate and EndUpdate nest through a
// counter, and only the outermost pair calls SetUpdateState. TStringList turns that call into one
// Changing/Changed pair. Its per-edit notifications are suppressed while the update count is
// nonzero.
constexpr std::string_view kLineBreak = "\r\n";

// A blank for comma text: any byte from 1 to ' ' (NUL is kept as data).
bool IsBlank(char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// ---- TStrings ----------------------------------------------------------------------

void TStrings::Put(int index, const std::string& s) {
  WithUpdate(*this, [&] {
    // Delete then Insert at the same index, so the replaced line keeps its place; TStringList
    // overrides this to assign in place.
    Delete(index);
    Insert(index, s);
  });
}

int TStrings::Add(const std::string& s) {
  // Count() is the one insert position past the last line, so the new line's index equals the old
  // count, e.g. 3 for a list of three.
  const int index = Count();
  Insert(index, s);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  // Copy first: strings may be this very list.
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(strings.Count()));
  for (int i = 0; i < strings.Count(); ++i) lines.push_back(strings.Get(i));
  WithUpdate(*this, [&] {
    for (const std::string& line : lines) Add(line);
  });
}

// Every line, the last included, is followed by CR LF: ["a","b"] gives "a\r\nb\r\n" and an empty
// list gives "".
std::string TStrings::Text() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += kLineBreak;
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  WithUpdate(*this, [&] {
    Clear();
    size_t p = 0;
    // A line ends at CR, LF or CR LF, and a trailing break adds no empty line: "a\n\nb" gives "a",
    // "", "b", while "\n\r" gives two empty lines, since LF CR is two breaks.
    while (p < text.size()) {
      const size_t start = p;
      while (p < text.size() && text[p] != '\r' && text[p] != '\n') ++p;
      Add(std::string(text.substr(start, p - start)));
      if (p < text.size() && text[p] == '\r') ++p;
      if (p < text.size() && text[p] == '\n') ++p;
    }
  });
}

std::string TStrings::CommaText() const {
  const int count = Count();
  // A lone empty line is written as two quotes so that it reads back as one empty line; an empty
  // string would read back as an empty list.
  if (count == 1 && Get(0).empty()) return "\"\"";
  std::string result;
  for (int i = 0; i < count; ++i) {
    const std::string s = Get(i);
    bool quote = false;
    for (char c : s) {
      // Any blank, quote or comma forces quoting, and quotes inside are doubled: a b"c becomes "a
      // b""c".
      if (IsBlank(c) || c == '"' || c == ',') {
        quote = true;
        break;
      }
    }
    if (i > 0) result += ',';
    if (quote) {
      result += '"';
      for (char c : s) {
        if (c == '"') result += '"';
        result += c;
      }
      result += '"';
    } else {
      result += s;
    }
  }
  return result;
}

void TStrings::SetCommaText(std::string_view text) {
  WithUpdate(*this, [&] {
    Clear();
    size_t p = 0;
    const size_t n = text.size();
    // Outside quotes, blanks end an item just as commas do: "a b,c" gives three lines a, b, c.
    auto skipBlanks = [&] {
      while (p < n && IsBlank(text[p])) ++p;
    };
    skipBlanks();
    while (p < n) {
      std::string s;
      if (text[p] == '"') {
        ++p;
        while (p < n) {
          if (text[p] == '"') {
            // A doubled quote is a literal quote, a single one closes the item, and an unclosed
            // quote takes the rest of the text.
            if (p + 1 < n && text[p + 1] == '"') {
              s += '"';
              p += 2;
              continue;
            }
            ++p;
            break;
          }
          s += text[p++];
        }
      } else {
        const size_t start = p;
        while (p < n && !IsBlank(text[p]) && text[p] != ',') ++p;
        s.assign(text.substr(start, p - start));
      }
      Add(s);
      skipBlanks();
      if (p < n && text[p] == ',') {
        // This applies only when the comma is the very last byte; a comma directly after another
        // comma, or at the start, yields an empty line through the unquoted branch.
        if (p + 1 == n) Add("");  // a trailing comma ends with an empty line
        ++p;
        skipBlanks();
      }
    }
  });
}

// IndexOf and IndexOfName compare through this virtual hook, so a subclass's case rule governs
// both.
int TStrings::CompareStrings(std::string_view a, std::string_view b) const { return rtl::CompareText(a, b); }

int TStrings::IndexOf(std::string_view s) const {
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(Get(i), s) == 0) return i;
  }
  return -1;
}

std::string TStrings::Names(int index) const {
  // The name is the text before the first '='; "a=b=c" has name "a", and a line without '=' has an
  // empty name.
  const std::string line = Get(index);
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

int TStrings::IndexOfName(std::string_view name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string line = Get(i);
    // Lines without '=' never match, not even an empty name, while "=x" does match the empty name.
    const size_t eq = line.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(line).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TStrings::Values(std::string_view name) const {
  const int index = IndexOfName(name);
  if (index < 0) return {};
  const std::string line = Get(index);
  // Everything after the first '=', so "a=b=c" gives "b=c".
  return line.substr(line.find('=') + 1);
}

void TStrings::SetValues(std::string_view name, const std::string& value) {
  const int index = IndexOfName(name);
  // An empty value deletes the line, or does nothing when the name is absent. Otherwise the line
  // is rewritten with the name as passed here, so the stored name's casing is replaced.
  if (!value.empty()) {
    const std::string line = std::string(name) + "=" + value;
    if (index < 0) {
      Add(line);
    } else {
      Put(index, line);
    }
  } else if (index >= 0) {
    Delete(index);
  }
}

void TStrings::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TStrings*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Self-assignment returns early because Clear would empty the source before AddStrings could
  // copy it.
  if (other == this) return;
  WithUpdate(*this, [&] {
    Clear();
    AddStrings(*other);
  });
}

bool TStrings::Equals(const TStrings& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i) {
    // Exact byte comparison, independent of CompareStrings and case sensitivity.
    if (Get(i) != other.Get(i)) return false;
  }
  return true;
}

void TStrings::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // Extra EndUpdate calls at zero are ignored instead of underflowing; only the step from 1 to 0
  // ends the update.
  if (updateCount_ > 0 && --updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// ---- TStringList -------------------------------------------------------------------

void TStringList::CheckIndex(int index, int limit) const {
  // Callers pass Count() as the limit for access and Count()+1 for Insert, so inserting at the end
  // is allowed.
  if (index < 0 || index >= limit) {
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
  }
}

std::string TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return lines_[static_cast<size_t>(index)];
}

void TStringList::Put(int index, const std::string& s) {
  CheckIndex(index, Count());
  Changing();
  lines_[static_cast<size_t>(index)] = s;
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  CheckIndex(index, Count() + 1);
  Changing();
  lines_.insert(lines_.begin() + index, s);
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  lines_.erase(lines_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no notifications.
  if (lines_.empty()) return;
  Changing();
  lines_.clear();
  Changed();
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? rtl::CompareStr(a, b) : rtl::CompareText(a, b);
}

void TStringList::SetUpdateState(bool updating) {
  // BeginUpdate calls this before raising its counter and EndUpdate after lowering it, so one
  // OnChanging and one OnChange fire per outermost bracket, even when nothing changed.
  if (updating) {
    Changing();
  } else {
    Changed();
  }
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

}  // namespace vcl
