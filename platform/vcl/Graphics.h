#pragma once
// Colours and fonts.
//
// TColor is $00BBGGRR for a plain colour and $800000nn for system colour nn
// (the Windows COLOR_* index). ColorToRGB resolves system colours to the
// values of the Windows 2000 / XP classic ("Windows Standard") scheme, the
// colours a table's stored system colours meant on the desktops of its time:
//
//   nn name                       RGB              TColor
//    0 clScrollBar                212,208,200      $00C8D0D4
//    1 clBackground               58,110,165       $00A56E3A
//    2 clActiveCaption            10,36,106        $006A240A
//    3 clInactiveCaption          128,128,128      $00808080
//    4 clMenu                     212,208,200      $00C8D0D4
//    5 clWindow                   255,255,255      $00FFFFFF
//    6 clWindowFrame              0,0,0            $00000000
//    7 clMenuText                 0,0,0            $00000000
//    8 clWindowText               0,0,0            $00000000
//    9 clCaptionText              255,255,255      $00FFFFFF
//   10 clActiveBorder             212,208,200      $00C8D0D4
//   11 clInactiveBorder           212,208,200      $00C8D0D4
//   12 clAppWorkSpace             128,128,128      $00808080
//   13 clHighlight                10,36,106        $006A240A
//   14 clHighlightText            255,255,255      $00FFFFFF
//   15 clBtnFace                  212,208,200      $00C8D0D4
//   16 clBtnShadow                128,128,128      $00808080
//   17 clGrayText                 128,128,128      $00808080
//   18 clBtnText                  0,0,0            $00000000
//   19 clInactiveCaptionText      212,208,200      $00C8D0D4
//   20 clBtnHighlight             255,255,255      $00FFFFFF
//   21 cl3DDkShadow               64,64,64         $00404040
//   22 cl3DLight                  212,208,200      $00C8D0D4
//   23 clInfoText                 0,0,0            $00000000
//   24 clInfoBk                   255,255,225      $00E1FFFF
//   25 (unused)                   0,0,0            $00000000
//   26 clHotLight                 0,0,128          $00800000
//   27 clGradientActiveCaption    166,202,240      $00F0CAA6
//   28 clGradientInactiveCaption  192,192,192      $00C0C0C0
//   29 clMenuHighlight            10,36,106        $006A240A
//   30 clMenuBar                  212,208,200      $00C8D0D4
// Any other system index gives 0 (black), as GetSysColor does.

#include <cstdint>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Set.h"
#include "platform/vcl/TypInfo.h"

namespace vcl {

using TColor = int32_t;

// The TColor of system colour index nn ($800000nn).
constexpr TColor SystemColor(int index) {
  return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index));
}

// Plain colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// System colours.
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

// A system colour (negative TColor) becomes its RGB value from the table
// above; any other value is returned as it is (clNone and clDefault too).
int32_t ColorToRGB(TColor color);

// Components of a resolved $00BBGGRR value, and the value of three components.
constexpr uint8_t GetRValue(int32_t rgb) { return static_cast<uint8_t>(rgb & 0xFF); }
constexpr uint8_t GetGValue(int32_t rgb) { return static_cast<uint8_t>((rgb >> 8) & 0xFF); }
constexpr uint8_t GetBValue(int32_t rgb) { return static_cast<uint8_t>((rgb >> 16) & 0xFF); }
constexpr int32_t RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<int32_t>(r) | (static_cast<int32_t>(g) << 8) | (static_cast<int32_t>(b) << 16);
}

// The colour's name ("clWindow") when it has one, else "$00BBGGRR" in hex.
std::string ColorToString(TColor color);

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = Set<TFontStyle, uint8_t>;
enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };
using TFontCharset = uint8_t;

// Windows character-set identifiers.
constexpr TFontCharset ANSI_CHARSET = 0;
constexpr TFontCharset DEFAULT_CHARSET = 1;
constexpr TFontCharset SYMBOL_CHARSET = 2;
constexpr TFontCharset MAC_CHARSET = 77;
constexpr TFontCharset SHIFTJIS_CHARSET = 128;
constexpr TFontCharset HANGEUL_CHARSET = 129;
constexpr TFontCharset JOHAB_CHARSET = 130;
constexpr TFontCharset GB2312_CHARSET = 134;
constexpr TFontCharset CHINESEBIG5_CHARSET = 136;
constexpr TFontCharset GREEK_CHARSET = 161;
constexpr TFontCharset TURKISH_CHARSET = 162;
constexpr TFontCharset VIETNAMESE_CHARSET = 163;
constexpr TFontCharset HEBREW_CHARSET = 177;
constexpr TFontCharset ARABIC_CHARSET = 178;
constexpr TFontCharset BALTIC_CHARSET = 186;
constexpr TFontCharset RUSSIAN_CHARSET = 204;
constexpr TFontCharset THAI_CHARSET = 222;
constexpr TFontCharset EASTEUROPE_CHARSET = 238;
constexpr TFontCharset OEM_CHARSET = 255;

// Screen resolution the font sizes are converted with (Height <-> Size).
constexpr int ScreenPixelsPerInch = 96;

// A font description. A new font is "MS Sans Serif", 8 points (Height -11
// at 96 pixels per inch), clWindowText, no style, DEFAULT_CHARSET, fpDefault.
class TFont : public TPersistent {
 public:
  TFont();
  VCL_CLASS_NAME(TFont)
  VCL_PUBLISHED_PROPERTIES

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);  // an empty name is ignored
  // Points; Size = -Height * 72 / PixelsPerInch, rounded.
  int Size() const;
  void SetSize(int points);
  // Pixels; negative for a character height, as Windows stores it.
  int Height() const { return height_; }
  void SetHeight(int pixels);
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style);
  TFontCharset Charset() const { return charset_; }
  void SetCharset(TFontCharset charset);
  TFontPitch Pitch() const { return pitch_; }
  void SetPitch(TFontPitch pitch);
  int PixelsPerInch() const { return ScreenPixelsPerInch; }

  // Fired after each change (once per Assign).
  TNotifyEvent OnChange;

  // From a TFont: name, height, colour, style, charset and pitch; anything else
  // raises the cannot-assign error.
  void Assign(const TPersistent& source) override;
  // Same name, height, colour, style, charset and pitch.
  bool Equals(const TFont& other) const;

 protected:
  virtual void Changed();

 private:
  std::string name_;
  int height_;
  TColor color_;
  TFontStyles style_;
  TFontCharset charset_;
  TFontPitch pitch_;
};

// Windows' MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
int MulDiv(int a, int b, int c);

}  // namespace vcl
