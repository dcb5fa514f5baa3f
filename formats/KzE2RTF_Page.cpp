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

TKzERTFPage PaperForLocale(const std::string& LocaleName) {
  const std::string_view base = std::string_view(LocaleName).substr(0, LocaleName.find('.'));
  bool letter = base.empty() || base == "C" || base == "POSIX";
  const std::string_view territory = Territory(LocaleName);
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

TKzERTFPage DocumentPage(const TKzEPageSetup& PageSetup, const std::string& LocaleName) {
  TKzERTFPage page = PaperForLocale(LocaleName);
  if (PageSetup.Orientation() == emLandscape) std::swap(page.Width, page.Height);
  if (PageSetup.UseDefault()) {
    page.Left = page.Right = page.Top = page.Bottom = DefaultMargin;
    return page;
  }
  const TKzEMeasure unit = PageSetup.Measure();
  page.Left = std::max(MarginTwips(PageSetup.LeftMargin(), unit), 0);
  page.Right = std::max(MarginTwips(PageSetup.RightMargin(), unit), 0);
  page.Top = std::max(MarginTwips(PageSetup.TopMargin(), unit), 0);
  page.Bottom = std::max(MarginTwips(PageSetup.BottomMargin(), unit), 0);
  return page;
}

std::vector<int> FitColumnWidths(const std::vector<int>& Natural, int Available, int Minimum) {
  int64_t total = 0;
  for (const int width : Natural) total += width;
  if (total <= Available) return Natural;
  // Columns are fixed at their floor (the minimum, or their own width when
  // that is smaller) one round after another until the scaled rest fits.
  std::vector<bool> fixed(Natural.size(), false);
  for (;;) {
    int64_t fixedSum = 0, flexible = 0;
    for (std::size_t i = 0; i < Natural.size(); ++i) {
      if (fixed[i])
        fixedSum += std::min(Natural[i], Minimum);
      else
        flexible += Natural[i];
    }
    const int64_t room = std::max<int64_t>(Available - fixedSum, 0);
    bool changed = false;
    for (std::size_t i = 0; i < Natural.size(); ++i) {
      if (fixed[i]) continue;
      const int64_t scaled = flexible > 0 ? Natural[i] * room / flexible : 0;
      if (scaled < std::min(Natural[i], Minimum)) {
        fixed[i] = true;
        changed = true;
      }
    }
    if (changed) continue;
    std::vector<int> fitted(Natural.size());
    for (std::size_t i = 0; i < Natural.size(); ++i) {
      fitted[i] = fixed[i] ? std::min(Natural[i], Minimum)
                           : static_cast<int>(flexible > 0 ? Natural[i] * room / flexible : 0);
    }
    return fitted;
  }
}

}  // namespace kz
