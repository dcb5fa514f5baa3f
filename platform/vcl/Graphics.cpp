// Colours and fonts.

#include "platform/vcl/Graphics.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <typeinfo>

namespace vcl {

namespace {

// Windows 2000 / XP classic scheme, by system colour index (see Graphics.h).
constexpr int32_t kClassicSystemColors[] = {
    0xC8D0D4,  //  0 scroll bar
    0xA56E3A,  //  1 desktop background
    0x6A240A,  //  2 active caption
    0x808080,  //  3 inactive caption
    0xC8D0D4,  //  4 menu
    0xFFFFFF,  //  5 window
    0x000000,  //  6 window frame
    0x000000,  //  7 menu text
    0x000000,  //  8 window text
    0xFFFFFF,  //  9 caption text
    0xC8D0D4,  // 10 active border
    0xC8D0D4,  // 11 inactive border
    0x808080,  // 12 application workspace
    0x6A240A,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC8D0D4,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC8D0D4,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x404040,  // 21 3D dark shadow
    0xC8D0D4,  // 22 3D light
    0x000000,  // 23 tooltip text
    0xE1FFFF,  // 24 tooltip background
    0x000000,  // 25 (unused)
    0x800000,  // 26 hot-tracked item
    0xF0CAA6,  // 27 active caption gradient
    0xC0C0C0,  // 28 inactive caption gradient
    0x6A240A,  // 29 menu highlight
    0xC8D0D4,  // 30 menu bar
};

// One entry of the table of colour names.
struct ColorName {
  TColor Color;
  const char* Name;
};

// ColorToString returns the first entry that matches. clLtGray and clDkGray have no entries of
// their own, so they print as "clSilver" and "clGray", which share their values.
constexpr ColorName kColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
};

// Points; the constructor turns it into a pixel height with MulDiv.
constexpr int kDefaultFontSize = 8;

}  // namespace

// A set top bit makes the value negative, which marks a system colour; its low byte is the index.
// clInfoBk (0x80000018) gives index 24, which is 0xE1FFFF. Indices past 30 give 0, and
// non-negative values such as clNone come back unchanged.
int32_t ColorToRGB(TColor color) {
  if (color >= 0) return color;
  const auto index = static_cast<size_t>(static_cast<uint32_t>(color) & 0xFF);
  return index < std::size(kClassicSystemColors) ? kClassicSystemColors[index] : 0;
}

// Unnamed values print as eight hex digits: 0x123456 becomes "$00123456", which fits in the
// 16-byte buffer.
std::string ColorToString(TColor color) {
  for (const ColorName& entry : kColorNames) {
    if (entry.Color == color) return entry.Name;
  }
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

// The product is formed in 64 bits so a * b cannot overflow. MulDiv(8, 96, 72): 768 / 72 is 10
// with remainder 48; 2 * 48 >= 72, so the result rounds up to 11.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const long long product = static_cast<long long>(a) * b;
  long long quotient = product / c;
  const long long remainder = product % c;
  // Division truncates toward zero, so the rounding step goes away from zero: down when exactly
  // one of product and c is negative, up otherwise.
  if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c))) {
    quotient += ((product < 0) != (c < 0)) ? -1 : 1;
  }
  return static_cast<int>(quotient);
}

// ---- TFont -------------------------------------------------------------------------

TFont::TFont()
    : name_("MS Sans Serif"),
      height_(-MulDiv(kDefaultFontSize, ScreenPixelsPerInch, 72)),
      color_(clWindowText),
      charset_(DEFAULT_CHARSET),
      pitch_(fpDefault) {}

// Built once, on the first call. Size and Height are both published, and they read and write the
// same stored height.
const TPropertyTable& TFont::ClassProperties() {
  static const TPropertyTable table(nullptr,
                                    {ValueProp<TFont>("Charset", &TFont::Charset, &TFont::SetCharset),
                                     ValueProp<TFont>("Color", &TFont::Color, &TFont::SetColor),
                                     ValueProp<TFont>("Height", &TFont::Height, &TFont::SetHeight),
                                     ValueProp<TFont>("Name", &TFont::Name, &TFont::SetName),
                                     ValueProp<TFont>("Pitch", &TFont::Pitch, &TFont::SetPitch),
                                     ValueProp<TFont>("Size", &TFont::Size, &TFont::SetSize),
                                     ValueProp<TFont>("Style", &TFont::Style, &TFont::SetStyle)});
  return table;
}

// Each setter fires Changed only when the value actually changes.
void TFont::SetName(const std::string& name) {
  if (name.empty() || name == name_) return;
  name_ = name;
  Changed();
}

// Height -11: -792 / 96 is -8 with remainder -24; 48 < 96, so no rounding, and Size is 8.
int TFont::Size() const { return -MulDiv(height_, 72, ScreenPixelsPerInch); }

// SetSize(10): 960 / 72 rounds to 13, so Height is -13. Reading it back, -936 / 96 rounds to -10,
// so Size is 10 again.
void TFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch, 72)); }

void TFont::SetHeight(int pixels) {
  if (pixels == height_) return;
  height_ = pixels;
  Changed();
}

void TFont::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Changed();
}

void TFont::SetStyle(TFontStyles style) {
  if (style == style_) return;
  style_ = style;
  Changed();
}

void TFont::SetCharset(TFontCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  Changed();
}

void TFont::SetPitch(TFontPitch pitch) {
  if (pitch == pitch_) return;
  pitch_ = pitch;
  Changed();
}

// An exact TFont is cast statically; subclasses and foreign types fall through to dynamic_cast,
// and foreign types then go to the base Assign.
void TFont::Assign(const TPersistent& source) {
  // Most sources are plain fonts: spare them the cast search.
  const auto* other = typeid(source) == typeid(TFont) ? static_cast<const TFont*>(&source)
                                                      : dynamic_cast<const TFont*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  // Nothing to copy and nobody to tell: the common case of a cell font set
  // from its column's font again.
  if (other == this || (!OnChange && Equals(*other))) return;
  // All six fields are copied, then one Changed follows. With OnChange set it fires even when
  // nothing differed.
  name_ = other->name_;
  height_ = other->height_;
  color_ = other->color_;
  style_ = other->style_;
  charset_ = other->charset_;
  pitch_ = other->pitch_;
  Changed();
}

// Compares the stored height, not Size, so two heights that round to the same point size are still
// unequal.
bool TFont::Equals(const TFont& other) const {
  return name_ == other.name_ && height_ == other.height_ && color_ == other.color_ &&
         style_ == other.style_ && charset_ == other.charset_ && pitch_ == other.pitch_;
}

// Calls the OnChange handler, if one is set, with this font as the sender.
void TFont::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace vcl
