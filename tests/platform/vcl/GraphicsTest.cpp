/*
 * Checks colour and font basics. It covers the system colour constants, their resolution to RGB by
 * ColorToRGB and the names given by ColorToString. It also covers the default TFont, its
 * conversion between point size and pixel height at 96 dpi, copying with Assign and the rounding
 * of MulDiv.
 */
#include <gtest/gtest.h>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Graphics.h"

namespace {

TEST(ColorTest, SystemColoursHaveTheirWindowsIndexes) {
  EXPECT_EQ(static_cast<uint32_t>(vcl::clWindow), 0x80000005u);
  EXPECT_EQ(static_cast<uint32_t>(vcl::clWindowText), 0x80000008u);
  EXPECT_EQ(static_cast<uint32_t>(vcl::clBtnFace), 0x8000000Fu);
  EXPECT_EQ(static_cast<uint32_t>(vcl::cl3DLight), 0x80000016u);
  EXPECT_EQ(static_cast<uint32_t>(vcl::clInfoBk), 0x80000018u);
}

TEST(ColorTest, ColorToRGBResolvesSystemColoursOnly) {
  struct Case {
    vcl::TColor color;
    int32_t rgb;
  };
  // Only system colours are mapped; an unknown index such as SystemColor(99) gives 0, while
  // ordinary colours, clNone and clDefault come back unchanged.
  const Case cases[] = {
      {vcl::clWindow, 0xFFFFFF},    {vcl::clWindowText, 0x000000},    {vcl::clBtnFace, 0xC8D0D4},
      {vcl::cl3DLight, 0xC8D0D4},   {vcl::clHighlight, 0x6A240A},     {vcl::clInfoBk, 0xE1FFFF},
      {vcl::clBtnShadow, 0x808080}, {vcl::clMenuBar, 0xC8D0D4},       {vcl::SystemColor(99), 0},
      {vcl::clSilver, 0xC0C0C0},    {vcl::clRed, 0x0000FF},           {0x00FFFBF0, 0x00FFFBF0},
      {vcl::clNone, vcl::clNone},   {vcl::clDefault, vcl::clDefault},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vcl::ColorToRGB(c.color), c.rgb) << vcl::ColorToString(c.color);
  }
  // Red sits in the low byte: 0xC8D0D4 has red 0xD4 and blue 0xC8, and RGBColor(212, 208, 200)
  // packs 212=0xD4, 208=0xD0, 200=0xC8 back into 0xC8D0D4.
  EXPECT_EQ(vcl::GetRValue(0xC8D0D4), 0xD4);
  EXPECT_EQ(vcl::GetBValue(0xC8D0D4), 0xC8);
  EXPECT_EQ(vcl::RGBColor(212, 208, 200), 0xC8D0D4);
}

TEST(ColorTest, ColorToString) {
  EXPECT_EQ(vcl::ColorToString(vcl::clWindow), "clWindow");
  EXPECT_EQ(vcl::ColorToString(vcl::clSilver), "clSilver");
  // A colour without a name is written as '$' followed by eight hex digits.
  EXPECT_EQ(vcl::ColorToString(0x00A0BFBF), "$00A0BFBF");
}

TEST(FontTest, Defaults) {
  vcl::TFont font;
  EXPECT_EQ(font.Name(), "MS Sans Serif");
  EXPECT_EQ(font.Size(), 8);
  EXPECT_EQ(font.Height(), -11);
  EXPECT_EQ(font.Color(), vcl::clWindowText);
  EXPECT_TRUE(font.Style().Empty());
  EXPECT_EQ(font.Charset(), vcl::DEFAULT_CHARSET);
  EXPECT_EQ(font.Pitch(), vcl::fpDefault);
}

// Height is the negative pixel height: size 10 gives 10*96/72 = 13.33, rounded to 13, so -13;
// height -16 gives 16*72/96 = 12 points.
TEST(FontTest, SizeAndHeightConvertAtNinetySixDpi) {
  vcl::TFont font;
  font.SetSize(10);
  EXPECT_EQ(font.Height(), -13);
  EXPECT_EQ(font.Size(), 10);
  font.SetHeight(-16);
  EXPECT_EQ(font.Size(), 12);
}

TEST(FontTest, AssignRoundTripAndEquality) {
  vcl::TFont a, b;
  a.SetName("Arial");
  a.SetSize(12);
  a.SetColor(vcl::clRed);
  a.SetStyle({vcl::fsBold, vcl::fsUnderline});
  a.SetCharset(vcl::ANSI_CHARSET);
  EXPECT_FALSE(a.Equals(b));
  int changes = 0;
  b.OnChange = [&](vcl::TObject* sender) {
    EXPECT_EQ(sender, &b);
    ++changes;
  };
  // Assign fires OnChange once for the whole copy, not once per field it sets.
  b.Assign(a);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(b.Equals(a));
  vcl::TFont c;
  c.Assign(b);
  EXPECT_TRUE(c.Equals(a));
  EXPECT_EQ(c.Name(), "Arial");
  EXPECT_EQ(c.Size(), 12);
  EXPECT_EQ(c.Style(), (vcl::TFontStyles{vcl::fsBold, vcl::fsUnderline}));

  b.SetColor(vcl::clRed);  // no change, no event
  EXPECT_EQ(changes, 1);
  b.SetName("");  // an empty name is ignored
  EXPECT_EQ(b.Name(), "Arial");
}

TEST(FontTest, AssignFromAnotherClassFails) {
  vcl::TFont font;
  vcl::TStringList list;
  try {
    // Assigning any class other than a font throws EConvertError naming both classes and leaves
    // the font at its defaults.
    font.Assign(list);
    FAIL() << "no error";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TStringList to a TFont");
  }
  EXPECT_EQ(font.Name(), "MS Sans Serif");
}

TEST(FontTest, MulDivRoundsHalfAwayFromZero) {
  EXPECT_EQ(vcl::MulDiv(8, 96, 72), 11);    // 10.67
  EXPECT_EQ(vcl::MulDiv(-11, 72, 96), -8);  // -8.25
  EXPECT_EQ(vcl::MulDiv(3, 1, 2), 2);       // 1.5
  EXPECT_EQ(vcl::MulDiv(-3, 1, 2), -2);
  // A zero divisor gives -1 instead of failing.
  EXPECT_EQ(vcl::MulDiv(1, 1, 0), -1);
}

}  // namespace
