// The RTF writer's page: the paper of the locale, the margins of the page
// setup, and column widths brought down to the width between the margins.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "formats/KzE2RTF.h"

namespace kz {

namespace {

constexpr int DefaultMargin = 1134;  // 2 cm

// Countries whose paper is Letter, by their ISO 3166 code.
constexpr std::string_view LetterCountries[] = {"US", "CA", "MX", "PR", "PH", "CL", "CO", "VE",
                                                "CR", "GT", "PA", "DO", "SV", "NI", "BZ"};

// "US" of "en_US.UTF-8@euro"; empty when the name has no territory.
std::string_view Territory(std::string_view name) {
  name = name.substr(0, name.find_first_of(".@"));
  const auto underscore = name.find('_');
  return underscore == std::string_view::npos ? std::string_view() : name.substr(underscore + 1);
}

}  // namespace

int TKzERTFPage::PrintableWidth() const {
  const int64_t width = static_cast<int64_t>(Width) - Left - Right;
  return width < 0 ? 0 : static_cast<int>(width);
}

TKzERTFPage PaperForLocale(const std::string& localeName) {
  const std::string_view base = std::string_view(localeName).substr(0, localeName.find('.'));
  bool letter = base.empty() || base == "C" || base == "POSIX";
  const std::string_view territory = Territory(localeName);
  for (const std::string_view country : LetterCountries) letter = letter || territory == country;
  TKzERTFPage page;
  page.Width = letter ? 12240 : 11907;
  page.Height = letter ? 15840 : 16840;
  return page;
}

std::string PaperLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

TKzERTFPage DocumentPage(const TKzEPageSetup& pageSetup, const std::string& localeName) {
  TKzERTFPage page = PaperForLocale(localeName);
  if (pageSetup.Orientation() == emLandscape) std::swap(page.Width, page.Height);
  if (pageSetup.UseDefault()) {
    page.Left = page.Right = page.Top = page.Bottom = DefaultMargin;
    return page;
  }
  const TKzEMeasure unit = pageSetup.Measure();
  page.Left = std::max(MarginTwips(pageSetup.LeftMargin(), unit), 0);
  page.Right = std::max(MarginTwips(pageSetup.RightMargin(), unit), 0);
  page.Top = std::max(MarginTwips(pageSetup.TopMargin(), unit), 0);
  page.Bottom = std::max(MarginTwips(pageSetup.BottomMargin(), unit), 0);
  return page;
}

TKzERTFExtent TextExtent(std::string_view text, int pointSize) {
  // Twentieths of the font size, about the widths of a common serif face:
  // signs and the blank are narrow, capitals and characters of other scripts
  // wide, East Asian characters a square.
  int64_t word = 0, line = 0, widestWord = 0, widestLine = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      line = word = 0;
      continue;
    }
    if ((c & 0xC0) == 0x80) continue;  // the rest of a UTF-8 character
    int64_t width = 7;                 // a blank or a sign
    if (c >= 0xE1)
      width = 20;
    else if (c == 'M' || c == 'W' || c == 'm' || c == 'w')
      width = 18;
    else if (c >= 0x80 || (c >= 'A' && c <= 'Z'))
      width = 15;
    else if (c >= '0' && c <= '9')
      width = 13;
    else if (c >= 'a' && c <= 'z')
      width = 12;
    line += width;
    // A line breaks after a blank or a hyphen, and between East Asian
    // characters.
    word = c == ' ' ? 0 : word + width;
    widestWord = std::max(widestWord, word);
    widestLine = std::max(widestLine, line);
    if (c == '-' || c >= 0xE1) word = 0;
  }
  // 60 twips of indents and a little to spare.
  const int64_t points = std::max(pointSize, 1);
  TKzERTFExtent extent;
  extent.Word = static_cast<int>(std::min<int64_t>(widestWord * points + 120, 1 << 20));
  extent.Line = static_cast<int>(std::min<int64_t>(widestLine * points + 120, 1 << 20));
  return extent;
}

std::pair<int64_t, int> TextLength(std::string_view text) {
  int64_t characters = 0;
  int breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
      ++breaks;
    else if ((c & 0xC0) != 0x80)
      ++characters;
  }
  // A lower-case letter's width, the most common character.
  return {characters * 12, breaks};
}

namespace {

// Each column at the level, kept between its Lower and Upper bound; the
// highest level whose sum fits Available (Lower when even that does not fit).
std::vector<int> FillToLevel(const std::vector<int>& lower, const std::vector<int>& upper,
                             int64_t available) {
  auto at = [&](int64_t level) {
    int64_t sum = 0;
    for (std::size_t i = 0; i < lower.size(); ++i) sum += std::clamp<int64_t>(level, lower[i], upper[i]);
    return sum;
  };
  int64_t low = 0, high = 0;
  for (const int width : upper) high = std::max<int64_t>(high, width);
  while (low < high) {
    const int64_t middle = (low + high + 1) / 2;
    if (at(middle) <= available)
      low = middle;
    else
      high = middle - 1;
  }
  std::vector<int> widths(lower.size());
  for (std::size_t i = 0; i < lower.size(); ++i)
    widths[i] = static_cast<int>(std::clamp<int64_t>(low, lower[i], upper[i]));
  return widths;
}

}  // namespace

std::vector<int> FitColumnWidths(const std::vector<int>& natural, const std::vector<int>& words,
                                 const std::vector<int>& lines, int available, int minimum) {
  int64_t total = 0;
  for (const int width : natural) total += width;
  if (total <= available) return natural;
  const std::size_t n = natural.size();
  std::vector<int> floor(n), word(n), line(n), upper(n);
  int64_t wordSum = 0, lineSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    floor[i] = std::min(natural[i], minimum);
    word[i] = std::max(i < words.size() ? words[i] : 0, floor[i]);
    line[i] = std::max(i < lines.size() ? lines[i] : 0, word[i]);
    upper[i] = std::max(line[i], natural[i]);
    wordSum += word[i];
    lineSum += line[i];
  }
  if (wordSum >= available) return FillToLevel(floor, word, available);
  if (lineSum <= available) return FillToLevel(line, upper, available);
  // Every word fits. Columns whose lines need no more than an even share of
  // the room beyond the words take their lines, the least needy first; the
  // others (long text, memos) share what is left in proportion to their needs.
  std::vector<int> widths(word);
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return line[a] - word[a] < line[b] - word[b]; });
  int64_t room = available - wordSum;
  std::size_t k = 0;
  for (; k < n; ++k) {
    const std::size_t i = order[k];
    const int64_t extra = line[i] - word[i];
    if (extra * static_cast<int64_t>(n - k) > room) break;
    widths[i] = line[i];
    room -= extra;
  }
  int64_t wanted = 0;
  for (std::size_t m = k; m < n; ++m) wanted += line[order[m]] - word[order[m]];
  for (std::size_t m = k; m < n && wanted > 0; ++m) {
    const std::size_t i = order[m];
    widths[i] = word[i] + static_cast<int>(static_cast<int64_t>(line[i] - word[i]) * room / wanted);
  }
  return widths;
}

}  // namespace kz
