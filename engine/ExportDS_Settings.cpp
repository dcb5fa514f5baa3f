// Settings objects of an exporter: data formats, colour style, e-mail
// settings and the run statistic.

#include <array>

#include "engine/ExportDS.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/StrUtils.h"

namespace kz {

// ---------------------------------------------------------------------------
// TKzEDataFormats
// ---------------------------------------------------------------------------

void TKzEDataFormats::Assign(const vcl::TPersistent& source) {
  // The dynamic_cast picks the branch: a TKzEDataFormats source is copied field by field, and any
  // other persistent goes to the base Assign.
  const auto* other = dynamic_cast<const TKzEDataFormats*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  // Copies every field, useRegionalSettings_ included, as it stands in the source; nothing is
  // reloaded from the system, so a copy keeps the source's separators even when the flag is set.
  dateOrder_ = other->dateOrder_;
  dateSeparator_ = other->dateSeparator_;
  timeSeparator_ = other->timeSeparator_;
  fourDigitYear_ = other->fourDigitYear_;
  leadingZerosInDate_ = other->leadingZerosInDate_;
  thousandSeparator_ = other->thousandSeparator_;
  decimalSeparator_ = other->decimalSeparator_;
  currencyString_ = other->currencyString_;
  customDateTimeFormat_ = other->customDateTimeFormat_;
  booleanTrue_ = other->booleanTrue_;
  booleanFalse_ = other->booleanFalse_;
  useRegionalSettings_ = other->useRegionalSettings_;
}

namespace {

// The date order named by the first letters of the three parts of a short
// date format, doMDY for any other combination.
TKzEDateOrder DateOrderOfParts(char first, char second, char third) {
  struct Entry {
    char Parts[3];
    TKzEDateOrder Order;
  };
  // One entry for each of the six orders; Parts holds the first letters of the three date parts in
  // the order they appear.
  static constexpr std::array<Entry, 6> kOrders = {{{{'D', 'M', 'Y'}, doDMY},
                                                    {{'D', 'Y', 'M'}, doDYM},
                                                    {{'M', 'D', 'Y'}, doMDY},
                                                    {{'M', 'Y', 'D'}, doMYD},
                                                    {{'Y', 'M', 'D'}, doYMD},
                                                    {{'Y', 'D', 'M'}, doYDM}}};
  // Linear match on all three letters, e.g. 'D','M','Y' gives doDMY; a triple not in the table,
  // such as one with a repeated letter, drops through to doMDY.
  for (const Entry& e : kOrders)
    if (e.Parts[0] == first && e.Parts[1] == second && e.Parts[2] == third) return e.Order;
  return doMDY;
}

// The date order of an upper-cased short date format whose parts are
// separated by `separator`: the first character, and the first character
// after each of the first two separators.
TKzEDateOrder DateOrderOfFormat(const std::string& format, char separator) {
  // Without text or a separator the parts cannot be split, so the default doMDY is returned.
  if (format.empty() || separator == '\0') return doMDY;
  std::string::size_type pos = format.find(separator);
  // The separator must exist and must not be the last character; otherwise format[pos + 1] would
  // read past the end.
  if (pos == std::string::npos || pos + 1 >= format.size()) return doMDY;
  const char first = format[0];
  const char second = format[pos + 1];
  // The second search starts after the first separator, e.g. "DD.MM.YYYY" with '.' finds positions
  // 2 and 5 and reads 'D', 'M' and 'Y', giving doDMY; only the first letter of each part counts,
  // so "D.M.YY" gives the same order.
  pos = format.find(separator, pos + 1);
  if (pos == std::string::npos || pos + 1 >= format.size()) return doMDY;
  return DateOrderOfParts(first, second, format[pos + 1]);
}

}  // namespace

// Overwrites the separators, date order, currency and the two date flags from the system settings;
// booleanTrue_, booleanFalse_ and useRegionalSettings_ are left unchanged.
void TKzEDataFormats::LoadRegionalSettings() {
  const rtl::TFormatSettings& system = rtl::FormatSettings();
  dateSeparator_ = system.DateSeparator;
  timeSeparator_ = system.TimeSeparator;
  // Upper-cased once so lower-case formats such as "dd/mm/yyyy" match the upper-case letters of
  // the order table and the searches below.
  const std::string shortDate = rtl::UpperCase(system.ShortDateFormat);
  // Uses dateSeparator_ as set just above, so this step must come after that assignment.
  dateOrder_ = DateOrderOfFormat(shortDate, dateSeparator_);
  decimalSeparator_ = system.DecimalSeparator;
  thousandSeparator_ = system.ThousandSeparator;
  currencyString_ = system.CurrencyString;
  // Both flags come from substrings, e.g. "M/d/yyyy" becomes "M/D/YYYY": fourDigitYear_ is true
  // and leadingZerosInDate_ is false, because only the day part is checked for "DD".
  fourDigitYear_ = shortDate.find("YYYY") != std::string::npos;
  leadingZerosInDate_ = shortDate.find("DD") != std::string::npos;
  // With the custom format empty, DatePattern and DateTimePattern build their text from the fields
  // loaded here.
  customDateTimeFormat_.clear();
}

// ---------------------------------------------------------------------------
// TKzExportStyle
// ---------------------------------------------------------------------------

namespace {

struct TStyleColors {
  vcl::TColor Odd;
  vcl::TColor Even;
};

// Only a cast, so each hex literal in the table is used as a TColor value exactly as written.
constexpr vcl::TColor Rgb(uint32_t bgr) { return static_cast<vcl::TColor>(bgr); }

// Indexed by the TKzEStyle value and sized esWheat + 1, so the rows must follow the enum order
// from esNormal to esWheat.
constexpr std::array<TStyleColors, esWheat + 1> kStyleColors = {{
    {vcl::clWindow, vcl::clWindow},      // esNormal
    {vcl::cl3DLight, vcl::clWindow},     // esPriceList
    {Rgb(0x00FFFBF0), vcl::clWindow},    // esMSMoney
    {Rgb(0x00CFDFDF), Rgb(0x00A0BFBF)},  // esBrick
    {Rgb(0x00B8CCD8), Rgb(0x00688CA0)},  // esDesert
    {Rgb(0x00A8B090), Rgb(0x00788058)},  // esEggplant
    {Rgb(0x00D8A8B0), Rgb(0x00B05058)},  // esLilac
    {Rgb(0x00A8D8EB), Rgb(0x0048A8C8)},  // esMaple
    {Rgb(0x00B8C088), Rgb(0x00889048)},  // esMarine
    {Rgb(0x00B8B0D0), Rgb(0x007060A0)},  // esRose
    {Rgb(0x00A8C8A0), Rgb(0x00689858)},  // esSpruce
    {Rgb(0x00A0E0E0), Rgb(0x0040BCC0)},  // esWheat
}};

const TStyleColors& ColorsOf(TKzEStyle style) {
  const auto index = static_cast<size_t>(style);
  // Any index past the table falls back to row 0, the esNormal colours, so no out-of-range read
  // occurs.
  return kStyleColors[index < kStyleColors.size() ? index : 0];
}

}  // namespace

vcl::TColor TKzExportStyle::StyleOddColor(TKzEStyle style) { return ColorsOf(style).Odd; }
vcl::TColor TKzExportStyle::StyleEvenColor(TKzEStyle style) { return ColorsOf(style).Even; }

void TKzExportStyle::SetStyle(TKzEStyle v) {
  // Returns early when the style is unchanged, so colours set by hand after an earlier SetStyle
  // survive setting the same style again.
  if (v == style_) return;
  style_ = v;
  oddColor_ = StyleOddColor(v);
  evenColor_ = StyleEvenColor(v);
}

void TKzExportStyle::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzExportStyle*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  // SetStyle runs first and sets the style's default colours; the source's own colours are then
  // copied over them, so customised colours are kept. In the reverse order, SetStyle would
  // overwrite the copied colours.
  SetStyle(other->style_);
  oddColor_ = other->oddColor_;
  evenColor_ = other->evenColor_;
}

// ---------------------------------------------------------------------------
// TKzESendTo
// ---------------------------------------------------------------------------

void TKzESendTo::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzESendTo*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  // Copies all the addressing, subject, body and open-before-send fields; nothing is checked or
  // trimmed.
  recipient_ = other->recipient_;
  cc_ = other->cc_;
  bcc_ = other->bcc_;
  subject_ = other->subject_;
  body_ = other->body_;
  openBeforeSend_ = other->openBeforeSend_;
}

// ---------------------------------------------------------------------------
// TKzEStatistic
// ---------------------------------------------------------------------------

void TKzEStatistic::Assign(const vcl::TPersistent& source) {
  const auto* other = dynamic_cast<const TKzEStatistic*>(&source);
  if (other == nullptr) {
    vcl::TPersistent::Assign(source);
    return;
  }
  // Copies the counters, updateStep_ and the result together, so the copy reflects the same point
  // of a run.
  totalCount_ = other->totalCount_;
  totalErrors_ = other->totalErrors_;
  updateStep_ = other->updateStep_;
  result_ = other->result_;
}

}  // namespace kz
